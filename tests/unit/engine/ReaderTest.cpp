// SPDX-License-Identifier: MIT
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "tests/support/EngineFixture.h"

namespace qp {
namespace {

using test::EngineTest;

// Checks how the engine turns cookie data files into shown text, history and refusals. A test
// usually builds files in its folder, hands their paths to SetFileTable, puts a request kind in
// engine.fetchRequest and calls FetchCookie. The result stays in the engine, so DisplayText,
// LineCount, the history and the current-file fields must be read before the next fetch replaces
// them. Other tests patch single bytes of a well-formed file, relying on the fixed header offsets
// that the layout test pins down.
class Reader : public EngineTest {
protected:
    // Shows cookie n of the only file through a search-hit fetch.
    std::string Show(std::uint32_t n) {
        engine.fetchRequest = kFetchSearchHit;
        // Cookie numbers are zero-based: Show(99) asks for the hundredth cookie.
        engine.search.searchCookie = n;
        EXPECT_TRUE(engine.FetchCookie());
        return engine.DisplayText();
    }
    // A refused fetch is recorded as a failure without ending the test, so loops over many fetches
    // run on.
    std::string Fetch(std::int32_t request) {
        engine.fetchRequest = request;
        EXPECT_TRUE(engine.FetchCookie());
        return engine.DisplayText();
    }
};

TEST_F(Reader, ThreeCookieFileHasTheDocumentedLayout) {
    const std::string path = MakeCookieFile("three.dat", {"one\n", "two\n", "three\n"});
    const std::string bytes = dir.read("three.dat");
    format::Header h;
    ASSERT_EQ(format::ReadHeader(path, h), format::HeaderStatus::Ok);
    EXPECT_EQ(h.format, 6u);
    EXPECT_EQ(h.revision, 2500u);
    EXPECT_EQ(h.count, 3u);
    EXPECT_EQ(h.indexSize, 8u);
    EXPECT_EQ(h.tag.title, "Insert an informative title here");
    EXPECT_EQ(h.tag.description, "Insert a description here");
    EXPECT_EQ(h.tag.version, "1.00");
    EXPECT_EQ(h.tag.comment, "Quiplark generated");
    EXPECT_EQ(h.tag.created, static_cast<std::uint32_t>(scripted.clock.now));
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The 8-byte index fills bytes 304 to 311: its first entry is where block 0 starts, its second
    // where the block data ends. The blocks therefore start at 312, and 312 + d bytes plus the
    // 4-byte sum make 316 + d.
    const std::uint32_t d = format::GetBE32(p + 308);
    EXPECT_EQ(format::GetBE32(p + 304), 0u);
    EXPECT_EQ(bytes.size(), 316 + d);
    EXPECT_EQ(format::GetBE32(p + bytes.size() - 4),
              format::ByteSum(std::string_view(bytes).substr(0, bytes.size() - 4)));
    // The text has 21 characters; the explicit length of 22 keeps the NUL after it in the
    // comparison.
    EXPECT_EQ(bytes.compare(0, 22, std::string("Quiplark fortune file\0", 22)), 0);
}

TEST_F(Reader, CookiesAreFoundAcrossBlockBoundaries) {
    engine.SetFileTable({MakeCookieFile("many.dat", Numbered(150))});
    // Numbers 99 and 100 lie on either side of the first block boundary.
    for (std::uint32_t n : {0u, 20u, 99u, 100u, 120u, 149u}) EXPECT_EQ(Show(n), "Cookie number " + std::to_string(n));

    engine.SetFileTable({MakeCookieFile("hundred.dat", Numbered(100))});
    format::Header h;
    format::ReadHeader(engine.FileTable()[0], h);
    // A hundred cookies still fit one block, so the index holds just a start and an end entry, 2 *
    // 4 = 8 bytes, with no empty block after them.
    EXPECT_EQ(h.indexSize, 8u);
    EXPECT_EQ(Show(99), "Cookie number 99");
}

// The count is one more than the line feeds in the stored cookie, while the shown text drops the
// last line end. So "two\nlines\n" shows two lines but counts 3, and an empty cookie counts 1.
TEST_F(Reader, DisplayTextWidensLineEndsAndCountsLines) {
    struct Case {
        std::string cookie, shown;
        int lines;
    } cases[] = {
        {"one line\n", "one line", 2},
        {"two\nlines\n", "two\r\nlines", 3},
        {"", "", 1},
    };
    std::string dev;
    for (auto& c : cases) dev += c.cookie + "%%\n";
    engine.SetFileTable({CompileText("lines.dat", dev)});
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Show(i), cases[i].shown);
        EXPECT_EQ(engine.LineCount(), cases[i].lines);
    }
}

