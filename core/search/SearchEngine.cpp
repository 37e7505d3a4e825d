// SPDX-License-Identifier: MIT
#include "core/search/SearchEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include <unistd.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/Format.h"
#include "core/platform/FileSystem.h"
#include "core/search/CompanionPrune.h"
#include "core/search/Words.h"

namespace qp {

static_assert(WordIndex::kLongestWord == CSearchEngine::kMaxQueryLength,
              "the index leaves out only words that no query word can equal");

namespace {

constexpr std::uint32_t kPerBlock = format::kCookiesPerBlock;

// A speedup file is read a piece at a time into a buffer of this size. The text of one cookie
// is at most one block (65,533 bytes, not twice that with CR LF line ends), so a cookie always
// fits whole; a "cookie" that does not is junk, and the file is read by blocks instead.
constexpr std::size_t kSpeedupBuffer = 256 * 1024;

using words::kLower;

inline bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Bytes of the UTF-8 sequence that lead byte `c` starts, 0 for no lead byte.
inline std::size_t SequenceLength(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// How many of the first `cut` bytes of `text` to keep so that a UTF-8 character is not cut in
// two: the bytes of a sequence that the byte at `cut` continues are left out. Text in a
// single-byte code page is left alone, since its next byte does not continue a sequence.
std::size_t Utf8Cut(std::string_view text, std::size_t cut) {
    if (cut >= text.size() || !IsContinuation(static_cast<unsigned char>(text[cut]))) return cut;
    std::size_t lead = cut;
    while (lead > 0 && cut - lead < 3 && IsContinuation(static_cast<unsigned char>(text[lead - 1])))
        --lead;
    if (lead == 0) return cut;
    --lead;
    const std::size_t need = SequenceLength(static_cast<unsigned char>(text[lead]));
    return need > cut - lead ? lead : cut;
}

int Percent(std::uint32_t cookie, std::uint32_t count) {
    return count ? static_cast<int>(static_cast<std::uint64_t>(cookie) * 100 / count) : 0;
}

// The first cookie of the block after the one that holds `cookie`, or `count`.
std::uint32_t NextBlockStart(std::uint32_t cookie, std::uint32_t count) {
    const std::uint64_t next = (static_cast<std::uint64_t>(cookie) / kPerBlock + 1) * kPerBlock;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(next, count));
}

// The engine's idea of its current cookie, which a run's openings move; the cookie shown (and
// described by the cookie information window) is still the one from before the run.
struct CurrentCookie {
    explicit CurrentCookie(CCookieEngine& e)
        : engine(e),
          path(e.current.currentPath),
          file(e.current.currentFile),
          cookie(e.current.cookieNumber),
          count(e.current.cookieCount) {}
    ~CurrentCookie() {
        engine.current.currentPath = path;
        engine.current.currentFile = file;
        engine.current.cookieNumber = cookie;
        engine.current.cookieCount = count;
    }
    CCookieEngine& engine;
    std::string path;
    std::int32_t file;
    std::uint32_t cookie, count;
};

}  // namespace

// The query's words and the state of one cookie's matching.
class CSearchEngine::Matcher {
public:
    void Build(std::string_view query, SearchMode mode) {
        mode_ = mode;
        words_ = words::QueryWords(query, kMaxWords);
        hasLength_.fill(false);
        for (const std::string& w : words_)
            if (w.size() < hasLength_.size()) hasLength_[w.size()] = true;
    }
    const std::vector<std::string>& Words() const { return words_; }

    // Starts the cookie whose text begins at `start`, in text that goes on to `end`. True when
    // its outcome is known already: a query without words matches every cookie in match-all
    // mode and none in match-any mode.
    bool BeginCookie(const char* start, const char* end) {
        cookieStart_ = start;
        textEnd_ = end;
        encodingKnown_ = false;
        matched_ = mode_ == SearchMode::MatchAll && words_.empty();
        if (words_.empty()) return true;
        if (mode_ == SearchMode::MatchAll) {
            tally_ = 0;
            std::memset(found_.data(), 0, words_.size());
        }
        return false;
    }

    // The words of one line of text, [s, e) without its line end. True once the cookie matches.
    bool Line(const char* s, const char* e) {
        return words::ForEachWord(
            s, e, [this] { return Encoding(); },
            [this](const char* b, const char* t) { return Word(b, t); });
    }

    bool Matched() const { return matched_; }

private:
    // The cookie's encoding, worked out once it has a word beyond ASCII.
    words::Encoding Encoding() {
        if (!encodingKnown_) {
            encoding_ = words::CookieEncoding(cookieStart_, textEnd_);
            encodingKnown_ = true;
        }
        return encoding_;
    }

    // A cleaned text word; ASCII capitals may still be capitals.
    bool Word(const char* b, const char* e) {
        const auto len = static_cast<std::size_t>(e - b);
        if (len == 0 || len >= hasLength_.size() || !hasLength_[len]) return false;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            const std::string& w = words_[i];
            if (w.size() != len || (mode_ == SearchMode::MatchAll && found_[i])) continue;
            std::size_t k = 0;
            while (k < len &&
                   kLower[static_cast<unsigned char>(b[k])] == static_cast<unsigned char>(w[k]))
                ++k;
            if (k != len) continue;
            if (mode_ == SearchMode::MatchAny || ++tally_ == words_.size()) {
                matched_ = true;
                return true;
            }
            found_[i] = 1;
            return false;
        }
        return false;
    }

