// SPDX-License-Identifier: MIT
#include "core/shell/StartupData.h"

#include <climits>
#include <ctime>

#include <sys/time.h>
#include <unistd.h>

#include "core/platform/FileSystem.h"
#include "core/settings/RegistryKey.h"

namespace qp {

namespace {

bool HoldsDefaultSkin(const std::string& folder) {
    return !folder.empty() && fs::Exists(fs::Join(folder, kInstallCheckFile));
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
        "The settings file is far larger than any settings file of Quiplark, so it was not "
        "read. It has been kept, unchanged, as\n\n" +
            kept + "\n\nQuiplark starts with its first-run settings.",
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
    engine.startupDirectory = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    SetInitialValues(engine.settings, engine.startupDirectory);
    engine.installFolder = engine.startupDirectory;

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
    if (!HoldsDefaultSkin(engine.installFolder) && HoldsDefaultSkin(programFolder)) {
        engine.installFolder = programFolder;
        StoreInstallFolder(store, programFolder);
    }
    for (int attempt = 1; !HoldsDefaultSkin(engine.installFolder); ++attempt) {
        if (auto chosen = browse ? browse() : std::nullopt) {
            engine.installFolder = *chosen;
            StoreInstallFolder(store, *chosen);
        }
        if (attempt == kInstallFolderAttempts) {
            engine.seam().messages->Show("Quiplark init failed. Reinstall software.", kProductCaption,
                                         MsgButtons::Ok, MsgIcon::Stop, true);
            return false;
        }
    }
    if (::chdir(engine.installFolder.c_str()) != 0) return false;
    engine.SetFileTable({});
    return true;
}

}  // namespace qp
