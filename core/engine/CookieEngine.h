// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/ContextModel.h"
#include "core/engine/CookieFormat.h"
#include "core/platform/Translate.h"
#include "core/engine/CookieHistory.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Seam.h"
#include "core/settings/Settings.h"

namespace qp {

// What the caller wants from the next fetch.
enum FetchRequest : std::int32_t {
    kFetchPrevious = 0,
    kFetchRandom = 2000000,
    kFetchNext = 2000001,
    kFetchSearchHit = 2000002,
    kFetchSignature = 2000,
    kFetchOpenOnly = 1997,
};

// Codes of FatalError; each shows its message and ends the process.
enum FatalCode : int {
    kFatalUndefined = 1,
    kFatalIdentify = 2,
    kFatalWriteDev = 3,
    kFatalBoundary = 4,
    kFatalSkinColors = 5,
    kFatalConvert = 6,
    kFatalIncompatible = 7,
    kFatalWriteConfig = 8,
    kFatalParse = 10,
};

// The message of a fatal error code ("" for codes that have none).
std::string FatalErrorMessage(int code);

// The product's name, every message box's caption.
inline constexpr char kProductCaption[] = "Quiplark";
// Shown translated: Tr(kProgressTitle) where they are used.
inline constexpr const char* kProgressTitle =
    TrNoop("Quiplark is rockin' - Please be kind to wait ...");
inline constexpr const char* kChecksumTitle = TrNoop("Checking cookie file for checksum errors...");
// TRANSLATORS: a file dialog's filter: a name, '|', its patterns, '|', ..., ending in "||".
// Translate only the names ("Quiplark Dev File", "All Files"); keep every '|' and pattern.
inline constexpr const char* kDevFilter =
    TrNoop("Quiplark Dev File (*.dev)|*.dev|All Files(*.*)|*.*||");
// TRANSLATORS: a file dialog's filter: translate only the names, keep every '|' and pattern.
inline constexpr const char* kDatFilter =
    TrNoop("Quiplark Dat File (*.dat)|*.dat|All Files(*.*)|*.*||");

// The opened cookie file and what the last opening found.
struct CurrentFile {
    static constexpr int kMarkerMissingAge = 1000;
    std::string currentPath;
    std::int32_t currentFile = 0;  // its number in the file table
    std::uint32_t cookieNumber = 0;
    std::uint32_t formatNumber = 0, formatRevision = 0;
    std::uint32_t cookieCount = 0;
    std::uint32_t indexSize = 0;
    std::uint32_t blockStart = 0, blockLength = 0;  // the block to decode
    bool speedupExists = false;                     // the speedup file report ...
    std::int32_t speedupAge = 0;                    // ... days since it was last read
    std::int32_t markerAge = kMarkerMissingAge;     // days since the checksum marker changed
};

// Where a search stands: the file and cookie it goes on from, and whether random fetches
// read the search position's file (the search cycle).
struct SearchPosition {
    std::int32_t searchFile = 0;
    std::uint32_t searchCookie = 0;
    bool searchCycle = false;
};

// What whole-file work (compiling, plain-text copies, checksums) is set to do.
struct WholeFileWork {
    std::string outputPath;        // the Dev or speedup file a copy writes
    bool buildingSpeedup = false;  // the copy being written is a speedup file
    // Threads that compiling and plain-text copies (Dev and speedup files) compress or decode
    // blocks on: 0 means one per core; 1 keeps all the work on the calling thread. The results
    // are the same either way, byte for byte, message for message. (The checksum pass only
    // adds up bytes as fast as they are read; it stays on the calling thread.)
    unsigned workerThreads = 0;
    std::uint32_t runningChecksum = 0;  // the byte sum of the cookie file being written
};

// Folders the program finds when it starts, besides the install folder.
struct StartFolders {
    std::string startup;  // the current folder when the program started
    // Where the system keeps its fortune collections, which the Composer offers to import
    // ("" offers none; the program sets it at start-up).
    std::string fortunes;
};

// The program's own flags, which the windows and the core's timers and checks share.
struct ProgramFlags {
    bool initialised = false;          // the settings have been loaded or created
    bool busy = false;                 // a command of the main window is running
    bool coffeeBreak = false;          // the main window's coffee break is on
    bool runAtStartup = false;         // registered to start at log-on (not stored)
    std::uint8_t clipboardMethod = 0;  // the last choice of a clipboard method dialog
    bool copiedThisRun = false;        // something was put on the clipboard since start-up
};

// The one engine of the program: the installed cookie files, the current cookie file and its
// block buffers, the cookie history, the exclusion words and the settings. It reads, writes,
// checks and converts cookie files, and talks to the user only through its seam.
class CCookieEngine {
public:
    static constexpr std::size_t kMaxFiles = 200;
    static constexpr std::uint32_t kHistorySize = CookieHistory::kSize;
    static constexpr int kMarkerMissingAge = CurrentFile::kMarkerMissingAge;
    static constexpr int kMarkerMaxAge = 31;               // days a checksum marker is trusted
    static constexpr std::uint64_t kMinSpeedupSize = 1000;  // smaller speedup files are junk
    // A fetch gives up skipping excluded cookies after this many draws and shows the last one,
    // so a file in which every cookie holds a listed word cannot hang the program.
    static constexpr int kMaxExcludedDraws = 200;