TEST_F(Reader, LongCookiesAreCutToTheBuffers) {
    std::string longLine(5000, 'x');
    // The cookie is 2000 + 2000 + 1800 = 5,800 bytes long, and its 1,802 line feeds would each
    // grow by a CR when shown. The raw and the shown text therefore need separate limits.
    engine.SetFileTable({CompileText("long.dat", longLine.substr(0, 1999) + "\n" + longLine.substr(0, 1999) + "\n" +
                                                     std::string(1800, '\n') + "%%\n")});
    const std::string shown = Show(0);
    EXPECT_LE(engine.RawText().size(), format::kMaxCookieText);
    EXPECT_LE(shown.size(), format::kMaxDisplayText);
}

TEST_F(Reader, PreviousAndNextWalkTheHistory) {
    engine.SetFileTable({MakeCookieFile("h.dat", Numbered(1000))});
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) seen.push_back(Fetch(kFetchRandom));
    const auto newest = engine.history.newest;
    // The cookie now showing is counted too, so three draws give 3.
    EXPECT_EQ(engine.history.backCount, 3u);
    EXPECT_EQ(Fetch(kFetchPrevious), seen[1]);
    // Going back moves only position; newest stays, which is what leaves a way forward.
    EXPECT_EQ(engine.history.newest, newest);
    EXPECT_NE(engine.history.position, engine.history.newest);  // Next is enabled
    EXPECT_EQ(Fetch(kFetchNext), seen[2]);
    EXPECT_EQ(engine.history.position, engine.history.newest);
    // Signature and open-only fetches leave the history alone.
    Fetch(kFetchSignature);
    EXPECT_EQ(engine.history.position, newest);
    // Had the signature fetch been recorded, going back from it would give seen[2] instead.
    EXPECT_EQ(Fetch(kFetchPrevious), seen[1]);
}

TEST_F(Reader, BackCountStopsAtTheRingSize) {
    engine.SetFileTable({MakeCookieFile("h.dat", Numbered(10))});
    for (int i = 0; i < 60; ++i) Fetch(kFetchRandom);
    // Sixty draws leave the count at 50: it stays at the limit and does not wrap round to 10.
    EXPECT_EQ(engine.history.backCount, 50u);
}

TEST_F(Reader, SearchCycleReadsTheSearchFile) {
    std::vector<std::string> files;
    for (int f = 0; f < 5; ++f)
        files.push_back(MakeCookieFile("f" + std::to_string(f) + ".dat", {"file " + std::to_string(f) + "\n"}));
    engine.SetFileTable(files);
    engine.search.searchCycle = true;
    engine.search.searchFile = 3;
    // While searchCycle is on, even random requests draw from searchFile alone.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Fetch(kFetchRandom), "file 3");
    engine.search.searchCycle = false;
    std::set<std::string> all;
    for (int i = 0; i < 60; ++i) all.insert(Fetch(kFetchRandom));
    // With even draws, 60 of them miss one of the five files less than once in 100,000 runs.
    EXPECT_EQ(all.size(), 5u);
}

