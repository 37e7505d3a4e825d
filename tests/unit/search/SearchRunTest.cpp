// SPDX-License-Identifier: MIT
// Find Next and Find All runs: order, outcomes, the search position, Stop, progress, the hit
// list and its limit, and files that are damaged, missing or have a speedup file that does not
// fit them.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/search/SearchEngine.h"
#include "tests/unit/search/SearchFixture.h"

namespace qp {
namespace {

using test::Place;
using test::SearchTest;
constexpr auto kAll = SearchMode::MatchAll;
constexpr auto kAny = SearchMode::MatchAny;

// "Cookie number i", with " target" in the cookies named.
std::vector<std::string> WithTargets(int count, const std::set<int>& targets,
                                     const std::string& word = "target") {
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i)
        v.push_back("Cookie number " + std::to_string(i) + (targets.count(i) ? " " + word : "") +
                    "\n");
    return v;
}

// The engine's block source with faults and a record of the blocks asked for.
class FaultySource : public IBlockSource {
public:
    explicit FaultySource(CCookieEngine& e) : inner(e) {}
    OpenedFile Open(std::int32_t file) override {
        OpenedFile r = inner.Open(file);
        if (afterOpen) afterOpen(r);
        decoded.clear();
        return r;
    }
    Block Decode(std::uint32_t block) override {
        decoded.push_back(block);
        Block r = inner.Decode(block);
        if (damaged.count(block)) r = {{}, BlockStatus::Damaged};
        if (missing.count(block)) r = {};
        return r;
    }
    void Close() override { inner.Close(); }

    EngineBlockSource inner;
    std::function<void(const OpenedFile&)> afterOpen;
    std::set<std::uint32_t> damaged, missing;
    std::vector<std::uint32_t> decoded;
};

class Runs : public SearchTest, public ::testing::WithParamInterface<bool> {
protected:
    bool speedup() const { return GetParam(); }
};

TEST_P(Runs, FindNextStopsAtEachMatchInOrderThenFinishes) {
    engine.SetFileTable({Make("a.dat", WithTargets(250, {3, 7, 150}), speedup()),
                         Make("b.dat", WithTargets(120, {0, 119}), speedup())});
    search.SetQueryText("TARGET");
    const std::vector<Place> expected{{0, 3}, {0, 7}, {0, 150}, {1, 0}, {1, 119}};
    for (const Place& p : expected) {
        engine.fetchRequest = kFetchRandom;
        ASSERT_EQ(search.FindNext(), FindOutcome::Found);
        EXPECT_EQ((Place{engine.search.searchFile, engine.search.searchCookie}), p);
        EXPECT_EQ(engine.fetchRequest, kFetchSearchHit);
        search.AdvancePosition();
    }
    EXPECT_TRUE(scripted.messages.shown.empty());
    EXPECT_EQ(search.FindNext(), FindOutcome::Exhausted);
    EXPECT_TRUE(scripted.messages.Saw("Finished searching all the cookie files."));
    EXPECT_TRUE(search.AtStart());
    // The next Find Next starts again with the first cookie of the first file.
    ASSERT_EQ(search.FindNext(), FindOutcome::Found);
    EXPECT_EQ((Place{engine.search.searchFile, engine.search.searchCookie}), (Place{0, 3}));
    // Changing the mode starts afresh as well.
    search.AdvancePosition();
    search.SetMode(kAny);
    ASSERT_EQ(search.FindNext(), FindOutcome::Found);
    EXPECT_EQ((Place{engine.search.searchFile, engine.search.searchCookie}), (Place{0, 3}));
    EXPECT_EQ(scripted.progress.titles.back(), CSearchEngine::kMatchAnyText);
}

TEST_P(Runs, FindAllListsEveryMatchOnceAndReportsProgress) {
    engine.SetFileTable({Make("a.dat", WithTargets(250, {3, 7, 150}), speedup()),
                         Make("b.dat", WithTargets(120, {3, 7}), speedup())});
    engine.search.searchFile = 1;
    engine.search.searchCookie = 50;
    scripted.progress.titles.clear();
    scripted.progress.positions.clear();
    // Match-any meets both words in some cookies; each cookie is listed once.
    std::vector<Place> every;
    for (std::uint32_t i = 0; i < 250; ++i) every.push_back({0, i});
    for (std::uint32_t i = 0; i < 120; ++i) every.push_back({1, i});
    EXPECT_EQ(FindAllPlaces("target cookie", kAny), every);
    EXPECT_EQ(FindAllPlaces("target cookie", kAll),
              (std::vector<Place>{{0, 3}, {0, 7}, {0, 150}, {1, 3}, {1, 7}}));
    // Two hits in different files with the same cookie number are both listed.
    EXPECT_EQ(search.HitCount(), 5u);
    EXPECT_EQ(search.Hit(3).preview, "Cookie number 3 target ...");
    EXPECT_FALSE(search.Stopped());
    EXPECT_TRUE(search.AtStart());
    const auto& t = scripted.progress.titles;
    EXPECT_NE(std::find(t.begin(), t.end(), CSearchEngine::kMatchAllText), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "Searching the whole archive 1/2 (0 found)..."),
              t.end());
    EXPECT_EQ(t.back(), "Searching the whole archive 2/2 (5 found)...");
    // The bar shows the progress within each file, once per 100 cookies.
    const std::vector<int> perFile{0, 40, 80, 0, 83};
    const auto& pos = scripted.progress.positions;
    ASSERT_GE(pos.size(), perFile.size());
    EXPECT_EQ(std::vector<int>(pos.end() - 5, pos.end()), perFile);
    EXPECT_EQ(scripted.progress.opens, scripted.progress.closes);
    EXPECT_FALSE(engine.keepOpen);
    search.FreeHits();
    EXPECT_EQ(search.HitCount(), 0u);
}

