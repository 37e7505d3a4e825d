// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "tests/support/EngineFixture.h"

namespace qp {
namespace {

using test::EngineTest;

// Runs the engine's whole-file operations on small cookie files in a temporary folder: writing a
// Dev file, building a speedup file, verifying the stored checksum and converting format 5 files.
// The tests put answers, save paths, stop requests and the time into the scripted platform, call
// the engine, then compare its messages and the bytes on disk. Answers and paths are queued, so
// they have to be in place before the call that asks for them. Tests that call a single step
// directly fill in engine.current or engine.work by hand.
class PlainCopy : public EngineTest {};

TEST_F(PlainCopy, DevFileHasCrLfLinesAndProgressPerBlock) {
    const std::string dat = MakeCookieFile("c.dat", Numbered(250));
    // Drops the positions recorded so far, so the exact comparison below sees the decompression
    // alone. 250 cookies at 100 a block make three blocks, and each adds 40.
    scripted.progress.positions.clear();
    scripted.files.saves.push_back(dir.file("c.dev"));
    ASSERT_TRUE(engine.DecompressToDevFile(dat));
    EXPECT_EQ(scripted.progress.positions, (std::vector<int>{40, 80, 120}));
    const std::string dev = dir.read("c.dev");
    EXPECT_EQ(dev.substr(0, 24), "Cookie number 0\r\n%%\r\nCoo");
    EXPECT_EQ(dev.find("\n\n"), std::string::npos);
    EXPECT_TRUE(scripted.messages.Saw("Data file extracted and ascii file saved."));
}

TEST_F(PlainCopy, DecompressingLeavesTheHistoryAlone) {
    const std::string dat = MakeCookieFile("c.dat", Numbered(300));
    engine.SetFileTable({dat});
    std::vector<std::string> shown;
    for (int i = 0; i < 2; ++i) {
        engine.fetchRequest = kFetchRandom;
        engine.FetchCookie();
        shown.push_back(engine.DisplayText());
    }
    scripted.files.saves.push_back(dir.file("c.dev"));
    engine.DecompressToDevFile(dat);
    // Stepping back from the second shown cookie has to reach the first. Had the decompression
    // entered the cookies it read into the history, this would land on one of those.
    engine.fetchRequest = kFetchPrevious;
    ASSERT_TRUE(engine.FetchCookie());
    EXPECT_EQ(engine.DisplayText(), shown[0]);
}

TEST_F(PlainCopy, SpeedupFileIsBuiltOrLeftOutOnStop) {
    const std::string dat = MakeCookieFile("s.dat", Numbered(450));
    engine.current.currentPath = dat;
    engine.work.outputPath = fs::CompanionPath(dat, ".idx");
    ASSERT_TRUE(engine.BuildSpeedupFile(450));
    EXPECT_TRUE(scripted.messages.Saw("Estimated file size = 0.05 MB"));
    EXPECT_TRUE(scripted.messages.Saw("Temporary speedup file created."));
    EXPECT_TRUE(engine.current.speedupExists);
    EXPECT_NE(dir.read("s.idx").find("Cookie number 449\r\n%%\r\n"), std::string::npos);

    scripted.progress.stopAtCall = 1;
    engine.BuildSpeedupFile(450);
    EXPECT_TRUE(scripted.messages.Saw("Aborted operation."));
    EXPECT_FALSE(fs::Exists(dir.file("s.idx")));
    EXPECT_FALSE(engine.current.speedupExists);

    scripted.messages.answers.push_back(MsgResult::Cancel);
    EXPECT_FALSE(engine.BuildSpeedupFile(450));
    EXPECT_FALSE(fs::Exists(dir.file("s.idx")));
}

TEST_F(PlainCopy, UnwritableOutputIsFatal) {
    const std::string dat = MakeCookieFile("c.dat", Numbered(3));
    scripted.files.saves.push_back(dir.file("no/such/folder/c.dev"));
    // EXPECT_EXIT runs the call in a child process, so the engine's exit does not end the test
    // run. The last argument is matched against the child's stderr, and the exit code is 0 even
    // for this fatal error.
    EXPECT_EXIT(engine.DecompressToDevFile(dat), ::testing::ExitedWithCode(0), "Couldn't write dev file.");
}

class Checksum : public EngineTest {
protected:
    void SetUp() override {
        path = MakeCookieFile("k.dat", Numbered(120));
        engine.current.currentPath = path;
    }
    std::string Marker() { return dir.read("k.chk"); }
    std::string path;
};

TEST_F(Checksum, SoundFileGetsAMarkerThatIsTrustedFor31Days) {
    ASSERT_TRUE(engine.CheckCookieFile());
    EXPECT_EQ(Marker(), "[6,2500]\r\n");
    EXPECT_EQ(scripted.progress.titles.back(), "Checking cookie file for checksum errors...");
    // A progress display is opened when the bytes are summed, so a rise in this count tells a real
    // check from one skipped because of the marker.
    const int opensAfterCheck = scripted.progress.opens;

    struct Case {
        std::string marker;
        int ageDays;
        bool checksAgain;
    } cases[] = {
        {"[6,2500]\r\n", 31, false},
        {"[6,2500]\r\n", 32, true},
        {"[6,2500]\n", 0, true},
        {"[5,2001]\r\n", 0, true},
    };
    int opens = opensAfterCheck;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker + " " + std::to_string(c.ageDays));
        dir.write("k.chk", c.marker);
        // The extra minute puts the age just past the whole number of days: 31 days becomes
        // 2678460 seconds and is still accepted, 32 days becomes 2764860 and is not. The times
        // hang on the scripted clock, not the real one.
        std::time_t when = scripted.clock.now - c.ageDays * 86400 - 60;
        test::SetFileTimes(dir.file("k.chk"), when, when);
        ASSERT_TRUE(engine.CheckCookieFile());
        opens += c.checksAgain ? 1 : 0;
        EXPECT_EQ(scripted.progress.opens, opens);
        EXPECT_EQ(Marker(), "[6,2500]\r\n");
    }
}

