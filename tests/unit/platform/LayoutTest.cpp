// SPDX-License-Identifier: MIT
// The two layouts: where a system install keeps the user's files, the system's data and the
// companions of cookie files it may not write; and that the portable layout stays as it was.
#include "core/platform/Layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/files/CookieFileList.h"
#include "core/platform/FileSystem.h"
#include "core/settings/Autostart.h"
#include "core/settings/RegistryKey.h"
#include "core/shell/StartupData.h"
#include "core/skins/SkinLoader.h"
#include "tests/support/EngineFixture.h"

namespace qp {
namespace {

namespace sfs = std::filesystem;

void MakeSkin(const std::string& folder, const std::string& name) {
    sfs::create_directories(folder + "/Skins/" + name);
    std::ofstream(folder + "/Skins/" + name + "/ColorA.txt") << "MainBackground 1 2 3\r\n";
}

TEST(Layout, XdgFoldersFollowTheBaseDirectoryRules) {
    struct Case {
        std::optional<std::string> dataHome, cacheHome, home, dataDirs;
        std::string data, cache;
        std::vector<std::string> shared;  // before the program's own data folder
    } cases[] = {
        {std::nullopt,
         std::nullopt,
         "/home/ann",
         std::nullopt,
         "/home/ann/.local/share/quiplark",
         "/home/ann/.cache/quiplark",
         {"/usr/local/share/quiplark", "/usr/share/quiplark"}},
        {"/d",
         "/c/",
         "/home/ann",
         "/opt/s:/usr/share/",
         "/d/quiplark",
         "/c/quiplark",
         {"/opt/s/quiplark", "/usr/share/quiplark"}},
        // Relative values are to be ignored, as are relative and empty entries of the list.
        {"rel",
         "",
         "/h",
         "rel::/x",
         "/h/.local/share/quiplark",
         "/h/.cache/quiplark",
         {"/x/quiplark"}},
        {"",
         std::nullopt,
         "/h",
         "",
         "/h/.local/share/quiplark",
         "/h/.cache/quiplark",
         {"/usr/local/share/quiplark", "/usr/share/quiplark"}},
        {std::nullopt, std::nullopt, std::nullopt, "/a:/a/", "", "", {"/a/quiplark"}},
    };
    // No password database home here: a HOME of "" or unset leaves no folders.
    const auto saved = layout::SetPasswordHomeLookup([] { return std::string(); });
    for (const auto& c : cases) {
        test::ScopedEnv env;
        env.Set("XDG_DATA_HOME", c.dataHome);
        env.Set("XDG_CACHE_HOME", c.cacheHome);
        env.Set("HOME", c.home);
        env.Set("XDG_DATA_DIRS", c.dataDirs);
        SCOPED_TRACE(c.data);
        EXPECT_EQ(layout::UserDataFolder(), c.data);
        EXPECT_EQ(layout::UserCacheFolder(), c.cache);
        auto shared = layout::SharedDataFolders();
        const std::string own = layout::ProgramDataFolder(layout::ProgramFolder());
        if (!shared.empty() && shared.back() == own) shared.pop_back();
        EXPECT_EQ(shared, c.shared);
    }
    layout::SetPasswordHomeLookup(saved);
    EXPECT_EQ(layout::ProgramDataFolder("/usr/bin"), "/usr/share/quiplark");
    EXPECT_EQ(layout::ProgramDataFolder("/opt/q/bin/"), "/opt/q/share/quiplark");
}

// The quick absolute form of a path gives what the library's absolute and lexically normal
// form gives, for paths that need only the current folder and for those that need more.
TEST(Layout, AbsolutePathsAreWhatTheLibraryMakesOfThem) {
    const std::vector<std::string> paths = {
        "a.dat", "./a.dat", "sub/a.dat", "sub//a.dat", "sub/./a.dat", "sub/../a.dat",
        "../a.dat", "..", ".", "sub/", "/usr/share/games/x.dat", "/usr//share/x.dat",
        "/usr/./share/x.dat", "/usr/share/../x.dat", "/usr/share/", "/", "//x.dat",
        "/a/b/..", "/a/b/.", "/..", "/a/.b/..c/x.dat", "/a/...", "sub/.hidden.dat"};
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        EXPECT_EQ(fs::AbsolutePath(p), sfs::absolute(p).lexically_normal().string());
        const std::string normal = fs::AbsolutePath(p);
        EXPECT_EQ(fs::IsNormalAbsolute(normal),
                  normal == "/" || (normal.back() != '/' && normal.find("/./") == std::string::npos &&
                                    normal.find("//") == std::string::npos));
    }
    EXPECT_FALSE(fs::IsNormalAbsolute("a/b"));
    EXPECT_FALSE(fs::IsNormalAbsolute(""));
    EXPECT_FALSE(fs::IsNormalAbsolute("/a/../b"));
    EXPECT_TRUE(fs::IsNormalAbsolute("/a/b"));
}

// Config, data and cache folders by one rule, and everything that keeps a file in one of them
// (the settings store, the log-on entry, the user's data and cache folders) by that rule.
TEST(Layout, OneRuleForTheConfigDataAndCacheFoldersOfEveryUser) {
    static std::string pwHome;
    const auto saved = layout::SetPasswordHomeLookup([] { return pwHome; });
    struct Case {
        const char* what;
        std::optional<std::string> xdg, home;
        std::string pw;
        std::string config, data, cache;  // "" for none
    } cases[] = {
        {"absolute values", "/x", "/home/ann", "/pw", "/x/config", "/x/data", "/x/cache"},
        {"relative values are ignored", "rel", "/home/ann", "/pw", "/home/ann/.config",
         "/home/ann/.local/share", "/home/ann/.cache"},
        {"empty values are ignored", "", "/home/ann", "/pw", "/home/ann/.config",
         "/home/ann/.local/share", "/home/ann/.cache"},
        {"HOME unset: the password database's home", std::nullopt, std::nullopt, "/pw",
         "/pw/.config", "/pw/.local/share", "/pw/.cache"},
        {"a relative HOME: the password database's home", std::nullopt, "here", "/pw",
         "/pw/.config", "/pw/.local/share", "/pw/.cache"},
        {"no home anywhere", std::nullopt, std::nullopt, "", "", "", ""},
        {"no home, but absolute values", "/x", std::nullopt, "", "/x/config", "/x/data",
         "/x/cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pwHome = c.pw;
        test::ScopedEnv env;
        auto value = [&](const char* sub) -> std::optional<std::string> {
            if (!c.xdg || c.xdg->empty() || (*c.xdg)[0] != '/') return c.xdg;
            return *c.xdg + "/" + sub;
        };
        env.Set("XDG_CONFIG_HOME", value("config"));
        env.Set("XDG_DATA_HOME", value("data"));
        env.Set("XDG_CACHE_HOME", value("cache"));
        env.Set("HOME", c.home);
        EXPECT_EQ(layout::UserConfigBase(), c.config);
        EXPECT_EQ(layout::UserDataBase(), c.data);
        EXPECT_EQ(layout::UserCacheBase(), c.cache);
        auto below = [](const std::string& base, const std::string& rest) {
            return base.empty() ? std::string() : base + rest;
        };
        EXPECT_EQ(CRegistryKey::StorePath(), below(c.config, "/Nookware/Quiplark.reg"));
        EXPECT_EQ(AutostartEntryPath(), below(c.config, "/autostart/Quiplark.desktop"));
        EXPECT_EQ(layout::UserDataFolder(), below(c.data, "/quiplark"));
        EXPECT_EQ(layout::UserCacheFolder(), below(c.cache, "/quiplark"));
    }
    layout::SetPasswordHomeLookup(saved);
}

// A system install in a temporary folder: <prefix>/bin, <prefix>/share/quiplark with a skin
// and the default collection, and the user's XDG folders.
class SystemInstall : public test::EngineTest {
protected:
    SystemInstall() {
        prefix = dir.path() + "/prefix";
        system = prefix + "/share/quiplark";
        sfs::create_directories(prefix + "/bin");
        MakeSkin(system, "-Default-");
        MakeSkin(system, "Walnut");
        std::ofstream(system + "/DedUzed.dat") << "x";
        user = dir.path() + "/home/.local/share/quiplark";
        env.Set("HOME", dir.path() + "/home");
        env.Set("XDG_DATA_HOME", std::nullopt);
        env.Set("XDG_CACHE_HOME", dir.path() + "/cache");
        env.Set("XDG_CONFIG_HOME", dir.path() + "/config");
        env.Set("XDG_DATA_DIRS", prefix + "/share");
        char cwd[4096];
        saved = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    }
    ~SystemInstall() override { ::chdir(saved.c_str()); }
    std::string StoredInstallFolder() {
        CRegistryKey key;
        char folder[512] = {};
        if (key.Open(RegistryRoot::CurrentUser, kSettingsSubkey, false) == kStoreOk)
            key.ReadValue("InstallFolder", folder, sizeof folder - 1);
        return folder;
    }
    test::ScopedEnv env;
    std::string prefix, system, user, saved;
    CRegistryKey store;
};

TEST_F(SystemInstall, TheUserDataFolderIsMadeAndNoFolderIsAskedFor) {
    int asked = 0;
    FolderBrowser browse = [&] {
        ++asked;
        return std::optional<std::string>(system);
    };
    ASSERT_TRUE(InitStartupData(engine, store, prefix + "/bin", browse));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(engine.installFolder, user);
    EXPECT_TRUE(fs::IsDirectory(user));
    EXPECT_TRUE(layout::IsSystemInstall(engine.installFolder));
    EXPECT_EQ(StoredInstallFolder(), "") << "a portable copy keeps its own stored folder";
    // A new user's list names the system's collection, and is written in the user's folder.
    const auto list = ReadCookieListForComposer(engine.installFolder);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0], system + "/DedUzed.dat");
    EXPECT_TRUE(fs::Exists(user + "/Cookies.ini"));
    EXPECT_FALSE(fs::Exists(system + "/Cookies.ini"));
}

