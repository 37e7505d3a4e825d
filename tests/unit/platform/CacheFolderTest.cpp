// SPDX-License-Identifier: MIT
// The user's cache folder: where it is, that it is made private, and that it is given up
// quietly when it cannot be made.
#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/platform/FileSystem.h"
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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
}

}  // namespace
}  // namespace qp