    SearchMode mode_ = SearchMode::MatchAll;
    std::vector<std::string> words_;
    // Folding can make a word longer: "ΐ" is three characters folded, a byte more each.
    std::array<bool, 3 * kMaxQueryLength + 1> hasLength_{};
    std::array<std::uint8_t, kMaxWords> found_{};
    std::size_t tally_ = 0;
    bool matched_ = false;
    const char* cookieStart_ = nullptr;
    const char* textEnd_ = nullptr;
    bool encodingKnown_ = false;
    words::Encoding encoding_ = words::Encoding::Utf8;
};

// The file being scanned and the number of the next cookie to scan in it.
struct CSearchEngine::Cursor {
    std::int32_t file = 0;
    std::uint32_t count = 0;
    std::string path;
    std::uint32_t cookie = 0;
};

std::string CSearchEngine::WholeArchiveText(int fileNumber, int files, std::size_t hits) {
    // TRANSLATORS: a progress window's title: the file being searched, the number of files and
    // the cookies found so far.
    return Format(TrNF("Searching the whole archive %d/%d (%d found)...",
                       "Searching the whole archive %d/%d (%d found)...", hits),
                  fileNumber, files, static_cast<int>(hits));
}

CSearchEngine::CSearchEngine(CCookieEngine& engine, IBlockSource* blocks)
    : engine_(engine),
      ownBlocks_(blocks ? nullptr : std::make_unique<ReadAheadBlockSource>(engine)),
      blocks_(blocks ? *blocks : *ownBlocks_),
      progress_(*engine.seam().progress),
      matcher_(std::make_unique<Matcher>()),
      writes_(std::make_unique<IndexWrites>()) {}

CSearchEngine::~CSearchEngine() {
    WaitForIndexWrites();
}

void CSearchEngine::SetQueryText(std::string_view text) {
    query_.assign(text.substr(0, Utf8Cut(text, std::min(text.size(), kMaxQueryLength))));
    ResetPosition();
}

void CSearchEngine::SetMode(SearchMode mode) {
    mode_ = mode;
    ResetPosition();
}

std::vector<std::string> CSearchEngine::QueryWords() const {
    Matcher m;
    m.Build(query_, mode_);
    return m.Words();
}

void CSearchEngine::ResetPosition() {
    engine_.search.searchFile = 0;
    engine_.search.searchCookie = 0;
    resumePath_.clear();
    resumeOffset_ = 0;
}

bool CSearchEngine::AtStart() const {
    return engine_.search.searchFile == 0 && engine_.search.searchCookie == 0;
}

void CSearchEngine::AdvancePosition() {
    ++engine_.search.searchCookie;
}

void CSearchEngine::SelectHit(std::size_t index) {
    if (index >= hits_.size()) return;
    engine_.search.searchFile = hits_[index].file;
    engine_.search.searchCookie = static_cast<std::uint32_t>(hits_[index].cookie);
    engine_.fetchRequest = kFetchSearchHit;
}

void CSearchEngine::EndCycle() {
    engine_.search.searchCookie = 0;
    engine_.search.searchCycle = false;
    engine_.fetchRequest = kFetchRandom;
}

void CSearchEngine::FreeHits() {
    hits_.clear();
    hits_.shrink_to_fit();
    hitCount_ = 0;
}

void CSearchEngine::Tell(const std::string& text, MsgIcon icon) {
    engine_.seam().messages->Show(text, kProductCaption, MsgButtons::Ok, icon, true);
}

bool CSearchEngine::HitLimitReached() const {
    return kind_ == RunKind::FindAll && hitLimit_ != 0 && hitCount_ > hitLimit_;
}

bool CSearchEngine::ProgressAndStop(std::uint32_t cookie, std::uint32_t count) {
    progress_.SetPos(Percent(cookie, count));
    return progress_.Stopped();
}

void CSearchEngine::ReportDamaged(const Cursor& c) {
    if (std::find(reported_.begin(), reported_.end(), c.file) != reported_.end()) return;
    reported_.push_back(c.file);
    Tell(Format(TrF("The cookie file\r\n%s\r\nis damaged: cookie %u cannot be read."),
                c.path.c_str(), c.cookie + 1),
         MsgIcon::Exclamation);
}

void CSearchEngine::ReportUnopened(const Cursor& c) {
    if (std::find(reported_.begin(), reported_.end(), c.file) != reported_.end()) return;
    reported_.push_back(c.file);
    Tell(Format(TrF("The cookie file\r\n%s\r\ncannot be opened; it was not searched."),
                c.path.c_str()),
         MsgIcon::Exclamation);
}

