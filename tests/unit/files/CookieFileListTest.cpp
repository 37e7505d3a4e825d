// SPDX-License-Identifier: MIT
#include "files/CookieFileList.h"

#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using Paths = std::vector<std::string>;

// Bytes of a literal that may hold NULs.
template <std::size_t N>
std::string B(const char (&s)[N]) {
    return std::string(s, N - 1);
}

TEST(CookieListLinesTest, EachLineGivesItsPathByTheLineRule) {
    const std::string longPath = "/" + std::string(519, 'x');  // longer than one line read
    struct Case {
        const char* what;
        std::string bytes;
        Paths want;
    } cases[] = {
        {"written form", "/PROGRA~1/APP/DEDUZED.DAT =1\r\n", {"/PROGRA~1/APP/DEDUZED.DAT"}},
        {"empty line between entries", "/a.dat =1\r\n\r\n/b.dat =1\r\n", {"/a.dat", "/b.dat"}},
        {"final line without CR LF", "/a.dat =1\r\n/b.dat =1", {"/a.dat", "/b.dat"}},
        {"LF line ends", "/a.dat =1\n/b.dat =1\n", {"/a.dat", "/b.dat"}},
        {"no '=': less the CR", "/a.dat\r\n", {"/a.dat"}},
        {"no '=' and no CR: less a real character", "/a.dat", {"/a.da"}},
        {"one character before LF", "x\n/a.dat =1\r\n", {"/a.dat"}},
        {"LF alone, '=' first, '=' second", "\n=1\r\nx=1\r\n", {}},
        {"first '=' counts, blank not needed", "/a b=c =1\r\n/c.dat=1\r\n", {"/a ", "/c.da"}},
        {"value after '=' not looked at", "/a.dat =0 junk = more\r\n", {"/a.dat"}},
        {"NUL ends the line", B("/a.dat =1\0junk\r\n/b\0=1\r\n"), {"/a.dat", "/"}},
        {"a line longer than 512 characters comes in two pieces",
         longPath + " =1\r\n",
         {longPath.substr(0, 511), std::string(8, 'x')}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCookieList(c.bytes), c.want) << c.what;
}

TEST(CookieListLinesTest, EngineTableTakesTheFirst200Of250) {
    test::TempDir dir;
    std::string bytes;
    Paths first200;
    for (int i = 0; i < 250; ++i) {
        std::string path = dir.path() + "/c" + std::to_string(i) + ".dat";
        bytes += path + " =1\r\n";
        if (i < 200) first200.push_back(path);
    }
    dir.write("Cookies.ini", bytes);
    EXPECT_EQ(ReadCookieList(dir.file("Cookies.ini")), first200);
    EXPECT_EQ(ReadCookieList(dir.file("Cookies.ini"), 3),
              Paths(first200.begin(), first200.begin() + 3));
    EXPECT_EQ(ReadCookieList(dir.file("missing.ini")), Paths{});
}

TEST(ComposerCookieListTest, MissingFileGetsTheDefaultList) {
    test::TempDir dir;
    dir.write("DedUzed.dat", "cookies");
    ComposerCookieList list = ReadCookieListForComposer(dir.path());
    EXPECT_TRUE(list.createdDefault);
    EXPECT_EQ(dir.read("Cookies.ini"), dir.path() + "/DedUzed.dat =1\r\n");
    EXPECT_EQ(list.rows, Paths{dir.file("DedUzed.dat")});

    list = ReadCookieListForComposer(dir.path());  // now it exists
    EXPECT_FALSE(list.createdDefault);
    EXPECT_EQ(list.rows, Paths{dir.file("DedUzed.dat")});

    ComposerCookieList none = ReadCookieListForComposer(dir.file("no-such-folder"));
    EXPECT_FALSE(none.createdDefault);
    EXPECT_TRUE(none.rows.empty());
}

TEST(ComposerCookieListTest, PathsAreExpandedAndListedOnce) {
    test::TempDir dir;
    dir.write("a.dat", "");
    dir.write("b.dat", "");
    const std::string d = dir.path();
    // The same file written three ways, as a Windows list holds it once short and once long.
    dir.write("Cookies.ini", d + "/b.dat =1\r\n" + d + "//a.dat =1\r\n" + d + "/gone/a.dat =1\r\n" +
                                 d + "/a.dat =1\r\n" + d + "/b.dat =1\r\n");
    EXPECT_EQ(ReadCookieListForComposer(d).rows, (Paths{d + "/b.dat", d + "/a.dat"}));
}

TEST(WriteCookieListTest, WritesOneLinePerRowAndReturnsTheNewTable) {
    test::TempDir dir;
    const std::string d = dir.path();
    auto table = WriteCookieList(d, {d + "/a.dat", "", d + "/b c.dat"});
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, (Paths{d + "/a.dat", d + "/b c.dat"}));
    EXPECT_EQ(dir.read("Cookies.ini"), d + "/a.dat =1\r\n" + d + "/b c.dat =1\r\n");

    Paths many;
    for (int i = 0; i < 250; ++i) many.push_back(d + "/" + std::to_string(i) + ".dat");
    table = WriteCookieList(d, many);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, Paths(many.begin(), many.begin() + 200));
    EXPECT_EQ(ParseCookieList(dir.read("Cookies.ini")), many);
}

TEST(WriteCookieListTest, EveryWrittenRowReadsBackUnchanged) {
    test::TempDir dir;
    const Paths rows = {
        "/plain.dat",
        "/with\rcr.dat",
        "/trailing blank ",
        "x",
        "/" + std::string(508, 'a'),  // the longest path the reader gives back
        "/" + std::string(509, 'b'),  // its line splits into a stray second entry
        "/with=equals.dat",
        "/with\nlf.dat",
        B("/with\0nul.dat"),
    };
    auto table = WriteCookieList(dir.path(), rows);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, Paths(rows.begin(), rows.begin() + 5));
    EXPECT_EQ(ReadCookieList(dir.file("Cookies.ini")), *table);
}

TEST(WriteCookieListTest, NoRowsDeletesTheFile) {
    test::TempDir dir;
    for (const Paths& rows : {Paths{}, Paths{"", ""}}) {
        dir.write("Cookies.ini", "/old.dat =1\r\n");
        auto table = WriteCookieList(dir.path(), rows);
        ASSERT_TRUE(table.has_value());
        EXPECT_TRUE(table->empty());
        EXPECT_FALSE(fs::Exists(dir.file("Cookies.ini")));
    }
    EXPECT_TRUE(WriteCookieList(dir.path(), {}).has_value());  // already gone is fine
}

TEST(WriteCookieListTest, FailureLeavesTheOldFile) {
    test::TempDir dir;
    EXPECT_EQ(WriteCookieList(dir.file("no-such-folder"), {"/a.dat"}), std::nullopt);
    // A folder where the file should be: neither written nor deleted.
    ASSERT_TRUE(::mkdir(dir.file("Cookies.ini").c_str(), 0700) == 0);
    dir.write("Cookies.ini/keep", "x");
    EXPECT_EQ(WriteCookieList(dir.path(), {"/a.dat"}), std::nullopt);
    EXPECT_EQ(WriteCookieList(dir.path(), {}), std::nullopt);
    EXPECT_EQ(dir.read("Cookies.ini/keep"), "x");
}

}  // namespace
}  // namespace qp
