// SPDX-License-Identifier: MIT
#include "core/files/CookieFileList.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/platform/FileSystem.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using Paths = std::vector<std::string>;

// Bytes of a literal that may hold NULs.
template <std::size_t N>
std::string B(const char (&s)[N]) {
    // N counts the terminating NUL of the literal, so N - 1 keeps the NULs inside it and drops
    // only the last. Building the string from a plain pointer would stop at the first one.
    return std::string(s, N - 1);
}

// Writes `head`, then `fill` repeated to `fillBytes` bytes, then `tail`, without holding the
// whole file in memory.
void WriteLargeFile(const std::string& path, const std::string& head, char fill,
                    std::size_t fillBytes, const std::string& tail) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(head.data(), 1, head.size(), f);
    // One 1 MiB chunk is written again and again, and the last write is cut to what remains, so
    // the fill is exact even when fillBytes isn't a multiple of the chunk.
    const std::string chunk(1 << 20, fill);
    for (std::size_t done = 0; done < fillBytes; done += chunk.size())
        std::fwrite(chunk.data(), 1, std::min(chunk.size(), fillBytes - done), f);
    std::fwrite(tail.data(), 1, tail.size(), f);
    // Buffered data may reach the disk only at closing, so a full disk can first show up here.
    ASSERT_EQ(std::fclose(f), 0);
}

// 50 * 1,048,576 = 52,428,800 bytes, which the reader takes as exactly 102,400 pieces of 512
// characters.
constexpr std::size_t kHugeLine = 50u << 20;  // one line of 50 MB

// The path is what stands before the first "=", less one character, normally the blank. Without a
// "=" the last character before the LF goes, normally the CR. The rule doesn't look at what it
// removes, so "/c.dat=1" gives "/c.da", and a path left empty gives no entry.
TEST(CookieListLinesTest, EachLineGivesItsPathByTheLineRule) {
    // 520 characters. The first piece takes 512 of them, has no "=" and loses its last, leaving
    // 511. The second is the remaining 8 followed by " =1", which gives 8.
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

// The limit is applied while reading and keeps the first entries in file order. A smaller limit
// can be passed in, and a missing file reads as an empty list.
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

TEST(CookieListLinesTest, LargeFilesAreReadLineByLineUpToTheLimit) {
    test::TempDir dir;
    const std::string ini = dir.file("Cookies.ini");
    std::string entries;
    Paths listed;
    for (int i = 0; i < 200; ++i) {
        listed.push_back(dir.path() + "/c" + std::to_string(i) + ".dat");
        entries += listed.back() + " =1\r\n";
    }
    // 200 entries, then a 50 MB line and more entries: the table is the first 200, whatever
    // follows them.
    WriteLargeFile(ini, entries, 'x', kHugeLine, "\n/late.dat =1\r\n");
    EXPECT_EQ(ReadCookieList(ini), listed);

    // The 50 MB line first: it is read as 512-character lines like any long line, and only
    // as many of them as the table takes.
    WriteLargeFile(ini, "", 'x', kHugeLine, "\n" + entries);
    const Paths table = ReadCookieList(ini);
    ASSERT_EQ(table.size(), kMaxCookieFiles);
    // Each 512-character piece has no "=" and loses one character, hence 511. The 200 pieces use
    // up only 102,400 bytes of the long line, so none of the real entries behind it is reached.
    for (const std::string& path : table) EXPECT_EQ(path, std::string(511, 'x'));
    EXPECT_EQ(ReadCookieList(ini, 3), Paths(3, std::string(511, 'x')));

    // Lines of every length, across the reader's buffers, read as they do from memory.
    std::string varied;
    // 37 and 700 share no factor, so the 400 lines have 400 different lengths, from below one
    // piece to above it. Each fifth line has no "=" and is followed by an empty line, which mixes
    // both forms of the rule with the splits.
    for (int i = 0; i < 400; ++i)
        varied += "/" + std::string(static_cast<std::size_t>(i * 37 % 700), 'a' + i % 26) +
                  (i % 5 ? " =1\r\n" : "\r\n\r\n");
    dir.write("Cookies.ini", varied);
    const std::size_t unlimited = std::numeric_limits<std::size_t>::max();
    EXPECT_GT(ParseCookieList(varied).size(), kMaxCookieFiles);
    // Parsing from memory serves as the reference: reading the file in buffers must give the same
    // entries wherever a buffer happens to end.
    EXPECT_EQ(ReadCookieList(ini, unlimited), ParseCookieList(varied));
    EXPECT_EQ(ReadCookieList(ini), ParseCookieList(varied, kMaxCookieFiles));
}

// Writes `head`, then `gap` bytes of a hole (zero bytes that take no disk), then `tail`.
void WriteSparseFile(const std::string& path, const std::string& head, std::uint64_t gap,
                     const std::string& tail) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(head.data(), 1, head.size(), f);
    ASSERT_EQ(::fseeko(f, static_cast<off_t>(head.size() + gap), SEEK_SET), 0);
    std::fwrite(tail.data(), 1, tail.size(), f);
    ASSERT_EQ(std::fclose(f), 0);
}

