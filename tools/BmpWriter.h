// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/Raster.h"

// Writes 8-bit (256-colour) Windows bitmap files as reads them: a 14-byte file
// header, a 40-byte BITMAPINFOHEADER, a 256-entry colour table and uncompressed rows,
// bottom row first, each padded to 4 bytes.

namespace qp::tools {

// The bytes of such a file for `width` x `height` pixels given row by row, top row first.
std::string EncodeBmp8(int width, int height, const std::array<Rgb24, 256>& palette,
                       const std::vector<std::uint8_t>& pixels);

// Writes them to `path`; false when the file could not be written whole.
bool WriteBmp8(const std::string& path, int width, int height,
               const std::array<Rgb24, 256>& palette, const std::vector<std::uint8_t>& pixels);

}  // namespace qp::tools