std::string CSearchEngine::MakePreview(std::string_view text) {
    std::string out;
    out.reserve(kPreviewLength + 3);
    std::size_t i = 0;
    while (i < text.size() && out.size() < kPreviewLength) {
        char ch = text[i++];
        if (ch == '\r' && i < text.size() && text[i] == '\n') continue;  // CR LF is one line end
        if (ch == '\t' || ch == '\r' || ch == '\n' || ch == '%') ch = ' ';
        out += ch;
    }
    // A UTF-8 character that the cut would split is left out whole.
    if (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) {
        std::string probe = out;
        probe += text[i];
        out.resize(Utf8Cut(probe, out.size()));
    }
    out += "...";
    return out;
}

// Find All's title: the file searched and the hits so far. A progress that shows no title is
// spared making it at every hit.
void CSearchEngine::ShowFindAllTitle(std::int32_t file) {
    if (progress_.ShowsTitle())
        progress_.SetTitle(
            WholeArchiveText(file + 1, static_cast<int>(engine_.FileTable().size()), hitCount_));
}

void CSearchEngine::RecordHit(const Cursor& c, std::uint32_t cookie, std::string_view text) {
    SearchHit hit;
    hit.cookie = static_cast<std::int32_t>(cookie);
    hit.file = c.file;
    hit.preview = MakePreview(text);
    if (options_ && options_->onHit) options_->onHit(hit, text);
    if (!options_ || options_->keepHits) {
        try {
            hits_.push_back(std::move(hit));
        } catch (const std::bad_alloc&) {
            Tell(Tr(kLowOnMemoryText), MsgIcon::None);
            return;
        }
    }
    ++hitCount_;
    ShowFindAllTitle(c.file);
}

// The one scanner of both sources. [p, end) is text of the file at `c` that begins where cookie
// number `cookie` begins; `final` says that the file's text (or the block) ends at `end`. Scans
// cookie after cookie until `cookie` reaches `stopAt` (Reached), a Find Next match (Found,
// `cookie` is the match and p is where the next cookie begins), the hit limit, the end of the
// text before a delimiter line (Ended) or, when the text is not final, a cookie that is not whole
// (NeedMore, p is where it begins). `countOnly` only counts delimiter lines.
CSearchEngine::TextEnd CSearchEngine::ScanText(const Cursor& c, std::uint32_t& cookie,
                                               const char*& p, const char* end, bool final,
                                               std::uint32_t stopAt, bool countOnly) {
    while (cookie < stopAt) {
        if (!countOnly && HitLimitReached()) return TextEnd::HitLimit;
        const char* start = p;
        const char* s = p;
        const char* textEnd = nullptr;
        bool decided = countOnly || matcher_->BeginCookie(start, end);
        for (;;) {
            const auto* nl =
                static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
            if (!nl) {
                if (!final) {
                    p = start;
                    return TextEnd::NeedMore;
                }
                p = end;
                return TextEnd::Ended;
            }
            const char* le = words::LineEnd(s, nl);
            if (words::IsDelimiterLine(s, le)) {
                textEnd = s;
                s = nl + 1;
                break;
            }
            if (!decided) decided = matcher_->Line(s, le);
            s = nl + 1;
        }
        p = s;
        if (!countOnly && matcher_->Matched()) {
            if (kind_ == RunKind::FindNext) return TextEnd::Found;
            RecordHit(c, cookie, {start, static_cast<std::size_t>(textEnd - start)});
        }
        ++cookie;
    }
    return TextEnd::Reached;
}

// Scans the decoded block `block` of `c`'s file from cookie c.cookie to the block's end.
CSearchEngine::FileEnd CSearchEngine::ScanBlock(Cursor& c, std::uint32_t block,
                                                const IBlockSource::Block& text) {
    const std::uint32_t blockEnd = NextBlockStart(c.cookie, c.count);
    const char* p = text.text.data();
    const char* end = p + text.text.size();
    std::uint32_t skipped = block * kPerBlock;
    TextEnd r = ScanText(c, skipped, p, end, true, c.cookie, true);
    if (r == TextEnd::Reached) r = ScanText(c, c.cookie, p, end, true, blockEnd, false);
    if (r == TextEnd::Found) return FileEnd::Found;
    if (r == TextEnd::HitLimit) return FileEnd::HitLimit;
    // A block with fewer delimiter lines than cookies: the numbers go on with the next block.
    c.cookie = blockEnd;
    return FileEnd::Done;
}

CSearchEngine::FileEnd CSearchEngine::ScanBlocks(Cursor& c) {
    for (std::uint32_t b = c.cookie / kPerBlock;; ++b) {
        if (HitLimitReached()) return FileEnd::HitLimit;
        const IBlockSource::Block block = blocks_.Decode(b);
        FeedIndex(b, block);
        if (block.status == IBlockSource::BlockStatus::Missing) {
            // The index or the file ends early: the cookies from here on cannot be had.
            ReportDamaged(c);
            return FileEnd::Done;
        }
        if (block.status == IBlockSource::BlockStatus::Damaged) {
            // Each block is coded on its own, so the blocks after it can still be read.
            ReportDamaged(c);
            c.cookie = NextBlockStart(c.cookie, c.count);
        } else if (const FileEnd r = ScanBlock(c, b, block); r != FileEnd::Done) {
            return r;
        }
        if (c.cookie >= c.count) {
            FinishIndex();
            return FileEnd::Done;
        }
        if (ProgressAndStop(c.cookie, c.count)) return FileEnd::Stopped;
    }
}

