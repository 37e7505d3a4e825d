// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QFont>
#include <QWidget>

#include "shell/Settings.h"

// The one font every dialog gives its controls, and the conversions between the stored
// font description and Qt fonts.

namespace qp {

// Makes the control font (Tahoma at 11 pixels, 13 on a 120 dpi display); afterwards
// ApplyControlFont gives it to windows.
void MakeControlFont();
const std::optional<QFont>& ControlFont();
// Gives the control font, when it was made, to `window` and all its children.
void ApplyControlFont(QWidget* window);

// True when the primary screen has exactly 120 logical dots per inch.
bool LargeFonts();

// Stored font description <-> Qt font. A negative height is the pixel size of the
// characters, a positive one the cell height.
QFont FontFromStructure(const FontStructure& f);
FontStructure StructureFromFont(const QFont& font);

}  // namespace qp
