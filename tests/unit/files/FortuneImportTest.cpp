// SPDX-License-Identifier: MIT
// The system's fortune collections: which files of a folder are collections, and importing
// them into cookie files of the user's own, one a collection, with Stop and a second import.
#include "core/files/FortuneImport.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/engine/CookieFormat.h"
#include "core/platform/FileSystem.h"
#include "tests/support/EngineFixture.h"

namespace qp {
namespace {

using Paths = std::vector<std::string>;

// Every file below `folder` with its bytes (links as "-> target"), to show nothing changed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string p = e.path().string();
        if (e.is_symlink())
            out[p] = "-> " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            out[p] = fs::ReadFile(p).value_or("<unreadable>");
        else
            out[p] = "<folder>";
    }
    return out;
}

// strfile's index of a file of `count` cookies: version 2, big-endian, zeros in plenty.
std::string StrfileIndex(std::uint32_t count) {
    std::string index;
    for (std::uint32_t v : {2u, count, 40u, 4u, 0u}) format::PutBE32(index, v);
    index += std::string("%\0\0\0", 4);
    for (std::uint32_t i = 0; i <= count; ++i) format::PutBE32(index, i * 8);
    return index;
}

class FortuneImportTest : public test::EngineTest {
protected:
    FortuneImportTest() {
        std::filesystem::create_directories(sys);
        std::filesystem::create_directories(home);
    }
    void Write(const std::string& name, const std::string& bytes) {
        dir.write("sys/" + name, bytes);
    }
    void Link(const std::string& name, const std::string& to) {
        ASSERT_EQ(::symlink(to.c_str(), (sys + "/" + name).c_str()), 0);
    }
    // The cookies of a cookie file as a plain-text copy gives them, "%%" lines between.
    std::string CookiesOf(const std::string& dat) {
        engine.current.currentPath = dat;
        const std::string out = dir.file("copy.dev");
        if (!engine.WritePlainTextCopy(out)) return "<unreadable>";
        std::string text = fs::ReadFile(out).value_or("");
        fs::Remove(out);
        return text;
    }
    // What is left in the temporary folder (the fixture's folder) besides the two test folders.
    Paths Leftovers() {
        Paths out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name != "sys" && name != "home") out.push_back(name);
        }
        return out;
    }

    const std::string sys = dir.file("sys");
    const std::string home = dir.file("home");
    const std::string target = dir.file("home/fortunes");
};

TEST_F(FortuneImportTest, ListingTakesFortuneTextAndLeavesOutIndexesLinksAndTheRest) {
    Write("art", "A picture.\n%\nAnother.\n%\n");
    Write("art.dat", StrfileIndex(2));
    Link("art.u8", "art");
    Write("zoo", "Z.\n%\n");
    Link("a-zoo", "zoo");                    // a link that sorts before its file
    Write("single", "One cookie, no delimiter line.\n");  // fortune finds it through its index
    Write("single.dat", StrfileIndex(1));
    Write("empty", "");
    Write("README", "Not a collection: no delimiter line and no index.\n");
    Write("binary", std::string("%\n\0\1\2", 5));
    Write(".hidden", "Hidden.\n%\n");
    Write("lonely.dat", "Text named .dat, but nothing beside it.\n%\n");
    Write("trail", "Last line is the delimiter without a line end.\n%");
    Write("both", "Twice by name.\n%\n");
    Write("both.txt", "Twice by name, as text.\n%\n");
    std::filesystem::create_directories(sys + "/off");
    Write("off/rude", "Rude.\n%\n");
    dir.write("outside", "From elsewhere.\n%\n");
    Link("away.u8", dir.file("outside"));  // a link to no file of the folder is a collection

    EXPECT_EQ(ListFortuneCollections(sys),
              (Paths{sys + "/art", sys + "/away.u8", sys + "/both", sys + "/lonely.dat",
                     sys + "/single", sys + "/trail", sys + "/zoo"}));
    EXPECT_EQ(ListFortuneCollections(dir.file("missing")), Paths{});
    EXPECT_EQ(ListFortuneCollections(sys + "/art"), Paths{});  // a file, not a folder
}