// The scan of a file through its word index: only the cookies that may hold a match are read,
// from the text cache when there is one, else in their blocks, and scanned as in a full scan;
// the other cookies cannot match and are passed over. Progress and Stop are looked at block by
// block, as in a full scan. When the file is not `opened` and a block must be read, it ends
// with NeedBlocks at the cookie from which the blocks are wanted.
CSearchEngine::FileEnd CSearchEngine::ScanCandidates(Cursor& c,
                                                     const std::vector<std::uint32_t>& cookies,
                                                     TextCache* text, bool opened) {
    auto it = std::lower_bound(cookies.begin(), cookies.end(), c.cookie);
    while (it != cookies.end()) {
        if (HitLimitReached()) return FileEnd::HitLimit;
        const std::uint32_t b = *it / kPerBlock;
        const std::uint64_t first = static_cast<std::uint64_t>(b) * kPerBlock;
        if (first >= c.count) break;
        c.cookie = std::max(c.cookie, static_cast<std::uint32_t>(first));
        const std::uint32_t blockEnd = NextBlockStart(c.cookie, c.count);
        bool whole = text == nullptr;  // the block is to be read
        // The last candidate of the block: its chunks are decoded that far, once.
        const auto past = std::lower_bound(it, cookies.end(), blockEnd);
        const std::uint32_t through = past != it ? *std::prev(past) : 0;
        for (; !whole && it != cookies.end() && *it < blockEnd; ++it) {
            if (HitLimitReached()) return FileEnd::HitLimit;
            const std::optional<std::string_view> t = text->Cookie(*it, through);
            if (!t) {
                // A chunk that does not read back: this block is read as without the cache.
                c.cookie = *it;
                whole = true;
                break;
            }
            std::uint32_t k = *it;
            const char* p = t->data();
            const TextEnd r = ScanText(c, k, p, p + t->size(), true, k + 1, false);
            if (r == TextEnd::Found) {
                c.cookie = k;
                return FileEnd::Found;
            }
            if (r == TextEnd::HitLimit) return FileEnd::HitLimit;
        }
        if (whole && !opened) return FileEnd::NeedBlocks;
        if (whole) {
            const IBlockSource::Block block = blocks_.Decode(b);
            // The file read differently when its index was made: the full scan reads the rest
            // and reports what it finds.
            if (block.status != IBlockSource::BlockStatus::Ok) return ScanBlocks(c);
            if (const FileEnd r = ScanBlock(c, b, block); r != FileEnd::Done) return r;
            while (it != cookies.end() && *it < blockEnd) ++it;
        }
        c.cookie = blockEnd;
        if (c.cookie >= c.count) return FileEnd::Done;
        if (ProgressAndStop(c.cookie, c.count)) return FileEnd::Stopped;
    }
    c.cookie = c.count;
    return FileEnd::Done;
}

// Reads the speedup file `f` of `c` from `offset`, where cookie number `cookie` begins, and scans
// on to the end of the file; with `countTo` set, only finds where cookie `countTo` begins. `at`
// is the offset reached: where the next cookie begins.
CSearchEngine::PassEnd CSearchEngine::SpeedupPass(const Cursor& c, std::uint32_t& cookie,
                                                  std::FILE* f, std::uint64_t offset,
                                                  std::uint32_t countTo, std::uint64_t& at) {
    const bool countOnly = countTo != 0;
    if (::fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return PassEnd::Short;
    buffer_.resize(kSpeedupBuffer);
    char* const buf = buffer_.data();
    std::size_t fill = 0;
    std::uint64_t bufOffset = offset;
    bool final = false;
    std::uint32_t stopAt = countOnly ? countTo : NextBlockStart(cookie, c.count);
    for (;;) {
        const std::size_t want = buffer_.size() - fill;
        const std::size_t got = std::fread(buf + fill, 1, want, f);
        fill += got;
        final = got < want;  // the end of the file, or a read error: nothing more comes
        const char* p = buf;
        TextEnd r;
        for (;;) {
            r = ScanText(c, cookie, p, buf + fill, final, stopAt, countOnly);
            at = bufOffset + static_cast<std::uint64_t>(p - buf);
            if (r != TextEnd::Reached) break;
            if (countOnly || cookie >= c.count) return PassEnd::Done;
            if (ProgressAndStop(cookie, c.count)) return PassEnd::Stopped;
            stopAt = NextBlockStart(cookie, c.count);
        }
        switch (r) {
            case TextEnd::Found:
                return PassEnd::Found;
            case TextEnd::HitLimit:
                return PassEnd::HitLimit;
            case TextEnd::Ended:
                return PassEnd::Short;
            default:
                break;
        }
        // A cookie that is not whole yet moves to the front and the next piece is read.
        const auto used = static_cast<std::size_t>(p - buf);
        if (used == 0) return PassEnd::Short;  // longer than the buffer: not a speedup file
        std::memmove(buf, p, fill - used);
        fill -= used;
        bufOffset += used;
    }
}

bool CSearchEngine::ResumeOffsetFits(std::FILE* f, std::uint64_t offset) {
    // A cookie other than the first begins right after a delimiter line.
    char tail[5];
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(offset, sizeof tail));
    if (want < 3 || ::fseeko(f, static_cast<off_t>(offset - want), SEEK_SET) != 0 ||
        std::fread(tail, 1, want, f) != want)
        return false;
    const std::string_view t(tail, want);
    std::size_t at;
    if (t.ends_with("%%\r\n"))
        at = want - 4;
    else if (t.ends_with("%%\n"))
        at = want - 3;
    else
        return false;
    return offset - (want - at) == 0 || (at > 0 && t[at - 1] == '\n');
}

