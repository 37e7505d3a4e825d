// SPDX-License-Identifier: MIT
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/settings/RegistryKey.h"
#include "core/shell/StartupData.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

// An install folder is any folder holding the default skin's colour file.
void MakeInstall(const std::string& folder) {
    // std::ofstream creates no folders, and a failed open would pass unnoticed here, so the
    // directories come first. Folders that already exist, such as the fixture's start folder, are
    // accepted.
    std::filesystem::create_directories(folder + "/Skins/-Default-");
    std::ofstream(folder + "/Skins/-Default-/ColorA.txt") << "MainBackground 1 2 3\r\n";
}

// Gives each test its own settings store and an empty start folder inside a temporary directory.
// Both the environment variable and the current folder belong to the whole process, so they are
// set before a test body runs.
class Startup : public ::testing::Test {
protected:
    Startup() : engine(scripted.seam()) {
        char cwd[PATH_MAX];
        saved = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        ::setenv("XDG_CONFIG_HOME", (dir.path() + "/cfg").c_str(), 1);
        std::filesystem::create_directories(dir.path() + "/start");
        ::chdir((dir.path() + "/start").c_str());
    }
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary directory by the time `dir` goes.
    ~Startup() override { ::chdir(saved.c_str()); }
    // Reads through a key of its own, so the answer does not depend on the state a test left
    // `store` in. The buffer is zeroed and one byte is held back, which keeps the text terminated.
    std::string Stored() {
        CRegistryKey key;
        char folder[512] = {};
        key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false);
        key.ReadValue("InstallFolder", folder, sizeof folder - 1);
        return folder;
    }
    test::TempDir dir;
    // Must stay declared before `engine`, whose constructor takes this object's seam: members are
    // built in declaration order and destroyed in reverse.
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    CRegistryKey store;
    std::string saved;
};

TEST_F(Startup, TheStartFolderIsStoredAndBecomesCurrent) {
    MakeInstall(dir.path() + "/start");
    // Nothing is stored yet, /nowhere holds no skin and the null callback leaves nobody to ask, so
    // only the current folder can answer.
    ASSERT_TRUE(InitStartupData(engine, store, "/nowhere", nullptr));
    EXPECT_EQ(engine.installFolder, dir.path() + "/start");
    EXPECT_EQ(engine.folders.startup, dir.path() + "/start");
    EXPECT_EQ(Stored(), dir.path() + "/start");
    EXPECT_EQ(engine.settings.SignatureDumpFilename.str(), dir.path() + "/start/Signature.txt");
}

TEST_F(Startup, TheStoredFolderWinsThenTheProgramFolder) {
    MakeInstall(dir.path() + "/stored");
    MakeInstall(dir.path() + "/program");
    store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false);
    store.WriteString("InstallFolder", dir.path() + "/stored");
    store.Close();
    ASSERT_TRUE(InitStartupData(engine, store, dir.path() + "/program", nullptr));
    EXPECT_EQ(engine.installFolder, dir.path() + "/stored");
    char cwd[PATH_MAX];
    EXPECT_EQ(std::string(::getcwd(cwd, sizeof cwd)), dir.path() + "/stored");
    // The signature file stays in the folder the program was started from.
    EXPECT_EQ(engine.settings.SignatureDumpFilename.str(), dir.path() + "/start/Signature.txt");

    // This was also the current folder, so the second run starts with neither a valid stored
    // folder nor an existing current one. The program folder must win and replace the stored
    // value.
    std::filesystem::remove_all(dir.path() + "/stored");
    CCookieEngine again(scripted.seam());
    ASSERT_TRUE(InitStartupData(again, store, dir.path() + "/program", nullptr));
    EXPECT_EQ(again.installFolder, dir.path() + "/program");
    EXPECT_EQ(Stored(), dir.path() + "/program");
}

TEST_F(Startup, TheUserHasThreeAttemptsThatCanSucceed) {
    MakeInstall(dir.path() + "/chosen");
    int asked = 0;
    // Makes a callback that gives the right folder only on call number `rightOn`. That number is
    // copied because the parameter is gone once browseTo returns, while `asked` is shared by
    // reference with the test.
    auto browseTo = [&](int rightOn) {
        return [&, rightOn]() -> std::optional<std::string> {
            ++asked;
            if (asked == rightOn) return dir.path() + "/chosen";
            return dir.path() + "/start";
        };
    };
    ASSERT_TRUE(InitStartupData(engine, store, "/nowhere", browseTo(3)));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Stored(), dir.path() + "/chosen");

    // The right folder only in the fourth browser still ends the program.
    store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false);
    // The first run stored the chosen folder, which would be found again without a question. The
    // start folder holds no skin, so the user must be asked.
    store.WriteString("InstallFolder", dir.path() + "/start");
    store.Close();
    // Left at 3, the counter would reach 4 on the first question and the right folder would come
    // too early.
    asked = 0;
    CCookieEngine again(scripted.seam());
    EXPECT_FALSE(InitStartupData(again, store, "/nowhere", browseTo(4)));
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(scripted.messages.Saw("Quiplark init failed. Reinstall software."));
}

TEST_F(Startup, AStoreFarTooLargeIsToldOnceAndKept) {
    MakeInstall(dir.path() + "/start");
    const std::string file = dir.path() + "/cfg/Nookware/Quiplark.reg";
    std::filesystem::create_directories(dir.path() + "/cfg/Nookware");
    std::ofstream(file) << "REGEDIT4\r\n";
    // Growing the file fills it with zero bytes, so the header line stays intact and the size
    // alone is put past the limit.
    std::filesystem::resize_file(file, kMaxStoreBytes * 4);
    ASSERT_TRUE(InitStartupData(engine, store, "/nowhere", nullptr));
    // Has to stop the test on failure, since the next lines index the first message.
    ASSERT_EQ(scripted.messages.shown.size(), 1u);
    EXPECT_NE(scripted.messages.shown[0].text.find(file + ".too-large"), std::string::npos)
        << scripted.messages.shown[0].text;
    EXPECT_EQ(std::filesystem::file_size(file + ".too-large"), kMaxStoreBytes * 4);
    EXPECT_EQ(Stored(), dir.path() + "/start") << "a new store in its place";
    Settings s;
    // The replacement store holds no saved settings, hence false. Using it again must not add a
    // second message.
    EXPECT_FALSE(LoadSettings(s, store));
    EXPECT_EQ(scripted.messages.shown.size(), 1u);
}

}  // namespace
}  // namespace qp
