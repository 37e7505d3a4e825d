// SPDX-License-Identifier: MIT
#include "core/shell/StartupData.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <sys/time.h>
#include <unistd.h>

#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "core/platform/Layout.h"
#include "core/platform/Translate.h"
#include "core/settings/RegistryKey.h"

namespace qp {

namespace {

// The system install: the user's own files go to their data folder, which is made when
// missing; the read-only data is found through layout::ReadFolders, and must hold a skin. No folder
// is asked for and the stored InstallFolder is neither read nor written, so that a portable copy
// used beside it keeps its own.
bool StartSystemInstall(CCookieEngine& engine) {
    const std::string folder = layout::UserDataFolder();
    IMessageBox& messages = *engine.seam().messages;
    if (folder.empty()) {
        messages.Show(
            Tr("Quiplark cannot tell where to keep your files: neither XDG_DATA_HOME nor "
               "HOME is set."),
            kProductCaption, MsgButtons::Ok, MsgIcon::Stop, true);
        return false;
    }
    if (!fs::MakeFolders(folder) || ::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
        const int error = errno == EEXIST ? ENOTDIR : errno;
        // TRANSLATORS: the folder's path, then the system's reason in brackets.
        messages.Show(Format(TrF("Quiplark cannot keep your files in the folder\r\n%s\r\n(%s)."
                                 "\r\nMake it a folder you may write to, or set XDG_DATA_HOME "
                                 "to one."),
                             folder, std::strerror(error)),
                      kProductCaption, MsgButtons::Ok, MsgIcon::Stop, true);
        return false;
    }
    if (!fs::Exists(layout::FindData(folder, kInstallCheckFile))) {
        std::string where;
        for (const std::string& f : layout::ReadFolders(folder)) where += "\r\n" + f;
        // TRANSLATORS: %s is the list of folders looked in, each on a line of its own (it
        // begins with a line break).
        messages.Show(Format(TrF("Quiplark finds no skins in%s\r\n\r\nIts data files are "
                                 "missing: please reinstall Quiplark."),
                             where),
                      kProductCaption, MsgButtons::Ok, MsgIcon::Stop, true);
        return false;
    }
    engine.installFolder = folder;
    // A packaged program is updated by the package manager: no update check of its own
    // unless the user switches it on (a stored setting still counts).
    engine.settings.CheckForUpdates = 0;
    if (::chdir(folder.c_str()) != 0) return false;
    engine.SetFileTable({});
    return true;
}

void StoreInstallFolder(ISettingsStore& store, const std::string& folder) {
    if (store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) == kStoreOk) {
        store.WriteString("InstallFolder", folder);
        store.Close();
    }
}

// Told once, when the store found at start-up was kept aside instead of being read.
void TellSetAsideStore(CCookieEngine& engine, ISettingsStore& store) {
    const std::string kept = store.TakeSetAsideFile();
    if (kept.empty() || !engine.seam().messages) return;
    engine.seam().messages->Show(
        // TRANSLATORS: %s is the path of the file that was kept.
        Format(TrF("The settings file is far larger than any settings file of Quiplark, so it "
                   "was not read. It has been kept, unchanged, as\n\n%s\n\nQuiplark starts "
                   "with its first-run settings."),
               kept),
        kProductCaption, MsgButtons::Ok, MsgIcon::Exclamation, true);
}

}  // namespace

bool InitStartupData(CCookieEngine& engine, ISettingsStore& store, const std::string& programFolder,
                     const FolderBrowser& browse) {
    // Engine values a fresh start begins with.
    engine.fetchRequest = kFetchRandom;
    engine.history.Restart();
    engine.keepOpen = false;
    engine.current.cookieCount = 0;
    engine.reloadExclusions = true;
    engine.flags.initialised = false;

    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    engine.random.Seed(static_cast<std::uint32_t>(::getpid()) + static_cast<std::uint32_t>(tv.tv_sec) +
                       static_cast<std::uint32_t>(tv.tv_usec / 1000));

    char cwd[PATH_MAX] = {};
    engine.folders.startup = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    SetInitialValues(engine.settings, engine.folders.startup);
    engine.installFolder = engine.folders.startup;

    if (layout::IsSystemProgram(programFolder)) return StartSystemInstall(engine);

    if (store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) == kStoreOk) {
        char folder[512] = {};
        if (store.ReadValue("InstallFolder", folder, sizeof folder - 1) == kStoreOk && folder[0])
            engine.installFolder = folder;
        else
            store.WriteString("InstallFolder", engine.installFolder);
        store.Close();
    }
    TellSetAsideStore(engine, store);

    // A program started from a menu starts in the user's home; its own folder comes next.
    if (!layout::HoldsProgramData(engine.installFolder) &&
        layout::HoldsProgramData(programFolder)) {
        engine.installFolder = programFolder;
        StoreInstallFolder(store, programFolder);
    }
    for (int attempt = 1; !layout::HoldsProgramData(engine.installFolder); ++attempt) {
        if (auto chosen = browse ? browse() : std::nullopt) {
            engine.installFolder = *chosen;
            StoreInstallFolder(store, *chosen);
        }
        if (attempt == kInstallFolderAttempts) {
            engine.seam().messages->Show(Tr("Quiplark init failed. Reinstall software."),
                                         kProductCaption,
                                         MsgButtons::Ok, MsgIcon::Stop, true);
            return false;
        }
    }
    if (::chdir(engine.installFolder.c_str()) != 0) return false;
    engine.SetFileTable({});
    return true;
}

}  // namespace qp