CSearchEngine::FileEnd CSearchEngine::ScanSpeedup(Cursor& c, std::FILE* f, bool& fallBack) {
    fallBack = false;
    std::uint64_t offset = 0;
    if (c.cookie > 0) {
        if (resumePath_ == c.path && resumeCookie_ == c.cookie &&
            ResumeOffsetFits(f, resumeOffset_)) {
            offset = resumeOffset_;
        } else {
            // No offset saved for this cookie: count the delimiter lines up to it.
            std::uint32_t counted = 0;
            if (SpeedupPass(c, counted, f, 0, c.cookie, offset) != PassEnd::Done) {
                fallBack = true;
                return FileEnd::Done;
            }
        }
    }
    std::uint64_t at = offset;
    switch (SpeedupPass(c, c.cookie, f, offset, 0, at)) {
        case PassEnd::Found:
            resumePath_ = c.path;
            resumeCookie_ = c.cookie + 1;
            resumeOffset_ = at;
            return FileEnd::Found;
        case PassEnd::Stopped:
            resumePath_ = c.path;
            resumeCookie_ = c.cookie;
            resumeOffset_ = at;
            return FileEnd::Stopped;
        case PassEnd::HitLimit:
            return FileEnd::HitLimit;
        case PassEnd::Done:
            return FileEnd::Done;
        case PassEnd::Short:
            break;
    }
    // The speedup file ends before its cookie file does, or holds junk: the cookies it lacks
    // are read from the blocks.
    fallBack = true;
    return FileEnd::Done;
}

// A file whose fresh index names no candidates, or whose candidates its text cache holds, is
// searched without opening it: it is the file its index was made from (checked as the run
// began, and once more before its cookies are read), so its opening would find what it found
// then. True when that decided the file, with the outcome in `r`.
bool CSearchEngine::ScanUnopened(std::int32_t file, std::uint32_t& cookie, FileEnd& r) {
    const auto f = static_cast<std::size_t>(file);
    if (f >= runFiles_.size()) return false;
    RunFile& rf = runFiles_[f];
    if (!rf.index || rf.deferred || rf.companion || (!rf.candidates.empty() && !rf.text))
        return false;
    const std::string& path = engine_.FileTable()[f];
    if (!rf.candidates.empty()) {
        const auto id = IdentityOf(path);
        if (!id || !(*id == rf.index->Identity())) return false;
    }
    Cursor c;
    c.file = file;
    c.path = path;
    c.count = rf.index->Identity().cookies;
    c.cookie = cookie;
    r = FileEnd::Done;
    if (c.cookie >= c.count) return true;
    if (kind_ == RunKind::FindAll) ShowFindAllTitle(file);
    if (ProgressAndStop(c.cookie, c.count)) {
        r = FileEnd::Stopped;
        return true;
    }
    resumePath_.clear();
    r = ScanCandidates(c, rf.candidates, rf.text.get(), false);
    cookie = c.cookie;
    if (r == FileEnd::NeedBlocks) return false;  // read on through the file's blocks
    ++indexedFiles_;
    if (rf.text && !rf.candidates.empty()) ++textFiles_;
    return true;
}

CSearchEngine::FileEnd CSearchEngine::ScanFile(std::int32_t file, std::uint32_t& cookie) {
    if (FileEnd r; ScanUnopened(file, cookie, r)) return r;
    const IBlockSource::OpenedFile opened = blocks_.Open(file);
    Cursor c;
    c.file = file;
    c.path = opened.path;
    c.count = opened.cookies;
    c.cookie = cookie;
    if (!opened.opened) {
        ReportUnopened(c);
        return FileEnd::Done;
    }
    if (c.cookie >= c.count) return FileEnd::Done;
    if (kind_ == RunKind::FindAll) ShowFindAllTitle(file);
    FileEnd r = FileEnd::Done;
    bool fallBack = true;
    if (ProgressAndStop(c.cookie, c.count)) {
        r = FileEnd::Stopped;
        fallBack = false;
    } else if (opened.speedup) {
        if (std::FILE* f = std::fopen(fs::CompanionPath(c.path, ".idx").c_str(), "rb")) {
            r = ScanSpeedup(c, f, fallBack);
            std::fclose(f);
        }
    }
    if (fallBack) {
        resumePath_.clear();
        const auto f = static_cast<std::size_t>(file);
        // A file that was to be read through its speedup file and is not: its index now.
        if (!opened.speedup && f < runFiles_.size() && runFiles_[f].deferred) {
            runFiles_[f].deferred = false;
            LoadIndex(f, runFiles_[f].path, true);
        }
        if (!opened.speedup && FreshIndex(file, opened)) {
            ++indexedFiles_;
            RunFile& rf = runFiles_[f];
            if (rf.text && !rf.candidates.empty()) ++textFiles_;
            r = ScanCandidates(c, rf.candidates, rf.text.get());
        } else {
            StartIndex(c, opened);
            r = ScanBlocks(c);
        }
    }
    cookie = c.cookie;
    return r;
}

