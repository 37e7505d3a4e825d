// SPDX-License-Identifier: MIT
// The user's cache folder: where it is, that it is made private, and that it is given up
// quietly when it cannot be made or others may write to it.
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/FileSystem.h"
#include "core/platform/Layout.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

TEST(UserCacheFolder, FollowsTheXdgRulesAndIsMadePrivate) {
    test::TempDir dir;
    dir.write("file", "not a folder");
    struct Case {
        const char* what;
        std::optional<std::string> xdg, home;
        std::string expected;  // "" when no folder can be had
    };
    const Case cases[] = {
        {"absolute XDG_CACHE_HOME", dir.file("xdg"), dir.file("home"), dir.file("xdg/quiplark")},
        {"with a trailing slash", dir.file("xdg2") + "/", dir.file("home"),
         dir.file("xdg2/quiplark")},
        {"relative XDG_CACHE_HOME is ignored", std::string("rel/cache"), dir.file("home"),
         dir.file("home/.cache/quiplark")},
        {"empty XDG_CACHE_HOME is ignored", std::string(""), dir.file("home"),
         dir.file("home/.cache/quiplark")},
        {"unset XDG_CACHE_HOME", std::nullopt, dir.file("home2"), dir.file("home2/.cache/quiplark")},
        {"no home at all", std::nullopt, std::nullopt, ""},
        {"a file in the way", dir.file("file/sub"), dir.file("home"), ""},
        {"HOME unset: the password database's home", std::nullopt, std::nullopt,
         dir.file("pw/.cache/quiplark")},
    };
    static std::string pwHome;
    pwHome = "";
    const auto saved = layout::SetPasswordHomeLookup([] { return pwHome; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pwHome = std::string(c.what).find("password") != std::string::npos ? dir.file("pw") : "";
        test::ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        test::ScopedEnv home("HOME", c.home);
        const std::string folder = fs::UserCacheFolder();
        EXPECT_EQ(folder, c.expected);
        if (c.expected.empty()) continue;
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // A second call finds the folder there.
        EXPECT_EQ(fs::UserCacheFolder(), c.expected);
    }
    layout::SetPasswordHomeLookup(saved);
}

// A cache folder that others may write to, or that another user owns, is not used at all (as
// ssh treats its folder): what is in it could have been put there by anybody.
TEST(UserCacheFolder, IsNotTrustedWhenOthersMayWriteToIt) {
    struct Case {
        const char* what;
        std::function<void(const std::string& base, const std::string& own)> spoil;
        bool trusted;
    };
    const Case cases[] = {
        {"private", [](const std::string&, const std::string&) {}, true},
        {"its folder open to all",
         [](const std::string&, const std::string& own) { ::chmod(own.c_str(), 0777); }, false},
        {"its folder open to the group",
         [](const std::string&, const std::string& own) { ::chmod(own.c_str(), 0770); }, false},
        {"the folder above open to all, as /tmp is",
         [](const std::string& base, const std::string&) { ::chmod(base.c_str(), 01777); },
         false},
        {"readable by others, written by nobody else",
         [](const std::string& base, const std::string& own) {
             ::chmod(base.c_str(), 0755);
             ::chmod(own.c_str(), 0755);
         },
         true},
        {"its folder another user's",
         [](const std::string&, const std::string& own) {
             if (::geteuid() == 0) (void)::chown(own.c_str(), 65534, 65534);
         },
         ::geteuid() != 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string base = dir.file("cache"), own = base + "/quiplark";
        test::ScopedEnv xdg("XDG_CACHE_HOME", base);
        ASSERT_EQ(fs::UserCacheFolder(), own);
        c.spoil(base, own);
        EXPECT_EQ(fs::UserCacheFolder(), c.trusted ? own : "");
        ::chmod(own.c_str(), 0700);
        if (::geteuid() == 0) (void)::chown(own.c_str(), 0, 0);
    }
}

}  // namespace
}  // namespace qp
