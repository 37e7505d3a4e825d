// SPDX-License-Identifier: MIT
#include "config/ExclusionList.h"

#include <algorithm>

#include "platform/FileSystem.h"

namespace qp {

namespace {

// Reads, edits, writes and applies the list of excluded words kept in one file of the install
// folder. ReadExclusionWords loads the bytes and ParseExclusionWords takes the words out in file
// order. SortedExclusionList then brings them into the order of CompareNoCase, which
// AddExclusionWord relies on for its binary search. WriteExclusionWords puts a list back in the
// prefixed line form that the parser accepts.
unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Byte order after lowering ASCII capitals; -1, 0 or 1.
int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes are compared as unsigned, so those above 127 sort after all ASCII whatever the
        // sign of char.
        unsigned char x = LowerAscii(static_cast<unsigned char>(a[i]));
        unsigned char y = LowerAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one word begins the other, the shorter comes first: "cat" sorts before "Catalog".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::string ExclusionListPath(const std::string& installFolder) {
    return fs::Join(installFolder, kExclusionFileName);
}

std::vector<std::string> ParseExclusionWords(std::string_view bytes) {
    constexpr std::string_view prefix(kExclusionPrefix);
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        // A line longer than kExclusionPieceLimit is cut there, and its rest is read as a new
        // piece that needs the prefix itself to count.
        while (pos < bytes.size() && pos - start < kExclusionPieceLimit) {
            if (bytes[pos++] == '\n') break;
        }
        std::string_view piece = bytes.substr(start, pos - start);
        // A NUL ends the piece as it would end the reader's text buffer.
        piece = piece.substr(0, piece.find_first_of(std::string_view("\r\n\0", 3)));
        if (piece.empty() || piece.front() == '#') continue;
        if (piece.substr(0, prefix.size()) != prefix) continue;
        piece.remove_prefix(prefix.size());
        if (!piece.empty()) words.emplace_back(piece);
    }
    return words;
}

std::vector<std::string> ReadExclusionWords(const std::string& installFolder) {
    auto bytes = fs::ReadFile(ExclusionListPath(installFolder));
    // A file that cannot be read gives the same result as one without words.
    if (!bytes) return {};
    return ParseExclusionWords(*bytes);
}

bool AddExclusionWord(std::vector<std::string>& list, const std::string& word) {
    if (word.empty()) return false;
    auto at = std::lower_bound(
        list.begin(), list.end(), word,
        [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    // A word that differs only in case is refused, and the spelling already in the list stays.
    if (at != list.end() && CompareNoCase(*at, word) == 0) return false;
    list.insert(at, word);
    return true;
}

std::vector<std::string> SortedExclusionList(const std::vector<std::string>& words) {
    std::vector<std::string> list;
    for (const std::string& w : words)
        if (!w.empty()) list.push_back(w);
    // Stable, so that of several words equal but for case the first in the file stays.
    std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return CompareNoCase(a, b) < 0;
    });
    // unique drops only neighbours, so it needs the sort above by the same comparison.
    list.erase(std::unique(list.begin(), list.end(),
                           [](const std::string& a, const std::string& b) {
                               return CompareNoCase(a, b) == 0;
                           }),
               list.end());
    return list;
}

bool WriteExclusionWords(const std::string& installFolder, const std::vector<std::string>& words) {
    const std::string path = ExclusionListPath(installFolder);
    // No words means no file, rather than one holding just the header.
    if (words.empty()) return fs::Remove(path);
    std::string text = kExclusionHeader;
    for (const std::string& w : words)
        if (!w.empty()) text += kExclusionPrefix + w + "\r\n";
    return fs::WriteFileAtomic(path, text);
}

bool IsExcluded(const std::string& cookieText, const std::vector<std::string>& words) {
    std::string lowered = cookieText;
    for (char& c : lowered) c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
    return std::any_of(words.begin(), words.end(), [&lowered](const std::string& w) {
        // An empty word would be found in every text and exclude every cookie, hence the first
        // test.
        return !w.empty() && lowered.find(w) != std::string::npos;
    });
}

}  // namespace qp
