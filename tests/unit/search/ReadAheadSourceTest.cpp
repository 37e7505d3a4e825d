// SPDX-License-Identifier: MIT
// The block source that decodes ahead on the worker threads, across files: a file read ahead
// and then changed before the engine opens it is read anew, a file read ahead is used when it
// is the one the engine opens, and with one thread nothing is read ahead at all.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/WorkerPool.h"
#include "core/search/BlockSource.h"
#include "core/search/SearchEngine.h"
#include "tests/unit/search/SearchFixture.h"

namespace qp {
namespace {

using test::Place;

std::vector<std::string> WithTargets(int count, const std::set<int>& targets) {
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i)
        v.push_back("Cookie number " + std::to_string(i) + (targets.count(i) ? " target" : "") +
                    " and some words to make the block longer.\n");
    return v;
}

// The read-ahead source, with something done just before the engine opens a file.
class HookedSource : public IBlockSource {
public:
    explicit HookedSource(CCookieEngine& e) : inner(e) {}
    OpenedFile Open(std::int32_t file) override {
        if (beforeOpen) beforeOpen(file);
        return inner.Open(file);
    }
    Block Decode(std::uint32_t block) override { return inner.Decode(block); }
    void Close() override { inner.Close(); }

    ReadAheadBlockSource inner;
    std::function<void(std::int32_t)> beforeOpen;
};

class ReadAheadSource : public test::SearchTest {
protected:
    ReadAheadSource() { engine.work.workerThreads = std::max(4u, WorkerPool::DefaultThreads()); }

    std::vector<Place> FindAllThrough(IBlockSource& source, const std::string& query) {
        CSearchEngine s(engine, &source);
        s.SetQueryText(query);
        s.FindAll();
        std::vector<Place> out;
        for (const auto& h : s.Hits()) out.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
        return out;
    }
};

TEST_F(ReadAheadSource, FilesThatFollowAreTakenFromTheReadAhead) {
    engine.SetFileTable({Make("a.dat", WithTargets(250, {3, 249})),
                         Make("b.dat", WithTargets(150, {120})),
                         Make("c.dat", WithTargets(120, {0, 119}))});
    HookedSource source(engine);
    EXPECT_EQ(FindAllThrough(source, "target"),
              (std::vector<Place>{{0, 3}, {0, 249}, {1, 120}, {2, 0}, {2, 119}}));
    EXPECT_EQ(source.inner.FilesTakenAhead(), 2u);
    EXPECT_TRUE(scripted.messages.shown.empty());
    // Once the run is over no cookie file is held open.
    std::size_t held = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(fd.path(), ec);
        if (!ec && target.string().find(dir.path()) == 0) ++held;
    }
    EXPECT_EQ(held, 0u);
}

// A file changed between its read-ahead and the engine's opening of it: the blocks are those
// of the file the engine opened, whether the file was replaced by another or rewritten in place.
TEST_F(ReadAheadSource, AFileChangedAfterItsReadAheadIsReadAnew) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced");
        const std::string a = Make("a.dat", WithTargets(250, {3}));
        const std::string b = Make("b.dat", WithTargets(150, {120}));
        const std::string c = Make("c.dat", WithTargets(120, {7}));
        const std::string other = Make("other.dat", WithTargets(310, {1, 300}));
        engine.SetFileTable({a, b, c});
        HookedSource source(engine);
        source.beforeOpen = [&](std::int32_t file) {
            if (file != 1) return;
            if (inPlace)
                dir.write("b.dat", dir.read("other.dat"));
            else
                std::filesystem::rename(other, b);
        };
        EXPECT_EQ(FindAllThrough(source, "target"),
                  (std::vector<Place>{{0, 3}, {1, 1}, {1, 300}, {2, 7}}));
        EXPECT_EQ(source.inner.FilesTakenAhead(), 1u);  // only c
        EXPECT_TRUE(scripted.messages.shown.empty());
    }
}

// Files with speedup files are scanned through them; the files after them are read ahead
// while they are.
TEST_F(ReadAheadSource, FilesWithSpeedupFilesAreNotReadAhead) {
    engine.SetFileTable({Make("a.dat", WithTargets(250, {3}), true),
                         Make("b.dat", WithTargets(150, {120})),
                         Make("c.dat", WithTargets(120, {7}), true),
                         Make("d.dat", WithTargets(120, {8}))});
    HookedSource source(engine);
    EXPECT_EQ(FindAllThrough(source, "target"),
              (std::vector<Place>{{0, 3}, {1, 120}, {2, 7}, {3, 8}}));
    EXPECT_EQ(source.inner.FilesTakenAhead(), 2u);  // b and d
}

TEST_F(ReadAheadSource, OneThreadReadsNothingAhead) {
    engine.work.workerThreads = 1;
    engine.SetFileTable({Make("a.dat", WithTargets(250, {3})), Make("b.dat", WithTargets(150, {1}))});
    HookedSource source(engine);
    EXPECT_EQ(FindAllThrough(source, "target"), (std::vector<Place>{{0, 3}, {1, 1}}));
    EXPECT_EQ(source.inner.FilesTakenAhead(), 0u);
    EXPECT_EQ(WorkerPool::LiveWorkers(), 0u);
}

// Find Next that finds its cookie in the first block does not wait for the blocks decoded
// ahead of it, and the next Find Next goes on right after the cookie found.
TEST_F(ReadAheadSource, FindNextRunsOneAfterTheOther) {
    engine.SetFileTable({Make("a.dat", WithTargets(950, {0, 1, 500, 949})),
                         Make("b.dat", WithTargets(150, {2}))});
    ReadAheadBlockSource source(engine);
    CSearchEngine s(engine, &source);
    s.SetQueryText("target");
    std::vector<Place> got;
    for (int runs = 0; runs < 10; ++runs) {
        if (s.FindNext() != FindOutcome::Found) break;
        got.push_back({engine.search.searchFile, engine.search.searchCookie});
        s.AdvancePosition();
    }
    EXPECT_EQ(got, (std::vector<Place>{{0, 0}, {0, 1}, {0, 500}, {0, 949}, {1, 2}}));
}

}  // namespace
}  // namespace qp