// Stop at every moment of a run: the next Find Next goes on from there, and the matches
// found, with their numbers, are the same as without a Stop.
TEST_P(Runs, StopThenFindNextSkipsNoCookie) {
    engine.SetFileTable({Make("a.dat", WithTargets(450, {0, 99, 100, 101, 250, 449}), speedup()),
                         Make("b.dat", WithTargets(60, {}), speedup()),
                         Make("c.dat", WithTargets(230, {5, 199, 200}), speedup())});
    // The first runs make the word indexes; the runs below go through them.
    const auto expected = FindNextPlaces("target", kAll);
    ASSERT_EQ(expected.size(), 9u);
    scripted.progress.positions.clear();
    ASSERT_EQ(FindNextPlaces("target", kAll), expected);
    // Every position set in all those runs is a moment at which Stop can come.
    const std::size_t moments = scripted.progress.positions.size();
    for (std::size_t stopAt = 0; stopAt < moments; ++stopAt) {
        search.SetQueryText("target");
        scripted.progress.positions.clear();
        std::vector<Place> got;
        int stops = 0;
        for (int runs = 0; runs < 50; ++runs) {
            const std::size_t before = scripted.progress.positions.size();
            scripted.progress.stopAtCall =
                stops || before > stopAt ? -1 : static_cast<int>(stopAt - before);
            const std::int32_t request = engine.fetchRequest = kFetchRandom;
            const FindOutcome o = search.FindNext();
            if (o == FindOutcome::Exhausted) break;
            if (o == FindOutcome::Stopped) {
                ++stops;
                EXPECT_TRUE(search.Stopped());
                EXPECT_EQ(engine.fetchRequest, request);
                continue;
            }
            got.push_back({engine.search.searchFile, engine.search.searchCookie});
            search.AdvancePosition();
        }
        EXPECT_EQ(got, expected) << "Stop at moment " << stopAt;
        EXPECT_EQ(stops, 1) << "Stop at moment " << stopAt;
    }
    scripted.progress.stopAtCall = -1;
}

TEST_P(Runs, StopDuringFindAllKeepsTheHitsSoFar) {
    engine.SetFileTable({Make("a.dat", WithTargets(450, {10, 120, 320}), speedup())});
    scripted.progress.stopAtCall = 2;  // the position set after cookie 199
    EXPECT_EQ(FindAllPlaces("target", kAll), (std::vector<Place>{{0, 10}, {0, 120}}));
    EXPECT_TRUE(search.Stopped());
    EXPECT_TRUE(search.AtStart());
    scripted.progress.stopAtCall = -1;
}