// Rewrites the stored checksum as the true sum plus `delta`.
void SetStoredSum(test::TempDir& dir, const std::string& name, std::int64_t delta) {
    std::string bytes = dir.read(name);
    // The sum covers everything but the last four bytes, where it is stored. A file shorter than
    // four bytes does not work here, because size() - 4 wraps and replace throws.
    std::uint32_t sum = format::ByteSum(std::string_view(bytes).substr(0, bytes.size() - 4));
    std::string tail;
    // The addition is done in 64 bits and cut back to 32, so a negative result wraps: sum 100 with
    // delta -256 stores 4294967140.
    format::PutBE32(tail, static_cast<std::uint32_t>(sum + delta));
    bytes.replace(bytes.size() - 4, 4, tail);
    dir.write(name, bytes);
}

TEST_F(Checksum, AStoredSum256ShortStillPasses) {
    SetStoredSum(dir, "k.dat", -256);
    EXPECT_TRUE(engine.CheckCookieFile());
    EXPECT_TRUE(scripted.messages.shown.empty());
}

TEST_F(Checksum, MismatchCanBeOverridden) {
    SetStoredSum(dir, "k.dat", 1);
    scripted.messages.answers.push_back(MsgResult::Yes);
    EXPECT_TRUE(engine.CheckCookieFile());
    EXPECT_TRUE(scripted.messages.Saw("Failed! Advised to get another copy of data file:\r\n" + path));
    EXPECT_TRUE(scripted.messages.Saw("Overrided check. Unstability may occur!"));
    // Accepting the mismatch writes the same marker as a sound file gets, so later checks within
    // its lifetime skip the sum.
    EXPECT_EQ(Marker(), "[6,2500]\r\n");
}

TEST_F(Checksum, MismatchRefusedEndsTheProgram) {
    SetStoredSum(dir, "k.dat", 1);
    scripted.messages.answers.push_back(MsgResult::No);
    EXPECT_EXIT(engine.CheckCookieFile(), ::testing::ExitedWithCode(255), "Do you want to override check");
}

TEST_F(Checksum, AnyChangedByteIsFound) {
    std::string bytes = dir.read("k.dat");
    for (std::size_t at : {std::size_t{0}, std::size_t{40}, std::size_t{305}, bytes.size() - 5}) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        dir.write("k.dat", changed);
        // The Yes of the previous round left a marker, which would make the next check skip the
        // sum.
        fs::Remove(dir.file("k.chk"));
        scripted.messages.answers.push_back(MsgResult::Yes);
        engine.CheckCookieFile();
        EXPECT_TRUE(scripted.messages.Saw("Checksum is")) << at;
        scripted.messages.shown.clear();
    }
}

TEST_F(Checksum, SwitchedOffOrUncheckableCases) {
    SetStoredSum(dir, "k.dat", 5);
    engine.settings.CheckCookies = 0;
    EXPECT_TRUE(engine.CheckCookieFile());
    EXPECT_TRUE(scripted.messages.shown.empty());
    engine.settings.CheckCookies = 1;

    dir.write("tiny.dat", "abc");
    engine.current.currentPath = dir.file("tiny.dat");
    EXPECT_FALSE(engine.CheckCookieFile());
    engine.current.currentPath = dir.file("missing.dat");
    EXPECT_FALSE(engine.CheckCookieFile());
}

TEST_F(Checksum, AFolderWithoutWriteAccessStillPasses) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    ::chmod(dir.path().c_str(), 0555);
    // The marker cannot be created in this folder, which must not fail the check. EXPECT lets the
    // test go on to restore the folder's mode, where ASSERT would return first.
    EXPECT_TRUE(engine.CheckCookieFile());
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_FALSE(fs::Exists(dir.file("k.chk")));
}

