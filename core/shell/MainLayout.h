// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Where the main window goes and how big it is: its size follows the cookie font and the
// number of lines of the cookie shown.

namespace qp {

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

inline constexpr int kMinWindowWidth = 510;
inline constexpr char kSampleSentence[] =
    "A lmmle help at the right time is bemmer than a lot of help at the wrong tmme. Yohmo he";
inline constexpr int kSampleLength = 85;  // characters of the sentence that are measured
inline constexpr char kHeightSample[] = "AW";
// Height of the window around its text area, and the text area's place in the window.
inline constexpr int kWindowExtraHeight = 74;
inline constexpr int kTextLeft = 12, kTextTop = 63, kTextMargins = 26;

// The font fit test: from the measured width of the sample sentence and the height of one
// text line, WinSizeX (width + 10, at least 510) and WinSizeY (the line height), and whether
// 25 lines fit the work area. Any input, however large or negative, gives a defined result.
struct FontFit {
    int winSizeX = 0, winSizeY = 0;
    bool fits = false;
};
FontFit MeasureFontFit(int sampleWidth, int lineHeight, const Rect& workArea);

// The line height the layout uses: the stored WinSizeY, but never below `pitch` (the distance
// at which the cookie text control really puts its lines, so no line is cut); a WinSizeY above
// the tallest line the font fit test lets through on this work area (hand-edited, or from
// another screen) gives way to `pitch`.
int EffectiveLineHeight(int winSizeY, int pitch, const Rect& workArea);

// The window and its cookie text area for a cookie of `lines` lines (one more than its
// line feeds). Placement 8 uses `coordX`/`coordY`; 2 lower left, 4 upper right, anything
// else centred in the work area. The result always lies inside the work area, whatever the
// stored sizes and coordinates say: a window wider or taller than the work area is cut to
// it (the text area then to whole lines of `winSizeY`), and a window reaching past an edge
// is moved back in. Sizes are never negative; no input overflows.
// The left edge of a small button placed `fromRight` pixels left of the window's right edge,
// for a window WinSizeX wide, before the window is laid out. Never negative, and far enough
// from the int range's end that the button's own right edge has room; no input overflows.
int SmallButtonLeft(int winSizeX, int fromRight);

struct MainLayout {
    Rect window;
    Rect text;  // in window coordinates
};
MainLayout ComputeMainLayout(int winSizeX, int winSizeY, int lines, const Rect& workArea,
                             std::uint8_t winPosition, int coordX, int coordY);

}  // namespace qp
