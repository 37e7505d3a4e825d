// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// Where Quiplark's files live. Two layouts, one rule:
//
// - Portable: the program file's own folder holds Skins/ and the user may write to it. That
//   folder (or the stored InstallFolder, or one the user picks) is the install folder and
//   holds everything: program, skins, help, the default collection, Cookies.ini, Exclude.ini,
//   the signature templates.
// - System install: the program lies in <prefix>/bin and its read-only data (Skins/,
//   DedUzed.dat, help/) in <prefix>/share/quiplark. The install folder is then the user's
//   data folder, $XDG_DATA_HOME/quiplark (~/.local/share/quiplark), which takes the user's
//   own files; data is read from it first and then from each $XDG_DATA_DIRS entry's
//   quiplark/ and <prefix>/share/quiplark, so a skin the user adds shows beside the
//   system's. Companion files of cookie files in folders the user may not write (or in the
//   shared data folders) go to $XDG_CACHE_HOME/quiplark.

namespace qp {

// The file whose presence shows that a folder holds Quiplark's data (its default skin).
inline constexpr char kInstallCheckFile[] = "Skins/-Default-/ColorA.txt";

namespace layout {

inline constexpr char kFolderName[] = "quiplark";

// The user's home: $HOME when it holds an absolute path, else the home folder the password
// database gives for the user. "" when neither tells one.
std::string HomeFolder();
// The password database's lookup of the user's home, which tests may replace (a lookup that
// gives "" stands for a user without one). Returns the lookup it replaced.
using HomeLookup = std::string (*)();
HomeLookup SetPasswordHomeLookup(HomeLookup lookup);

// The user's base folders, by one rule for all three: the XDG variable when it holds an
// absolute path (a relative or empty one is ignored, as the base-directory rules say), else
// the folder below HomeFolder(). "" without a home. Nothing is made here.
std::string UserConfigBase();  // $XDG_CONFIG_HOME, ~/.config
std::string UserDataBase();    // $XDG_DATA_HOME, ~/.local/share
std::string UserCacheBase();   // $XDG_CACHE_HOME, ~/.cache

// The folder of the running program file ("" when it cannot be told).
std::string ProgramFolder();
// <prefix>/share/quiplark for a program in <prefix>/bin: where a system install keeps its
// read-only data (lexically normal; it need not exist).
std::string ProgramDataFolder(const std::string& programFolder);
// The user's folder for their own files in a system install: UserDataBase()/quiplark. ""
// without a home.
std::string UserDataFolder();
// The user's cache folder: UserCacheBase()/quiplark. "" without a home. Not created here, and
// not checked: fs::UserCacheFolder makes it and tells whether it may be trusted.
std::string UserCacheFolder();
// Each $XDG_DATA_DIRS entry's quiplark/ (absolute entries only; /usr/local/share and
// /usr/share when unset or empty), then the running program's data folder, no two alike.
std::vector<std::string> SharedDataFolders();

// Whether `folder` holds Quiplark's data (kInstallCheckFile).
bool HoldsProgramData(const std::string& folder);
// Whether the program file in `programFolder` runs as a system install: its folder is not a
// writable folder holding the data (the portable layout), and <prefix>/share/quiplark beside
// it exists.
bool IsSystemProgram(const std::string& programFolder);
// True when `installFolder` is the user's data folder, the install folder of a system install.
bool IsSystemInstall(const std::string& installFolder);
// The folders data is read from, in order: `installFolder` first; for a system install the
// shared data folders after it.
std::vector<std::string> ReadFolders(const std::string& installFolder);
// `relative` (a file or folder below a data folder) in the first of ReadFolders that holds
// it; when none does, its place in `installFolder`.
std::string FindData(const std::string& installFolder, const std::string& relative);
// Whether `folder` is one of the shared data folders, whose files are the system's.
bool IsSharedDataFolder(const std::string& folder);

}  // namespace layout
}  // namespace qp