class Conversion : public EngineTest {
protected:
    // A format 5 file made from a format 6 one by cutting out its tag info.
    std::string MakeOldFile(const std::string& name, int cookies) {
        std::string v6 = dir.read(fs::BaseName(MakeCookieFile(name + ".v6", Numbered(cookies))));
        v6new = v6;
        // Bytes 0 to 21 are taken over as they are, the two numbers follow at 22 and 26, and the
        // four bytes at 30 are kept. Skipping 34 to 299 removes the 266 bytes of tag info, and
        // size() - 304 leaves out the old sum.
        std::string v5 = v6.substr(0, 22);
        format::PutBE32(v5, 5);
        format::PutBE32(v5, 2001);
        v5 += v6.substr(30, 4) + v6.substr(300, v6.size() - 304);
        format::PutBE32(v5, format::ByteSum(v5));
        dir.write(name, v5);
        return dir.file(name);
    }
    std::string v6new;
};

TEST_F(Conversion, OldFileBecomesCurrentAndKeepsItsBlocks) {
    const std::string path = MakeOldFile("old.dat", 150);
    const std::string before = dir.read("old.dat");
    engine.SetFileTable({path});
    scripted.clock.now += 1000;
    ASSERT_TRUE(engine.FetchCookie());
    EXPECT_TRUE(scripted.messages.Saw("Do you want to convert your Version 5.x of"));
    EXPECT_TRUE(scripted.messages.Saw("Finished converting cookie file :-)"));
    const std::string after = dir.read("old.dat");
    ASSERT_EQ(after.size(), before.size() + 266);
    format::Header h;
    format::ReadHeader(path, h);
    EXPECT_EQ(h.format, 6u);
    EXPECT_EQ(h.count, 150u);
    EXPECT_EQ(h.tag.title, "Replace with informative title for cookie file");
    EXPECT_EQ(h.tag.description, "Replace with description of cookie file, e.g. contents");
    EXPECT_EQ(h.tag.comment, "Quiplark imported data file");
    EXPECT_EQ(h.tag.created, static_cast<std::uint32_t>(scripted.clock.now));
    // The part ahead of the blocks is 300 bytes against 34, which is the 266 by which the file
    // grew. With the four-byte sum taken off too, 304 and 38 bytes are excluded, and what lies
    // between must match byte for byte.
    EXPECT_EQ(after.substr(300, after.size() - 304), before.substr(34, before.size() - 38));
    fs::Remove(dir.file("old.chk"));
    engine.current.currentPath = path;
    EXPECT_TRUE(engine.CheckCookieFile());
    EXPECT_EQ(scripted.messages.shown.size(), 2u);  // no checksum complaint
}

TEST_F(Conversion, DeclinedLeavesTheFileAndAsksAgainNextTime) {
    const std::string path = MakeOldFile("old.dat", 5);
    const std::string before = dir.read("old.dat");
    engine.SetFileTable({path});
    engine.settings.CheckCookies = 0;
    scripted.messages.answers = {MsgResult::No, MsgResult::No};
    EXPECT_FALSE(engine.FetchCookie());
    EXPECT_FALSE(engine.FetchCookie());
    EXPECT_EQ(scripted.messages.shown.size(), 2u);
    EXPECT_EQ(dir.read("old.dat"), before);
}

TEST_F(Conversion, ReadOnlyFileIsConverted) {
    const std::string path = MakeOldFile("ro.dat", 5);
    ::chmod(path.c_str(), 0444);
    // ConvertCookieFile goes by these fields and not by the file, so a direct call needs them set
    // beforehand.
    engine.current.formatNumber = 5;
    engine.current.formatRevision = 2001;
    EXPECT_EQ(engine.ConvertCookieFile(path), 1);
    EXPECT_TRUE(engine.LastConversionSucceeded());
    EXPECT_FALSE(fs::Status(path)->readOnly);
    engine.current.formatNumber = 6;
    engine.current.formatRevision = 2500;
    EXPECT_EQ(engine.ConvertCookieFile(path), 0);  // decided on the header fields
}

TEST_F(Conversion, AFolderThatCannotTakeTheNewFileKeepsTheOldOne) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    const std::string path = MakeOldFile("old.dat", 5);
    const std::string before = dir.read("old.dat");
    ::chmod(dir.path().c_str(), 0555);
    engine.current.formatNumber = 5;
    engine.current.formatRevision = 2001;
    // 1 says that a conversion was tried, not that it worked; a file that needs none gives 0.
    EXPECT_EQ(engine.ConvertCookieFile(path), 1);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_TRUE(scripted.messages.Saw("Had a problem converting the cookie file..."));
    EXPECT_EQ(dir.read("old.dat"), before);
}

}  // namespace
}  // namespace qp