TEST_P(Runs, FindAllEndsOneHitPastTheLimit) {
    std::vector<std::string> cookies(32900, "x\n");
    engine.SetFileTable({Make("many.dat", cookies, speedup())});
    search.SetQueryText(" ");  // no words: every cookie matches in match-all mode
    search.FindAll();
    EXPECT_EQ(search.HitCount(), CSearchEngine::kHitLimit + 1);
    EXPECT_EQ(search.Hits().back().cookie, static_cast<std::int32_t>(CSearchEngine::kHitLimit));
    EXPECT_FALSE(search.Stopped());
    // Without a limit the whole file is listed.
    CSearchEngine::FindAllOptions all;
    all.hitLimit = 0;
    search.FindAll(all);
    EXPECT_EQ(search.HitCount(), 32900u);
}

TEST_P(Runs, PercentLinesInsideACookieAreText) {
    std::vector<std::string> cookies = {"Save 50%%\n", "a %% b\n%% \nwith target\n", "target\n"};
    for (int i = 0; i < 60; ++i) cookies.push_back("Filler text of the kind nobody looks for.\n");
    engine.SetFileTable({Make("p.dat", cookies, speedup())});
    EXPECT_EQ(FindAllPlaces("target", kAll), (std::vector<Place>{{0, 1}, {0, 2}}));
    EXPECT_EQ(search.Hit(0).preview, "a    b     with target ...");
}

TEST_P(Runs, AFileThatIsGoneIsReportedOnceAndTheOthersAreSearched) {
    const std::string a = Make("a.dat", WithTargets(150, {140}), speedup());
    const std::string gone = Make("gone.dat", WithTargets(150, {1}), speedup());
    const std::string c = Make("c.dat", WithTargets(150, {2}), speedup());
    engine.SetFileTable({a, gone, c});
    fs::Remove(gone);
    EXPECT_EQ(FindAllPlaces("target", kAll), (std::vector<Place>{{0, 140}, {2, 2}}));
    EXPECT_EQ(scripted.messages.shown.size(), 1u);
    EXPECT_TRUE(scripted.messages.Saw("gone.dat\r\ncannot be opened"));
    EXPECT_EQ(FindNextPlaces("target", kAll), (std::vector<Place>{{0, 140}, {2, 2}}));
}

TEST_P(Runs, ResumingInsideAFileStartsAtThePositionsCookie) {
    FaultySource source(engine);
    CSearchEngine s(engine, &source);
    engine.SetFileTable({Make("a.dat", WithTargets(400, {10, 260, 390}), speedup())});
    s.SetQueryText("target");
    engine.search.searchCookie = 250;  // set from outside, as the results dialog does
    ASSERT_EQ(s.FindNext(), FindOutcome::Found);
    EXPECT_EQ(engine.search.searchCookie, 260u);
    if (!speedup())
        EXPECT_EQ(source.decoded, (std::vector<std::uint32_t>{2}));
    else
        EXPECT_TRUE(source.decoded.empty());
    s.AdvancePosition();
    ASSERT_EQ(s.FindNext(), FindOutcome::Found);
    EXPECT_EQ(engine.search.searchCookie, 390u);
}

TEST_P(Runs, TheEnginesCurrentCookieIsLeftAlone) {
    const std::string a = Make("a.dat", WithTargets(150, {140}), speedup());
    const std::string b = Make("b.dat", WithTargets(150, {}), speedup());
    engine.SetFileTable({a, b});
    engine.fetchRequest = kFetchRandom;
    ASSERT_TRUE(engine.FetchCookie());
    const std::string path = engine.current.currentPath;
    const std::uint32_t cookie = engine.current.cookieNumber;
    FindAllPlaces("target", kAll);
    search.SetQueryText("nothing");
    EXPECT_EQ(search.FindNext(), FindOutcome::Exhausted);
    EXPECT_EQ(engine.current.currentPath, path);
    EXPECT_EQ(engine.current.cookieNumber, cookie);
    EXPECT_FALSE(engine.keepOpen);
}

