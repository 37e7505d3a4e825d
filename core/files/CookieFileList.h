// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Cookies.ini: the list of installed cookie files in the install folder, one "%s =1\r\n"
// line per file. The engine's file table and the Composer's list are both read from it.

namespace qp {

inline constexpr char kCookieListFileName[] = "Cookies.ini";
inline constexpr char kDefaultCookieFileName[] = "DedUzed.dat";
// The engine's file table holds at most this many paths; later lines are ignored.
inline constexpr std::size_t kMaxCookieFiles = 200;
// The reader takes at most this many characters (the LF included) as one line.
inline constexpr std::size_t kCookieListLineLimit = 512;
// Reading stops after this many bytes or lines, whichever comes first: far beyond any real
// list (200 lines of at most 512 bytes), so that a huge or sparse file is not read for
// seconds in search of paths it cannot hold.
inline constexpr std::size_t kCookieListMaxBytes = 64u << 20;
inline constexpr std::size_t kCookieListMaxLines = 1u << 20;
// The longest path whose "%s =1\r\n" line reads back as that path: a longer line is split by
// the line limit into a second piece that reads as a path of its own, or the path is cut.
inline constexpr std::size_t kMaxListedPathLength = kCookieListLineLimit - 3;

// The install folder's Cookies.ini.
std::string CookieListPath(const std::string& installFolder);

// Why the file at `path` cannot go into the list, in words for the user; nullopt when it can.
// A listed path must read back as itself: its form in the file (the short form, on Linux the
// path itself) may hold no line break, '=' or NUL and may be at most kMaxListedPathLength
// bytes long. WriteCookieList leaves out every row for which this gives a reason, so the
// Composer asks it when the user adds a file.
std::optional<std::string> WhyNotListable(const std::string& path);

// The paths of the list's bytes, in order, at most `maxEntries`. Each line is read up to its
// LF, at most kCookieListLineLimit characters; a line of one character (a lone CR) is
// skipped; the path is the text before the first '=' less the one character in front of it
// (the blank of " =1"), or, without '=', the text less its last character (the CR). A NUL
// ends a line's text. Lines that give an empty path are skipped. Any bytes are accepted;
// reading stops at the `maxEntries`th path, or after kCookieListMaxBytes bytes or
// kCookieListMaxLines lines (the reading of files below stops there too).
std::vector<std::string> ParseCookieList(
    std::string_view bytes, std::size_t maxEntries = std::numeric_limits<std::size_t>::max());

// The engine's file table from the Cookies.ini at `iniPath`: its first `maxEntries` paths as
// written in the file, by the rules of ParseCookieList. The file is read line by line and
// only until the last entry wanted, so its size does not matter. Empty when the file cannot
// be opened or read.
std::vector<std::string> ReadCookieList(const std::string& iniPath,
                                        std::size_t maxEntries = kMaxCookieFiles);
// The same, or nullopt when the file cannot be opened or read (so that a caller can keep the
// table it has).
std::optional<std::vector<std::string>> TryReadCookieList(const std::string& iniPath,
                                                          std::size_t maxEntries = kMaxCookieFiles);

// The cookie file a new user's list starts with: DedUzed.dat of the install folder, or in a
// system install that of the first data folder that has one (layout::FindData). It need
// not exist.
std::string DefaultCookieFile(const std::string& installFolder);

// The cookie files a command reads when it is named none: the install folder's Cookies.ini
// (ReadCookieList) when it exists; when it does not, the list a new user's first start
// writes (DefaultCookieFile), so that a fresh account's command line works before the
// desktop program has run. Nothing is written. `usedDefault` (when given) tells which.
// Empty when Cookies.ini exists but lists nothing or cannot be read, or when it is missing
// and the default cookie file does not exist.
std::vector<std::string> InstalledCookieFiles(const std::string& installFolder,
                                              bool* usedDefault = nullptr);

struct ComposerCookieList {
    std::vector<std::string> rows;  // long paths, no two alike, in file order
    bool createdDefault = false;    // Cookies.ini was missing and the default list was written
    // The bytes of Cookies.ini the rows came from (nullopt: there was none), so that writing
    // can tell whether someone wrote a newer list meanwhile.
    std::optional<std::string> bytes;
};

// The Composer's list from the install folder's Cookies.ini: each path in its long form
// (fs::LongPath: looked up on disk component by component, missing components left out),
// a path whose long form is already listed or is empty left out. The file is read line by
// line, so memory grows with the rows kept, not with the file. When Cookies.ini cannot be
// read it is first written with the one default line "<install folder>/DedUzed.dat =1\r\n"
// (a system install: the DedUzed.dat of the first data folder that has one);
// when that fails too, the list is empty.
ComposerCookieList ReadCookieListForComposer(const std::string& installFolder);

// Replaces the install folder's Cookies.ini with one "%s =1\r\n" line (the path's short
// form, which on Linux is the path itself) per row, in order. Skipped: empty rows, and rows
// the reader could not give back as they are (those WhyNotListable gives a reason for).
// When no line is left, Cookies.ini is deleted instead. Returns the
// engine's new file table (the first kMaxCookieFiles written rows), or nullopt when the file
// could not be written or deleted, in which case Cookies.ini and the caller's table stay as
// they were.
std::optional<std::vector<std::string>> WriteCookieList(const std::string& installFolder,
                                                        const std::vector<std::string>& rows);

// The list a Composer writes when Cookies.ini changed while it was open (another Composer
// or another program wrote it): the newer list `onDisk`, less the rows the Composer removed
// since it read `asRead`, then the rows it added that the newer list lacks, in the
// Composer's order. So neither side's additions nor removals are lost.
std::vector<std::string> MergeCookieLists(const std::vector<std::string>& asRead,
                                          const std::vector<std::string>& mine,
                                          const std::vector<std::string>& onDisk);

// WriteCookieList for a Composer that read `read` and now holds `rows`. When Cookies.ini
// still holds the bytes the Composer read, `rows` are written as they are; when it holds a
// newer list, MergeCookieLists of the two is written instead: an older list never overwrites
// a newer one. Same result as WriteCookieList.
std::optional<std::vector<std::string>> WriteComposerCookieList(
    const std::string& installFolder, const ComposerCookieList& read,
    const std::vector<std::string>& rows);

}  // namespace qp
