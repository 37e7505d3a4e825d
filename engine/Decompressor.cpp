// SPDX-License-Identifier: MIT
// Writing a cookie file back out as plain text: a Dev file, or a speedup file for searching.
#include "engine/CookieEngine.h"

#include <cstdio>

#include <unistd.h>

#include "platform/FileSystem.h"

namespace qp {

namespace {

constexpr double kBytesPerCookieEstimate = 123.0;

}  // namespace

// WritePlainTextCopy takes only a target, so the source is handed over through currentPath, which
// is swapped for the call and put back afterwards. outputPath keeps the Dev file's name. A stopped
// copy also returns true.
bool CCookieEngine::DecompressToDevFile(const std::string& cookiePath) {
    auto dev = seam_.files->SaveFile("dev", kDevFilter);
    if (!dev) return false;
    const std::string saved = currentPath;
    currentPath = cookiePath;
    outputPath = *dev;
    const bool ok = WritePlainTextCopy(outputPath);
    currentPath = saved;
    return ok;
}

// False means Cancel or a cookie file that did not open. Stop in the progress dialog still returns
// true, so speedupExists is what tells whether a file was made. For 10,000 cookies the estimate is
// 1,230,000 / 1,048,576, shown as 1.17 MB.
bool CCookieEngine::BuildSpeedupFile(std::uint32_t count) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Estimated file size = %.2f MB\r\n\r\nThis temporary file will be\ndeleted if "
                  "not used for a while!\nHitting 'Stop' in next dialog will also delete the file.",
                  count * kBytesPerCookieEstimate / 1048576.0);
    if (Ask(text, MsgButtons::OkCancel, MsgIcon::None) == MsgResult::Cancel) return false;
    buildingSpeedup = true;
    const bool ok = WritePlainTextCopy(outputPath);
    buildingSpeedup = false;
    if (!ok) return false;
    // After Stop the unfinished copy is already gone; this removes an earlier speedup file still
    // lying at outputPath.
    if (!speedupExists) fs::Remove(outputPath);
    return true;
}

bool CCookieEngine::WritePlainTextCopy(const std::string& out) {
    IProgress& progress = *seam_.progress;
    // The copy is written beside its target and moved into place when complete, so Stop or
    // a failure leaves whatever was there before.
    auto tmp = fs::MakeUniqueFile(fs::Join(fs::DirName(out), "." + fs::BaseName(out) + "."));
    std::FILE* f = tmp ? std::fopen(tmp->c_str(), "wb") : nullptr;
    progress.Open(kProgressTitle);
    progress.SetRange(0, 100);
    progress.SetStep(1);
    keepOpen = true;
    decodedLength_ = 0;
    if (!f) {
        if (tmp) fs::Remove(*tmp);
        keepOpen = false;
        progress.Close();
        FatalError(kFatalWriteDev);
    }
    // The caller's request is put back before the result is looked at, so both outcomes leave it
    // unchanged.
    const std::int32_t savedRequest = fetchRequest;
    fetchRequest = kFetchOpenOnly;
    const bool opened = OpenCookieFile();
    fetchRequest = savedRequest;
    if (!opened) {
        std::fclose(f);
        fs::Remove(*tmp);
        keepOpen = false;
        progress.Close();
        return false;
    }

    bool ok = true;
    std::string text;
    // The product is taken in 64 bits so that a count near the 32-bit limit cannot wrap. With 100
    // cookies to a block, 250 cookies need blocks 0, 1 and 2. Leaving the loop early does not
    // clear ok, so a short copy is still moved into place.
    for (std::uint32_t b = 0; static_cast<std::uint64_t>(b) * format::kCookiesPerBlock < cookieCount; ++b) {
        // A damaged file whose count or index promises more than it holds: copy what exists.
        if (!LocateBlock(b)) break;
        DecodeCookieBlock();
        if (BlockUnreadable()) break;
        text.clear();
        for (char c : BlockText()) {
            if (c == '\n') text += '\r';
            text += c;
        }
        ok = ok && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        progress.SetPos(static_cast<int>((static_cast<std::uint64_t>(b) + 1) * 10000 / cookieCount));
        decodedLength_ = 0;
        if (progress.Stopped()) break;
    }
    // ok stands last here and below so that the flush and the close run even after a failed write.
    // Syncing before the move keeps a half-written file from replacing a good one.
    ok = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    CloseCookieFile();
    keepOpen = false;
    progress.Close();

    // Tested before ok, so Stop takes precedence over a write error and ends without the fatal
    // message.
    if (progress.Stopped()) {
        fs::Remove(*tmp);
        speedupExists = false;
        Tell("Aborted operation.");
        return true;
    }
    if (ok) {
        fs::ApplyNewFileMode(*tmp);
        ok = fs::Move(*tmp, out);
    }
    if (!ok) {
        fs::Remove(*tmp);
        FatalError(kFatalWriteDev);
    }
    if (buildingSpeedup) {
        speedupExists = true;
        Tell("Temporary speedup file created.\r\n Will be deleted if not used for a while!",
             MsgIcon::Information);
    } else {
        Tell("Data file extracted and ascii file saved.", MsgIcon::Information);
    }
    return true;
}

}  // namespace qp
