// SPDX-License-Identifier: MIT
#pragma once

// Template, control, bitmap, icon and string numbers of the program. Every control of a
// window also carries its symbolic name as its objectName, which is how tests find it.
// Each area keeps its own numbers in its own header, included here.

#include "controls/ControlIds.h"
#include "files/FileIds.h"
#include "shell/ShellIds.h"
#include "skins/SkinIds.h"

namespace qp::res {

// Icons
inline constexpr int IDI_PROGRAM = 128;
inline constexpr int IDI_TRAY = 193;
// The banner picture
inline constexpr int IDB_BANNER = 135;

}  // namespace qp::res
