// SPDX-License-Identifier: MIT
// A speedup file stands in for its cookie file only while it belongs to the cookie file as it
// is now; the files of cookies that were written over, and those nobody has read for longer
// than the user allows, go.
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/files/TagInfoUpdate.h"
#include "tests/unit/search/SearchFixture.h"

namespace qp::test {
namespace {

constexpr SearchMode kAll = SearchMode::MatchAll;

std::vector<std::string> Saying(const std::string& word, int count) {
    std::vector<std::string> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back("Cookie " + std::to_string(i) + " says " + word + ".");
    return cookies;
}

// Sets the access (and, unless -1, modification) time of `path` to `atime` / `mtime`.
void SetTimes(const std::string& path, std::time_t atime, std::time_t mtime = -1) {
    struct timespec t[2] = {{atime, 0}, {mtime, 0}};
    if (mtime < 0) t[1].tv_nsec = UTIME_OMIT;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
}

class SpeedupLife : public SearchTest {
protected:
    std::size_t Hits(const std::string& word) { return FindAllPlaces(word, kAll).size(); }
    std::size_t NextHits(const std::string& word) { return FindNextPlaces(word, kAll).size(); }
};

TEST_F(SpeedupLife, CompilingOverACookieFileRemovesItsSpeedupFile) {
    const std::string dat = Make("c.dat", Saying("alpha", 300), true);
    const std::string idx = fs::CompanionPath(dat, ".idx");
    engine.SetFileTable({dat});
    ASSERT_EQ(Hits("alpha"), 300u);
    dir.write("other.dev", DevText(Saying("omega", 250)));
    ASSERT_EQ(engine.CompileDevFile(dir.file("other.dev"), dat).status, CCookieEngine::CompileStatus::Ok);
    EXPECT_FALSE(fs::Exists(idx));
    EXPECT_EQ(Hits("omega"), 250u);
    EXPECT_EQ(Hits("alpha"), 0u);
    EXPECT_EQ(NextHits("omega"), 250u);
}

// A speedup file older than its cookie file (put back from a copy, or left by another program
// that rewrote the cookie file) is not read: the blocks are searched, and the file goes.
TEST_F(SpeedupLife, ASpeedupFileOlderThanItsCookieFileIsNotTrusted) {
    const std::string dat = Make("c.dat", Saying("alpha", 300), true);
    const std::string idx = fs::CompanionPath(dat, ".idx");
    const std::string old = fs::ReadFile(idx).value();
    dir.write("other.dev", DevText(Saying("omega", 250)));
    ASSERT_EQ(engine.CompileDevFile(dir.file("other.dev"), dat).status, CCookieEngine::CompileStatus::Ok);
    engine.SetFileTable({dat});
    const auto st = fs::Status(dat);
    ASSERT_TRUE(st);
    for (bool findAll : {true, false}) {
        ASSERT_TRUE(fs::WriteFileAtomic(idx, old));
        SetTimes(idx, st->modifyTime - 10, st->modifyTime - 10);
        EXPECT_EQ(findAll ? Hits("omega") : NextHits("omega"), 250u);
        EXPECT_FALSE(fs::Exists(idx)) << "removed at the opening";
        ASSERT_TRUE(fs::WriteFileAtomic(idx, old));
        SetTimes(idx, st->modifyTime - 10, st->modifyTime - 10);
        EXPECT_EQ(findAll ? Hits("alpha") : NextHits("alpha"), 0u);
    }
    // One made after the cookie file is used as it is (here: the old text, on purpose).
    ASSERT_TRUE(fs::WriteFileAtomic(idx, old));
    EXPECT_EQ(Hits("alpha"), 250u) << "a speedup file that belongs is read in the file's place";
    // A file of the user's by that name, older than the cookie file, is not removed.
    const std::string mine = std::string("not a speedup file\0", 19) + std::string(2000, 'x');
    ASSERT_TRUE(fs::WriteFileAtomic(idx, mine));
    SetTimes(idx, st->modifyTime - 10, st->modifyTime - 10);
    EXPECT_EQ(Hits("omega"), 250u);
    EXPECT_EQ(fs::ReadFile(idx), mine);
}

TEST_F(SpeedupLife, NewTagInfoRemovesTheSpeedupFile) {
    const std::string dat = Make("c.dat", Saying("alpha", 120), true);
    const std::string idx = fs::CompanionPath(dat, ".idx");
    ASSERT_TRUE(fs::Exists(idx));
    format::TagInfo tags{"A title", "A description", "2.5", "hand made", 0};
    ASSERT_EQ(UpdateTagInfo(dat, tags), TagUpdateStatus::Ok);
    EXPECT_FALSE(fs::Exists(idx));
}

// Opening a cookie file whose speedup file has not been read for more than SpeedupAge days
// deletes it when CheckDelete is on, and says so once in the run.
TEST_F(SpeedupLife, SpeedupFilesUnreadForTooLongAreDeletedAtTheOpening) {
    const std::string a = Make("a.dat", Saying("alpha", 150), true);
    const std::string b = Make("b.dat", Saying("beta", 150), true);
    const std::string ia = fs::CompanionPath(a, ".idx"), ib = fs::CompanionPath(b, ".idx");
    const std::time_t now = scripted.clock.now;
    constexpr std::time_t kDay = 86400;
    const std::string told =
        "The file for 'temporary search speedup'\nhasn't been accessed in over 31 days.";
    const struct {
        const char* what;
        std::uint8_t checkDelete;
        std::int32_t days;
        std::time_t unreadFor;
        bool deleted;
    } cases[] = {
        {"31 days allowed, 32 unread", 1, 31, 32 * kDay, true},
        {"31 days allowed, 31 unread", 1, 31, 31 * kDay + kDay / 2, false},
        {"deleting switched off", 0, 31, 400 * kDay, false},
        {"999 days allowed", 1, 999, 400 * kDay, false},
        {"a stored age of 0 counts as one day", 1, 0, kDay / 2, false},
        {"a stored age below 0 counts as one day", 1, INT32_MIN, 2 * kDay, true},
        {"the largest stored age", 1, INT32_MAX, 60000 * kDay, false},
    };
    std::vector<std::string> shown;  // what the openings told (BuildSpeedup clears the list)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!fs::Exists(ia)) BuildSpeedup(a);
        scripted.messages.shown.clear();
        engine.settings.CheckDelete = c.checkDelete;
        engine.settings.SpeedupAge = c.days;
        SetTimes(ia, now - c.unreadFor);
        engine.SetFileTable({a});
        EXPECT_EQ(Hits("alpha"), 150u) << "found all the same";
        EXPECT_EQ(fs::Exists(ia), !c.deleted);
        for (const auto& m : scripted.messages.shown) shown.push_back(m.text);
    }
    ASSERT_EQ(shown.size(), 1u) << "told once in the run";
    EXPECT_NE(shown[0].find(told), std::string::npos) << shown[0];
    scripted.messages.shown.clear();

    // A search opens every file: the second one ages out quietly.
    engine.settings.CheckDelete = 1;
    engine.settings.SpeedupAge = 31;
    SetTimes(ib, now - 100 * kDay);
    engine.SetFileTable({a, b});
    EXPECT_EQ(Hits("beta"), 150u);
    EXPECT_FALSE(fs::Exists(ib));
    EXPECT_TRUE(scripted.messages.shown.empty());
}

}  // namespace
}  // namespace qp::test
