// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/skins/SkinColors.h"

// Bitmap files built field by field for the skin tests, independent of the reader and of
// tools/BmpWriter, so that each side checks the other.

namespace qp::test {

inline void Put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline std::uint32_t Get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

// Colour of palette entry i in every fixture: distinct for all 256 entries.
inline Rgb FixtureColor(int i) {
    return Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>((i * 7 + 3) & 0xFF),
               static_cast<std::uint8_t>(255 - i)};
}

// The colour index of every pixel of the fixture pictures, by displayed position.
inline int FixtureIndex(int x, int y, int colors) {
    return (x / 3 + y * 5 + (x * y) % 7) % colors;
}

struct BmpShape {
    std::int32_t width = 944;
    std::int32_t height = 64;  // negative: top row first
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::uint32_t colorsUsed = 0;                  // the field as written
    int paletteEntries = 256;                      // entries written
    int colors = 256;                              // indexes used: FixtureIndex(x, y, colors)
    bool pixelOffset = true;                       // write the real pixel offset (else 0)
    std::function<int(int, int)> index = nullptr;  // overrides FixtureIndex
    std::function<Rgb(int)> color = nullptr;       // overrides FixtureColor
};

// The rows of a picture, in stored order, each padded to 4 bytes.
inline std::string PixelRows(const BmpShape& b) {
    const int rows = b.height < 0 ? -b.height : b.height;
    const std::size_t stride = (static_cast<std::size_t>(b.width) * b.bitCount + 31) / 32 * 4;
    std::string data(stride * rows, '\0');
    for (int r = 0; r < rows; ++r) {
        const int y = b.height < 0 ? r : rows - 1 - r;
        for (int x = 0; x < b.width; ++x) {
            const int v = b.index ? b.index(x, y) : FixtureIndex(x, y, b.colors);
            char& byte = data[r * stride + static_cast<std::size_t>(x) * b.bitCount / 8];
            if (b.bitCount == 8)
                byte = static_cast<char>(v);
            else if (b.bitCount == 4)
                byte = static_cast<char>(x % 2 ? (byte & 0xF0) | v : (byte & 0x0F) | (v << 4));
            else
                byte = static_cast<char>(byte | (v << (7 - x % 8)));
        }
    }
    return data;
}

// Plain RLE8 of rows in stored order: runs of up to 255, an end-of-row after each row and
// the end-of-picture mark.
inline std::string Rle8(const std::string& rows, int width, std::size_t stride) {
    std::string out;
    for (std::size_t r = 0; r * stride < rows.size(); ++r) {
        for (int x = 0; x < width;) {
            int n = 1;
            while (x + n < width && n < 255 && rows[r * stride + x + n] == rows[r * stride + x])
                ++n;
            out += static_cast<char>(n);
            out += rows[r * stride + x];
            x += n;
        }
        out += std::string("\0\0", 2);
    }
    out += std::string("\0\1", 2);
    return out;
}

// A whole file: file header, information header (zero-filled past 40 bytes), colour table,
// pixels (`pixels` when given, else PixelRows).
inline std::string MakeBmp(const BmpShape& b, std::optional<std::string> pixels = std::nullopt) {
    std::string data = pixels ? *pixels : PixelRows(b);
    std::string file(14 + b.headerSize + 4 * static_cast<std::size_t>(b.paletteEntries), '\0');
    file[0] = 'B';
    file[1] = 'M';
    const auto offset = static_cast<std::uint32_t>(file.size());
    Put32(file, 2, static_cast<std::uint32_t>(file.size() + data.size()));
    Put32(file, 10, b.pixelOffset ? offset : 0);
    Put32(file, 14, b.headerSize);
    Put32(file, 18, static_cast<std::uint32_t>(b.width));
    Put32(file, 22, static_cast<std::uint32_t>(b.height));
    Put16(file, 26, 1);
    Put16(file, 28, b.bitCount);
    Put32(file, 30, b.compression);
    Put32(file, 34, static_cast<std::uint32_t>(data.size()));
    Put32(file, 46, b.colorsUsed);
    for (int i = 0; i < b.paletteEntries; ++i) {
        const Rgb c = b.color ? b.color(i) : FixtureColor(i);
        const std::size_t at = 14 + b.headerSize + 4 * static_cast<std::size_t>(i);
        file[at] = static_cast<char>(c.b);
        file[at + 1] = static_cast<char>(c.g);
        file[at + 2] = static_cast<char>(c.r);
    }
    return file + data;
}

// A valid 944 by 64 skin picture with 256 colours.
inline std::string SkinBmp() {
    return MakeBmp(BmpShape{});
}

}  // namespace qp::test
