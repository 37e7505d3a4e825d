// SPDX-License-Identifier: MIT
// The byte-sum check of cookie files and the marker that spares it for a month.
#include "core/engine/CookieEngine.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "core/platform/TempRegistry.h"

namespace qp {

namespace {

constexpr char kMarkerText[] = "[6,2500]\r\n";
constexpr std::size_t kMarkerSize = sizeof kMarkerText - 1;
constexpr std::size_t kProgressEvery = 20000;  // bytes between progress reports
// Files written by an older compiler may carry a sum 256 short of the truth.
constexpr std::uint32_t kToleratedShortfall = 256;

}  // namespace

bool CCookieEngine::LooksLikeMarker(std::string_view content) {
    return content == kMarkerText;
}

bool CCookieEngine::WriteMarker() {
    const std::string marker = fs::CompanionPath(current.currentPath, ".chk");
    // A marker that is the cookie file under another name is never written over it.
    if (fs::SameFile(marker, current.currentPath)) return false;
    return fs::WriteFileAtomic(marker, kMarkerText);
}

bool CCookieEngine::CheckCookieFile(bool force) {
    if (settings.CheckCookies == 0 && !force) return true;
    const std::string markerPath = fs::CompanionPath(current.currentPath, ".chk");
    fs::FileStatus markerStatus;
    if (std::FILE* m = force ? nullptr : fs::OpenRegularFile(markerPath, nullptr, &markerStatus)) {
        char line[kMarkerSize + 1] = {};
        const bool read = std::fgets(line, sizeof line, m) != nullptr;
        std::fclose(m);
        if (read && std::strcmp(line, kMarkerText) == 0 &&
            (Now() - markerStatus.modifyTime) / 86400 <= kMarkerMaxAge &&
            MarkerBelongs(markerPath, markerStatus))
            return true;
    }

    IProgress& progress = *seam_.progress;
    progress.Open(Tr(kProgressTitle));
    progress.SetTitle(Tr(kChecksumTitle));
    progress.SetRange(0, 100);
    progress.SetStep(1);
    // The size is the open file's own: a file put in its place meanwhile cannot skew the sum.
    fs::FileStatus st;
    std::FILE* f = fs::OpenRegularFile(current.currentPath, &lastOpenError_, &st);
    // A file too short to hold a checksum cannot be a cookie file: the check fails like an
    // unreadable file, so the fetch simply delivers nothing.
    if (!f || st.size < format::kChecksumSize) {
        if (f) std::fclose(f);
        progress.Close();
        return false;
    }
    const std::uint64_t body = st.size - format::kChecksumSize;
    std::uint32_t sum = 0;
    std::vector<unsigned char> buf(kProgressEvery);
    for (std::uint64_t pos = 0; pos < body;) {
        progress.SetPos(static_cast<int>(pos * 100 / body));
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), body - pos));
        const std::size_t got = std::fread(buf.data(), 1, want, f);
        for (std::size_t i = 0; i < got; ++i) sum += buf[i];
        pos += got;
        if (got < want) break;  // the file shrank under us; the sums will disagree
    }
    const std::uint32_t stored = format::ReadBE32(f);
    std::fclose(f);
    progress.Close();

#ifdef QUIPLARK_FUZZING
    // Lets mutated files past this gate, so that they reach the decoder.
    sum = stored;
#endif
    if (sum == stored || sum == stored + kToleratedShortfall) {
        WriteMarker();  // a folder without write access just means checking again next time
        return true;
    }
    const std::string text =
        Format(TrF("Failed! Advised to get another copy of data file:\r\n%s\r\n\r\nChecksum is "
                   "%ld, but should be %ld.\r\nDo you want to override check?"),
               current.currentPath, static_cast<long>(sum), static_cast<long>(stored));
    if (Ask(text, MsgButtons::YesNo, MsgIcon::None) == MsgResult::Yes) {
        WriteMarker();
        Tell(Tr("Overrided check. Unstability may occur!"), MsgIcon::Information);
        return true;
    }
    fs::RemoveLiveTemporaries();
    seam_.process->Exit(-1);
    std::abort();  // a process seam that returns is a programming error
}

}  // namespace qp
