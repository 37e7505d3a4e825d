// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/Seam.h"

// Starting Quiplark when the user logs on: the per-user autostart entry
// $XDG_CONFIG_HOME/autostart/Quiplark.desktop (~/.config when unset).

namespace qp {

inline constexpr char kProgramFileName[] = "Quiplark";

// The program file of an install folder.
std::string ProgramFilePath(const std::string& installFolder);
std::string AutostartEntryPath();

// Makes the autostart entry agree with `launch`: written (starting the program file) when
// `launch` is set and the program file exists, removed otherwise. When the program file is
// missing the user is told so through `messages`. Failures to write or remove the entry are
// not reported.
void ApplyLaunchFlag(bool launch, const std::string& installFolder, IMessageBox& messages);

}  // namespace qp
