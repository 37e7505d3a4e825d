// SPDX-License-Identifier: MIT
#include "shell/MainLayout.h"

namespace qp {

namespace {

// Pure arithmetic for the main window's size and place: one function tests whether a font suits
// the work area, the other turns a width, a line height and a line count into rectangles. Neither
// touches a real window.
constexpr int kFitLines = 25;       // a font must allow this many lines ...
constexpr int kFitExtra = 80;       // ... plus the window's frame and buttons
constexpr int kWindowExtra = 74;    // height of the window around its text area
constexpr int kTextLeft = 12, kTextTop = 63, kTextMargins = 26;

}  // namespace

FontFit MeasureFontFit(int sampleWidth, int lineHeight, const Rect& workArea) {
    FontFit f;
    f.winSizeX = sampleWidth + 10;
    // The minimum is applied before the test below, so a work area narrower than kMinWindowWidth
    // fits no font.
    if (f.winSizeX < kMinWindowWidth) f.winSizeX = kMinWindowWidth;
    f.winSizeY = lineHeight;
    // With 20-pixel lines the work area must be at least 20 * 25 + 80 = 580 high.
    f.fits = f.winSizeX <= workArea.width && f.winSizeY * kFitLines + kFitExtra <= workArea.height;
    return f;
}

MainLayout ComputeMainLayout(int winSizeX, int winSizeY, int lines, const Rect& workArea, std::uint8_t winPosition,
                             int coordX, int coordY) {
    MainLayout m;
    // One line fewer than `lines` is given room: 11 lines of 16 pixels make a text area of 160 and
    // a window of 234.
    const int textHeight = (lines - 1) * winSizeY;
    m.window.width = winSizeX;
    m.window.height = textHeight + kWindowExtra;
    m.text = Rect{kTextLeft, kTextTop, winSizeX - kTextMargins, textHeight};
    const int left = workArea.left, top = workArea.top, right = workArea.right(), bottom = workArea.bottom();
    switch (winPosition) {
        case 2:
            m.window.left = 0;
            m.window.top = bottom - m.window.height;
            break;
        case 4:
            m.window.left = right - m.window.width;
            m.window.top = top;
            break;
        case 8:
            // The only case that reads coordX and coordY; they are used as given, without fitting
            // them to the work area.
            m.window.left = coordX;
            m.window.top = coordY;
            break;
        default:
            m.window.left = (right - m.window.width - left) / 2;
            m.window.top = (bottom - top - m.window.height) / 2;
            break;
    }
    return m;
}

}  // namespace qp