    explicit CCookieEngine(const Seam& seam);
    ~CCookieEngine();
    CCookieEngine(const CCookieEngine&) = delete;
    CCookieEngine& operator=(const CCookieEngine&) = delete;

    const Seam& seam() const { return seam_; }

    // --- Shared state ------------------------------------------------------------------
    Settings settings;
    std::string installFolder;
    StartFolders folders;
    Random random;
    ProgramFlags flags;

    // --- The installed cookie files --------------------------------------------------------
    // Replaces the file table; keeps at most kMaxFiles paths.
    void SetFileTable(std::vector<std::string> paths);
    const std::vector<std::string>& FileTable() const { return files_; }

    // --- Fetching cookies -------------------------------------------------------------------
    std::int32_t fetchRequest = kFetchRandom;
    SearchPosition search;
    bool keepOpen = false;            // openings keep the whole block and the file open
    // Where a fetch outside keep-open mode may take its cookie's text from instead of decoding
    // its block (the search's text caches): called with the open file's descriptor, its path
    // and the cookie's number, it fills `text` with the cookie as CutCookie cuts it from its
    // block and returns true, or returns false and the block is decoded.
    std::function<bool(int fd, const std::string& path, std::uint32_t cookie, std::string& text)>
        cookieTextSource;

    // Fetches a cookie as the fetch request says. Returns false when no cookie could be had
    // (no files, a file that cannot be opened, holds no cookies or is damaged); otherwise
    // DisplayText() and LineCount() describe it until the next fetch.
    bool FetchCookie();
    // The last fetch gave up skipping excluded cookies: the cookie it delivered holds an
    // excluded word (every cookie it drew did).
    bool LastFetchRanOutOfDraws() const { return ranOutOfDraws_; }
    // Why the cookie file could not be opened at the last check or opening that failed so
    // (OpenError::None when the last one got the file open).
    fs::OpenError LastOpenError() const { return lastOpenError_; }
    const std::string& DisplayText() const { return display_; }
    int LineCount() const { return lineCount_; }
    const std::string& RawText() const { return raw_; }