TEST_F(SystemInstall, APortableFolderBesideIsStillPortable) {
    // The same prefix, but the program's own folder holds skins and may be written: portable.
    MakeSkin(prefix + "/bin", "-Default-");
    ASSERT_TRUE(InitStartupData(engine, store, prefix + "/bin", nullptr));
    EXPECT_FALSE(layout::IsSystemInstall(engine.installFolder));
    EXPECT_EQ(layout::ReadFolders(engine.installFolder),
              std::vector<std::string>{engine.installFolder});
}

TEST_F(SystemInstall, BadFoldersAreToldPlainlyAndNothingIsWritten) {
    struct Case {
        std::string what;
        std::function<void()> setup;
        std::string message;
    } cases[] = {
        {"a data home under a regular file",
         [&] {
             std::ofstream(dir.path() + "/plain") << "x";
             env.Set("XDG_DATA_HOME", dir.path() + "/plain/data");
         },
         "cannot keep your files in the folder"},
        {"no home at all",
         [&] {
             env.Set("XDG_DATA_HOME", std::nullopt);
             env.Set("HOME", std::nullopt);
         },
         "neither XDG_DATA_HOME nor HOME is set"},
        {"a system data folder without skins",
         [&] {
             env.Set("XDG_DATA_HOME", dir.path() + "/d2");
             sfs::remove_all(system + "/Skins");
         },
         "finds no skins"},
    };
    // Without HOME the password database would name the real home: here it names none.
    const auto lookup = layout::SetPasswordHomeLookup([] { return std::string(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scripted.messages.shown.clear();
        c.setup();
        EXPECT_FALSE(InitStartupData(engine, store, prefix + "/bin", nullptr));
        EXPECT_TRUE(scripted.messages.Saw(c.message));
        EXPECT_FALSE(fs::Exists(system + "/Cookies.ini"));
    }
    layout::SetPasswordHomeLookup(lookup);
}

TEST_F(SystemInstall, SkinsAreReadFromTheUserFolderFirstThenTheSystems) {
    sfs::create_directories(user);
    MakeSkin(user, "Mine");
    MakeSkin(user, "Walnut");  // the user's own Walnut hides the system's
    auto names = ListSkins(user);
    ASSERT_TRUE(names);
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"-Default-", "Mine", "Walnut"}));
    EXPECT_EQ(SkinFolder(user, "Walnut"), user + "/Skins/Walnut");
    EXPECT_EQ(SkinFolder(user, "-Default-"), system + "/Skins/-Default-");
    EXPECT_EQ(layout::FindData(user, "DedUzed.dat"), system + "/DedUzed.dat");
    EXPECT_EQ(layout::FindData(user, "help/index.html"), user + "/help/index.html") << "missing";
    // A portable install folder reads only itself, whatever the environment says.
    MakeSkin(dir.path() + "/portable", "-Default-");
    EXPECT_EQ(ListSkins(dir.path() + "/portable"), (std::vector<std::string>{"-Default-"}));
}

