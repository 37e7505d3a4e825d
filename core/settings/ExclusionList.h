// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Exclude.ini: the words whose cookies are skipped while exclusions are on. One
// "ExcludeWord-<word>\r\n" line per word after a comment header, in the install folder.

namespace qp {

inline constexpr char kExclusionFileName[] = "Exclude.ini";
inline constexpr char kExclusionHeader[] = "# Quiplark Word Exclusion List\r\n\r\n";
inline constexpr char kExclusionPrefix[] = "ExcludeWord-";  // 12 bytes, case counts
// The reader takes the file in pieces of at most this many bytes, so a longer line arrives
// as several pieces and a word keeps at most 1023 - 12 = 1011 bytes.
inline constexpr std::size_t kExclusionPieceLimit = 1023;

// Reading stops after this many bytes or pieces, whichever comes first: far beyond any real
// list, so that a huge or sparse file is not read for seconds in search of words.
inline constexpr std::size_t kExclusionMaxBytes = 64u << 20;
inline constexpr std::size_t kExclusionMaxPieces = 1u << 20;

// The install folder's Exclude.ini.
std::string ExclusionListPath(const std::string& installFolder);

// The words of the list's bytes, in file order, duplicates kept. The bytes are taken in
// pieces that end after a LF or after kExclusionPieceLimit bytes; each piece is cut at its
// first CR, LF or NUL; a piece starting with '#' is a comment; a piece that does not start
// with exactly "ExcludeWord-" is skipped; the rest of the piece is the word, unchanged
// (blanks and case kept); an empty word is skipped. Any bytes are accepted; only the first
// kExclusionMaxBytes bytes and kExclusionMaxPieces pieces are looked at.
std::vector<std::string> ParseExclusionWords(std::string_view bytes);

// The words of the exclusion list file at `path` by the rules above, read piece by piece:
// memory grows with the words found, not with the file or its longest line. Empty when the
// file cannot be opened or read.
std::vector<std::string> ReadExclusionWordsFile(const std::string& path);

// ReadExclusionWordsFile of the install folder's Exclude.ini.
std::vector<std::string> ReadExclusionWords(const std::string& installFolder);

// Adds `word` to a list kept in ascending order without regard to case (the order of the
// Exclusions page's list; words are compared case-folded, so ASCII words by their small
// letters). Returns false, with the list unchanged, when the word is
// empty or the list already holds it in any case.
bool AddExclusionWord(std::vector<std::string>& list, const std::string& word);

// The page's list made from words in file order: what AddExclusionWord gives when each word
// is added in turn (sorted ignoring case, the first of several equal ones kept), in
// O(n log n) rather than one insertion per word.
std::vector<std::string> SortedExclusionList(const std::vector<std::string>& words);

// Replaces the install folder's Exclude.ini with the header and one "ExcludeWord-%s\r\n"
// line per non-empty word, in the given order; an empty list deletes the file (a missing
// file is fine). True when the file is in its new state; on failure it is as it was.
bool WriteExclusionWords(const std::string& installFolder, const std::vector<std::string>& words);

// Whether the cookie holds any of the words: the text, read as it is shown (UTF-8 text or
// Windows-1252), is case-folded by Unicode's rules (ASCII capitals lowered, "Ä" as "ä", "ß"
// as "ss") and each word is looked for in it as a plain substring, as stored (so a word with
// a capital never matches; the Exclusion Word dialog stores words folded). Empty words are
// ignored: they would match every cookie.
bool IsExcluded(const std::string& cookieText, const std::vector<std::string>& words);

}  // namespace qp