INSTANTIATE_TEST_SUITE_P(BlocksAndSpeedup, Runs, ::testing::Bool(), test::SourceName);

TEST_F(SearchTest, NoFilesFinishAtOnce) {
    engine.SetFileTable({});
    search.SetQueryText("x");
    EXPECT_EQ(search.FindNext(), FindOutcome::Exhausted);
    search.FindAll();
    EXPECT_EQ(search.HitCount(), 0u);
    EXPECT_FALSE(search.Stopped());
}

TEST_F(SearchTest, SelectHitAndEndCycleSetTheEnginesRequest) {
    engine.SetFileTable({Make("a.dat", WithTargets(10, {4})), Make("b.dat", WithTargets(10, {6}))});
    FindAllPlaces("target", kAll);
    search.SelectHit(1);
    EXPECT_EQ((Place{engine.search.searchFile, engine.search.searchCookie}), (Place{1, 6}));
    EXPECT_EQ(engine.fetchRequest, kFetchSearchHit);
    ASSERT_TRUE(engine.FetchCookie());
    EXPECT_EQ(engine.DisplayText(), "Cookie number 6 target");
    search.SelectHit(2);  // out of range: nothing happens
    EXPECT_EQ(engine.search.searchCookie, 6u);
    engine.search.searchCycle = true;
    search.EndCycle();
    EXPECT_EQ(engine.search.searchCookie, 0u);
    EXPECT_FALSE(engine.search.searchCycle);
    EXPECT_EQ(engine.fetchRequest, kFetchRandom);
}

// A damaged block is reported once; the blocks after it are still searched, since each block
// is coded on its own. A block outside the file ends that file.
TEST_F(SearchTest, DamagedBlocksAreReportedOnceAndSkipped) {
    FaultySource source(engine);
    CSearchEngine s(engine, &source);
    engine.SetFileTable({Make("a.dat", WithTargets(600, {5, 150, 160, 250, 350, 450, 550})),
                         Make("b.dat", WithTargets(50, {7}))});
    source.damaged = {1, 2};
    source.missing = {4};
    s.SetQueryText("target");
    s.FindAll();
    std::vector<Place> got;
    for (const auto& h : s.Hits()) got.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
    EXPECT_EQ(got, (std::vector<Place>{{0, 5}, {0, 350}, {1, 7}}));
    ASSERT_EQ(scripted.messages.shown.size(), 1u);
    EXPECT_EQ(scripted.messages.shown[0].text, "The cookie file\r\n" + dir.file("a.dat") +
                                                   "\r\nis damaged: cookie 101 cannot be read.");
    EXPECT_EQ(source.decoded.size(), 1u);  // b.dat
    scripted.messages.shown.clear();
    s.SetQueryText("target");
    std::vector<Place> next;
    for (FindOutcome o; (o = s.FindNext()) == FindOutcome::Found; s.AdvancePosition())
        next.push_back({engine.search.searchFile, engine.search.searchCookie});
    EXPECT_EQ(next, got);
}

// A file that cannot be opened is named once, with its path, and the others are searched.
TEST_F(SearchTest, AFileThatCannotBeOpenedIsNamedAndPassedBy) {
    const std::string gone = dir.file("gone.dat");
    engine.SetFileTable({gone, Make("b.dat", WithTargets(50, {7}))});
    search.SetQueryText("target");
    search.FindAll();
    ASSERT_EQ(search.Hits().size(), 1u);
    EXPECT_EQ(search.Hits()[0].file, 1);
    ASSERT_EQ(scripted.messages.shown.size(), 1u);
    EXPECT_EQ(scripted.messages.shown[0].text,
              "The cookie file\r\n" + gone + "\r\ncannot be opened; it was not searched.");
}

