// SPDX-License-Identifier: MIT
// Writing a cookie file back out as plain text: a Dev file, or a speedup file for searching.
#include "core/engine/CookieEngine.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine/BlockReadAhead.h"
#include "core/platform/Format.h"
#include "core/engine/WorkerPool.h"
#include "core/platform/FileSystem.h"

namespace qp {

namespace {

constexpr double kBytesPerCookieEstimate = 123.0;
constexpr std::size_t kMaxRangesNamed = 8;        // damaged cookie ranges listed in a message

// Cookie ranges (0-based, inclusive) as the user counts them: "cookie 5",
// "cookies 1 to 100 and 201 to 250", ...
std::string NameRanges(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    std::uint64_t total = 0;
    for (const auto& [first, last] : ranges) total += last - first + 1;
    std::string out;
    for (std::size_t i = 0; i < ranges.size() && i < kMaxRangesNamed; ++i) {
        // TRANSLATORS: the words between the last two cookie ranges of a list, and between
        // the others ("cookies 1 to 100, 201 to 250 and 301").
        if (i > 0) out += (i + 1 == ranges.size()) ? Tr(" and ") : TrC("list of cookie ranges", ", ");
        const auto [first, last] = ranges[i];
        out += first == last ? Format("%llu", static_cast<unsigned long long>(first + 1))
                             : Format(TrF("%llu to %llu"), static_cast<unsigned long long>(first + 1),
                                      static_cast<unsigned long long>(last + 1));
    }
    // TRANSLATORS: after a list of cookie ranges that goes on.
    if (ranges.size() > kMaxRangesNamed) out += Tr(" and more");
    // TRANSLATORS: %s is a list of cookie numbers and ranges ("1 to 100 and 201").
    return Format(TrNF("cookie %s", "cookies %s", total), out);
}

// Appends `text` to `out` with every LF preceded by a CR.
void AppendWithCrLf(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + text.size() / 16);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, lf - at));
        out += "\r\n";
        at = lf + 1;
    }
}

}  // namespace

bool CCookieEngine::LooksLikeSpeedupFile(std::string_view head) {
    if (head.empty()) return true;  // what a stopped build of the older kind left
    if (head.find('\0') != std::string_view::npos) return false;
    for (std::size_t at = head.find('\n'); at != std::string_view::npos; at = head.find('\n', at + 1))
        if (at == 0 || head[at - 1] != '\r') return false;
    return head.substr(0, 4) == "%%\r\n" || head.find("\r\n%%\r\n") != std::string_view::npos;
}

