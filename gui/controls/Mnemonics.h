// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Underlined letters of captions ("&Add Word" underlines the A): which letters a caption
// shows.

namespace qp {

// The letters `caption` shows underlined: each character after a single '&' ("&&" is a
// literal ampersand), in caption order.
QString UnderlinedLetters(const QString& caption);

}  // namespace qp
