// SPDX-License-Identifier: MIT
#include "tools/BmpWriter.h"

#include <cstdio>

namespace qp::tools {
namespace {

// Builds the whole bitmap in memory and then writes it with a single call. The buffer is created
// at its final size and filled with zeros, so later steps only overwrite bytes at fixed offsets,
// and whatever they skip stays zero. Header numbers are stored lowest byte first by shifting,
// which gives the same file whatever the byte order of the machine.
void Put(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string EncodeBmp8(int width, int height, const std::array<Rgb24, 256>& palette,
                       const std::vector<std::uint8_t>& pixels) {
    constexpr std::uint32_t kHeaders = 14 + 40, kTable = 256 * 4;
    // Rounds up to a multiple of 4: a width of 5 gives (5 + 3) / 4 * 4 = 8, leaving three zero
    // bytes after each row.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
    const std::uint32_t data = stride * static_cast<std::uint32_t>(height);
    std::string file(kHeaders + kTable + data, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put(file, 2, static_cast<std::uint32_t>(file.size()), 4);
    Put(file, 10, kHeaders + kTable, 4);  // pixel offset
    Put(file, 14, 40, 4);                 // BITMAPINFOHEADER
    Put(file, 18, static_cast<std::uint32_t>(width), 4);
    Put(file, 22, static_cast<std::uint32_t>(height), 4);  // positive: bottom row first
    Put(file, 26, 1, 2);                                   // planes
    Put(file, 28, 8, 2);                                   // bits per pixel
    Put(file, 30, 0, 4);                                   // no compression
    Put(file, 34, data, 4);
    Put(file, 38, 2835, 4);  // 72 dots per inch
    Put(file, 42, 2835, 4);
    Put(file, 46, 256, 4);  // colours used
    Put(file, 50, 0, 4);    // all important
    // Table entries are stored blue, green, red; the fourth byte stays zero.
    for (int i = 0; i < 256; ++i) {
        const std::size_t at = kHeaders + 4 * static_cast<std::size_t>(i);
        file[at] = static_cast<char>(palette[i].b);
        file[at + 1] = static_cast<char>(palette[i].g);
        file[at + 2] = static_cast<char>(palette[i].r);
    }
    // Flips the picture: with a height of 3, row 0 of the input lands in the last file row, 2. The
    // input must hold width * height indices.
    for (int y = 0; y < height; ++y) {
        const std::size_t row =
            kHeaders + kTable + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
            file[row + x] = static_cast<char>(pixels[static_cast<std::size_t>(y) * width + x]);
    }
    return file;
}

bool WriteBmp8(const std::string& path, int width, int height,
               const std::array<Rgb24, 256>& palette, const std::vector<std::uint8_t>& pixels) {
    const std::string bytes = EncodeBmp8(width, height, palette, pixels);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the expression so that it happens even after a short write, and its
    // result counts because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace qp::tools
