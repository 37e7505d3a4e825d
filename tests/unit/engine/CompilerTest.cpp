// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "tests/support/EngineFixture.h"

namespace qp {
namespace {

using test::DevText;
using test::EngineTest;

// Drives the cookie compiler from Dev text to data file and back, and checks the texts, counts,
// progress and messages that come out. Tests either call CompileDevFile with paths of their own or
// go through Compose, which takes its paths from the scripted dialogs, so answers must be queued
// before the call. The helpers here read results back: the raw part of a data file, the Dev text
// the decompressor writes, or the names in the folder. All files lie in the fixture's temporary
// folder, and several tests write the same name again for each case.
class Compiler : public EngineTest {
protected:
    // Everything of a cookie file after its header and tag info: index and blocks.
    std::string Body(const std::string& path) {
        // If the file is missing or shorter than the offset, substr throws std::out_of_range, so
        // two unreadable files cannot pass as equal.
        return fs::ReadFile(path).value_or("").substr(format::kIndexSizeOffset);
    }
    // The Dev text the decompressor writes for `dat`.
    std::string Decompressed(const std::string& dat, const std::string& devName) {
        // The decompressor asks the save dialog for its target, so the answer is queued first.
        scripted.files.saves.push_back(dir.file(devName));
        EXPECT_TRUE(engine.DecompressToDevFile(dat));
        return dir.read(devName);
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.path().c_str())) {
            while (auto* e = ::readdir(d))
                if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2) names.push_back(e->d_name);
            ::closedir(d);
        }
        // Hidden names longer than two characters stay in the list, so a leftover temporary file
        // shows up even if its name starts with a dot.
        std::erase_if(names, [](const std::string& n) { return n == "." || n == ".."; });
        return names;
    }
};