// Finds the fresh indexes of the files from `file` on, the cookies that may hold matches in
// each, and tells the block source which blocks the run will want.
void CSearchEngine::PrepareIndexes(std::int32_t file, std::uint32_t cookie) {
    runFiles_.clear();
    cache_.clear();
    const std::vector<std::string>& table = engine_.FileTable();
    if (!useIndex_ || matcher_->Words().empty()) return;
    cache_ = fs::UserCacheFolder();
    if (cache_.empty()) return;
    if (!pruned_ && engine_.settings.CheckDelete == 1 && engine_.seam().clock) {
        // What is kept for cookie files that are gone goes after their days, looked for at most
        // once a day: word indexes and text caches, and the speedup files and markers of files
        // in folders the user may not write.
        const std::time_t now = engine_.seam().clock->Now();
        if (PruneWordIndexesDaily(cache_, engine_.settings.SpeedupAge, now))
            PruneCachedCompanions(fs::Join(cache_, fs::kCompanionsFolder),
                                  engine_.settings.SpeedupAge, now);
        pruned_ = true;
    }
    runFiles_.resize(table.size());
    std::vector<IBlockSource::FilePlan> plan;
    bool anyIndex = false;
    fs::CompanionPlaces companions;  // each folder asked once
    for (auto f = static_cast<std::size_t>(file); f < table.size(); ++f) {
        RunFile& rf = runFiles_[f];
        rf.path = AbsolutePath(table[f]);
        const std::uint32_t first = f == static_cast<std::size_t>(file) ? cookie : 0;
        IBlockSource::FilePlan p{static_cast<std::int32_t>(f), {}};
        // A file read through its speedup file needs no blocks and no index; its index is
        // read only when the engine's opening finds the speedup file no good.
        // (A file with nothing where its speedup file would be needs no closer look.)
        rf.companion = fs::Status(companions.Path(rf.path, ".idx")).has_value();
        if (rf.companion && CCookieEngine::SpeedupFileBelongs(table[f])) {
            rf.deferred = true;
            plan.push_back(std::move(p));
            continue;
        }
        const auto id = LoadIndex(f, table[f], true);
        if (rf.index) {
            anyIndex = true;
            if (!rf.text)
                for (std::uint32_t k : rf.candidates)
                    if (k >= first && (p.blocks.empty() || p.blocks.back() != k / kPerBlock))
                        p.blocks.push_back(k / kPerBlock);
        } else if (id) {
            // Blocks that exist: an index entry each, so no more than a quarter of the bytes.
            const std::uint64_t blocks = std::min<std::uint64_t>(id->Blocks(), id->size / 4);
            for (std::uint64_t b = first / kPerBlock; b < blocks; ++b)
                p.blocks.push_back(static_cast<std::uint32_t>(b));
        }
        plan.push_back(std::move(p));
    }
    // Without any index the source reads ahead as it always does.
    if (anyIndex) blocks_.PlanFiles(std::move(plan));
}

CSearchEngine::Known* CSearchEngine::Lookup(const std::string& path,
                                            const CookieFileIdentity& id) {
    auto known = std::find_if(known_.begin(), known_.end(),
                              [&](const Known& k) { return k.path == path; });
    if (known == known_.end()) return nullptr;
    // Another file at the path, or this one changed: what was kept of it is dropped.
    if (!(known->index->Identity() == id)) {
        known_.erase(known);
        return nullptr;
    }
    known->used = ++useClock_;
    return &*known;
}

// The fresh index of file `file` (at `tablePath` as the table names it) for this run, its
// candidates and, when it has any and `withText`, its text cache. Returns the file's identity
// (nullopt when it has none), so that the caller need not look at the file again.
std::optional<CookieFileIdentity> CSearchEngine::LoadIndex(std::size_t file,
                                                           const std::string& tablePath,
                                                           bool withText) {
    RunFile& rf = runFiles_[file];
    const auto id = IdentityOf(tablePath);
    if (!id) return id;
    Known* known = Lookup(rf.path, *id);
    if (!known) {
        auto index = std::make_shared<WordIndex>();
        ++cacheFilesRead_;
        if (index->Load(WordIndexPath(cache_, rf.path, *id), rf.path, *id) !=
            WordIndex::LoadStatus::Ok)
            return id;
        Remember(rf.path, std::move(index), nullptr);
        known = &known_.back();
    }
    rf.index = known->index;
    rf.candidates = rf.index->Candidates(matcher_->Words(), mode_ == SearchMode::MatchAll);
    if (!withText || rf.candidates.empty()) return id;
    if (!known->textLooked) {
        known->textLooked = true;
        auto text = std::make_shared<TextCache>();
        text->KeepChunks(keepTextChunks_);
        ++cacheFilesRead_;
        if (rf.index->TextSum() != 0 &&
            text->Load(TextCachePath(cache_, rf.path, *id), rf.path, *id) ==
                TextCache::LoadStatus::Ok &&
            text->Sum() == rf.index->TextSum()) {
            known->text = std::move(text);
        } else if (rf.index->TextSum() != 0) {
            // The text cache made with the index is gone or no good: the file is scanned,
            // which makes both again.
            known_.erase(known_.begin() + (known - known_.data()));
            rf.index.reset();
            rf.candidates.clear();
            return id;
        }
        rf.text = known->text;
        Trim();  // `known` may move
        return id;
    }
    rf.text = known->text;
    return id;
}

