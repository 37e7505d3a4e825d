// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/Seam.h"
#include "core/platform/Translate.h"
#include "core/engine/WorkerPool.h"
#include "core/search/BlockSource.h"
#include "core/search/WordIndex.h"

// The word search over the installed cookie files: Find Next stops at the next cookie that
// holds the query's words, Find All lists every such cookie. Both run on the caller's thread
// inside the seam's progress window, whose Stop ends them. A file is read through its speedup
// file (the plain-text copy beside it) when it has one, else block by block; either way the
// same cookies are found, in the same order, under the same numbers.
//
// Words. The query is split at spaces (and Unicode's other space separators; a tab stays inside
// a word) into at most kMaxWords words. A word that starts with a double or single quote and is
// longer than three characters loses that quote, and then a closing quote. Text words are cut
// the same way at spaces and line ends, take the same quote rule, and then lose their trailing
// digits, punctuation and symbols: "Dog!" and "dog," are the word dog, "(dog)" is "(dog",
// "gewiß." is gewiß, and the query 2001 matches nothing. Runs of Chinese, Japanese, Thai and
// the like are cut into words by Unicode's word breaking. Words are compared whole, after
// Unicode's case folding and normalization, so Über is über and GRÖSSE is größe. Cookie text
// is read as the window shows it: UTF-8 when it is valid UTF-8, else Windows-1252. The rules
// in full are in search/Words.h.
//
// Modes. Match-all: a cookie matches when each query word was met in it, a word named twice
// needing two occurrences; a query without words matches every cookie. Match-any: a cookie
// matches when any query word is met in it; a query without words matches none.
//
// Word indexes. A file without a speedup file is searched through its word index (see
// WordIndex.h) when the user's cache folder holds a fresh one: only the cookies that can hold a
// match are read, from the file's text cache when it has one (else in their blocks), and each
// goes through the same matcher as in a full scan, so hits, their order, previews, messages
// and the search position are what the full scan gives. A file without a fresh index (or
// whose index names a text cache that is gone or no good) is scanned in full, and the scan
// makes its index and text cache as it goes (on the worker threads), to be written once the
// scan has passed the file's last block; a run stopped inside a file leaves none of it, though
// the next Find Next that goes on in that file goes on with them too. The indexes and text
// caches read or made are kept for the runs to come (kKeptCacheBytes, the least recently used
// let go first), each checked against its file at every run. A file read through its speedup
// file has its index read only when the speedup file turns out to be no good. The cache folder
// is cleared of orphans at most once a day. When the cache folder cannot be used, searches go
// on without indexes and say nothing.
//
// Cookies. A cookie ends at its delimiter line, a line of exactly "%%" (LF or CR LF). In a
// block the cookies are numbered from 100 * block on; text after a block's last delimiter line
// belongs to no cookie.

namespace qp {

class CCookieEngine;

enum class SearchMode { MatchAll, MatchAny };
enum class FindOutcome { Found, Exhausted, Stopped };

// One cookie found by Find All.
struct SearchHit {
    std::int32_t cookie = 0;  // 0-based number within its file
    std::int32_t file = 0;    // index into the engine's file table
    std::string preview;      // at most kPreviewLength characters of the cookie, then "..."
};

class CSearchEngine {
public:
    static constexpr std::size_t kMaxQueryLength = 511;  // characters kept of the query text
    static constexpr std::size_t kMaxWords = 100;        // further words are ignored
    static constexpr std::size_t kHitLimit = 32800;      // Find All ends with one hit more
    static constexpr std::size_t kPreviewLength = 52;    // characters of a preview before "..."

    // Texts shown to the user, translated where they are shown: Tr(kFinishedText).
    static constexpr const char* kFinishedText = TrNoop("Finished searching all the cookie files.");
    static constexpr const char* kLowOnMemoryText = TrNoop("Low on memory. Hm.");
    // TRANSLATORS: a progress window's title while a search runs; AND and OR name the mode.
    static constexpr const char* kMatchAllText = TrNoop("Searching for ALL the words (AND)...");
    // TRANSLATORS: a progress window's title while a search runs; AND and OR name the mode.
    static constexpr const char* kMatchAnyText = TrNoop("Searching for ANY of the words (OR)...");
    // "Searching the whole archive %d/%d (%d found)...": file number + 1, files, hits; in the
    // user's language.
    static std::string WholeArchiveText(int fileNumber, int files, std::size_t hits);

    // Searches the files of `engine`'s file table. The search position is the engine's
    // searchFile / searchCookie, because the engine's show-search-hit fetch reads it. Blocks
    // are decoded by `blocks` when given (it must outlive this object), else by a
    // ReadAheadBlockSource on the engine's worker threads.
    explicit CSearchEngine(CCookieEngine& engine, IBlockSource* blocks = nullptr);
    ~CSearchEngine();
    CSearchEngine(const CSearchEngine&) = delete;
    CSearchEngine& operator=(const CSearchEngine&) = delete;

