// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How the search cuts text into the words it compares. The matcher and the word index both go
// through these, so that what the index holds is what the matcher would meet.
//
// A cookie's text is read as it is shown: UTF-8 when it is valid UTF-8 with a multi-byte
// sequence, else Windows-1252 (core/platform/UnicodeText.h); a query is UTF-8.
//  - Tokens are cut at runs of spaces and line ends, and at Unicode's other space separators
//    (no-break space, ideographic space, ...). A tab stays inside a token.
//  - A token of more than three characters that begins with a double or single quote loses
//    it, and then a closing quote as well.
//  - A text token then loses its trailing characters while they are ASCII below 'A' (digits,
//    punctuation, controls) or other characters that are neither letters nor combining marks
//    (» “ — …, symbols, digits of other scripts): "dogs!" is dogs, "(dog)" is "(dog", "1984"
//    is nothing, "gewiß," is gewiß. A combining mark goes with the character it stands on: the
//    accent on a letter stays, the variation selector on a heart goes with the heart. Query
//    words are not cleaned.
//  - Runs of Han, Hiragana, Katakana, Thai, Lao, Khmer and Myanmar inside a token, which write
//    no spaces between words, are cut into words by Unicode's dictionary-based word breaking,
//    the same way in the text and in the query.
//  - Words are compared after Unicode's full case folding and normalization form C, so "Über"
//    is über, "GRÖSSE" is größe and a letter with a combining accent is the precomposed one.
// A token of ASCII bytes only never leaves this header: its words are those the plain rules
// above give, with ASCII capitals as small letters, and cost no more than that.

namespace qp::words {

// ASCII capitals to small letters; every other byte stays.
inline constexpr std::array<unsigned char, 256> kLower = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
}();

inline bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// A word of more than three characters that begins with a quote loses it, and then a closing
// quote as well (query words and text words alike). For ASCII words, where bytes are
// characters.
inline void StripQuotes(const char*& b, const char*& e) {
    if (e - b > 3 && IsQuote(*b)) {
        ++b;
        if (IsQuote(e[-1])) --e;
    }
}

// An ASCII text word as it is compared, still in its own case: quotes stripped, then every
// trailing character below 'A' dropped. [b, e) may come out empty: such a word is skipped.
inline void CleanAsciiWord(const char*& b, const char*& e) {
    StripQuotes(b, e);
    while (e > b && static_cast<unsigned char>(e[-1]) < 'A') --e;
}

// Where the line that ends at the LF `nl` ends without its line end: a CR before the LF is no
// part of it. `s` is the line's start.
inline const char* LineEnd(const char* s, const char* nl) {
    return nl > s && nl[-1] == '\r' ? nl - 1 : nl;
}

// The line [s, le) (without its line end) closes a cookie: it is exactly "%%".
inline bool IsDelimiterLine(const char* s, const char* le) {
    return le - s == 2 && s[0] == '%' && s[1] == '%';
}

enum class Encoding : unsigned char { Utf8, Windows1252 };

// The encoding of the cookie whose text begins at `cookie`: its text runs to its delimiter
// line, which is looked for up to `end` (the text up to `end` is taken when there is none).
Encoding CookieEncoding(const char* cookie, const char* end);

// Called with each word of a non-ASCII token, folded; true stops the walk.
using WordSink = bool (*)(void* context, const char* b, const char* e);

// The words of the token [b, e), which holds a byte above 127, in `encoding`; `text`: a word
// of cookie text (cleaned), else a query word (a query is UTF-8). Calls sink for each, in
// order, until it returns true. True when it did.
bool NonAsciiWords(const char* b, const char* e, Encoding encoding, bool text, WordSink sink,
                   void* context);

// Calls word(b, e) for every text word of the line [s, e) of a cookie, in order, until it
// returns true; true when it did. [b, e) is the word cleaned and, for a word with characters
// beyond ASCII, folded; its ASCII capitals may still be capitals (compare through kLower).
// Empty words are skipped. `encoding()` gives the cookie's encoding; it is asked only for a
// token beyond ASCII.
template <typename E, typename F>
inline bool ForEachWord(const char* s, const char* e, E&& encoding, F&& word) {
    while (s < e) {
        while (s < e && *s == ' ') ++s;
        const char* t = s;
        unsigned char high = 0;
        while (s < e && *s != ' ') high |= static_cast<unsigned char>(*s++);
        if (t == s) continue;
        if (high < 0x80) {
            const char* b = t;
            const char* x = s;
            CleanAsciiWord(b, x);
            if (b < x && word(b, x)) return true;
            continue;
        }
        auto sink = [](void* f, const char* b, const char* x) { return (*static_cast<F*>(f))(b, x); };
        if (NonAsciiWords(t, s, encoding(), true, sink, &word)) return true;
    }
    return false;
}

// The words of a query, as they are compared (quotes stripped, folded, Han and the like cut
// into words), at most `maxWords`. A token that is not valid UTF-8 gives one empty word, which
// no text word equals.
std::vector<std::string> QueryWords(std::string_view query, std::size_t maxWords);

// Whether `word` (a folded query word) can equal a cleaned text word: not when it is empty or
// ends in what cleaning removes.
bool CanBeTextWord(std::string_view word);

}  // namespace qp::words
