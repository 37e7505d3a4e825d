// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>

// How the search cuts cookie text into the words it compares. The matcher and the word index
// both go through these, so that what the index holds is what the matcher would meet.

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
// quote as well (query words and text words alike).
inline void StripQuotes(const char*& b, const char*& e) {
    if (e - b > 3 && IsQuote(*b)) {
        ++b;
        if (IsQuote(e[-1])) --e;
    }
}

// A text word as it is compared, still in its own case: quotes stripped, then every trailing
// character below 'A' read as a signed byte (digits, punctuation, bytes from 128 up) dropped.
// [b, e) may come out empty: such a word is skipped.
inline void CleanTextWord(const char*& b, const char*& e) {
    StripQuotes(b, e);
    while (e > b && static_cast<signed char>(e[-1]) < 'A') --e;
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

// Calls word(b, e) for every word of the line [s, e) (cut at spaces only), in order, until it
// returns true. True when it did.
template <typename F>
inline bool ForEachWord(const char* s, const char* e, F&& word) {
    while (s < e) {
        while (s < e && *s == ' ') ++s;
        const char* t = s;
        while (s < e && *s != ' ') ++s;
        if (t < s && word(t, s)) return true;
    }
    return false;
}

}  // namespace qp::words
