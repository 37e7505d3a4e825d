// SPDX-License-Identifier: MIT
#include "core/platform/UnicodeText.h"

#include <atomic>
#include <mutex>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace qp::text {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page defines no character.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The lead byte holds the top bits and each following byte six more, so 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Asked for once, under a C++ static, so that threads of ours are ordered after its making.
const icu::Normalizer2* NfcInstance() {
    // A failure is kept as null for the rest of the run, which sends NfcUtf8 to its fallback. ICU
    // owns the instance, so it must not be deleted.
    static const icu::Normalizer2* const nfc = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return nfc;
}

std::string ToStd(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Ill-formed bytes do not fail here: ICU puts U+FFFD in their place.
icu::UnicodeString FromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

// `s` in normalization form C, as UTF-8 (as it is, should ICU fail).
std::string NfcUtf8(const icu::UnicodeString& s) {
    if (const icu::Normalizer2* nfc = NfcInstance()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString n = nfc->normalize(s, status);
        if (U_SUCCESS(status)) return ToStd(n);
    }
    return ToStd(s);
}

}  // namespace

// ORs the bytes together, so a high bit set in any of them survives to the final test. Empty input
// counts as ASCII.
bool IsAscii(std::string_view bytes) {
    unsigned char any = 0;
    for (char c : bytes) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Decodes the sequence starting at `i`, which must be below bytes.size(). Returns its length in
// bytes, or 0 when it is ill-formed; `c` may then hold a partial value.
std::size_t DecodeUtf8At(std::string_view bytes, std::size_t i, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t n = 0;
    char32_t min = 0;
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass 0x10FFFF, so they are
    // refused along with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2, c = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        n = 3, c = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        n = 4, c = b0 & 0x07, min = 0x10000;
    else
        return 0;
    // A sequence cut off by the end of the input is refused before the loop could read past it.
    if (i + n > bytes.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // `min` catches overlong forms: E0 80 80 decodes to 0, below 0x800. ED A0 80 gives 0xD800, a
    // surrogate.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

namespace {

enum class Utf8Kind { Invalid, Ascii, MultiByte };

// One bad sequence anywhere makes the whole input Invalid; empty input is Ascii.
Utf8Kind KindOf(std::string_view bytes) {
    Utf8Kind kind = Utf8Kind::Ascii;
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t n = DecodeUtf8At(bytes, i, c);
        if (n == 0) return Utf8Kind::Invalid;
        kind = Utf8Kind::MultiByte;
        i += n;
    }
    return kind;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    return KindOf(bytes) != Utf8Kind::Invalid;
}

// False for pure ASCII too, which reads the same either way.
bool IsUtf8Text(std::string_view bytes) {
    return KindOf(bytes) == Utf8Kind::MultiByte;
}

// 0x80 gives 0x20AC; 0x81 has no entry and stays 0x81, so every byte yields a character.
char32_t FromWindows1252(unsigned char byte) {
    if (byte < 0x80 || byte > 0x9F) return byte;
    const char16_t c = kHighControls[byte - 0x80];
    return c ? c : byte;
}

// The input is read whole in one encoding: C3 A9 gives the single character E9, but C3 A9 FF gives
// three, C3, A9 and FF.
std::u32string Decode(std::string_view bytes) {
    std::u32string out;
    if (IsUtf8Text(bytes)) {
        for (std::size_t i = 0; i < bytes.size();) {
            char32_t c = 0;
            const std::size_t n = DecodeUtf8At(bytes, i, c);
            out += c;
            // IsUtf8Text has already accepted these bytes, so `n` is not 0 here; the 1 only
            // guarantees that the loop advances.
            i += n ? n : 1;
        }
    } else {
        for (char b : bytes) out += FromWindows1252(static_cast<unsigned char>(b));
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view characters) {
    std::string out;
    out.reserve(characters.size());
    for (char32_t c : characters) AppendUtf8(out, c);
    return out;
}

std::string ToUtf8(std::string_view bytes) {
    if (IsAscii(bytes) || IsUtf8Text(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char b : bytes) AppendUtf8(out, FromWindows1252(static_cast<unsigned char>(b)));
    return out;
}

// ASCII needs no ICU. Other text is folded first and then composed, so composed and decomposed
// spellings compare equal. Full folding can change the length: "ß" becomes "ss".
std::string FoldCase(std::string_view utf8) {
    if (IsAscii(utf8)) {
        std::string out(utf8);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString s = FromUtf8(utf8);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    return NfcUtf8(s);
}

std::string Nfc(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return NfcUtf8(FromUtf8(utf8));
}

namespace {

std::atomic<UnicodeDataLoader> gLoader{nullptr};

}  // namespace

// Takes effect only before the first EnsureUnicodeData call, which reads the loader once.
void SetUnicodeDataLoader(UnicodeDataLoader loader) {
    gLoader.store(loader);
}

// Concurrent callers wait for the one load and then share its result, failure included. Without a
// loader the answer is true.
bool EnsureUnicodeData() {
    static std::once_flag once;
    static bool ready = true;
    std::call_once(once, [] {
        if (const UnicodeDataLoader loader = gLoader.load()) ready = loader();
    });
    return ready;
}

}  // namespace qp::text