    // --- The query -------------------------------------------------------------------------
    // Keeps the first kMaxQueryLength bytes of `text` (less a UTF-8 sequence cut in two) and
    // resets the search position. Any bytes are accepted.
    void SetQueryText(std::string_view text);
    const std::string& QueryText() const { return query_; }
    // Sets the mode and resets the search position.
    void SetMode(SearchMode mode);
    SearchMode Mode() const { return mode_; }
    // The query's words as they are compared (split, at most kMaxWords, normalised).
    std::vector<std::string> QueryWords() const;

    // --- The search position ---------------------------------------------------------------
    // File 0, cookie 0; the speedup resume offset is forgotten.
    void ResetPosition();
    // True at file 0, cookie 0 (the search dialog's Copy button is disabled there).
    bool AtStart() const;
    // Moves the position one cookie on: the search cycle does this after it has shown a cookie
    // that Find Next found, so that the next Find Next starts with the cookie after it.
    void AdvancePosition();
    // Sets the position to hit `index` of the list and the engine's fetch request to
    // show-search-hit, so that the main window's next fetch shows that hit. Out of range:
    // nothing happens.
    void SelectHit(std::size_t index);
    // Ends a search cycle: cookie number 0, search cycle flag off, fetch request random.
    void EndCycle();

    // --- Runs --------------------------------------------------------------------------------
    // Scans from the search position to the first matching cookie.
    //  Found: the position is that cookie and the engine's fetch request is show-search-hit.
    //  Exhausted: "Finished searching all the cookie files." was shown; position file 0, cookie 0.
    //  Stopped: the position is the cookie at which the next Find Next goes on.
    FindOutcome FindNext();

    struct FindAllOptions {
        // The run ends once more hits than this were found; 0 means no limit.
        std::size_t hitLimit = kHitLimit;
        // Keep the hits in the hit list (the results dialog reads it).
        bool keepHits = true;
        // Called for every hit as it is found, with the cookie's text as the file holds it
        // (LF line ends in blocks, CR LF in speedup files, without the delimiter line); the
        // text is valid only during the call.
        std::function<void(const SearchHit& hit, std::string_view text)> onHit;
    };
    // Empties the hit list and scans the whole archive from file 0, cookie 0, recording every
    // matching cookie once. Afterwards the position is file 0, cookie 0.
    void FindAll();
    void FindAll(const FindAllOptions& options);

    // Whether runs use and make word indexes (on by default). Off, every file without a
    // speedup file is scanned block by block and no index is read or written.
    void SetUseIndex(bool on) { useIndex_ = on; }
    bool UseIndex() const { return useIndex_; }
    // Whether the text caches' chunks read by a search are kept in memory for the next search
    // (the default); a process that searches once lets them go as it reads on.
    void SetKeepTextChunks(bool on) { keepTextChunks_ = on; }
    // Files the last run searched through their word index (for tests and benchmarks).
    std::size_t FilesSearchedByIndex() const { return indexedFiles_; }
    // Of those, the files whose candidate cookies were read from their text cache.
    std::size_t FilesReadFromTextCache() const { return textFiles_; }
    // Index and text cache files the last run read from the disk (the rest it had kept).
    std::size_t CacheFilesRead() const { return cacheFilesRead_; }
    // The indexes and text caches kept between runs take at most about this many bytes; the
    // least recently used go first.
    static constexpr std::size_t kKeptCacheBytes = 64 * 1024 * 1024;
    std::size_t KeptCacheBytes() const;
    // Word indexes the last run wrote.
    std::size_t IndexesWritten() const { return indexesWritten_; }

    // Whether Stop ended the last run.
    bool Stopped() const { return stopped_; }

    // --- The hit list of the last Find All -------------------------------------------------
    std::size_t HitCount() const { return hitCount_; }
    const std::vector<SearchHit>& Hits() const { return hits_; }
    const SearchHit& Hit(std::size_t index) const { return hits_[index]; }
    void FreeHits();

private:
    enum class RunKind { FindNext, FindAll };
    enum class FileEnd { Done, Found, Stopped, HitLimit, NeedBlocks };
    enum class TextEnd { Reached, Found, NeedMore, Ended, HitLimit };
    enum class PassEnd { Done, Found, Stopped, HitLimit, Short };
    struct Cursor;
    class Matcher;

