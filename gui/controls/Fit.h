// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Windows that grow with their texts, whatever the language.

namespace qp {

// Gives every word-wrapped label of `window` the height its text takes at the width the
// window's layout gives it. A layout learns a wrapped label's height only from a guess at its
// width, so in a window of fixed width a longer text would otherwise lose its last lines.
// Call once the window's controls, font and layout are in place; it lays the window out.
void FitWrappedLabels(QWidget* window);

}  // namespace qp