// Reading stops far beyond any real list: what lies past a gigabyte of zero bytes (a sparse
// file) or a million empty lines is never reached, so such a file costs no seconds. The
// entries before the bound still count, up to the bound's last byte and last line.
TEST(CookieListLinesTest, ReadingStopsFarBeyondAnyRealList) {
    test::TempDir dir;
    dir.write("a.dat", "");
    dir.write("z.dat", "");
    const std::string a = dir.path() + "/a.dat", z = dir.path() + "/z.dat";
    const std::string ini = dir.file("Cookies.ini");
    constexpr std::uint64_t kUpToTheBound = ~std::uint64_t{0};  // the list ends at its last byte
    const struct {
        const char* what;
        std::uint64_t zeros;
        std::size_t emptyLines;
        bool lateRead;
    } cases[] = {
        {"a sparse gigabyte", 1u << 30, 0, false},
        {"zeros up to the bound", kUpToTheBound, 0, true},
        {"two million empty lines", 0, 2u << 20, false},
        {"empty lines up to the bound", 0, kCookieListMaxLines - 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string head = a + " =1\r\n" + std::string(c.emptyLines, '\n');
        const std::string tail = "\n" + z + " =1\r\n";
        // However long the temporary folder's name, the last entry's line end is the bound's
        // last byte.
        const std::uint64_t zeros =
            c.zeros == kUpToTheBound ? kCookieListMaxBytes - head.size() - tail.size() : c.zeros;
        WriteSparseFile(ini, head, zeros, tail);
        const Paths want = c.lateRead ? Paths{a, z} : Paths{a};
        EXPECT_EQ(ReadCookieList(ini), want);
        EXPECT_EQ(ReadCookieListForComposer(dir.path()).rows, want);
        if (zeros == 0) {
            EXPECT_EQ(ParseCookieList(head + tail), want);
        }
    }
}

// The long line alone gives far more pieces than the engine's 200 entries. The Composer must
// therefore drop missing files without first cutting the list to that limit, or b.dat would be
// lost.
TEST(ComposerCookieListTest, AHugeLineDoesNotHideTheEntriesAfterIt) {
    test::TempDir dir;
    dir.write("a.dat", "");
    dir.write("b.dat", "");
    const std::string d = dir.path();
    // The pieces of the long line name no file on disk, so the Composer drops them.
    WriteLargeFile(dir.file("Cookies.ini"), d + "/a.dat =1\r\n", 'x', kHugeLine,
                   "\r\n" + d + "/b.dat =1\r\n");
    const ComposerCookieList list = ReadCookieListForComposer(d);
    EXPECT_FALSE(list.createdDefault);
    EXPECT_EQ(list.rows, (Paths{d + "/a.dat", d + "/b.dat"}));
}

TEST(ComposerCookieListTest, AFolderInPlaceOfTheListCountsAsUnreadable) {
    test::TempDir dir;
    // On Linux a folder can be opened for reading and fails only at the first read, so a
    // successful open doesn't prove that there is a list.
    ASSERT_EQ(::mkdir(dir.file("Cookies.ini").c_str(), 0700), 0);
    EXPECT_EQ(ReadCookieList(dir.file("Cookies.ini")), Paths{});
    const ComposerCookieList list = ReadCookieListForComposer(dir.path());
    EXPECT_FALSE(list.createdDefault);  // the default list cannot replace a folder
    EXPECT_TRUE(list.rows.empty());
}

TEST(ComposerCookieListTest, MissingFileGetsTheDefaultList) {
    test::TempDir dir;
    dir.write("DedUzed.dat", "cookies");
    ComposerCookieList list = ReadCookieListForComposer(dir.path());
    EXPECT_TRUE(list.createdDefault);
    // The default list names DedUzed.dat by its full path, in the form that the writer uses, so
    // the next call reads it like any other list.
    EXPECT_EQ(dir.read("Cookies.ini"), dir.path() + "/DedUzed.dat =1\r\n");
    EXPECT_EQ(list.rows, Paths{dir.file("DedUzed.dat")});

    list = ReadCookieListForComposer(dir.path());  // now it exists
    EXPECT_FALSE(list.createdDefault);
    EXPECT_EQ(list.rows, Paths{dir.file("DedUzed.dat")});

    // Without the folder the default list can't be written, so createdDefault stays false: it
    // reports a file actually made, not just a missing one.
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
    // The doubled slash is resolved before paths are compared, and /gone/a.dat is dropped because
    // it doesn't exist. Each file keeps the place of its first mention, so b.dat comes before
    // a.dat as in the list.
    EXPECT_EQ(ReadCookieListForComposer(d).rows, (Paths{d + "/b.dat", d + "/a.dat"}));
}

TEST(WriteCookieListTest, WritesOneLinePerRowAndReturnsTheNewTable) {
    test::TempDir dir;
    const std::string d = dir.path();
    auto table = WriteCookieList(d, {d + "/a.dat", "", d + "/b c.dat"});
    ASSERT_TRUE(table.has_value());
    // The empty row is skipped without failing the call, and the blank inside "b c.dat" is kept,
    // since only the one before the "=" is removed.
    EXPECT_EQ(*table, (Paths{d + "/a.dat", d + "/b c.dat"}));
    EXPECT_EQ(dir.read("Cookies.ini"), d + "/a.dat =1\r\n" + d + "/b c.dat =1\r\n");

    Paths many;
    for (int i = 0; i < 250; ++i) many.push_back(d + "/" + std::to_string(i) + ".dat");
    table = WriteCookieList(d, many);
    ASSERT_TRUE(table.has_value());
    // The returned table is cut to what the engine can hold, but the file keeps all 250 rows, so
    // saving a long list doesn't lose its end.
    EXPECT_EQ(*table, Paths(many.begin(), many.begin() + 200));
    EXPECT_EQ(ParseCookieList(dir.read("Cookies.ini")), many);
}

// The rows that can't come back unchanged are left out, so the returned table and a fresh read of
// the file agree. Here the first five rows are kept and the last four dropped.
TEST(WriteCookieListTest, EveryWrittenRowReadsBackUnchanged) {
    test::TempDir dir;
    // The limit follows from the piece size: 509 characters and " =1" fill 512 exactly. With 510
    // the "1" falls into the next piece and reads back as an entry of its own.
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

TEST(WriteCookieListTest, WhyNotListableNamesWhatTheListCannotStore) {
    const std::string rename =
        ", which the cookie file list cannot store. Please rename the file "
        "or its folder.";
    const std::string longest = "/" + std::string(508, 'a');
    struct Case {
        std::string path;
        std::optional<std::string> why;
    } cases[] = {
        {"/home/ann/cookies/Laws.dat", std::nullopt},
        {"/home/ann/my cookies/Laws (old).dat", std::nullopt},
        {"/with\rcr.dat", std::nullopt},  // a CR reads back: only a LF ends the line
        {"/caf\xC3\xA9/Laws.dat", std::nullopt},
        {longest, std::nullopt},
        {"/home/ann/a=b/Laws.dat", "The cookie file's path holds a \"=\" character" + rename},
        {"/home/ann/Laws=1.dat", "The cookie file's path holds a \"=\" character" + rename},
        {"/home/ann/two\nlines.dat", "The cookie file's path holds a line break" + rename},
        {B("/with\0nul.dat"), "The cookie file's path holds a NUL character" + rename},
        {longest + "b",
         "The cookie file's path is 510 bytes long, but the cookie file list can store paths of "
         "at most 509 bytes. Please move the file to a folder with a shorter path, or give it a "
         "shorter name."},
        {"", "The cookie file has no path."},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(WhyNotListable(c.path), c.why) << c.path;
        // The writer keeps exactly the rows that have no reason against them.
        auto table = WriteCookieList(dir.path(), {c.path});
        // A row that can't be stored is no write failure: the call still returns a table, which is
        // then empty.
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(*table, c.why ? Paths{} : Paths{c.path}) << c.path;
    }
}

// Rows that are all empty count as no rows. The old file has to go in both cases, or its entries
// would come back at the next read.
TEST(WriteCookieListTest, NoRowsDeletesTheFile) {
    test::TempDir dir;
    for (const Paths& rows : {Paths{}, Paths{"", ""}}) {
        dir.write("Cookies.ini", "/old.dat =1\r\n");
        auto table = WriteCookieList(dir.path(), rows);
        ASSERT_TRUE(table.has_value());
        EXPECT_TRUE(table->empty());
        EXPECT_FALSE(fs::Exists(dir.file("Cookies.ini")));
    }
    // The loop has already deleted the file, so this covers a delete with nothing to do.
    EXPECT_TRUE(WriteCookieList(dir.path(), {}).has_value());  // already gone is fine
}

// Failure is reported as nullopt, which callers must keep apart from an empty table: that one
// means the list was cleared.
TEST(WriteCookieListTest, FailureLeavesTheOldFile) {
    test::TempDir dir;
    EXPECT_EQ(WriteCookieList(dir.file("no-such-folder"), {"/a.dat"}), std::nullopt);
    // A folder where the file should be: neither written nor deleted.
    ASSERT_TRUE(::mkdir(dir.file("Cookies.ini").c_str(), 0700) == 0);
    // The file inside keeps the folder from being empty, so even a call that can remove empty
    // folders fails on it.
    dir.write("Cookies.ini/keep", "x");
    EXPECT_EQ(WriteCookieList(dir.path(), {"/a.dat"}), std::nullopt);
    EXPECT_EQ(WriteCookieList(dir.path(), {}), std::nullopt);
    EXPECT_EQ(dir.read("Cookies.ini/keep"), "x");
}

// The one reader tells a list that names nothing from one that cannot be read.
TEST(ReadCookieListTest, AnUnreadableListIsNotAnEmptyOne) {
    test::TempDir dir;
    EXPECT_EQ(TryReadCookieList(dir.file("missing.ini")), std::nullopt);
    ASSERT_EQ(::mkdir(dir.file("folder.ini").c_str(), 0700), 0);
    EXPECT_EQ(TryReadCookieList(dir.file("folder.ini")), std::nullopt);
    dir.write("empty.ini", "\r\n");
    EXPECT_EQ(TryReadCookieList(dir.file("empty.ini")), Paths{});
    dir.write("two.ini", "/a.dat =1\r\n/b.dat =1\r\n");
    EXPECT_EQ(TryReadCookieList(dir.file("two.ini")), (Paths{"/a.dat", "/b.dat"}));
    EXPECT_EQ(TryReadCookieList(dir.file("two.ini"), 1), Paths{"/a.dat"});
}

TEST(MergeCookieListsTest, KeepsBothSidesAdditionsAndRemovals) {
    struct Case {
        const char* what;
        Paths asRead, mine, onDisk, want;
    } cases[] = {
        {"nothing changed here", {"/a", "/b"}, {"/a", "/b"}, {"/a", "/b", "/c"}, {"/a", "/b", "/c"}},
        {"added here and there", {"/a"}, {"/a", "/m"}, {"/a", "/t"}, {"/a", "/t", "/m"}},
        {"removed here", {"/a", "/b"}, {"/b"}, {"/a", "/b", "/t"}, {"/b", "/t"}},
        {"removed there", {"/a", "/b"}, {"/a", "/b", "/m"}, {"/b"}, {"/b", "/m"}},
        {"added on both sides", {"/a"}, {"/a", "/x"}, {"/a", "/x"}, {"/a", "/x"}},
        {"newer list emptied", {"/a"}, {"/a", "/m"}, {}, {"/m"}},
        {"no list when read", {}, {"/m"}, {"/t"}, {"/t", "/m"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeCookieLists(c.asRead, c.mine, c.onDisk), c.want) << c.what;
}

// Two Composers over one list (the second opened while the first was up, or another
// program's): the one that closes last must not drop what the other wrote.
TEST(WriteComposerCookieListTest, AnOlderListNeverOverwritesANewerOne) {
    test::TempDir dir;
    const std::string d = dir.path();
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) dir.write(name, "x");
    dir.write("Cookies.ini", d + "/a.dat =1\r\n");
    const ComposerCookieList lower = ReadCookieListForComposer(d);
    const ComposerCookieList upper = ReadCookieListForComposer(d);
    ASSERT_EQ(lower.rows, Paths{d + "/a.dat"});
    // The upper one adds b and closes first; the lower one adds c and closes afterwards.
    ASSERT_TRUE(WriteComposerCookieList(d, upper, {d + "/a.dat", d + "/b.dat"}));
    const auto table = WriteComposerCookieList(d, lower, {d + "/a.dat", d + "/c.dat"});
    ASSERT_TRUE(table);
    EXPECT_EQ(*table, (Paths{d + "/a.dat", d + "/b.dat", d + "/c.dat"}));
    EXPECT_EQ(dir.read("Cookies.ini"),
              d + "/a.dat =1\r\n" + d + "/b.dat =1\r\n" + d + "/c.dat =1\r\n");

    // Unchanged on disk: the Composer's rows are written as they are, removals included.
    const ComposerCookieList again = ReadCookieListForComposer(d);
    ASSERT_TRUE(WriteComposerCookieList(d, again, {d + "/c.dat"}));
    EXPECT_EQ(dir.read("Cookies.ini"), d + "/c.dat =1\r\n");
}

}  // namespace
}  // namespace qp