    // Opens the file at currentPath, checks its header, fills the companion-file reports,
    // chooses the cookie and steps the history. The file stays open. False when the file
    // cannot be opened, holds no cookies (outside keep-open mode), its cookie's block lies
    // outside its index, or the user declined to convert an old file. Wrong identification
    // or an unknown format is a fatal error.
    bool OpenCookieFile();
    // Reads and decodes the located block; outside keep-open mode cuts out the cookie and
    // closes the file. A block that cannot be read whole, does not decode to its end, or
    // holds fewer delimiter lines than the cookies it must serve marks BlockDamaged().
    void DecodeCookieBlock();
    // Keep-open mode: locates block b of the open file; false when its index entries lie
    // outside the index or the file.
    bool LocateBlock(std::uint32_t block);
    void CloseCookieFile();
    std::string_view BlockText() const {
        return {reinterpret_cast<const char*>(block_.data()), decodedLength_};
    }
    bool BlockDamaged() const { return blockDamaged_; }
    // Cuts cookie `index` (its number within its block, 0 .. 99) out of the decoded block
    // `block` as a fetch does: the text after `index` delimiter lines ("%%" LF) up to the next
    // one, at most format::kMaxCookieText bytes. `whole` tells whether that cookie's delimiter
    // line is there; without it the block ended early (it is damaged, or holds fewer cookies).
    // Any bytes are safe.
    static std::string_view CutCookie(std::string_view block, std::uint32_t index, bool& whole);
    // A cookie's text as the main window shows it (DisplayText): CR LF line ends within
    // format::kMaxDisplayText bytes, the line feed that ends the last line not shown as an
    // empty line. `lines` receives the line count.
    static std::string DisplayForm(std::string_view raw, int& lines);
    // The located block lies (partly) outside the file, or is longer than a block can be.
    bool BlockUnreadable() const { return blockUnreadable_; }

    [[noreturn]] void FatalError(int code);

    // The current cookie file and what the last opening found.
    CurrentFile current;
    // The cookies shown last.
    CookieHistory history;

    // Exclusion words; reloaded from Exclude.ini at the next check while the flag is set.
    bool reloadExclusions = true;
    const std::vector<std::string>& ExclusionWords() const { return exclusionWords_; }
    // Uses `words` instead of Exclude.ini until the next reload request.
    void SetExclusionWords(std::vector<std::string> words) {
        exclusionWords_ = std::move(words);
        reloadExclusions = false;
    }
    bool IsExcludedCookie(const std::string& rawText);

    // --- Compiling Dev files ----------------------------------------------------------------
    // Asks for a Dev file and a cookie file name, compiles one into the other with progress
    // and tells the user the result. True when a cookie file was made (at work.outputPath).
    bool Compose();
    enum class CompileStatus {
        Ok,
        Stopped,
        NoCookies,
        TooLarge,
        CannotCreate,  // no file can be made beside the cookie file
        CannotWrite,   // the cookie file could not be written or put in place
        SameFile,      // the Dev file and the cookie file are one file
        TempFolder,    // the temporary folder is missing, not writable or full
    };
    struct CompileResult {
        CompileStatus status = CompileStatus::Ok;
        std::uint32_t cookies = 0;
        std::uint32_t failedBlock = 0;  // for TooLarge
        int error = 0;                  // the errno behind CannotCreate, CannotWrite, TempFolder
    };
    // The compile itself, without dialogs or the closing message. The cookie file appears
    // at `datPath` only when complete, with its checksum, and keeps the mode and owner of the
    // file it replaces. An unreadable Dev file is fatal error 10; a Dev file that is the cookie
    // file itself (also through a link) is refused with SameFile.
    CompileResult CompileDevFile(const std::string& devPath, const std::string& datPath);
    // The same, reporting to `progress` instead of the seam's progress window (for a caller
    // that runs several compiles in one window of its own).
    CompileResult CompileDevFile(const std::string& devPath, const std::string& datPath,
                                 IProgress& progress);
    // The message Compose shows for a compile that did not succeed (also for the CLI).
    static std::string CompileProblem(const CompileResult& result, const std::string& devPath,
                                      const std::string& datPath);

    // --- Plain-text copies ------------------------------------------------------------------
    // Asks for a Dev file name and writes the cookie file at `cookiePath` into it. False when
    // cancelled or the cookie file cannot be read.
    bool DecompressToDevFile(const std::string& cookiePath);
    // Builds the speedup file at outputPath for the cookie file at currentPath, after the
    // user agreed to the estimated size. False when cancelled or the file cannot be read.
    bool BuildSpeedupFile(std::uint32_t count);
    // Writes the decoded text of every block of the file at currentPath to `out` with CR LF
    // line ends. The output appears only when complete; Stop leaves `out` as it was. A block
    // that does not decode is left out (in a speedup file its cookies stay, empty, so that
    // cookie numbers still match), the user is told which cookies could not be read, and an
    // existing `out` is replaced by such a copy only when the user agrees. False when nothing
    // was written: the cookie file cannot be read, holds no readable cookie, is `out` itself,
    // the user kept the existing file, or a speedup file could not be written.
    bool WritePlainTextCopy(const std::string& out);
    // The last plain-text copy held every cookie of its file.
    bool LastCopyComplete() const { return copyComplete_; }

