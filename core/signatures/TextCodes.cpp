// SPDX-License-Identifier: MIT
#include "core/signatures/TextCodes.h"

#include <cstdio>

namespace qp::text {

namespace {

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
    for (int b = 0x80; b < 0xA0; ++b)
        if (FromWindows1252(static_cast<unsigned char>(b)) == c && c >= 0xA0) return b;
    return -1;
}

}  // namespace

std::string ToRtf(std::string_view bytes, bool cookie) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    const bool utf8 = IsUtf8Text(bytes);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80) {
            char32_t c = 0;
            const std::size_t n = utf8 ? DecodeUtf8At(bytes, i, c) : 0;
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
