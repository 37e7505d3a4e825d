// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// Underlined letters of captions ("&Add Word" underlines the A): which letters a caption
// shows, and that each of them reaches its control with Alt.

namespace qp {

// The letters `caption` shows underlined: each character after a single '&' ("&&" is a
// literal ampersand), in caption order.
QString UnderlinedLetters(const QString& caption);

// Qt takes only the first underlined letter of a caption to its button; this gives every
// further one (the o of "&Auto c&offee break") a shortcut that does the same: clicks the
// button, or only moves the focus to it where another control shares the letter.
void ReachByEveryUnderlinedLetter(QAbstractButton* button);

// The underlined letters, in lower case, of the buttons and labelled controls under `root`
// that `root` shows.
QString UnderlinedLettersUnder(const QWidget* root);

// `button` keeps its underlined letter unless it is one of `taken` (lower case): there the
// other control has the letter alone. The caption stays as it is.
void YieldUnderlinedLetter(QAbstractButton* button, const QString& taken);

}  // namespace qp