void CSearchEngine::Remember(const std::string& path, std::shared_ptr<const WordIndex> index,
                             std::shared_ptr<TextCache> text) {
    known_.erase(std::remove_if(known_.begin(), known_.end(),
                                [&](const Known& k) { return k.path == path; }),
                 known_.end());
    Known k;
    k.path = path;
    k.index = std::move(index);
    k.textLooked = text != nullptr;
    k.text = std::move(text);
    k.used = ++useClock_;
    known_.push_back(std::move(k));
    Trim();
}

std::size_t CSearchEngine::KeptCacheBytes() const {
    std::size_t bytes = 0;
    for (const Known& k : known_) bytes += k.index->Bytes() + (k.text ? k.text->Bytes() : 0);
    return bytes;
}

// Drops what was least recently used until what is kept fits its budget; what the run in
// progress holds stays alive through the run's own references.
void CSearchEngine::Trim() {
    std::size_t bytes = KeptCacheBytes();
    while (bytes > kKeptCacheBytes && known_.size() > 1) {
        auto oldest = std::min_element(known_.begin(), known_.end(),
                                       [](const Known& a, const Known& b) { return a.used < b.used; });
        bytes -= oldest->index->Bytes() + (oldest->text ? oldest->text->Bytes() : 0);
        known_.erase(oldest);
    }
}

// The index of the open file `file`, when it was fresh as the run began and the file the
// engine has open is still the one it was made from.
const WordIndex* CSearchEngine::FreshIndex(std::int32_t file,
                                           const IBlockSource::OpenedFile& opened) {
    if (static_cast<std::size_t>(file) >= runFiles_.size()) return nullptr;
    const WordIndex* index = runFiles_[static_cast<std::size_t>(file)].index.get();
    if (!index) return nullptr;
    const auto id = IdentityOf(engine_.CookieFileDescriptor());
    if (!id || !(*id == index->Identity()) || opened.cookies != id->cookies) return nullptr;
    return index;
}

// Before a full scan of a file: the index it makes, or the one a run before began on it.
void CSearchEngine::StartIndex(const Cursor& c, const IBlockSource::OpenedFile& opened) {
    if (cache_.empty() || static_cast<std::size_t>(c.file) >= runFiles_.size()) return;
    const std::string& path = runFiles_[static_cast<std::size_t>(c.file)].path;
    const auto id = IdentityOf(engine_.CookieFileDescriptor());
    if (!id || id->cookies != opened.cookies || path.size() > WordIndex::kMaxPath) {
        building_.reset();
        return;
    }
    if (building_ && buildingPath_ == path && building_->Identity() == *id) return;
    building_.reset();
    if (c.cookie >= kPerBlock) return;  // the blocks before would be missing
    if (!indexPool_) indexPool_ = std::make_unique<WorkerPool>(engine_.work.workerThreads);
    building_ = std::make_unique<WordIndexBuilder>(*id, indexPool_.get(), true);
    buildingPath_ = path;
}

// A block the full scan decoded, for the index being made.
void CSearchEngine::FeedIndex(std::uint32_t block, const IBlockSource::Block& text) {
    if (!building_ || block < building_->NextBlock()) return;
    // A damaged file gets no index: its scan is what reports the damage.
    if (block > building_->NextBlock() || text.status != IBlockSource::BlockStatus::Ok) {
        building_.reset();
        return;
    }
    building_->AddBlock(text.text);
}

// The full scan has passed the file's last block: its index is encoded on a worker while the
// scan goes on. Index files are written on this thread (temporary files are made here only),
// as encoded indexes come in and at the end of the run, which waits for them.
void CSearchEngine::FinishIndex() {
    if (!building_) return;
    std::shared_ptr<WordIndexBuilder> done = std::move(building_);
    if (!done->Complete()) return;
    const std::string path = buildingPath_;
    IndexWrites* writes = writes_.get();
    auto encode = [done, path, writes] {
        IndexWrites::Encoded e;
        e.cookiePath = path;
        e.identity = done->Identity();
        e.textHead = done->TextHead(path);
        e.index = done->Encode(path, TextCache::SumOf(e.textHead));
        done->DropPostings();
        if (!e.index.empty() &&
            e.index.size() + done->TextBytes(e.textHead) > WordIndex::kMaxShare * e.identity.size) {
            e.textHead.clear();
            WordIndex::ForgetTextCache(e.index);
        }
        e.builder = done;
        std::lock_guard<std::mutex> lock(writes->mutex);
        if (!e.index.empty()) writes->ready.push_back(std::move(e));
        if (--writes->pending == 0) writes->done.notify_all();
    };
    {
        std::lock_guard<std::mutex> lock(writes_->mutex);
        ++writes_->pending;
    }
    if (indexPool_ && indexPool_->Threads() > 1)
        indexPool_->Submit([encode](unsigned) { encode(); });
    else
        encode();
    WriteEncodedIndexes();
}

