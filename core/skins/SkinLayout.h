// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The fixed layout of a skin picture: where each of the 33 button images and the
// 8 frame pieces lie in the 944 by 64 PlayfieldA.bmp, and where the background drawing puts the pieces in
// the main window. Coordinates have their origin at the top-left corner of the picture as it
// is displayed (x to the right, y downwards).

namespace qp::skin {

inline constexpr int kPictureWidth = 944;
inline constexpr int kPictureHeight = 64;
inline constexpr int kMaxColors = 256;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    constexpr int right() const { return x + w; }   // exclusive
    constexpr int bottom() const { return y + h; }  // exclusive
    constexpr bool operator==(const Rect&) const = default;
};

// The eleven buttons of the main window, in the order of its button table.
enum class Button : int { Info, Minimize, Exit, New, Prev, Next, Copy, Find, Composer, Config, Ok };
inline constexpr int kButtonCount = 11;

// A button's three images: normal, hover (the mouse is over it), pressed.
enum class ButtonState : int { Normal, Hover, Pressed };
inline constexpr int kStateCount = 3;
inline constexpr int kImageCount = kButtonCount * kStateCount;  // 33

inline constexpr int kSmallButtonSize = 12, kSmallPitch = 14;
inline constexpr int kLargeButtonSize = 32, kLargePitch = 34;

struct ButtonSlot {
    Button button;
    int controlId;         // the main window's control id
    bool small;            // 12 by 12; otherwise 32 by 32
    int column;            // x of the normal image in the picture
    int windowX, windowY;  // place in the main window; windowX < 0 counts from WinSizeX
    const char* name;
};

// Indexed by Button.
inline constexpr ButtonSlot kButtonSlots[kButtonCount] = {
    {Button::Info, 132, true, 84, -45, 5, "info"},
    {Button::Minimize, 128, true, 0, -32, 5, "minimize"},
    {Button::Exit, 129, true, 42, -19, 5, "exit"},
    {Button::New, 116, false, 126, 25, 22, "new"},
    {Button::Prev, 117, false, 228, 75, 22, "prev"},
    {Button::Next, 120, false, 330, 125, 22, "next"},
    {Button::Copy, 115, false, 432, 175, 22, "copy"},
    {Button::Find, 110, false, 534, 225, 22, "find"},
    {Button::Composer, 106, false, 636, 275, 22, "composer"},
    {Button::Config, 107, false, 738, 325, 22, "config"},
    {Button::Ok, 1, false, 840, 375, 22, "ok"},
};

constexpr const ButtonSlot& Slot(Button b) {
    return kButtonSlots[static_cast<int>(b)];
}
constexpr int ButtonSize(Button b) {
    return Slot(b).small ? kSmallButtonSize : kLargeButtonSize;
}

// Index of an image among the 33: three per button, buttons in table order.
constexpr int ImageIndex(Button b, ButtonState s) {
    return static_cast<int>(b) * kStateCount + static_cast<int>(s);
}

// Where the image of state `s` of button `b` lies in the picture: top-left corner at
// (column + s x pitch, 0).
constexpr Rect ButtonImageRect(Button b, ButtonState s) {
    const ButtonSlot& slot = Slot(b);
    const int size = ButtonSize(b);
    const int pitch = slot.small ? kSmallPitch : kLargePitch;
    return Rect{slot.column + static_cast<int>(s) * pitch, 0, size, size};
}

// The button's rectangle in the main window's client area for a window `winSizeX` wide.
constexpr Rect ButtonWindowRect(Button b, int winSizeX) {
    const ButtonSlot& slot = Slot(b);
    const int size = ButtonSize(b);
    return Rect{slot.windowX < 0 ? winSizeX + slot.windowX : slot.windowX, slot.windowY, size,
                size};
}

// The button with the main window's control id `id`, if there is one.
std::optional<Button> ButtonForControlId(int id);

// The frame pieces, in the order of the layout table.
enum class FramePiece : int {
    TopBar,
    LeftEdge,
    RightEdge,
    BottomLeft,
    BottomEdge,
    BottomRight,
    TopBarFiller,
    TopBarRightEnd,
};
inline constexpr int kFramePieceCount = 8;

// Where a frame piece lies in the picture (rows 33 to 63).
constexpr Rect FramePieceRect(FramePiece piece) {
    constexpr Rect kPieces[kFramePieceCount] = {
        {45, 33, 475, 22},  // top bar
        {0, 33, 8, 8},      // left edge tile
        {9, 33, 8, 8},      // right edge tile
        {18, 33, 8, 6},     // bottom-left corner
        {27, 33, 8, 6},     // bottom edge tile
        {36, 33, 8, 6},     // bottom-right corner
        {0, 42, 8, 22},     // top bar filler
        {9, 42, 9, 22},     // top bar right end
    };
    return kPieces[static_cast<int>(piece)];
}

// One copy of the background drawing: the piece, stretched to `dest` when larger.
struct FrameCopy {
    FramePiece piece;
    Rect dest;
};
inline constexpr int kTopBarHeight = 22;

// The eight copies of, in drawing order, for a client area of clientWidth by
// clientHeight pixels (the window's size less its one-pixel border on each side), in client
// coordinates. Sizes that would be negative for a very small client area are 0.
std::array<FrameCopy, kFramePieceCount> FrameCopies(int clientWidth, int clientHeight);

// A size worked out in 64 bits, brought back into int range: the sizes may come from a
// hand-edited store, so none of these sums may overflow.
constexpr int Saturate(std::int64_t v) {
    return static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// The main window's cookie text control: at (12, 63), WinSizeX - 26 wide and
// (L - 1) x WinSizeY high for a cookie of L lines (L of at least 1).
constexpr Rect CookieTextRect(int winSizeX, int winSizeY, int lineCount) {
    return Rect{12, 63, Saturate(std::int64_t{winSizeX} - 26),
                Saturate((std::int64_t{lineCount} - 1) * winSizeY)};
}

// The one-pixel sunken frame around the cookie text: one pixel outside the text
// control on each side, so left 11, top 62, right WinSizeX - 13 and bottom
// (L - 1) x WinSizeY + 64 (right and bottom exclusive) for the control of CookieTextRect.
constexpr Rect TextFrameRect(const Rect& textControl) {
    return Rect{Saturate(std::int64_t{textControl.x} - 1), Saturate(std::int64_t{textControl.y} - 1),
                Saturate(std::int64_t{textControl.w} + 2), Saturate(std::int64_t{textControl.h} + 2)};
}

// The main window's height for a cookie of L lines: (L - 1) x WinSizeY + 74.
constexpr int WindowHeight(int winSizeY, int lineCount) {
    return Saturate((std::int64_t{lineCount} - 1) * winSizeY + 74);
}

}  // namespace qp::skin