// The same for a block whose bytes were overwritten on disk.
TEST_F(SearchTest, ABlockDamagedOnDiskEndsNoRun) {
    const std::string dat = Make("d.dat", WithTargets(300, {5, 150, 250}));
    std::string bytes = dir.read("d.dat");
    const std::uint32_t indexSize =
        format::GetBE32(reinterpret_cast<const std::uint8_t*>(&bytes[300]));
    const auto* index = reinterpret_cast<const std::uint8_t*>(&bytes[304]);
    const std::size_t from = 304 + indexSize + format::GetBE32(index + 4);
    const std::size_t to = 304 + indexSize + format::GetBE32(index + 8);
    for (std::size_t i = from; i < to; ++i) bytes[i] = static_cast<char>(0xFF);
    dir.write("d.dat", bytes);
    engine.SetFileTable({dat});
    const auto all = FindAllPlaces("target", kAll);
    EXPECT_NE(std::find(all.begin(), all.end(), Place{0, 5}), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), Place{0, 250}), all.end());
    EXPECT_LE(scripted.messages.shown.size(), 1u);
    EXPECT_FALSE(search.Stopped());
}

// Speedup files that do not fit their cookie file: the cookies a speedup file lacks are read
// from the blocks, so every run finds what it finds without one.
TEST_F(SearchTest, ASpeedupFileThatEndsEarlyOrHoldsJunkFallsBackToTheBlocks) {
    const auto cookies = WithTargets(450, {3, 120, 260, 449});
    const std::string dat = Make("s.dat", cookies, true);
    engine.SetFileTable({dat});
    const std::string idx = fs::CompanionPath(dat, ".idx");
    const std::string full = fs::ReadFile(idx).value();
    const std::vector<Place> expected{{0, 3}, {0, 120}, {0, 260}, {0, 449}};
    struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut inside a cookie", full.substr(0, full.size() / 2)},
        {"cut after a delimiter", full.substr(0, full.find("Cookie number 200\r\n"))},
        {"a cookie longer than any block", std::string(400000, 'x')},
        {"no line ends", std::string(2000, ' ')},
        {"more cookies than the file", full + full},
    };
    for (const auto& c : cases) {
        test::TempDir unused;
        ASSERT_TRUE(fs::WriteFileAtomic(idx, c.text));
        EXPECT_EQ(FindAllPlaces("target", kAll), expected) << c.what;
        EXPECT_EQ(FindNextPlaces("target", kAll), expected) << c.what;
        EXPECT_TRUE(scripted.messages.shown.size() <= 1u) << c.what;
        scripted.messages.shown.clear();
    }
}

TEST_F(SearchTest, ASpeedupFileDeletedAfterTheOpeningFallsBackToTheBlocks) {
    FaultySource source(engine);
    CSearchEngine s(engine, &source);
    const std::string dat = Make("s.dat", WithTargets(250, {3, 240}), true);
    engine.SetFileTable({dat});
    source.afterOpen = [&](const IBlockSource::OpenedFile& f) {
        EXPECT_TRUE(f.speedup);
        fs::Remove(fs::CompanionPath(f.path, ".idx"));
    };
    s.SetQueryText("target");
    s.FindAll();
    ASSERT_EQ(s.HitCount(), 2u);
    EXPECT_EQ(s.Hit(1).cookie, 240);
    EXPECT_EQ(source.decoded, (std::vector<std::uint32_t>{0, 1, 2}));
}

// A Find Next in a speedup file goes on at the offset where the last one ended; an offset saved
// for another cookie (the position was moved from outside) is not used.
TEST_F(SearchTest, SpeedupResumeOffsetBelongsToItsCookie) {
    const std::string dat = Make("s.dat", WithTargets(300, {3, 4, 150, 299}), true);
    engine.SetFileTable({dat});
    search.SetQueryText("target");
    ASSERT_EQ(search.FindNext(), FindOutcome::Found);
    EXPECT_EQ(engine.search.searchCookie, 3u);
    search.AdvancePosition();
    ASSERT_EQ(search.FindNext(), FindOutcome::Found);
    EXPECT_EQ(engine.search.searchCookie, 4u);
    engine.search.searchCookie = 100;  // the offset saved is for cookie 5
    ASSERT_EQ(search.FindNext(), FindOutcome::Found);
    EXPECT_EQ(engine.search.searchCookie, 150u);
    search.AdvancePosition();
    ASSERT_EQ(search.FindNext(), FindOutcome::Found);
    EXPECT_EQ(engine.search.searchCookie, 299u);
}

}  // namespace
}  // namespace qp