TEST_F(FortuneImportTest, EachCollectionBecomesItsOwnCookieFileAndTheSystemsStaysAsItWas) {
    Write("law", "First law.\n%\nSecond law.\n%\n");
    Write("law.dat", StrfileIndex(2));
    Link("law.u8", "law");
    // The second cookie holds a "%%" line, which a Dev file would take as two cookies.
    Write("mixed", "Fine.\n%\nabove\n%%\nbelow\n%\nAlso fine, no line end");
    Write("unfit", std::string("a\0b\n%\n", 6));  // nothing in it fits
    Write("nothing", "%\n%\n");
    const auto before = Snapshot(sys);

    const Paths sources = {sys + "/law", sys + "/mixed", sys + "/unfit", sys + "/nothing",
                           sys + "/gone"};
    const FortuneImportResult r = ImportFortuneCollections(engine, sources, target, false);

    // One progress window over the whole run, its bar never going back.
    EXPECT_EQ(scripted.progress.opens, 1);
    EXPECT_EQ(scripted.progress.closes, 1);
    EXPECT_TRUE(std::is_sorted(scripted.progress.positions.begin(), scripted.progress.positions.end()));
    EXPECT_EQ(scripted.progress.positions.back(), 100);
    ASSERT_EQ(r.collections.size(), 5u);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.problem, "");
    struct Want {
        ImportOutcome outcome;
        std::uint32_t cookies;
        std::size_t leftOut;
        const char* problem;
    } want[] = {{ImportOutcome::Made, 2, 0, ""},
                {ImportOutcome::Made, 2, 1, ""},
                {ImportOutcome::Empty, 0, 1, "none of its cookies fits a cookie file"},
                {ImportOutcome::Empty, 0, 0, "it holds no cookies"},
                {ImportOutcome::Failed, 0, 0, "it cannot be read"}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(sources[i]);
        const CollectionImport& c = r.collections[i];
        EXPECT_EQ(c.source, sources[i]);
        EXPECT_EQ(c.outcome, want[i].outcome);
        EXPECT_EQ(c.cookies, want[i].cookies);
        EXPECT_EQ(c.leftOut, want[i].leftOut);
        EXPECT_EQ(c.problem, want[i].problem);
    }
    EXPECT_EQ(r.Listable(), (Paths{target + "/law.dat", target + "/mixed.dat"}));
    EXPECT_EQ(r.Count(ImportOutcome::Made), 2u);

    format::Header h;
    ASSERT_EQ(format::ReadHeader(target + "/law.dat", h), format::HeaderStatus::Ok);
    EXPECT_EQ(h.count, 2u);
    EXPECT_EQ(h.tag.title, "law");
    // The description names the collection's path where it fits the field (a temporary folder
    // of a long name makes it too long), the collection's name where it does not.
    const std::string byPath = "Fortune cookies imported from " + sys + "/law";
    EXPECT_EQ(h.tag.description, byPath.size() < format::kDescriptionSize
                                     ? byPath
                                     : "Fortune cookies imported from the fortune file law");
    EXPECT_EQ(h.tag.comment, kProgramImportComment);
    EXPECT_EQ(CookiesOf(target + "/law.dat"), "First law.\r\n%%\r\nSecond law.\r\n%%\r\n");
    EXPECT_EQ(CookiesOf(target + "/mixed.dat"), "Fine.\r\n%%\r\nAlso fine, no line end\r\n%%\r\n");

    // Only the two cookie files were made; the fortune folder and the temporary folder hold
    // what they held.
    Paths made;
    for (const auto& e : std::filesystem::directory_iterator(target)) made.push_back(e.path().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (Paths{target + "/law.dat", target + "/mixed.dat"}));
    EXPECT_EQ(Snapshot(sys), before);
    EXPECT_EQ(Leftovers(), Paths{});
    engine.current.currentPath = target + "/mixed.dat";
    EXPECT_TRUE(engine.CheckCookieFile(true));
}

