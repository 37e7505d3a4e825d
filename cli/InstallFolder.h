// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/platform/Layout.h"

namespace qp::cli {

// The install folder a command uses when none is named: the user's data folder when this is
// the installed program (in <prefix>/bin, its data in <prefix>/share/quiplark), else the
// current folder, as for a program in a portable install folder.
inline std::string DefaultInstallFolder() {
    if (layout::IsSystemProgram(layout::ProgramFolder())) {
        const std::string user = layout::UserDataFolder();
        if (!user.empty()) return user;
    }
    return ".";
}

}  // namespace qp::cli