    // --- Checksums and old files ------------------------------------------------------------
    // Verifies currentPath's checksum unless its marker is fresh. False when the file cannot
    // be read for the check; a mismatch the user does not override ends the process.
    // `force` checks even when the marker is fresh.
    bool CheckCookieFile(bool force = false);
    // Offers to convert a format 5 file (the header just read says so) to format 6 in place.
    // 0 when nothing was done, 1 when the conversion ran (also when it failed with a message).
    int ConvertCookieFile(const std::string& path);
    // True when the conversion that ran last left a format 6 file behind.
    bool LastConversionSucceeded() const { return converted_; }

    // --- Whole-file work ---------------------------------------------------------------------
    WholeFileWork work;
    // The descriptor of the open cookie file (-1 when none), for decoders on other threads:
    // they read it with pread only, so the engine's own reads are not disturbed.
    int CookieFileDescriptor() const { return file_ ? fileno(file_) : -1; }
    // Puts `cookie` of file `file` on the cookie history as a fetch does, for a cookie whose
    // text was cut out of a block decoded elsewhere.
    void PushHistory(std::uint32_t cookie, std::int32_t file);

    // --- Speedup files -------------------------------------------------------------------
    // Whether the speedup file of the cookie file at `cookiePath` may be read in its place:
    // it is at least kMinSpeedupSize bytes and was written after the cookie file last changed
    // (its modification or status change time, whichever is later): one made before the
    // cookie file was written again, or copied or moved over, holds other cookies.
    static bool SpeedupFileBelongs(const std::string& cookiePath);
    // Whether the checksum marker at `markerPath` (with status `marker`) may speak for the
    // current file: one beside its cookie file always may (its age alone counts); one kept in
    // the cache only while it was written after the cookie file last changed.
    bool MarkerBelongs(const std::string& markerPath, const fs::FileStatus& marker) const;
    // Removes the speedup file of the cookie file at `cookiePath`, when it is one of ours (a
    // file of the user's that happens to have the name stays). For a cookie file that has just
    // been written anew or deleted.
    static void RemoveSpeedupFile(const std::string& cookiePath);
    // What companion files of ours look like, so that only those are ever deleted: a speedup
    // file's first kSpeedupFormBytes (`head`) are the plain-text copy's (CR LF lines, no zero
    // byte, "%%" lines between cookies; empty is what a stopped build of the older kind left),
    // and a checksum marker's whole `content` is the marker's text.
    static constexpr std::size_t kSpeedupFormBytes = 1 << 16;
    static bool LooksLikeSpeedupFile(std::string_view head);
    static bool LooksLikeMarker(std::string_view content);

private:
    MsgResult Ask(const std::string& text, MsgButtons buttons, MsgIcon icon);
    void Tell(const std::string& text, MsgIcon icon = MsgIcon::None);
    std::time_t Now() const;
    void UpdateCompanionReports();
    void PushHistory();
    bool ExtractCookie();
    bool WriteMarker();
    static bool SpeedupFileIsOurs(const std::string& path);

    Seam seam_;
    std::vector<std::string> files_;
    std::vector<std::string> exclusionWords_;
    std::FILE* file_ = nullptr;
    std::vector<std::uint8_t> compressed_;  // one compressed block
    std::vector<std::uint8_t> block_;       // one decoded block
    std::size_t decodedLength_ = 0;
    bool blockDamaged_ = false;
    bool blockUnreadable_ = false;
    std::string raw_, display_;
    int lineCount_ = 1;
    bool converted_ = false;
    bool ranOutOfDraws_ = false;
    bool copyComplete_ = true;
    bool toldSpeedupAged_ = false;  // the ageing message is told once per run
    fs::OpenError lastOpenError_ = fs::OpenError::None;
    std::uint32_t locatedBlock_ = 0;
    std::unique_ptr<CContextModel> model_;  // made when a block is first coded (Model())
    CContextModel& Model();
};

}  // namespace qp