    FileEnd Run(std::int32_t& file, std::uint32_t& cookie);
    FileEnd ScanFile(std::int32_t file, std::uint32_t& cookie);
    FileEnd ScanBlocks(Cursor& c);
    FileEnd ScanCandidates(Cursor& c, const std::vector<std::uint32_t>& cookies,
                           TextCache* text, bool opened = true);
    bool ScanUnopened(std::int32_t file, std::uint32_t& cookie, FileEnd& r);
    FileEnd ScanBlock(Cursor& c, std::uint32_t block, const IBlockSource::Block& text);
    void PrepareIndexes(std::int32_t file, std::uint32_t cookie);
    const WordIndex* FreshIndex(std::int32_t file, const IBlockSource::OpenedFile& opened);
    void StartIndex(const Cursor& c, const IBlockSource::OpenedFile& opened);
    void FeedIndex(std::uint32_t block, const IBlockSource::Block& text);
    void FinishIndex();
    struct Known;
    Known* Lookup(const std::string& path, const CookieFileIdentity& id);
    std::optional<CookieFileIdentity> LoadIndex(std::size_t file, const std::string& tablePath,
                                                bool withText);
    void Remember(const std::string& path, std::shared_ptr<const WordIndex> index,
                  std::shared_ptr<TextCache> text);
    void Trim();
    void WaitForIndexWrites();
    void WriteEncodedIndexes();
    FileEnd ScanSpeedup(Cursor& c, std::FILE* f, bool& fallBack);
    PassEnd SpeedupPass(const Cursor& c, std::uint32_t& cookie, std::FILE* f, std::uint64_t offset,
                        std::uint32_t countTo, std::uint64_t& at);
    static bool ResumeOffsetFits(std::FILE* f, std::uint64_t offset);
    TextEnd ScanText(const Cursor& c, std::uint32_t& cookie, const char*& p, const char* end,
                     bool final, std::uint32_t stopAt, bool countOnly);
    void RecordHit(const Cursor& c, std::uint32_t cookie, std::string_view text);
    void ShowFindAllTitle(std::int32_t file);
    static std::string MakePreview(std::string_view text);
    bool HitLimitReached() const;
    bool ProgressAndStop(std::uint32_t cookie, std::uint32_t count);
    void ReportDamaged(const Cursor& c);
    void ReportUnopened(const Cursor& c);
    void Tell(const std::string& text, MsgIcon icon);

    CCookieEngine& engine_;
    std::unique_ptr<IBlockSource> ownBlocks_;
    IBlockSource& blocks_;
    IProgress& progress_;

    std::string query_;
    SearchMode mode_ = SearchMode::MatchAll;
    std::unique_ptr<Matcher> matcher_;

    // Where cookie resumeCookie_ begins in the speedup file of the cookie file resumePath_.
    std::string resumePath_;
    std::uint32_t resumeCookie_ = 0;
    std::uint64_t resumeOffset_ = 0;

    RunKind kind_ = RunKind::FindNext;
    const FindAllOptions* options_ = nullptr;
    std::size_t hitLimit_ = kHitLimit;
    bool stopped_ = false;
    std::size_t hitCount_ = 0;
    std::vector<SearchHit> hits_;
    std::vector<char> buffer_;            // a piece of a speedup file
    std::vector<std::int32_t> reported_;  // files whose trouble this run has reported

    // Word indexes.
    struct RunFile {
        std::string path;  // absolute
        std::shared_ptr<const WordIndex> index;  // fresh when the run began
        std::shared_ptr<TextCache> text;         // its text cache, when there is one
        std::vector<std::uint32_t> candidates;   // cookies
        bool deferred = false;  // read through its speedup file: its index is read when needed
        bool companion = false;  // a file where its speedup file would be (its opening sees to it)
    };
    struct Known {
        std::string path;  // the cookie file's absolute path
        std::shared_ptr<const WordIndex> index;
        std::shared_ptr<TextCache> text;
        bool textLooked = false;  // the text cache was looked for
        std::uint64_t used = 0;   // when it was last used
    };
    bool useIndex_ = true;
    bool keepTextChunks_ = true;
    bool pruned_ = false;            // orphaned indexes were cleared in this object's life
    std::string cache_;              // the cache folder of this run, "" for none
    std::vector<RunFile> runFiles_;  // by file number, for this run
    std::vector<Known> known_;       // indexes and text caches read or made
    std::uint64_t useClock_ = 0;
    // Indexes being encoded on the workers, and those encoded and not yet written.
    struct IndexWrites {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t pending = 0;
        struct Encoded {
            std::string cookiePath;
            CookieFileIdentity identity;
            std::string index;        // its bytes
            std::string textHead;     // the text cache's header and table, empty for none
            std::shared_ptr<WordIndexBuilder> builder;  // that spooled the text's chunks
        };
        std::vector<Encoded> ready;
    };
    std::unique_ptr<WordIndexBuilder> building_;
    std::string buildingPath_;       // the absolute path of the file being indexed
    std::unique_ptr<WorkerPool> indexPool_;
    std::unique_ptr<IndexWrites> writes_;
    std::size_t indexedFiles_ = 0, indexesWritten_ = 0, textFiles_ = 0, cacheFilesRead_ = 0;
};

}  // namespace qp