TEST_F(FortuneImportTest, StopHalfwayKeepsTheFilesMadeAndLeavesNoPartOfTheNext) {
    Write("first", "One.\n%\nTwo.\n%\n");
    std::string big;
    for (int i = 0; i < 3000; ++i) big += "Cookie " + std::to_string(i) + " of a long collection.\n%\n";
    Write("second", big);
    Write("third", "Three.\n%\n");
    // Stop is pressed while the second collection is being compiled.
    int afterFirst = 0;
    scripted.progress.onSetPos = [&](int) {
        if (fs::Exists(target + "/first.dat") && ++afterFirst == 50) scripted.progress.stopped = true;
    };
    const FortuneImportResult r = ImportFortuneCollections(
        engine, {sys + "/first", sys + "/second", sys + "/third"}, target, false);

    EXPECT_TRUE(r.stopped);
    ASSERT_EQ(r.collections.size(), 1u);
    EXPECT_EQ(r.Listable(), Paths{target + "/first.dat"});
    EXPECT_TRUE(fs::Exists(target + "/first.dat"));
    EXPECT_FALSE(fs::Exists(target + "/second.dat"));
    EXPECT_FALSE(fs::Exists(target + "/third.dat"));
    Paths left;
    for (const auto& e : std::filesystem::directory_iterator(target)) left.push_back(e.path().string());
    EXPECT_EQ(left, Paths{target + "/first.dat"});
    EXPECT_EQ(Leftovers(), Paths{});
    EXPECT_EQ(scripted.progress.closes, 1);
}

TEST_F(FortuneImportTest, ASecondImportKeepsOrReplacesWhatTheFirstMade) {
    Write("law", "First law.\n%\n");
    Write("news", "Old news.\n%\n");
    const Paths sources = {sys + "/law", sys + "/news"};
    ImportFortuneCollections(engine, {sys + "/law"}, target, false);
    const std::string first = fs::ReadFile(target + "/law.dat").value_or("");
    Write("law", "First law, revised.\n%\n");

    EXPECT_EQ(AlreadyImported(sources, target), Paths{sys + "/law"});
    FortuneImportResult kept = ImportFortuneCollections(engine, sources, target, false);
    ASSERT_EQ(kept.collections.size(), 2u);
    EXPECT_EQ(kept.collections[0].outcome, ImportOutcome::Kept);
    EXPECT_EQ(kept.collections[1].outcome, ImportOutcome::Made);
    EXPECT_EQ(kept.Listable(), (Paths{target + "/law.dat", target + "/news.dat"}));
    EXPECT_EQ(fs::ReadFile(target + "/law.dat").value_or(""), first);

    FortuneImportResult replaced = ImportFortuneCollections(engine, sources, target, true);
    EXPECT_EQ(replaced.Count(ImportOutcome::Made), 2u);
    EXPECT_EQ(CookiesOf(target + "/law.dat"), "First law, revised.\r\n%%\r\n");
}

