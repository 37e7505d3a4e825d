// SPDX-License-Identifier: MIT
#include "core/settings/ExclusionList.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/platform/FileSystem.h"
#include "core/platform/UnicodeText.h"

namespace qp {

namespace {

unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Byte order after lowering ASCII capitals; -1, 0 or 1.
// The form in which words are compared without regard to case: folded by Unicode's rules.
std::string CaseKey(std::string_view word) {
    return text::FoldCase(text::ToUtf8(word));
}

int CompareNoCase(std::string_view a, std::string_view b) {
    if (!text::IsAscii(a) || !text::IsAscii(b)) {
        const int c = CaseKey(a).compare(CaseKey(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = LowerAscii(static_cast<unsigned char>(a[i]));
        unsigned char y = LowerAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The file's pieces from bytes in memory: each up to and including a LF, at most
// kExclusionPieceLimit bytes.
class BytePieces {
public:
    explicit BytePieces(std::string_view bytes) : bytes_(bytes) {}
    bool Next(std::string_view& piece) {
        if (pieces_ >= kExclusionMaxPieces) return false;
        const std::size_t start = pos_;
        const std::size_t end = std::min(bytes_.size(), kExclusionMaxBytes);
        while (pos_ < end && pos_ - start < kExclusionPieceLimit) {
            if (bytes_[pos_++] == '\n') break;
        }
        piece = bytes_.substr(start, pos_ - start);
        ++pieces_;
        return !piece.empty();
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t pieces_ = 0;
};

// The same pieces read from a file as they are needed, so that a huge file (or one huge
// line) costs no more memory than one piece and a read buffer beyond the words it holds.
class FilePieces {
public:
    explicit FilePieces(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~FilePieces() {
        if (file_) std::fclose(file_);
    }
    FilePieces(const FilePieces&) = delete;
    FilePieces& operator=(const FilePieces&) = delete;

    // A read failed (a folder, an I/O error): the file counts as one that cannot be read.
    bool Failed() const { return file_ && std::ferror(file_) != 0; }

    bool Next(std::string_view& piece) {
        piece_.clear();
        if (pieces_ >= kExclusionMaxPieces || read_ >= kExclusionMaxBytes) {
            piece = piece_;
            return false;
        }
        const std::size_t limit = std::min(kExclusionPieceLimit, kExclusionMaxBytes - read_);
        while (file_ && piece_.size() < limit) {
            if (pos_ == end_) {
                end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
                pos_ = 0;
                if (end_ == 0) break;
            }
            const std::size_t take = std::min(end_ - pos_, limit - piece_.size());
            const char* from = buffer_.data() + pos_;
            const void* lf = std::memchr(from, '\n', take);
            const std::size_t n =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : take;
            piece_.append(from, n);
            pos_ += n;
            if (lf) break;
        }
        read_ += piece_.size();
        ++pieces_;
        piece = piece_;
        return !piece.empty();
    }

private:
    std::FILE* file_;
    std::array<char, 1 << 15> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::string piece_;
    std::size_t read_ = 0;    // bytes handed out as pieces
    std::size_t pieces_ = 0;  // pieces handed out
};

// The words of all pieces, in order.
template <class Pieces>
std::vector<std::string> WordsOfPieces(Pieces& pieces) {
    constexpr std::string_view prefix(kExclusionPrefix);
    std::vector<std::string> words;
    std::string_view piece;
    while (pieces.Next(piece)) {
        // A NUL ends the piece as it would end the reader's text buffer.
        piece = piece.substr(0, piece.find_first_of(std::string_view("\r\n\0", 3)));
        if (piece.empty() || piece.front() == '#') continue;
        if (piece.substr(0, prefix.size()) != prefix) continue;
        piece.remove_prefix(prefix.size());
        if (!piece.empty()) words.emplace_back(piece);
    }
    return words;
}

}  // namespace

std::string ExclusionListPath(const std::string& installFolder) {
    return fs::Join(installFolder, kExclusionFileName);
}

std::vector<std::string> ParseExclusionWords(std::string_view bytes) {
    BytePieces pieces(bytes);
    return WordsOfPieces(pieces);
}

std::vector<std::string> ReadExclusionWordsFile(const std::string& path) {
    FilePieces pieces(path);
    std::vector<std::string> words = WordsOfPieces(pieces);
    if (pieces.Failed()) words.clear();
    return words;
}

std::vector<std::string> ReadExclusionWords(const std::string& installFolder) {
    return ReadExclusionWordsFile(ExclusionListPath(installFolder));
}

bool AddExclusionWord(std::vector<std::string>& list, const std::string& word) {
    if (word.empty()) return false;
    auto at = std::lower_bound(
        list.begin(), list.end(), word,
        [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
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
    list.erase(std::unique(list.begin(), list.end(),
                           [](const std::string& a, const std::string& b) {
                               return CompareNoCase(a, b) == 0;
                           }),
               list.end());
    return list;
}

bool WriteExclusionWords(const std::string& installFolder, const std::vector<std::string>& words) {
    const std::string path = ExclusionListPath(installFolder);
    if (words.empty()) return fs::Remove(path);
    std::string text = kExclusionHeader;
    for (const std::string& w : words)
        if (!w.empty()) text += kExclusionPrefix + w + "\r\n";
    return fs::WriteFileAtomic(path, text);
}

bool IsExcluded(const std::string& cookieText, const std::vector<std::string>& words) {
    if (text::IsAscii(cookieText)) {
        // Only an ASCII word can be found in ASCII text, and folding it lowers its capitals.
        std::string lowered = cookieText;
        for (char& c : lowered) c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
        return std::any_of(words.begin(), words.end(), [&lowered](const std::string& w) {
            return !w.empty() && lowered.find(w) != std::string::npos;
        });
    }
    const std::string folded = text::FoldCase(text::ToUtf8(cookieText));
    return std::any_of(words.begin(), words.end(), [&folded](const std::string& w) {
        if (w.empty()) return false;
        if (text::IsAscii(w)) return folded.find(w) != std::string::npos;
        return folded.find(text::Nfc(text::ToUtf8(w))) != std::string::npos;
    });
}

}  // namespace qp
