// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/files/CookieFileList.h"
#include "core/platform/Format.h"
#include "core/platform/Layout.h"
#include "core/platform/Translate.h"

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

// Why a command named no cookie files has none to read from `installFolder`: its
// Cookies.ini lists none, or (`usedDefault`) there is no Cookies.ini and no default
// collection either.
inline std::string NoCookieFilesText(const std::string& installFolder, bool usedDefault) {
    const std::string ini = CookieListPath(installFolder);
    if (!usedDefault) return Format(TrF("%s lists no cookie files"), ini);
    // TRANSLATORS: the first %s is the path of Cookies.ini, the second that of DedUzed.dat.
    return Format(TrF("%s: no such file, and no default collection %s (name cookie files, or an "
                      "install folder)"),
                  ini, DefaultCookieFile(installFolder));
}

}  // namespace qp::cli
