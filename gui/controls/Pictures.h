// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QImage>

// The program's own pictures, drawn by tools/make_pictures at build time and built into the
// program. Button pictures are 16 by 16 with cyan (0, 255, 255) as their transparent colour.

namespace qp {

// Picture `id` (246..266 for button pictures, 135 the banner) as drawn, cyan included;
// a null image for an unknown id. 246 is 48 by 48, 247 is 32 by 32, 135 is 300 by 92.
QImage LoadPicture(int id);

// Program icon 128 and small tray icon 193. Needs the GUI application object (pixmaps);
// an empty icon for an unknown id.
QIcon ProgramIcon(int id);

// The program's name in the icon theme (and its menu entry's id), as the package installs it.
inline constexpr char kThemeIconName[] = "org.nookware.Quiplark";

// Icon `id` as the windows and the tray show it: the icon theme's kThemeIconName where the
// theme has it (an installed program), else ProgramIcon(id).
QIcon ThemedProgramIcon(int id);

// One rendition of icon `id` with real transparency: 128 comes at 32, 48 and 256 pixels,
// 193 at 16, 22 and 24. A null image for any other id or size.
QImage LoadIconImage(int id, int size);

}  // namespace qp
