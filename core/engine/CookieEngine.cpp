// SPDX-License-Identifier: MIT
#include "core/engine/CookieEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/platform/Format.h"
#include "core/settings/ExclusionList.h"
#include "core/platform/FileSystem.h"
#include "core/platform/TempRegistry.h"

namespace qp {

namespace {

constexpr std::time_t kSecondsPerDay = 86400;

}  // namespace

std::string FatalErrorMessage(int code) {
    switch (code) {
        case kFatalUndefined: return Tr("Undefined.");
        case kFatalIdentify: return Tr("Couldn't identify data file.");
        case kFatalWriteDev: return Tr("Couldn't write dev file.");
        case kFatalBoundary: return Tr("Cookie boundary exhausted.");
        case kFatalSkinColors: return Tr("Couldn't find skin color description (ColorA.txt).");
        case kFatalConvert: return Tr("Couldn't convert the cookie file to the new format.");
        case kFatalIncompatible:
            return Tr("Incompatibility problem.\r\n"
                      "Get a current cookie file from the Quiplark home page.");
        case kFatalWriteConfig: return Tr("Couldn't write configuration file.");
        case kFatalParse: return Tr("An error occured parsing file.\r\nNot a cookie file?");
        default: return "";
    }
}

CCookieEngine::CCookieEngine(const Seam& seam)
    : seam_(seam),
      compressed_(format::kMaxCompressedBlock),
      block_(format::kMaxPlainBlock) {}

// The model's tables are a third of a megabyte: a command that codes no block (a search
// answered from its caches) does not pay for them.
CContextModel& CCookieEngine::Model() {
    if (!model_) model_ = std::make_unique<CContextModel>();
    return *model_;
}

CCookieEngine::~CCookieEngine() { CloseCookieFile(); }

MsgResult CCookieEngine::Ask(const std::string& text, MsgButtons buttons, MsgIcon icon) {
    return seam_.messages->Show(text, kProductCaption, buttons, icon, true);
}

void CCookieEngine::Tell(const std::string& text, MsgIcon icon) {
    Ask(text, MsgButtons::Ok, icon);
}

std::time_t CCookieEngine::Now() const { return seam_.clock ? seam_.clock->Now() : std::time(nullptr); }

void CCookieEngine::FatalError(int code) {
    CloseCookieFile();
    Ask(FatalErrorMessage(code), MsgButtons::Ok, MsgIcon::Stop);
    fs::RemoveLiveTemporaries();  // ending the process runs no destructors of the callers
    seam_.process->Exit(0);
    std::abort();  // a process seam that returns is a programming error
}

void CCookieEngine::SetFileTable(std::vector<std::string> paths) {
    if (paths.size() > kMaxFiles) paths.resize(kMaxFiles);
    files_ = std::move(paths);
}

void CCookieEngine::CloseCookieFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool CCookieEngine::IsExcludedCookie(const std::string& rawText) {
    if (reloadExclusions) {
        exclusionWords_ = ReadExclusionWords(installFolder);
        reloadExclusions = false;
    }
    return IsExcluded(rawText, exclusionWords_);
}

bool CCookieEngine::FetchCookie() {
    ranOutOfDraws_ = false;
    if (files_.empty()) return false;
    const std::int32_t request = fetchRequest;
    // Previous and next walk the history; one step per excluded cookie, at most the ring.
    const int maxDraws = (request == kFetchPrevious || request == kFetchNext)
                             ? static_cast<int>(kHistorySize)
                             : (request == kFetchSearchHit ? 1 : kMaxExcludedDraws);
    const auto fileCount = static_cast<std::uint32_t>(files_.size());
    std::int32_t file = 0;
    for (int draw = 0;; ++draw) {
        if (draw == 0 || request == kFetchPrevious || request == kFetchNext) {
            std::uint32_t pick = search.searchCycle ? static_cast<std::uint32_t>(search.searchFile)
                                                    : static_cast<std::uint32_t>(random.Next());
            if (request == kFetchPrevious) pick = history.Previous().file;
            if (request == kFetchNext) pick = history.Following().file;
            file = static_cast<std::int32_t>(pick % fileCount);
        }
        current.currentFile = file;
        current.currentPath = files_[static_cast<std::size_t>(file)];
        if (!CheckCookieFile()) return false;
        if (!OpenCookieFile()) return false;
        DecodeCookieBlock();
        if (blockDamaged_) {
            Tell(Format(TrF("The cookie file\r\n%s\r\nis damaged: cookie %u cannot be read."),
                        current.currentPath.c_str(), current.cookieNumber + 1),
                 MsgIcon::Exclamation);
            return false;
        }
        lineCount_ = 1;
        const bool excluded = settings.WordExclusions == 1 && IsExcludedCookie(raw_);
        if (excluded && draw + 1 < maxDraws) continue;
        ranOutOfDraws_ = excluded;
        break;
    }
    display_ = DisplayForm(raw_, lineCount_);
    return true;
}

std::string CCookieEngine::DisplayForm(std::string_view raw, int& lines) {
    std::string display;
    display.reserve(raw.size() + raw.size() / 16);
    lines = 1;
    for (char c : raw) {
        if (c == '\n') {
            if (display.size() + 2 > format::kMaxDisplayText) break;
            display += "\r\n";
            ++lines;
        } else {
            if (display.size() + 1 > format::kMaxDisplayText) break;
            display += c;
        }
    }
    // A cookie's final line feed ends its last line; it is not shown as an empty line.
    if (display.size() >= 2 && display.compare(display.size() - 2, 2, "\r\n") == 0 &&
        !raw.empty() && raw.back() == '\n')
        display.resize(display.size() - 2);
    return display;
}

bool CCookieEngine::SpeedupFileBelongs(const std::string& cookiePath) {
    const auto idx = fs::Status(fs::CompanionPath(cookiePath, ".idx"));
    if (!idx || idx->size < kMinSpeedupSize) return false;
    const auto dat = fs::Status(cookiePath);
    // Written after the cookie file last changed: a file copied or moved over the cookie file
    // keeps its old modification time, but its status change time is that of the copy.
    return dat && idx->modifyTimeNs >= dat->LastChangeNs();
}

bool CCookieEngine::MarkerBelongs(const std::string& markerPath,
                                  const fs::FileStatus& marker) const {
    // A marker kept in the cache for a file the user cannot write says nothing of that file
    // once it has been replaced (a new version of a system collection, say, or a file moved
    // over it that keeps an older modification time).
    if (!fs::IsCachedCompanion(markerPath)) return true;
    const auto cookie = fs::Status(current.currentPath);
    return !cookie || marker.modifyTimeNs >= cookie->LastChangeNs();
}

void CCookieEngine::RemoveSpeedupFile(const std::string& cookiePath) {
    const std::string idx = fs::CompanionPath(cookiePath, ".idx");
    if (SpeedupFileIsOurs(idx)) fs::Remove(idx);
}

void CCookieEngine::UpdateCompanionReports() {
    const std::time_t now = Now();
    const std::string idx = fs::CompanionPath(current.currentPath, ".idx");
    current.speedupExists = false;
    current.speedupAge = 0;
    if (auto st = fs::Status(idx)) {
        // Too small to be one, or made before the cookie file was written again: counts as
        // missing, and is removed when it is a speedup file of ours.
        if (!SpeedupFileBelongs(current.currentPath)) {
            RemoveSpeedupFile(current.currentPath);
        } else {
            // Whole days since it was last read; a clock set back gives 0.
            const std::int64_t age =
                std::max<std::int64_t>(0, (std::int64_t{now} - st->accessTime) / kSecondsPerDay);
            current.speedupAge = static_cast<std::int32_t>(std::min<std::int64_t>(age, INT32_MAX));
            current.speedupExists = true;
            // Unused for longer than the user allows: deleted to save space. A stored age below
            // one day (the configuration allows 1 to 999) counts as one, so a file just built
            // is never deleted at once.
            const std::int32_t days = std::max<std::int32_t>(settings.SpeedupAge, 1);
            if (settings.CheckDelete == 1 && current.speedupAge > days &&
                SpeedupFileIsOurs(idx) && fs::Remove(idx)) {
                current.speedupExists = false;
                current.speedupAge = 0;
                if (!toldSpeedupAged_) {
                    toldSpeedupAged_ = true;
                    // TRANSLATORS: %d is the SpeedupAge setting, in days.
                    Tell(Format(TrNF("The file for 'temporary search speedup'\nhasn't been "
                                     "accessed in over %d days.\n\nFile has been deleted to "
                                     "save space.",
                                     "The file for 'temporary search speedup'\nhasn't been "
                                     "accessed in over %d days.\n\nFile has been deleted to "
                                     "save space.",
                                     static_cast<unsigned long>(days)),
                                static_cast<int>(days)));
                }
            }
        }
    }
    current.markerAge = kMarkerMissingAge;
    const std::string chk = fs::CompanionPath(current.currentPath, ".chk");
    if (auto st = fs::Status(chk)) {
        const bool stale = !MarkerBelongs(chk, *st);
        std::time_t age = (now - st->modifyTime) / kSecondsPerDay;
        current.markerAge = age < 0 || stale ? kMarkerMissingAge : static_cast<std::int32_t>(age);
    }
}

void CCookieEngine::PushHistory() {
    PushHistory(current.cookieNumber, current.currentFile);
}

void CCookieEngine::PushHistory(std::uint32_t cookie, std::int32_t file) {
    history.Push(cookie, file);
}

bool CCookieEngine::OpenCookieFile() {
    CloseCookieFile();
    for (;;) {
        UpdateCompanionReports();
        file_ = fs::OpenRegularFile(current.currentPath, &lastOpenError_);
        if (!file_) return false;
        if (!format::CheckIdentification(file_)) FatalError(kFatalIdentify);
        std::uint8_t version[8];
        // A file that ends before its format number is too short to be a cookie file.
        if (std::fread(version, 1, sizeof version, file_) != sizeof version)
            FatalError(kFatalIdentify);
        current.formatNumber = format::GetBE32(version);
        current.formatRevision = format::GetBE32(version + 4);
        if (current.formatNumber == format::kOldFormat &&
            current.formatRevision == format::kOldRevision) {
            CloseCookieFile();
            // A declined or failed conversion leaves an old file that cannot be read; the
            // question comes back at the next opening.
            if (ConvertCookieFile(current.currentPath) == 0 || !converted_) return false;
            continue;
        }
        if (current.formatNumber != format::kFormat || current.formatRevision != format::kRevision)
            FatalError(kFatalIncompatible);
        break;
    }
    current.cookieCount = format::ReadBE32(file_);
    std::fseek(file_, format::kIndexSizeOffset, SEEK_SET);
    current.indexSize = format::ReadBE32(file_);

    // Two draws, so that files of more than 32,768 cookies are reachable (up to 163,840).
    const auto k = static_cast<std::uint32_t>(random.Next() % 5);
    const auto r = static_cast<std::uint32_t>(random.Next());
    if (current.cookieCount == 0 && !keepOpen) {
        CloseCookieFile();
        return false;
    }
    current.cookieNumber = current.cookieCount ? (r + 32768u * k) % current.cookieCount : 0;
    switch (fetchRequest) {
        case kFetchPrevious:
            current.cookieNumber = history.StepBack().cookie;
            break;
        case kFetchNext:
            current.cookieNumber = history.StepForward().cookie;
            break;
        case kFetchSearchHit:
            current.cookieNumber = search.searchCookie;
            PushHistory();
            break;
        case kFetchRandom: PushHistory(); break;
        default: break;
    }
    if (!keepOpen) {
        if (current.cookieNumber >= current.cookieCount) {
            Ask(Format(
                    TrF("Requested non-existing cookie %d of %d files in archive. Cookie file %d "
                        "og %d"),
                    static_cast<int>(current.cookieNumber), static_cast<int>(current.cookieCount),
                    search.searchFile, static_cast<int>(files_.size())),
                MsgButtons::Ok, MsgIcon::None);
            current.cookieNumber = current.cookieCount - 1;
        }
        if (!LocateBlock(current.cookieNumber / format::kCookiesPerBlock)) {
            CloseCookieFile();
            Tell(Format(TrF("The cookie file\r\n%s\r\nis damaged: its block index is too short."),
                        current.currentPath.c_str()),
                 MsgIcon::Exclamation);
            return false;
        }
    }
    return true;
}

bool CCookieEngine::LocateBlock(std::uint32_t block) {
    if (!file_) return false;
    // Entries b and b + 1 must both lie inside the index.
    if (static_cast<std::uint64_t>(block) + 2 > current.indexSize / 4) return false;
    // ... and in the file: an index cut short by a damaged size field ends the blocks there.
    std::uint8_t entries[8];
    if (std::fseek(file_, format::kIndexOffset + 4L * static_cast<long>(block), SEEK_SET) != 0 ||
        std::fread(entries, 1, sizeof entries, file_) != sizeof entries)
        return false;
    const std::uint32_t first = format::GetBE32(entries);
    const std::uint32_t second = format::GetBE32(entries + 4);
    current.blockStart = first;
    current.blockLength = second - first;
    locatedBlock_ = block;
    return true;
}

void CCookieEngine::DecodeCookieBlock() {
    blockDamaged_ = true;
    decodedLength_ = 0;
    if (!keepOpen && file_ && cookieTextSource &&
        cookieTextSource(fileno(file_), current.currentPath, current.cookieNumber, raw_)) {
        blockDamaged_ = blockUnreadable_ = false;
        CloseCookieFile();
        return;
    }
    std::size_t got = 0;
    if (file_ && current.blockLength <= compressed_.size() &&
        std::fseek(file_,
                   format::kIndexOffset + static_cast<long>(current.indexSize) +
                       static_cast<long>(current.blockStart),
                   SEEK_SET) == 0)
        got = std::fread(compressed_.data(), 1, current.blockLength, file_);
    blockUnreadable_ = !file_ || got != current.blockLength || current.blockLength == 0;
    if (!blockUnreadable_) {
        // Outside keep-open mode only one cookie is wanted: the text up to its delimiter.
        const std::uint32_t stopAfter =
            keepOpen ? 0 : current.cookieNumber % format::kCookiesPerBlock + 1;
        auto r = Model().DecompressBlock(compressed_.data(), current.blockLength, block_.data(),
                                         block_.size(), stopAfter);
        decodedLength_ = r.length;
        blockDamaged_ = !r.complete;
    }
    if (keepOpen) {
        // A damaged block often decodes to an early end: it must still hold a delimiter line
        // for each cookie that the header puts in it.
        const std::uint64_t first =
            static_cast<std::uint64_t>(locatedBlock_) * format::kCookiesPerBlock;
        const std::uint64_t expected =
            first < current.cookieCount
                ? std::min<std::uint64_t>(format::kCookiesPerBlock, current.cookieCount - first)
                : 0;
        std::uint64_t found = 0;
        const std::string_view text = BlockText();
        for (std::size_t at = text.find(format::kDelimiter);
             at != std::string_view::npos && found < expected;
             at = text.find(format::kDelimiter, at + 3))
            ++found;
        if (found < expected) blockDamaged_ = true;
    } else {
        if (!ExtractCookie()) blockDamaged_ = true;
        CloseCookieFile();
    }
}

std::string_view CCookieEngine::CutCookie(std::string_view block, std::uint32_t index,
                                          bool& whole) {
    const std::string_view delimiter(format::kDelimiter);
    std::size_t pos = 0;
    for (std::uint32_t skipped = 0; skipped < index && pos < block.size(); ++skipped) {
        const std::size_t at = block.find(delimiter, pos);
        pos = at == std::string_view::npos ? block.size() : at + delimiter.size();
    }
    const std::size_t end = block.find(delimiter, pos);
    whole = end != std::string_view::npos;
    return block.substr(pos, std::min(whole ? end - pos : block.size() - pos,
                                      static_cast<std::size_t>(format::kMaxCookieText)));
}

bool CCookieEngine::ExtractCookie() {
    bool whole = false;
    raw_.assign(CutCookie(BlockText(), current.cookieNumber % format::kCookiesPerBlock, whole));
    // Sound text holds the cookie's own delimiter line after it; a block that ended before it
    // was damaged (or the cookie lies beyond what the block holds).
    return whole;
}

}  // namespace qp
