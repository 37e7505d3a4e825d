// SPDX-License-Identifier: MIT
#include "core/skins/SkinColors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/platform/FileSystem.h"

namespace qp {
namespace {

struct Key {
    const char* name;
    std::size_t prefix;  // characters compared
    Rgb SkinColors::*field;
};

constexpr Key kKeys[] = {
    {"MainBackground", 13, &SkinColors::mainBackground},
    {"TextBackground", 13, &SkinColors::textBackground},
    {"TextForeground", 13, &SkinColors::textForeground},
    {"3dHiColor", 8, &SkinColors::hi3d},
    {"3dLoColor", 8, &SkinColors::lo3d},
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
// White space as the C library's scanf skips it in the "C" locale.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads one "%d" from `text` at `pos`: white space, an optional sign, at least one digit.
// The value is kept modulo 2^32, which leaves its low 8 bits exact however long it is.
bool ReadInt(std::string_view text, std::size_t& pos, std::uint32_t& value) {
    std::size_t p = pos;
    while (p < text.size() && IsSpace(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
    std::uint32_t v = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9')
        v = v * 10u + static_cast<std::uint32_t>(text[p++] - '0');
    value = negative ? 0u - v : v;
    pos = p;
    return true;
}

// Applies one line (its text up to a NUL, the line feed included).
void ApplyLine(std::string_view line, SkinColors& colors, std::uint32_t (&last)[3]) {
    if (auto nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    if (line.size() < 3 || line[0] == '#') return;
    std::size_t keyEnd = 0;
    while (keyEnd < line.size() && !IsBlank(line[keyEnd])) ++keyEnd;
    if (keyEnd == line.size()) return;  // no blank or tab: not a colour line
    std::string_view key = line.substr(0, keyEnd);
    std::size_t pos = keyEnd;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    for (auto& component : last)
        if (!ReadInt(line, pos, component)) break;
    for (const Key& k : kKeys) {
        if (key.size() >= k.prefix && std::memcmp(key.data(), k.name, k.prefix) == 0) {
            colors.*k.field =
                Rgb{static_cast<std::uint8_t>(last[0]), static_cast<std::uint8_t>(last[1]),
                    static_cast<std::uint8_t>(last[2])};
            return;
        }
    }
}

}  // namespace

void ParseSkinColors(std::string_view bytes, SkinColors& colors) {
    std::uint32_t last[3] = {0, 0, 0};
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t limit = std::min(kColorLineLimit, bytes.size() - pos);
        std::string_view chunk = bytes.substr(pos, limit);
        std::size_t lf = chunk.find('\n');
        if (lf != std::string_view::npos) {
            chunk = chunk.substr(0, lf + 1);
        } else if (chunk.size() < kColorLineLimit) {
            break;  // the end of the file came while reading: the last line is not used
        }
        pos += chunk.size();
        ApplyLine(chunk, colors, last);
    }
}

SkinColors ParseSkinColors(std::string_view bytes) {
    SkinColors colors;
    ParseSkinColors(bytes, colors);
    return colors;
}

std::optional<SkinColors> ReadSkinColorFile(const std::string& path) {
    fs::FileStatus st;
    std::FILE* f = fs::OpenRegularFile(path, nullptr, &st);
    if (!f) return std::nullopt;
    // A file that grows while it is read is cut at the size it had, or at the limit.
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(
                          st.size, kMaxColorFileBytes)),
                      '\0');
    std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    bytes.resize(n);
    return ParseSkinColors(bytes);
}

}  // namespace qp
