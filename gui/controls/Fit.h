// SPDX-License-Identifier: MIT
#pragma once

class QLineEdit;
class QString;
class QWidget;

// Windows that grow with their texts, whatever the language.

namespace qp {

// Gives every word-wrapped label of `window` the height its text takes at the width the
// window's layout gives it. A layout learns a wrapped label's height only from a guess at its
// width, so in a window of fixed width a longer text would otherwise lose its last lines.
// Call once the window's controls, font and layout are in place; it lays the window out.
void FitWrappedLabels(QWidget* window);

// The width `edit` needs to show `text` whole: the text, the edit's frame and its margins.
int LineEditWidthFor(const QLineEdit* edit, const QString& text);

}  // namespace qp