TEST_F(SystemInstall, TheLogOnEntryStartsTheProgramByName) {
    sfs::create_directories(user);
    ApplyLaunchFlag(true, user, scripted.messages);
    const auto text = fs::ReadFile(AutostartEntryPath());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\nExec=quiplark\n"), std::string::npos) << *text;
    // Once the package is removed, the desktop skips the entry instead of failing at log-on.
    EXPECT_NE(text->find("\nTryExec=quiplark\n"), std::string::npos) << *text;
    EXPECT_EQ(text->find("Path="), std::string::npos);
    EXPECT_TRUE(LaunchEntryPresent(user));
    EXPECT_TRUE(scripted.messages.shown.empty());
    EXPECT_FALSE(LaunchEntryPresent(dir.path() + "/portable")) << "another install's entry";
}

TEST_F(SystemInstall, CompanionsOfTheSystemsCookieFilesGoToTheCache) {
    const std::string cookies = MakeCookieFile("DedUzed.dat", Numbered(150));
    const std::string shared = system + "/DedUzed.dat";
    sfs::copy_file(cookies, shared, sfs::copy_options::overwrite_existing);
    const std::string chk = fs::CompanionPath(shared, ".chk");
    EXPECT_EQ(chk, dir.path() + "/cache/quiplark/companions" + system + "/DedUzed.chk");
    EXPECT_TRUE(fs::IsCachedCompanion(chk));
    EXPECT_EQ(fs::CompanionPath(cookies, ".chk"), dir.path() + "/DedUzed.chk")
        << "a folder of the user's";
    EXPECT_FALSE(fs::IsCachedCompanion(fs::CompanionPath(cookies, ".chk")));
    // Two cookie files of one name in two folders never share a companion.
    sfs::create_directories(system + "/more");
    EXPECT_NE(fs::CompanionPath(system + "/more/DedUzed.dat", ".idx"),
              fs::CompanionPath(shared, ".idx"));

    // The checksum pass writes its marker there and nothing beside the system's file.
    scripted.clock.now = std::time(nullptr);
    engine.current.currentPath = shared;
    ASSERT_TRUE(engine.CheckCookieFile(true));
    EXPECT_TRUE(fs::Exists(chk));
    EXPECT_FALSE(fs::Exists(system + "/DedUzed.chk"));
    engine.fetchRequest = kFetchOpenOnly;
    ASSERT_TRUE(engine.OpenCookieFile());
    engine.CloseCookieFile();
    EXPECT_LT(engine.current.markerAge, CCookieEngine::kMarkerMaxAge);
    // A newer system file (an upgrade) makes the cached marker say nothing.
    const std::time_t now = scripted.clock.now;
    test::SetFileTimes(chk, now - 100, now - 100);
    test::SetFileTimes(shared, now - 50, now - 50);
    ASSERT_TRUE(engine.OpenCookieFile());
    engine.CloseCookieFile();
    EXPECT_EQ(engine.current.markerAge, CCookieEngine::kMarkerMissingAge);
    // So does one moved over it that keeps an older modification time (as mv, cp -p, tar
    // and package upgrades keep it) than the marker's: the next fetch checks it again.
    scripted.clock.now = std::time(nullptr) + 10;
    ASSERT_TRUE(engine.CheckCookieFile(true));
    ASSERT_TRUE(engine.OpenCookieFile());
    engine.CloseCookieFile();
    ASSERT_LT(engine.current.markerAge, CCookieEngine::kMarkerMaxAge);
    const std::string older = MakeCookieFile("older.dat", Numbered(120));
    test::SetFileTimes(older, now - 86400 * 400, now - 86400 * 400);
    ASSERT_EQ(::rename(older.c_str(), shared.c_str()), 0);
    ASSERT_TRUE(engine.OpenCookieFile());
    engine.CloseCookieFile();
    EXPECT_EQ(engine.current.markerAge, CCookieEngine::kMarkerMissingAge);
    const int opens = scripted.progress.opens;
    ASSERT_TRUE(engine.CheckCookieFile());
    EXPECT_EQ(scripted.progress.opens, opens + 1) << "the checksum pass ran again";
    ASSERT_TRUE(engine.CheckCookieFile());
    EXPECT_EQ(scripted.progress.opens, opens + 1) << "and wrote a marker that holds";
}

TEST_F(SystemInstall, AReadOnlyCacheLeavesCompanionsBesideTheFile) {
    std::ofstream(dir.path() + "/cache") << "not a folder";
    const std::string shared = system + "/DedUzed.dat";
    EXPECT_EQ(fs::CompanionPath(shared, ".chk"), system + "/DedUzed.chk");
}

}  // namespace
}  // namespace qp
