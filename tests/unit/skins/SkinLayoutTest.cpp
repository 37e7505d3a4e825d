// SPDX-License-Identifier: MIT
#include "core/skins/SkinLayout.h"

#include <vector>

#include <gtest/gtest.h>

namespace qp::skin {
namespace {

// Two rectangles overlap when they share ground on both axes. The comparisons are strict, so
// neighbours that touch do not count: with a.right() equal to b.x the second test is already
// false.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// Each button has its images side by side in the order normal, hover, pressed. The small ones are
// 14 apart, so Minimize pressed is at 2 * 14 = 28; the large ones are 34 apart, so New hover is at
// 126 + 34 = 160.
TEST(SkinLayoutTest, ButtonImagesOfThePicture) {
    struct Case {
        Button button;
        ButtonState state;
        Rect want;
    } cases[] = {
        {Button::Minimize, ButtonState::Normal, {0, 0, 12, 12}},
        {Button::Minimize, ButtonState::Pressed, {28, 0, 12, 12}},
        {Button::Exit, ButtonState::Hover, {56, 0, 12, 12}},
        {Button::Info, ButtonState::Normal, {84, 0, 12, 12}},
        {Button::New, ButtonState::Normal, {126, 0, 32, 32}},
        {Button::New, ButtonState::Hover, {160, 0, 32, 32}},
        {Button::Prev, ButtonState::Normal, {228, 0, 32, 32}},
        {Button::Next, ButtonState::Normal, {330, 0, 32, 32}},
        {Button::Copy, ButtonState::Normal, {432, 0, 32, 32}},
        {Button::Find, ButtonState::Normal, {534, 0, 32, 32}},
        {Button::Composer, ButtonState::Normal, {636, 0, 32, 32}},
        {Button::Config, ButtonState::Normal, {738, 0, 32, 32}},
        {Button::Ok, ButtonState::Pressed, {908, 0, 32, 32}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ButtonImageRect(c.button, c.state), c.want) << Slot(c.button).name;
}

TEST(SkinLayoutTest, ButtonsInTheMainWindowsTableOrder) {
    // The position in this list must equal the Button value, because loops here and in the loader
    // test cast a plain index to Button. It is not the order in the picture: Info comes first
    // here, but Minimize is at x 0 there.
    const int ids[kButtonCount] = {132, 128, 129, 116, 117, 120, 115, 110, 106, 107, 1};
    for (int i = 0; i < kButtonCount; ++i) {
        EXPECT_EQ(kButtonSlots[i].controlId, ids[i]);
        EXPECT_EQ(static_cast<int>(kButtonSlots[i].button), i);
        EXPECT_EQ(ButtonForControlId(ids[i]), static_cast<Button>(i));
    }
    // An id that belongs to no button gives an empty result instead of some default button.
    EXPECT_FALSE(ButtonForControlId(2));
    EXPECT_EQ(ImageIndex(Button::Info, ButtonState::Normal), 0);
    // Images are numbered button by button with three states each: 10 * 3 + 2 = 32 for the last
    // one.
    EXPECT_EQ(ImageIndex(Button::Ok, ButtonState::Pressed), 32);
    EXPECT_EQ(ButtonWindowRect(Button::Info, 510), (Rect{465, 5, 12, 12}));
    EXPECT_EQ(ButtonWindowRect(Button::Exit, 510), (Rect{491, 5, 12, 12}));
    EXPECT_EQ(ButtonWindowRect(Button::Ok, 510), (Rect{375, 22, 32, 32}));
}

// A cut that reached into its neighbour would show foreign pixels on a button or in the frame, so
// all rectangles are collected and compared pairwise. Buttons end by row 32 and frame pieces start
// at row 33 or below.
TEST(SkinLayoutTest, ImagesAndPiecesLieInsideThePictureWithoutOverlapping) {
    std::vector<Rect> all;
    for (int b = 0; b < kButtonCount; ++b)
        for (int s = 0; s < kStateCount; ++s) {
            Rect r = ButtonImageRect(static_cast<Button>(b), static_cast<ButtonState>(s));
            EXPECT_LE(r.bottom(), 32);
            all.push_back(r);
        }
    for (int p = 0; p < kFramePieceCount; ++p) {
        Rect r = FramePieceRect(static_cast<FramePiece>(p));
        EXPECT_GE(r.y, 33);
        all.push_back(r);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_GE(all[i].x, 0);
        EXPECT_LE(all[i].right(), kPictureWidth);
        EXPECT_LE(all[i].bottom(), kPictureHeight);
        // Starting at i + 1 checks each pair once and never a rectangle against itself.
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(Overlap(all[i], all[j])) << i << " " << j;
    }
    EXPECT_EQ(FramePieceRect(FramePiece::TopBar), (Rect{45, 33, 475, 22}));
    EXPECT_EQ(FramePieceRect(FramePiece::TopBarRightEnd), (Rect{9, 42, 9, 22}));
}

TEST(SkinLayoutTest, FrameCopies) {
    // WinSizeX 510 and a one-line text area: the client area is 508 by 72.
    auto copies = FrameCopies(508, 72);
    // The pieces have to fill the client area: 475 + 24 + 9 = 508 across the top, 8 + 492 + 8 =
    // 508 along the bottom, and 22 + 44 + 6 = 72 down the left side. The right edge starts one row
    // higher, at 21, and shares that row with the top bar's right end, which comes later in the
    // list.
    const FrameCopy want[] = {
        {FramePiece::TopBar, {0, 0, 475, 22}},
        {FramePiece::LeftEdge, {0, 22, 8, 44}},
        {FramePiece::RightEdge, {500, 21, 8, 45}},
        {FramePiece::TopBarFiller, {475, 0, 24, 22}},  // 24 wide, as the Part's edge case says
        {FramePiece::TopBarRightEnd, {499, 0, 9, 22}},
        {FramePiece::BottomLeft, {0, 66, 8, 6}},
        {FramePiece::BottomRight, {500, 66, 8, 6}},
        {FramePiece::BottomEdge, {8, 66, 492, 6}},
    };
    for (int i = 0; i < kFramePieceCount; ++i) {
        EXPECT_EQ(copies[i].piece, want[i].piece) << i;
        EXPECT_EQ(copies[i].dest, want[i].dest) << i;
    }
    // Too small a client area gives empty copies, never negative sizes.
    for (const auto& c : FrameCopies(10, 5)) {
        // The bottom edge is the client width less two corners of 8, so a width of 10 would give
        // -6 by plain subtraction.
        EXPECT_GE(c.dest.w, 0);
        EXPECT_GE(c.dest.h, 0);
    }
}

TEST(SkinLayoutTest, TextAreaAndItsFrame) {
    // WinSizeX 600, WinSizeY 15, five lines.
    const Rect text = CookieTextRect(600, 15, 5);
    // The height is one line less than the number of lines: (5 - 1) * 15 = 60.
    EXPECT_EQ(text, (Rect{12, 63, 574, 60}));
    // The frame lies one pixel outside the text on all four sides, for example 12 - 1 = 11 on the
    // left and 12 + 574 + 1 = 587 on the right.
    const Rect frame = TextFrameRect(text);
    EXPECT_EQ(frame.x, 11);
    EXPECT_EQ(frame.y, 62);
    EXPECT_EQ(frame.right(), 600 - 13);
    EXPECT_EQ(frame.bottom(), (5 - 1) * 15 + 64);
    EXPECT_EQ(WindowHeight(15, 5), 134);
    // Four lines fewer take 4 * 15 = 60 off the height, 134 - 60 = 74.
    EXPECT_EQ(WindowHeight(15, 1), 74);
}

}  // namespace
}  // namespace qp::skin
