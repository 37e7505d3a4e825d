// SPDX-License-Identifier: MIT
#include "core/shell/MainLayout.h"

#include <algorithm>
#include <cstdint>

#include "core/settings/Settings.h"

namespace qp {

namespace {

constexpr std::int64_t kFitLines = 25;  // a font must allow this many lines ...
constexpr std::int64_t kFitExtra = 80;  // ... plus the window's frame and buttons

// Stored sizes come from a file the user may have edited: all arithmetic is done in 64 bits
// and brought back into int range only once it is clamped.
int Clamp(std::int64_t v, std::int64_t low, std::int64_t high) {
    return static_cast<int>(std::clamp(v, low, std::max(low, high)));
}

}  // namespace

FontFit MeasureFontFit(int sampleWidth, int lineHeight, const Rect& workArea) {
    FontFit f;
    const std::int64_t width =
        std::max<std::int64_t>(std::int64_t{sampleWidth} + 10, kMinWindowWidth);
    f.winSizeX = Clamp(width, kMinWindowWidth, INT32_MAX);
    f.winSizeY = lineHeight;
    f.fits = width <= workArea.width &&
             std::int64_t{lineHeight} * kFitLines + kFitExtra <= workArea.height;
    return f;
}

int EffectiveLineHeight(int winSizeY, int pitch, const Rect& workArea) {
    const int tallest = static_cast<int>((std::int64_t{workArea.height} - kFitExtra) / kFitLines);
    // A stored height beyond that was not measured on this screen: the pitch stands instead.
    if (winSizeY > tallest) return pitch;
    return std::max(pitch, winSizeY);
}

int SmallButtonLeft(int winSizeX, int fromRight) {
    constexpr std::int64_t kRoom = 1 << 16;  // more than any button is wide
    return Clamp(std::int64_t{winSizeX} - fromRight, 0, INT32_MAX - kRoom);
}

MainLayout ComputeMainLayout(int winSizeX, int winSizeY, int lines, const Rect& workArea,
                             std::uint8_t winPosition, int coordX, int coordY) {
    const std::int64_t areaW = std::max(workArea.width, 0), areaH = std::max(workArea.height, 0);
    const std::int64_t lineHeight = std::max(winSizeY, 0);
    const std::int64_t textLines = std::max(lines, 1) - 1;

    MainLayout m;
    m.window.width = Clamp(winSizeX, 0, areaW);
    // Too many lines for the work area: as many whole lines as fit, so none is cut in half.
    std::int64_t textHeight = textLines * lineHeight;
    if (textHeight + kWindowExtraHeight > areaH) {
        const std::int64_t room = std::max<std::int64_t>(areaH - kWindowExtraHeight, 0);
        textHeight = lineHeight > 0 ? room / lineHeight * lineHeight : 0;
    }
    m.window.height = Clamp(textHeight + kWindowExtraHeight, 0, areaH);
    m.text =
        Rect{kTextLeft, kTextTop, Clamp(std::int64_t{m.window.width} - kTextMargins, 0, INT32_MAX),
             static_cast<int>(textHeight)};

    const std::int64_t left = workArea.left, top = workArea.top;
    const std::int64_t right = left + areaW, bottom = top + areaH;
    const std::int64_t w = m.window.width, h = m.window.height;
    std::int64_t x = 0, y = 0;
    switch (winPosition) {
        case kPlaceLowerLeft:
            x = 0;
            y = bottom - h;
            break;
        case kPlaceUpperRight:
            x = right - w;
            y = top;
            break;
        case kPlaceLast:
            x = coordX;
            y = coordY;
            break;
        default:
            x = (right - w - left) / 2;
            y = (bottom - top - h) / 2;
            break;
    }
    // Whole inside the work area: a stored place off the screen would leave the window
    // where nobody can reach it.
    m.window.left = Clamp(x, left, right - w);
    m.window.top = Clamp(y, top, bottom - h);
    return m;
}

}  // namespace qp
