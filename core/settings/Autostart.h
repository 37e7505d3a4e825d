// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/platform/Seam.h"

// Starting Quiplark when the user logs on: the per-user autostart entry
// <config>/autostart/Quiplark.desktop, <config> by the layout's rule (layout::UserConfigBase:
// an absolute $XDG_CONFIG_HOME, else ~/.config).

namespace qp {

inline constexpr char kProgramFileName[] = "Quiplark";
// The program's name in a system install, where it is started by name from PATH.
inline constexpr char kInstalledProgramName[] = "quiplark";

// The program file of an install folder, as an absolute path (a relative install folder is
// taken from the current directory), so that the entry starts it from anywhere.
std::string ProgramFilePath(const std::string& installFolder);
// "" when the user has no home to keep it in.
std::string AutostartEntryPath();
// What the entry starts for `installFolder`: the installed program by its name in a system
// install (layout::IsSystemInstall), else ProgramFilePath.
std::string LaunchCommand(const std::string& installFolder);

// The text of the entry that starts `programFile` (an absolute path) in its own folder, or
// the installed program (kInstalledProgramName) by its name. Its TryExec names the same
// file, so that the entry is skipped once the program is gone.
std::string AutostartEntryText(const std::string& programFile);

// True when the autostart entry exists and starts the LaunchCommand of `installFolder`: the
// launch box shows this, so that it tells the truth after a restart. An entry that starts
// another file (an older install) does not count. Any unreadable or malformed entry is false.
bool LaunchEntryPresent(const std::string& installFolder);

// Makes the autostart entry agree with `launch`: written (starting the program file) when
// `launch` is set and the program file exists as a regular file, removed otherwise. When the
// program file is missing the user is told so through `messages`. Failures to write or remove
// the entry are not reported.
void ApplyLaunchFlag(bool launch, const std::string& installFolder, IMessageBox& messages);

}  // namespace qp
