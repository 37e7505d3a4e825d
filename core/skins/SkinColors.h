// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ColorA.txt: the five colours of a skin. Text read as bytes, one "Key R G B"
// line per colour; lines beginning with '#' are comments.

namespace qp {

// A colour as red, green and blue.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The five colours with their defaults; the painter says what each one colours.
struct SkinColors {
    Rgb mainBackground{128, 128, 128};  // fill of the main window's client area
    Rgb textBackground{128, 128, 128};  // behind the characters of the window's controls
    Rgb textForeground{255, 255, 255};  // the characters of the window's controls
    Rgb hi3d{255, 255, 255};            // bottom and right edges of the cookie text's frame
    Rgb lo3d{128, 128, 128};            // top and left edges of that frame
    bool operator==(const SkinColors&) const = default;
};

// The reader takes at most this many bytes as one line (the line feed included); a longer
// line is split and its rest read as the next line.
inline constexpr std::size_t kColorLineLimit = 120;
// ReadSkinColorFile reads at most this many bytes of a file; a colour file is a few hundred.
inline constexpr std::size_t kMaxColorFileBytes = 1 << 20;

// Sets `colors` from the lines of a colour file's bytes, by the colour file rules:
// - a line is the bytes up to and including a line feed, at most kColorLineLimit bytes; a
//   last line without a line feed (shorter than the limit) is not used;
// - a line of fewer than 3 bytes or beginning with '#' is skipped; a NUL ends a line's text;
// - the key runs from the line's start to the first blank or tab (a line without either
//   matches no key); blanks and tabs after it are skipped, then up to three decimal
//   integers separated by white space are read as red, green and blue, and each keeps only
//   its low 8 bits (300 gives 44, -1 gives 255, any number of digits is fine);
// - the key matches MainBackground, TextBackground and TextForeground on their first 13
//   characters and 3dHiColor and 3dLoColor on their first 8 (a longer key such as
//   "3dHiColour" matches, a shorter one does not), case-sensitively, the first match wins;
//   a key that matches none is ignored;
// - a colour line with fewer than three numbers keeps, for the missing ones, the values the
//   previous colour line of the same file gave (0 for the file's first colour line).
// Keys not in the file keep the value `colors` had. Any bytes are accepted.
void ParseSkinColors(std::string_view bytes, SkinColors& colors);

// The defaults with the lines of `bytes` applied.
SkinColors ParseSkinColors(std::string_view bytes);

// Reads the colour file at `path` (its first kMaxColorFileBytes bytes): the defaults with
// its lines applied, or nullopt when it is not a regular file that can be opened and read.
std::optional<SkinColors> ReadSkinColorFile(const std::string& path);

}  // namespace qp