TEST_F(Compiler, LineEndsAndTranslationRules) {
    // The expected texts use CR LF whatever the source used. The zero-byte case passes its length,
    // 9, because a plain literal would end at the zero. The Ctrl-Z literal is split in two because
    // "\x1ac" would be read as one longer hex escape. In the last case "last" has no delimiter
    // after it and is not counted.
    struct Case {
        const char* name;
        std::string dev;
        std::uint32_t cookies;
        std::vector<std::string> shown;
    } cases[] = {
        {"lf", "a\nb\n%%\nc\n%%\n", 2, {"a\r\nb", "c"}},
        {"crlf", "a\r\nb\r\n%%\r\nc\r\n%%\r\n", 2, {"a\r\nb", "c"}},
        {"blank after %%", "a\n%% \nb\n%%\n", 1, {"a\r\n%% \r\nb"}},
        {"lone CR is text", "a\rb\n%%\n", 1, {"a\rb"}},
        {"CR CR LF keeps a CR and joins lines", "a\r\r\nb\n%%\n", 1, {"a\rb"}},
        {"Ctrl-Z ends the file", "a\n%%\nb\n%%\n\x1a" "c\n%%\n", 2, {"a", "b"}},
        {"zero byte cuts its line", std::string("a\0z\nb\n%%\n", 9), 1, {"a\r\nb"}},
        {"no final line end", "a\n%%\nlast", 1, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("t.dev", c.dev);
        auto r = engine.CompileDevFile(dir.file("t.dev"), dir.file("t.dat"));
        ASSERT_EQ(r.status, CCookieEngine::CompileStatus::Ok);
        EXPECT_EQ(r.cookies, c.cookies);
        // t.dat is written anew for each case, so the table is set again before anything is
        // fetched from it.
        engine.SetFileTable({dir.file("t.dat")});
        for (std::uint32_t i = 0; i < c.shown.size(); ++i) {
            // A search-hit request with a cookie number makes the engine show exactly that cookie,
            // which allows the texts to be checked in order.
            engine.fetchRequest = kFetchSearchHit;
            engine.search.searchCookie = i;
            ASSERT_TRUE(engine.FetchCookie());
            EXPECT_EQ(engine.DisplayText(), c.shown[i]);
        }
    }
    // LF and CR LF files give the same index and blocks (and, with the same clock, the same file).
    dir.write("lf.dev", "x\ny\n%%\nz\n%%\n");
    dir.write("crlf.dev", "x\r\ny\r\n%%\r\nz\r\n%%\r\n");
    engine.CompileDevFile(dir.file("lf.dev"), dir.file("lf.dat"));
    engine.CompileDevFile(dir.file("crlf.dev"), dir.file("crlf.dat"));
    EXPECT_EQ(dir.read("lf.dat"), dir.read("crlf.dat"));
}

TEST_F(Compiler, TheLastCharacterOfAFileWithoutFinalLineEndIsKept) {
    // 201 cookies leave the last block only partly filled; after a full block the tail would be
    // dropped, as the next test shows.
    const std::string dat = CompileText("tail.dat", DevText(Numbered(201)) + "tail text");
    EXPECT_NE(Decompressed(dat, "tail.dev").find("tail text\r\n"), std::string::npos);
}

TEST_F(Compiler, TailTextAfterTheLastDelimiter) {
    // A full last block drops the tail; a partial one keeps it in its text.
    const std::string full = CompileText("full.dat", DevText(Numbered(200)) + "orphan\n");
    format::Header h;
    format::ReadHeader(full, h);
    // 200 cookies fill their blocks exactly, at 100 to a block, so the tail has no block to go
    // into.
    EXPECT_EQ(h.count, 200u);
    EXPECT_EQ(h.indexSize, 12u);
    EXPECT_EQ(Decompressed(full, "full.dev").find("orphan"), std::string::npos);

    const std::string partial = CompileText("partial.dat", DevText(Numbered(201)) + "orphan\n");
    format::ReadHeader(partial, h);
    EXPECT_EQ(h.count, 201u);
    // The 201st cookie opens a third block, and the tail is stored in its text without raising the
    // count.
    EXPECT_EQ(h.Blocks(), 3u);
    const std::string dev = Decompressed(partial, "partial.dev");
    // The last 8 characters are the tail and its CR LF: no "%%" line is added after it.
    EXPECT_EQ(dev.substr(dev.size() - 8), "orphan\r\n");
}

TEST_F(Compiler, LongLinesAreSplitIntoPieces) {
    const std::string line(4500, 'w');
    const std::string dat = CompileText("long.dat", line + "\n%%\n");
    const std::string dev = Decompressed(dat, "long.dev");
    // A piece holds at most 1999 characters: 4500 = 1999 + 1999 + 502. The pieces become lines of
    // one cookie, with a single delimiter at the end.
    EXPECT_EQ(dev, line.substr(0, 1999) + "\r\n" + line.substr(0, 1999) + "\r\n" + line.substr(0, 502) + "\r\n%%\r\n");
}

TEST_F(Compiler, ProgressFollowsTheCookieCount) {
    CompileText("p.dat", DevText(Numbered(3000)));
    ASSERT_FALSE(scripted.progress.positions.empty());
    EXPECT_EQ(scripted.progress.hi, 100);
    // 3000 cookies fill 3 % of the bar; assembling reports 90, 95 and 100.
    const auto& p = scripted.progress.positions;
    // The fourth position from the end is the last one before assembling: the bar stands at 2
    // there and then jumps to 90.
    EXPECT_EQ(p[p.size() - 4], 2);
    EXPECT_EQ(std::vector<int>(p.end() - 3, p.end()), (std::vector<int>{90, 95, 100}));
}

TEST_F(Compiler, StopLeavesTheOldFileAndNoTemporaries) {
    dir.write("old.dat", "the user's old file");
    dir.write("big.dev", DevText(Numbered(500)));
    // Listed after both files are written, so the later comparison shows only what Compose added
    // or removed.
    const auto before = Entries();
    // Stop is pressed on the 201st SetPos call. The 500 cookies must cause more calls than that,
    // or the run would finish and replace the old file.
    scripted.progress.stopAtCall = 200;
    scripted.files.opens.push_back(dir.file("big.dev"));
    scripted.files.saves.push_back(dir.file("old.dat"));
    engine.Compose();
    EXPECT_TRUE(scripted.messages.Saw("Aborted cookie composing..."));
    EXPECT_EQ(dir.read("old.dat"), "the user's old file");
    EXPECT_EQ(Entries(), before);

    // The next run goes to its end: the Stop flag is cleared at every opening.
    scripted.progress.stopAtCall = -1;
    // Compose takes the source from the open dialog and the target from the save dialog. The first
    // run used up both answers, so they are queued again.
    scripted.files.opens.push_back(dir.file("big.dev"));
    scripted.files.saves.push_back(dir.file("old.dat"));
    engine.Compose();
    EXPECT_TRUE(scripted.messages.Saw("Ascii file compressed.\r\n500 cookies found.\r\nData file saved as\r\n" +
                                      dir.file("old.dat")));
    format::Header h;
    EXPECT_EQ(format::ReadHeader(dir.file("old.dat"), h), format::HeaderStatus::Ok);
    EXPECT_EQ(h.count, 500u);
}

// Each case must end with its own status and leave no r.dat. For the block limit, 100 cookies of
// 700 characters go into one block: with line ends and delimiters that is 100 x 704 = 70,400
// bytes, over 65,533. The giant cookie passes the limit alone.
TEST_F(Compiler, RefusalsWriteNoFile) {
    struct Case {
        const char* name;
        std::string dev;
        CCookieEngine::CompileStatus status;
    } cases[] = {
        {"no delimiter line", "just some text\nand more\n", CCookieEngine::CompileStatus::NoCookies},
        {"empty file", "", CCookieEngine::CompileStatus::NoCookies},
        {"block over 65,533 bytes", DevText(std::vector<std::string>(100, std::string(700, 'q'))),
         CCookieEngine::CompileStatus::TooLarge},
        {"one giant cookie", std::string(70000, 'g') + "\n%%\n", CCookieEngine::CompileStatus::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("r.dev", c.dev);
        auto r = engine.CompileDevFile(dir.file("r.dev"), dir.file("r.dat"));
        EXPECT_EQ(r.status, c.status);
        // The target name is shared, so a file left by one case would also fail the cases after
        // it.
        EXPECT_FALSE(fs::Exists(dir.file("r.dat")));
    }
    dir.write("ok.dev", "fine\n%%\n");
    // Missing folders are not created for the target; the source is valid here, so the status can
    // only come from the path.
    EXPECT_EQ(engine.CompileDevFile(dir.file("ok.dev"), dir.file("no/such/folder/x.dat")).status,
              CCookieEngine::CompileStatus::CannotCreate);
}

TEST_F(Compiler, UnreadableDevFileIsFatal) {
    // The statement runs in a child process, because the engine ends the program here. The status
    // is 0 even for this fatal error, so the text that the scripted message box writes to standard
    // error is what identifies it.
    EXPECT_EXIT(engine.CompileDevFile(dir.file("missing.dev"), dir.file("x.dat")), ::testing::ExitedWithCode(0),
                "An error occured parsing file.");
}

TEST_F(Compiler, CancelledDialogsDoNothing) {
    // With both queues empty, this call is cancelled at the open dialog. The second gets a source
    // and is cancelled at the save dialog; a.dev does not exist, so the absence of messages also
    // shows that it was not compiled.
    engine.Compose();
    scripted.files.opens.push_back(dir.file("a.dev"));
    engine.Compose();
    EXPECT_TRUE(scripted.messages.shown.empty());
    EXPECT_EQ(scripted.progress.opens, 0);
}

// Compile -> decompress -> compile must give the same index and blocks on a large real text.
TEST_F(Compiler, RoundTripOnLargeTextIsExact) {
    std::vector<std::string> sources = test::FortuneFiles();
    // Six collections at most keep the run short. Where none are installed, about 3 MB of
    // generated text takes their place.
    if (sources.size() > 6) sources.resize(6);
    if (sources.empty()) {
        dir.write("corpus.dev", test::SyntheticCorpus(3'000'000));
        sources.push_back(dir.file("corpus.dev"));
    }
    for (const auto& src : sources) {
        SCOPED_TRACE(src);
        // Fortune files end their entries with "%" lines; a Dev file uses "%%".
        std::string text = fs::ReadFile(src).value_or(""), dev;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            dev += (line == "%" ? "%%" : line) + "\n";
            // A last line without a line end moves the position to the end of the text, which ends
            // the loop.
            at = end == std::string::npos ? text.size() : end + 1;
        }
        dir.write("source.dev", dev);
        auto first = engine.CompileDevFile(dir.file("source.dev"), dir.file("first.dat"));
        ASSERT_EQ(first.status, CCookieEngine::CompileStatus::Ok);
        // Called for the file it writes; the returned text is not needed.
        Decompressed(dir.file("first.dat"), "again.dev");
        auto second = engine.CompileDevFile(dir.file("again.dev"), dir.file("second.dat"));
        ASSERT_EQ(second.status, CCookieEngine::CompileStatus::Ok);
        EXPECT_EQ(first.cookies, second.cookies);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two large binary strings.
        EXPECT_TRUE(Body(dir.file("first.dat")) == Body(dir.file("second.dat")));
    }
}

}  // namespace
}  // namespace qp
