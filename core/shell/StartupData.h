// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/engine/CookieEngine.h"
#include "core/platform/Layout.h"
#include "core/settings/Settings.h"

namespace qp {

// Asks the user for the install folder; nullopt when the user cancelled.
using FolderBrowser = std::function<std::optional<std::string>()>;

inline constexpr int kInstallFolderAttempts = 4;

// The engine's start-up routine: initial values of engine and settings, the random seed, the
// start-up directory, and the install folder (core/platform/Layout.h tells the two layouts).
// A system install (`programFolder` is <prefix>/bin, not a writable folder with skins, and
// <prefix>/share/quiplark exists) takes the user's data folder, made when missing; when it
// cannot be made or written, or no data folder holds the default skin, the user is told why
// and the result is false. Otherwise the
// install folder is the stored `InstallFolder`, else the start-up
// directory; when that folder lacks the default skin, `programFolder` (the folder of the
// program file) is tried next, then the user is asked up to four times. Returns false when no
// install folder could be confirmed, after telling the user "Quiplark init failed. Reinstall
// software."; the caller then ends the process. On success the install folder is the
// process's current directory.
bool InitStartupData(CCookieEngine& engine, ISettingsStore& store, const std::string& programFolder,
                     const FolderBrowser& browse);

}  // namespace qp