bool CCookieEngine::SpeedupFileIsOurs(const std::string& path) {
    std::FILE* f = fs::OpenRegularFile(path);
    if (!f) return false;
    std::string head(kSpeedupFormBytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    return LooksLikeSpeedupFile(head);
}

bool CCookieEngine::DecompressToDevFile(const std::string& cookiePath) {
    auto dev = seam_.files->SaveFile("dev", Tr(kDevFilter));
    if (!dev) return false;
    const std::string saved = current.currentPath;
    current.currentPath = cookiePath;
    work.outputPath = *dev;
    const bool ok = WritePlainTextCopy(work.outputPath);
    current.currentPath = saved;
    return ok;
}

bool CCookieEngine::BuildSpeedupFile(std::uint32_t count) {
    const std::string text =
        Format(TrF("Estimated file size = %.2f MB\r\n\r\nThis temporary file will be\ndeleted if "
                   "not used for a while!\nHitting 'Stop' in next dialog will also delete the file."),
               count * kBytesPerCookieEstimate / 1048576.0);
    if (Ask(text, MsgButtons::OkCancel, MsgIcon::None) == MsgResult::Cancel) return false;
    work.buildingSpeedup = true;
    const bool ok = WritePlainTextCopy(work.outputPath);
    work.buildingSpeedup = false;
    if (!ok) return false;
    // Stop leaves no speedup file; a file of the user's that has the name is left alone.
    if (!current.speedupExists && SpeedupFileIsOurs(work.outputPath)) fs::Remove(work.outputPath);
    return true;
}

bool CCookieEngine::WritePlainTextCopy(const std::string& out) {
    IProgress& progress = *seam_.progress;
    copyComplete_ = false;
    if (fs::SameFile(out, current.currentPath)) {
        Tell(Format(TrF("The cookie file\r\n%s\r\nand the file to write\r\n%s\r\nare the same "
                        "file. Nothing was written."),
                    current.currentPath, out),
             MsgIcon::Exclamation);
        return false;
    }
    const bool speedup = work.buildingSpeedup;
    auto cannotWrite = [&]() {
        // Ending the program for a speedup file that does not fit would lose more than it
        // saves; a Dev file that cannot be written is the fatal error it has always been.
        if (!speedup) FatalError(kFatalWriteDev);
        Tell(Format(TrF("Couldn't write the speedup file\r\n%s"), out), MsgIcon::Exclamation);
        return false;
    };
    // The copy is written beside its target and moved into place when complete, so Stop or
    // a failure leaves whatever was there before.
    auto tmp = fs::TempFile::Beside(out);
    progress.Open(Tr(kProgressTitle));
    progress.SetRange(0, 100);
    progress.SetStep(1);
    keepOpen = true;
    decodedLength_ = 0;
    if (!tmp) {
        keepOpen = false;
        progress.Close();
        return cannotWrite();
    }
    const std::int32_t savedRequest = fetchRequest;
    fetchRequest = kFetchOpenOnly;
    const bool opened = OpenCookieFile();
    fetchRequest = savedRequest;
    if (!opened) {
        tmp->Discard();
        keepOpen = false;
        progress.Close();
        return false;
    }

    std::FILE* f = tmp->stream();
    bool ok = true;
    std::string text;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lost;  // cookie ranges not read
    std::uint64_t readable = 0;
    auto loseCookies = [&](std::uint64_t first, std::uint64_t last) {
        if (!lost.empty() && lost.back().second + 1 == first)
            lost.back().second = last;
        else
            lost.emplace_back(first, last);
    };
    // Blocks are decoded ahead on the workers and taken here in their order; with one thread
    // the engine decodes each one itself when it comes.
    std::optional<CBlockReadAhead> ahead;
    if (const unsigned threads = WorkerPool::Resolve(work.workerThreads); threads > 1) {
        ahead.emplace(threads);
        if (!ahead->Attach(CookieFileDescriptor(), current.indexSize, current.cookieCount))
            ahead.reset();
    }
    // Block b: false when it cannot be located; else its text (unless BlockDamaged()).
    auto takeBlock = [&](std::uint32_t b, std::string_view& blockText) {
        if (!ahead) {
            if (!LocateBlock(b)) return false;
            DecodeCookieBlock();
            blockText = BlockText();
            return true;
        }
        const DecodedBlock d = ahead->Decode(b);
        if (d.status == BlockStatus::Missing) return false;
        blockDamaged_ = d.status == BlockStatus::Damaged;
        blockUnreadable_ = d.unreadable;
        blockText = d.text;
        return true;
    };
    for (std::uint32_t b = 0;
         static_cast<std::uint64_t>(b) * format::kCookiesPerBlock < current.cookieCount; ++b) {
        const std::uint64_t first = static_cast<std::uint64_t>(b) * format::kCookiesPerBlock;
        const std::uint64_t last =
            std::min<std::uint64_t>(first + format::kCookiesPerBlock, current.cookieCount) - 1;
        // A damaged file whose count promises more blocks than its index holds: the rest is lost.
        std::string_view blockText;
        if (!takeBlock(b, blockText)) {
            loseCookies(first, current.cookieCount - 1);
            break;
        }
        text.clear();
        if (blockDamaged_) {
            loseCookies(first, last);
            // The search counts cookies by their delimiter lines: the block's cookies stay, empty.
            if (speedup)
                for (std::uint64_t c = first; c <= last; ++c) text += "%%\r\n";
        } else {
            readable += last - first + 1;
            AppendWithCrLf(text, blockText);
        }
        ok = ok && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        progress.SetPos(
            static_cast<int>((static_cast<std::uint64_t>(b) + 1) * 10000 / current.cookieCount));
        decodedLength_ = 0;
        if (progress.Stopped()) break;
    }
    ahead.reset();  // stops the read-ahead and waits for its workers
    CloseCookieFile();
    keepOpen = false;
    progress.Close();

    if (progress.Stopped()) {
        tmp->Discard();
        current.speedupExists = false;
        Tell(Tr("Aborted operation."));
        return true;
    }
    if (!ok) {
        tmp->Discard();
        return cannotWrite();
    }
    if (!lost.empty()) {
        // TRANSLATORS: the second %s names the cookies ("cookies 1 to 100 and 201").
        const std::string damage =
            Format(TrF("The cookie file\r\n%s\r\nis damaged: %s could not be read."),
                   current.currentPath, NameRanges(lost));
        if (readable == 0) {
            tmp->Discard();
            Tell(damage + "\r\n" + Tr("Nothing was written."), MsgIcon::Exclamation);
            return false;
        }
        // An existing file may hold what this copy lacks: it goes only with the user's consent.
        if (fs::Exists(out)) {
            if (Ask(damage + "\r\n\r\n" +
                        Format(TrNF("Replace\r\n%s\r\nwith the %llu cookies that could be read?",
                                    "Replace\r\n%s\r\nwith the %llu cookies that could be read?",
                                    readable),
                               out, static_cast<unsigned long long>(readable)),
                    MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes) {
                tmp->Discard();
                return false;
            }
            if (!tmp->CommitAs(out)) return cannotWrite();
        } else {
            if (!tmp->CommitAs(out)) return cannotWrite();
            Tell(damage + "\r\n" +
                     Format(TrNF("The %llu cookies that could be read were saved in\r\n%s",
                                 "The %llu cookies that could be read were saved in\r\n%s",
                                 readable),
                            static_cast<unsigned long long>(readable), out),
                 MsgIcon::Exclamation);
        }
        if (speedup) current.speedupExists = true;
        return true;
    }
    if (!tmp->CommitAs(out)) return cannotWrite();
    copyComplete_ = true;
    if (speedup) {
        current.speedupExists = true;
        Tell(Tr("Temporary speedup file created.\r\n Will be deleted if not used for a while!"),
             MsgIcon::Information);
    } else {
        Tell(Tr("Data file extracted and ascii file saved."), MsgIcon::Information);
    }
    return true;
}

}  // namespace qp
