// SPDX-License-Identifier: MIT
#include "core/signatures/TextCodes.h"

#include <cstdio>

namespace qp::text {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page defines no character.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Decodes the UTF-8 sequence at bytes[i]; its length, 0 when it is not valid.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t i, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t n = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2, c = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        n = 3, c = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        n = 4, c = b0 & 0x07, min = 0x10000;
    else
        return 0;
    if (i + n > bytes.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

// A character HTML does not allow in text, even as a reference.
bool NotForHtml(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\r') return false;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;
    return (c & 0xFFFE) == 0xFFFE;
}

void AppendHex(std::string& out, unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\'%02x", b);
    out += buf;
}

void AppendRtfUnicode(std::string& out, char32_t c) {
    auto unit = [&out](unsigned u) {
        // RTF writes UTF-16 units as signed 16-bit numbers; '?' stands in for readers
        // without Unicode (\uc1 in the header says one such character follows).
        out += "\\u" + std::to_string(static_cast<int>(static_cast<std::int16_t>(u))) + "?";
    };
    if (c >= 0x10000) {
        c -= 0x10000;
        unit(0xD800 + (c >> 10));
        unit(0xDC00 + (c & 0x3FF));
    } else {
        unit(c);
    }
}

// The Windows-1252 byte of a character above 127, or -1 when the code page lacks it.
int ToWindows1252(char32_t c) {
    if (c >= 0xA0 && c <= 0xFF) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == c) return 0x80 + i;
    return -1;
}

}  // namespace

bool IsUtf8Text(std::string_view bytes) {
    bool multi = false;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t n = DecodeUtf8(bytes, i, c);
        if (n == 0) return false;
        multi = multi || n > 1;
        i += n;
    }
    return multi;
}

char32_t FromWindows1252(unsigned char byte) {
    if (byte < 0x80 || byte > 0x9F) return byte;
    const char16_t c = kHighControls[byte - 0x80];
    return c ? c : byte;
}

std::u32string Decode(std::string_view bytes) {
    std::u32string out;
    if (IsUtf8Text(bytes)) {
        for (std::size_t i = 0; i < bytes.size();) {
            char32_t c = 0;
            const std::size_t n = DecodeUtf8(bytes, i, c);
            out += c;
            i += n ? n : 1;
        }
    } else {
        for (char b : bytes) out += FromWindows1252(static_cast<unsigned char>(b));
    }
    return out;
}

std::string ToRtf(std::string_view bytes, bool cookie) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    const bool utf8 = IsUtf8Text(bytes);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80) {
            char32_t c = 0;
            const std::size_t n = utf8 ? DecodeUtf8(bytes, i, c) : 0;
            // A character the document's code page has goes as its byte, which every reader
            // knows; only the others need Unicode.
            if (!n)
                AppendHex(out, b);
            else if (const int inPage = ToWindows1252(c); inPage >= 0)
                AppendHex(out, static_cast<unsigned char>(inPage));
            else
                AppendRtfUnicode(out, c);
            i += n ? n : 1;
            continue;
        }
        ++i;
        if (!cookie) {
            out += static_cast<char>(b);
            continue;
        }
        switch (b) {
            case '\n':
                out += "\\par\r\n";
                break;
            case '\r':
                break;
            case '\\':
            case '{':
            case '}':
                out += '\\';
                out += static_cast<char>(b);
                break;
            case '\t':
                out += "\\tab ";
                break;
            default:
                if (b < 0x20 || b == 0x7F)
                    AppendHex(out, b);
                else
                    out += static_cast<char>(b);
        }
    }
    return out;
}

std::string ToHtml(std::string_view bytes, bool cookie) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char32_t c : Decode(bytes)) {
        if (NotForHtml(c)) c = 0xFFFD;
        if (c >= 0x80) {
            out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
            continue;
        }
        if (!cookie) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
            case '\n':
                out += "<BR>\r\n";
                break;
            case '\r':
                break;
            case ' ':
                out += "&nbsp;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace qp::text
