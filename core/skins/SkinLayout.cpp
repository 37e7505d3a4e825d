// SPDX-License-Identifier: MIT
#include "core/skins/SkinLayout.h"

#include <algorithm>

namespace qp::skin {

// Searches the slot table for the id, so 116 gives Button::New; an id without a slot gives
// nullopt.
std::optional<Button> ButtonForControlId(int id) {
    for (const ButtonSlot& slot : kButtonSlots)
        if (slot.controlId == id) return slot.button;
    return std::nullopt;
}

// Entries follow drawing order, not the order of FramePiece, so look pieces up by their `piece`
// field. The pieces abut: at a client width of 500 the filler covers 475 to 491, where the right
// end begins.
std::array<FrameCopy, kFramePieceCount> FrameCopies(int clientWidth, int clientHeight) {
    const int cw = clientWidth, ch = clientHeight;
    auto r = [](int x, int y, int w, int h) { return Rect{x, y, std::max(w, 0), std::max(h, 0)}; };
    return {{
        {FramePiece::TopBar, r(0, 0, 475, kTopBarHeight)},
        {FramePiece::LeftEdge, r(0, 22, 8, ch - 28)},
        {FramePiece::RightEdge, r(cw - 8, 21, 8, ch - 27)},
        {FramePiece::TopBarFiller, r(475, 0, cw - 484, kTopBarHeight)},
        {FramePiece::TopBarRightEnd, r(cw - 9, 0, 9, kTopBarHeight)},
        {FramePiece::BottomLeft, r(0, ch - 6, 8, 6)},
        {FramePiece::BottomRight, r(cw - 8, ch - 6, 8, 6)},
        {FramePiece::BottomEdge, r(8, ch - 6, cw - 16, 6)},
    }};
}

}  // namespace qp::skin
