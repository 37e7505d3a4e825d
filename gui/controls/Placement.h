// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a dialog opens: over the middle of the window it belongs to, or beside it where it
// must leave that window in sight, and always on the screen's work area (the screen less
// its panels).

namespace qp {

// The smallest screen the windows are made for: every window fits on it, in every language.
inline constexpr QSize kSmallestScreen(1024, 768);

// The top-left corner for a window of `size` (its frame included) centred over `owner`, or
// over `area` when there is no owner to be seen (an empty rectangle), moved as little as
// needed to lie on `area`; a window larger than `area` keeps its top-left corner on it.
QPoint CentredPlacement(const QRect& owner, const QSize& size, const QRect& area);

// The top-left corner for a window of `size` beside `owner`: below it, or above it where
// there is no room below, centred on it across, on `area` (as the search dialog opens);
// with room on neither side, against the area's top or bottom edge, whichever covers less
// of `owner`; centred on `area` when there is no owner to be seen.
QPoint BesidePlacement(const QRect& owner, const QSize& size, const QRect& area);

// Moves `dialog`, before it is shown, over the middle of its parent window (or of the work
// area while that window is hidden), or beside it with `beside`.
void PlaceDialog(QWidget* dialog, bool beside = false);

}  // namespace qp