// Writes the encoded indexes and text caches, and keeps them for the runs to come.
void CSearchEngine::WriteEncodedIndexes() {
    std::vector<IndexWrites::Encoded> ready;
    {
        std::lock_guard<std::mutex> lock(writes_->mutex);
        ready.swap(writes_->ready);
    }
    for (IndexWrites::Encoded& e : ready) {
        const std::string indexPath = WordIndexPath(cache_, e.cookiePath, e.identity);
        const std::string textPath = TextCachePath(cache_, e.cookiePath, e.identity);
        // The text cache goes first, so that an index never names one that is not there; one
        // that cannot be written is left out, and the index names none: the blocks serve.
        if (!e.textHead.empty() && !e.builder->WriteText(e.textHead, textPath)) {
            e.textHead.clear();
            WordIndex::ForgetTextCache(e.index);
        }
        e.builder.reset();
        if (e.textHead.empty()) ::unlink(textPath.c_str());
        if (!WriteWordIndex(indexPath, e.index)) continue;
        ++indexesWritten_;
        auto index = std::make_shared<WordIndex>();
        if (index->Parse(std::move(e.index), e.cookiePath, e.identity) != WordIndex::LoadStatus::Ok)
            continue;
        // Kept for the runs to come, read back as written.
        std::shared_ptr<TextCache> text;
        if (!e.textHead.empty()) {
            text = std::make_shared<TextCache>();
            if (text->Load(textPath, e.cookiePath, e.identity) != TextCache::LoadStatus::Ok ||
                text->Sum() != index->TextSum())
                text.reset();
        }
        Remember(e.cookiePath, std::move(index), std::move(text));
    }
}

void CSearchEngine::WaitForIndexWrites() {
    {
        std::unique_lock<std::mutex> lock(writes_->mutex);
        writes_->done.wait(lock, [this] { return writes_->pending == 0; });
    }
    WriteEncodedIndexes();
}

CSearchEngine::FileEnd CSearchEngine::Run(std::int32_t& file, std::uint32_t& cookie) {
    stopped_ = false;
    reported_.clear();
    matcher_->Build(query_, mode_);
    indexedFiles_ = indexesWritten_ = textFiles_ = cacheFilesRead_ = 0;
    const CurrentCookie saved(engine_);
    const auto files = static_cast<std::int32_t>(engine_.FileTable().size());
    progress_.Open(Tr(kProgressTitle));
    progress_.SetRange(0, 100);
    progress_.SetStep(1);
    progress_.SetTitle(Tr(mode_ == SearchMode::MatchAll ? kMatchAllText : kMatchAnyText));
    if (kind_ == RunKind::FindAll) progress_.SetTitle(WholeArchiveText(file + 1, files, 0));
    FileEnd r = FileEnd::Done;
    if (file < 0) file = 0, cookie = 0;
    PrepareIndexes(file, cookie);
    for (; file < files; ++file, cookie = 0) {
        r = ScanFile(file, cookie);
        if (r != FileEnd::Done) break;
    }
    blocks_.Close();
    WaitForIndexWrites();
    progress_.Close();
    runFiles_.clear();
    stopped_ = r == FileEnd::Stopped;
    return r;
}

FindOutcome CSearchEngine::FindNext() {
    kind_ = RunKind::FindNext;
    options_ = nullptr;
    std::int32_t file = engine_.search.searchFile;
    std::uint32_t cookie = engine_.search.searchCookie;
    switch (Run(file, cookie)) {
        case FileEnd::Found:
            engine_.search.searchFile = file;
            engine_.search.searchCookie = cookie;
            engine_.fetchRequest = kFetchSearchHit;
            return FindOutcome::Found;
        case FileEnd::Stopped:
            engine_.search.searchFile = file;
            engine_.search.searchCookie = cookie;
            return FindOutcome::Stopped;
        default:
            Tell(Tr(kFinishedText), MsgIcon::None);
            ResetPosition();
            return FindOutcome::Exhausted;
    }
}

void CSearchEngine::FindAll() {
    FindAll(FindAllOptions{});
}

void CSearchEngine::FindAll(const FindAllOptions& options) {
    FreeHits();
    ResetPosition();
    kind_ = RunKind::FindAll;
    options_ = &options;
    hitLimit_ = options.hitLimit;
    std::int32_t file = 0;
    std::uint32_t cookie = 0;
    Run(file, cookie);
    ResetPosition();
    kind_ = RunKind::FindNext;
    options_ = nullptr;
}

}  // namespace qp