TEST_F(FortuneImportTest, NoFolderOfTheSystemsAndNoFolderThatCannotBeMadeIsWritten) {
    Write("law", "First law.\n%\n");
    const auto before = Snapshot(sys);
    struct Case {
        const char* what;
        std::string folder;
        const char* problem;
    } cases[] = {
        {"the fortune folder itself", sys, "which holds the system's own files"},
        {"the fortune folder by another name", sys + "/../sys", "which holds the system's own files"},
        {"below a file", sys + "/law/fortunes", "Couldn't make the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FortuneImportResult r = ImportFortuneCollections(engine, {sys + "/law"}, c.folder, true);
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
        EXPECT_EQ(r.collections.size(), 0u);
        EXPECT_EQ(Snapshot(sys), before);
    }
    EXPECT_EQ(scripted.progress.opens, 0);
}

// The imported file's description names the one collection's path while the field holds it
// (127 characters and a NUL), its name where the path is too long, and the count and the names
// of several.
TEST(ImportedTagTextsTest, TheDescriptionNamesThePathWhileItFits) {
    const std::string prefix = "Fortune cookies imported from ";
    const std::string fits = "/" + std::string(format::kDescriptionSize - 1 - prefix.size() - 5, 'f') + "/law";
    const std::string tooLong = "/" + std::string(fits.size() - 4, 'f') + "/law";
    ASSERT_EQ(prefix.size() + fits.size(), format::kDescriptionSize - 1);
    const struct {
        std::vector<std::string> paths;
        std::string description;
    } cases[] = {
        {{"/usr/share/games/fortunes/law"}, prefix + "/usr/share/games/fortunes/law"},
        {{fits}, prefix + fits},
        {{tooLong}, prefix + "the fortune file law"},
        {{"/a/law", tooLong + "2"}, prefix + "2 fortune files: law, law2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths[0]);
        EXPECT_EQ(ImportedTagTexts(c.paths).description, c.description);
    }
}


// The reasons a cookie or a file is passed by read as whole sentences around their numbers and
// names, the numbers with digit groups, several reasons of one cookie joined by "; ".
TEST(UnfitReasonTest, EachReasonNamesItsLineAndItsNumbers) {
    const std::string longLine(2100, 'x');
    std::string manyLines;
    for (int i = 0; i < 40; ++i) manyLines += std::string(100, 'y') + "\n";
    const struct {
        const char* what;
        std::string text;
        std::size_t line;
        std::string why;
    } cases[] = {
        {"fits", "A cookie.\n", 4, ""},
        {"a Dev delimiter", "One.\n%%\nTwo.\n", 7,
         "line 8 holds only %%, which ends a cookie in a Dev file"},
        {"a long line", "Short.\n" + longLine + "\n", 1,
         "line 2 is 2,100 bytes long; the compiler cuts lines at 1,999 bytes"},
        {"too long to show", manyLines, 5,
         "it is 4,080 bytes long with CR LF line ends; a cookie is cut at 3,498 bytes when shown"},
        {"a carriage return", "Dos\r\n", 3,
         "line 3 ends in a carriage return, which the Dev file's CR LF line end takes in"},
        {"a zero and a Ctrl-Z on one line", std::string("a\0b\x1a\n", 5), 12,
         "line 12 holds a zero byte, where the compiler cuts the line; line 12 holds a Ctrl-Z "
         "byte (0x1A), where the compiler ends the Dev file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UnfitReason(FortuneCookie{c.text, 1, c.line}), c.why);
    }
}

TEST_F(FortuneImportTest, AFileThatIsNoCollectionIsNamedForWhatItIs) {
    Write("law", "First law.\n%\n");
    Write("law.dat", std::string("\0\0\0\2", 4));
    Write("empty", "");
    Write("prose", "Just a letter.\nNo delimiter.\n");
    Write("binary", std::string("BM\0\0", 4));
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {sys + "/law", ""},
        {sys, "a folder (its files are collections of their own)"},
        {sys + "/law.dat", "the strfile index of law"},
        {sys + "/empty", "an empty file"},
        {sys + "/prose",
         "not fortune text (no line of a single % in it, and no strfile index beside it)"},
        {sys + "/binary",
         "not fortune text (a zero byte near its start: an index or other binary file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NotACollection(c.path), c.why);
    }
}

// A block of 100 cookies that together hold more text than a block takes gives up its longest
// cookie, and says how long it is.
TEST(FitCookiesToBlocksTest, TheCookieLeftOutIsTheLongestWithItsSize) {
    std::vector<FortuneCookie> cookies;
    for (std::size_t i = 0; i < 100; ++i)
        cookies.push_back({std::string(i == 40 ? 9000 : 600, 'a') + "\n", i + 1, i * 3 + 1});
    const std::vector<LeftOutCookie> out = FitCookiesToBlocks({&cookies});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].cookie.number, 41u);
    EXPECT_EQ(out[0].why,
              "it is 9,004 bytes in its block, the longest of 100 cookies that together hold more "
              "than a block's 65,533 bytes");
    EXPECT_EQ(cookies.size(), 99u);
}

}  // namespace
}  // namespace qp