TEST_F(Reader, ExcludedWordsAreSkippedAsSubstrings) {
    // "Concatenate" holds "cat" in its middle, so matching whole words only would let it through.
    engine.SetFileTable({MakeCookieFile("x.dat", {"Concatenate this\n", "A dog\n"})});
    dir.write("Exclude.ini", "# Quiplark Word Exclusion List\r\n\r\nExcludeWord-cat\r\n");
    engine.settings.WordExclusions = 1;
    // An excluded draw is replaced within the same fetch, so the caller never sees it.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Fetch(kFetchRandom), "A dog");
    // Excluded cookies stay in the history.
    EXPECT_GT(engine.history.backCount, 20u - 1);
    engine.settings.WordExclusions = 0;
    std::set<std::string> all;
    for (int i = 0; i < 30; ++i) all.insert(Fetch(kFetchRandom));
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(Reader, AFileWhoseEveryCookieIsExcludedStillGivesACookieAndSaysSo) {
    // The second cookie matches "cat" only if case is ignored.
    engine.SetFileTable({MakeCookieFile("cats.dat", {"cat\n", "CATALOGUE\n"})});
    engine.SetExclusionWords({"cat"});
    engine.settings.WordExclusions = 1;
    for (std::int32_t request : {kFetchRandom, kFetchSignature, kFetchSearchHit}) {
        SCOPED_TRACE(request);
        engine.fetchRequest = request;
        EXPECT_TRUE(engine.FetchCookie());
        // The fetch still succeeds here, so this flag is the only sign that an excluded cookie was
        // let through.
        EXPECT_TRUE(engine.LastFetchRanOutOfDraws());
    }
    engine.SetFileTable({MakeCookieFile("mixed.dat", {"cat\n", "dog\n"})});
    engine.fetchRequest = kFetchRandom;
    EXPECT_TRUE(engine.FetchCookie());
    EXPECT_EQ(engine.DisplayText(), "dog");
    // The earlier fetches left the flag set, so this also shows that a fetch clears it.
    EXPECT_FALSE(engine.LastFetchRanOutOfDraws());
}

TEST_F(Reader, NothingToServeIsARefusalNotACrash) {
    EXPECT_FALSE(engine.FetchCookie());  // no files
    engine.SetFileTable({dir.file("missing.dat")});
    EXPECT_FALSE(engine.FetchCookie());
    // A hand-made file that claims no cookies.
    std::string empty(format::kIdentification, 22);
    format::PutBE32(empty, 6);
    format::PutBE32(empty, 2500);
    format::PutBE32(empty, 0);
    empty += format::NewFileTagInfo(0).Bytes();
    // An index has one entry more than there are blocks, so with no blocks a single 4-byte entry
    // of 0 remains.
    format::PutBE32(empty, 4);
    format::PutBE32(empty, 0);
    // The sum is taken before its own four bytes are appended, as in a real file.
    format::PutBE32(empty, format::ByteSum(empty));
    dir.write("zero.dat", empty);
    engine.SetFileTable({dir.file("zero.dat")});
    EXPECT_FALSE(engine.FetchCookie());
}

TEST_F(Reader, ACookieNumberPastTheEndShowsTheLastCookie) {
    engine.SetFileTable({MakeCookieFile("five.dat", Numbered(5))});
    // Five cookies are numbered 0 to 4, so 7 falls back to 4 and the mismatch is reported as a
    // message.
    EXPECT_EQ(Show(7), "Cookie number 4");
    EXPECT_TRUE(scripted.messages.Saw("Requested non-existing cookie 7 of 5 files in archive."));
}

TEST_F(Reader, SmallSpeedupFilesAreDeletedAtOpeningOnlyWhenTheyAreOurs) {
    const std::string dat = MakeCookieFile("s.dat", Numbered(3));
    engine.SetFileTable({dat});
    // A small file is deleted only if it is empty or looks like a plain-text copy with CR LF line
    // ends; 999 bytes is the largest size still counted as small.
    struct Case {
        const char* name;
        std::string bytes;
        bool deleted;
    } cases[] = {
        {"plain-text copy", "Cookie number 0\r\n%%\r\nCookie number 1\r\n%%\r\n", true},
        {"empty", "", true},
        {"someone's notes", std::string(999, 'x'), false},
        {"LF-only Dev text", "a\n%%\nb\n%%\n", false},
        {"binary", std::string("%%\r\n\0\x01\x02", 7), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("s.idx", c.bytes);
        Fetch(kFetchRandom);
        EXPECT_EQ(fs::Exists(dir.file("s.idx")), !c.deleted);
        EXPECT_FALSE(
            engine.current.speedupExists);  // under 1,000 bytes it counts as missing either way
    }

    // At exactly 1,000 bytes the file counts as a speedup file.
    dir.write("s.idx", std::string(1000, 'x'));
    // Read three days ago; written no earlier than its cookie file, so it belongs to it.
    test::SetFileTimes(dir.file("s.idx"), scripted.clock.now - 3 * 86400 - 5,
                       fs::Status(dat)->modifyTime + 1);
    Fetch(kFetchRandom);
    EXPECT_TRUE(engine.current.speedupExists);
    // The age is in whole days: 259,205 seconds / 86,400 gives 3, the five extra seconds keeping
    // it past the day boundary.
    EXPECT_EQ(engine.current.speedupAge, 3);
}

using ReaderDeath = Reader;

TEST_F(ReaderDeath, IdentificationIsCheckedOnItsFirst21Characters) {
    std::string bytes = dir.read(fs::BaseName(MakeCookieFile("id.dat", Numbered(2))));
    std::string tolerant = bytes;
    tolerant[21] = 'X';  // the byte after the text is not compared
    engine.settings.CheckCookies = 0;
    dir.write("tolerant.dat", tolerant);
    engine.SetFileTable({dir.file("tolerant.dat")});
    EXPECT_TRUE(engine.FetchCookie());

    // Byte 20 is the last one compared, and a change of case alone is enough to fail.
    bytes[20] = 'E';
    dir.write("bad.dat", bytes);
    engine.SetFileTable({dir.file("bad.dat")});
    // The fetch ends the process, so it runs in a child, whose exit code and stderr text are
    // checked.
    EXPECT_EXIT(engine.FetchCookie(), ::testing::ExitedWithCode(0), "Couldn't identify data file.");
}

TEST_F(ReaderDeath, UnknownFormatIsFatal) {
    std::string bytes = dir.read(fs::BaseName(MakeCookieFile("v7.dat", Numbered(2))));
    // The format number is big-endian in bytes 22 to 25, so this changes 6 to 7.
    bytes[25] = 7;
    engine.settings.CheckCookies = 0;
    dir.write("v7.dat", bytes);
    engine.SetFileTable({dir.file("v7.dat")});
    EXPECT_EXIT(engine.FetchCookie(), ::testing::ExitedWithCode(0), "Incompatibility problem.");
    // Too short for an identification, or for the format number after it: not a cookie file.
    for (std::size_t length : {std::size_t{8}, std::size_t{22}, std::size_t{29}}) {
        SCOPED_TRACE(length);
        // At 29 bytes the format 7 is still present, yet the identification message is expected:
        // the length is judged before the format.
        dir.write("short.dat", bytes.substr(0, length));
        engine.SetFileTable({dir.file("short.dat")});
        EXPECT_EXIT(engine.FetchCookie(), ::testing::ExitedWithCode(0),
                    "Couldn't identify data file.");
    }
}

// Damaged files: every one must give a cookie or a refusal, never a crash or a hang.
TEST_F(Reader, DamagedFilesGiveADefinedResult) {
    const std::string good = dir.read(fs::BaseName(MakeCookieFile("good.dat", Numbered(250))));
    engine.settings.CheckCookies = 0;
    std::vector<std::string> damaged;
    damaged.push_back(good.substr(0, 310));                    // truncated in the index
    damaged.push_back(good.substr(0, good.size() / 2));        // truncated in the blocks
    std::string bigIndex = good;
    bigIndex[300] = '\x7f';  // index size far beyond the file
    damaged.push_back(bigIndex);
    std::string wrongEntry = good;
    // Byte 305 is the second-highest of entry 0, which becomes 0x400000, or 4,194,304, instead of
    // 0.
    wrongEntry[305] = '\x40';  // block 0 starts somewhere else
    damaged.push_back(wrongEntry);
    std::string countBig = good;
    // This is the count's top byte: 250 becomes 268,435,706.
    countBig[30] = '\x10';  // more cookies than the index has blocks
    damaged.push_back(countBig);
    std::string promisesMore = countBig;
    promisesMore[300] = '\x7f';  // a count and an index far beyond the file
    damaged.push_back(promisesMore);
    std::string noise = good;
    // Header, index and the final sum stay intact, so the damage is met only inside the block
    // data.
    for (std::size_t i = 330; i < noise.size() - 4; i += 7) noise[i] = static_cast<char>(noise[i] * 31 + 7);
    damaged.push_back(noise);
    for (std::size_t k = 0; k < damaged.size(); ++k) {
        SCOPED_TRACE(k);
        dir.write("bad.dat", damaged[k]);
        engine.SetFileTable({dir.file("bad.dat")});
        for (int i = 0; i < 5; ++i) {
            engine.fetchRequest = kFetchRandom;
            // Either result is accepted; only a cookie that is given must keep to the display
            // limit.
            if (engine.FetchCookie()) {
                EXPECT_LE(engine.DisplayText().size(), format::kMaxDisplayText);
            }
        }
        // Copying it out stops where the file ends, however much its header promises.
        engine.current.currentPath = dir.file("bad.dat");
        engine.WritePlainTextCopy(dir.file("bad.dev"));
    }
}

}  // namespace
}  // namespace qp
