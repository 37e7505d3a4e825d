// SPDX-License-Identifier: MIT
// Whole-file work on the worker pool must be indistinguishable from the work on one thread:
// the same cookie files byte for byte, the same copies, messages and verdicts on damaged
// blocks, and Stop that leaves no file and no thread behind.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/BlockReadAhead.h"
#include "core/engine/CookieEngine.h"
#include "core/engine/WorkerPool.h"
#include "core/platform/FileSystem.h"
#include "tests/support/EngineFixture.h"

namespace qp {
namespace {

using test::EngineTest;

// Under ThreadSanitizer the tests keep their shape (block counts, read-ahead windows, moments
// of Stop) with shorter cookie texts and a corpus cut to the first cookies of each collection.
using test::kUnderTsan;
// Under ThreadSanitizer a length shrinks to an eighth but never below 12 bytes: 600 becomes 75,
// while 50 would give 6 and so becomes 12.
constexpr std::size_t Len(std::size_t bytes) {
    return kUnderTsan ? std::max<std::size_t>(bytes / 8, 12) : bytes;
}
constexpr std::size_t kTsanCookiesPerCollection = 30;

// Enough workers to interleave, also on a machine with few cores.
const unsigned kMany = std::max(4u, WorkerPool::DefaultThreads());

// Threads of this process right now.
std::size_t ThreadsNow() {
    std::size_t n = 0;
    // Linux keeps one directory per thread here, the calling thread included. If the folder can't
    // be opened the count is 0.
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (auto* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}

// Whether no worker runs any more and the threads of this process come back to `count`. A
// joined thread may still be listed for a moment while the system takes it down; under
// ThreadSanitizer its own helper thread comes and goes, so only the workers are counted there.
bool ThreadsBackTo(std::size_t count) {
    // This is tested without waiting: a worker still alive at the moment of the call is a failure,
    // and only the system's list of threads below gets time to settle.
    if (WorkerPool::LiveWorkers() != 0) return false;
    if (kUnderTsan) return true;
    // Polls at most 200 times with 5 ms between, about a second in all, and leaves as soon as the
    // count is no longer too high. The final comparison is for equality, so ending with fewer
    // threads than before fails as well.
    for (int i = 0; i < 200 && ThreadsNow() > count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ThreadsNow() == count;
}

// The entries of a folder, "." and ".." left out (so temporaries show).
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (auto* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    // readdir gives names in no fixed order; sorting lets the tests compare the result with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

constexpr char kFortunes[] = "/usr/share/games/fortunes";

// The fortune collections of this machine as Dev texts ("%" lines made "%%" lines), by name.
std::vector<std::pair<std::string, std::string>> FortuneCollections() {
    std::vector<std::string> names;
    for (const std::string& path : test::FortuneFiles(kFortunes))
        names.push_back(path.substr(path.rfind('/') + 1));
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& n : names) {
        // A collection that can't be read becomes an empty text under its name instead of ending
        // the run.
        const std::string text = fs::ReadFile(std::string(kFortunes) + "/" + n).value_or("");
        out.emplace_back(n, test::FortuneDevText(text, kUnderTsan ? kTsanCookiesPerCollection : 0));
    }
    return out;
}

// English-like text of about `bytes` bytes, holding no delimiter line.
std::string Words(std::size_t bytes, std::uint32_t seed) {
    std::string s = test::SyntheticCorpus(bytes, seed);
    // The search begins again from the start after each removal, because erasing can join the
    // pieces around it into a new delimiter: "%%%\n%\n" becomes "%%\n", which the next pass
    // removes too.
    for (std::size_t at; (at = s.find("%%\n")) != std::string::npos;) s.erase(at, 3);
    // Taking the smaller size means resize can only cut, never pad with NUL bytes; after the
    // removals above the text may be shorter than asked for.
    s.resize(std::min(s.size(), bytes));
    return s;
}

// Text that compresses to more than it is: no model finds anything to predict in it.
std::string Noise(std::size_t bytes, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s;
    // Counts the bytes kept, not the bytes drawn, so the result has exactly the length asked for
    // although line ends, NUL and 0x1A are thrown away. The same seed gives the same text again.
    while (s.size() < bytes) {
        const char c = static_cast<char>(rng() & 0xFF);
        if (c != '\r' && c != '\n' && c != '\x1A' && c != '\0') s += c;
    }
    return s;
}

// --- The pool itself -----------------------------------------------------------------------

TEST(WorkerPoolTest, EveryTaskRunsOnceAndNoWorkerNumberRunsTwiceAtOnce) {
    constexpr int kTasks = 400;
    // The counters and flags are declared outside the pool's scope, since tasks still write to
    // them while the pool's destructor empties the queue.
    std::vector<std::atomic<int>> runs(kTasks);
    std::vector<std::atomic<int>> busy(kMany);
    std::atomic<bool> overlap{false}, badNumber{false};
    {
        WorkerPool pool(kMany);
        EXPECT_EQ(pool.Threads(), kMany);
        for (int i = 0; i < kTasks; ++i)
            pool.Submit([&, i](unsigned worker) {
                // A number out of range would index past the end of busy, so the task only raises
                // the flag and returns; its run then stays uncounted.
                if (worker >= kMany) {
                    badNumber = true;
                    return;
                }
                // fetch_add returns the value from before. Anything but 0 means another task is
                // between its own fetch_add and fetch_sub under the same worker number.
                if (busy[worker].fetch_add(1) != 0) overlap = true;
                // Pauses of 0 to 120 microseconds, depending on the task, make workers finish out
                // of step and widen the time in which an overlap would show.
                std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 20));
                ++runs[i];
                busy[worker].fetch_sub(1);
            });
        // The destructor runs what is still queued before it joins.
    }
    EXPECT_FALSE(overlap);
    EXPECT_FALSE(badNumber);
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
}

TEST(WorkerPoolTest, WorkersStartOnlyWhenWorkArrivesAndLeaveWithThePool) {
    const std::size_t before = ThreadsNow();
    {
        WorkerPool pool(kMany);
        EXPECT_EQ(pool.Started(), 0u);
        // Declared after the pool and therefore destroyed before it, so the test has to see both
        // tasks counted before the scope ends; a task still queued would otherwise write to a dead
        // counter in the pool's destructor.
        std::atomic<int> done{0};
        for (int i = 0; i < 2; ++i) pool.Submit([&](unsigned) { ++done; });
        EXPECT_LE(pool.Started(), 2u);
        // Tasks one after another need no more than one worker each time they find it idle.
        while (done < 2) std::this_thread::yield();
    }
    EXPECT_TRUE(ThreadsBackTo(before));
    // Zero asks for the default number of threads; another number is taken as it is.
    EXPECT_EQ(WorkerPool::Resolve(0), WorkerPool::DefaultThreads());
    EXPECT_EQ(WorkerPool::Resolve(3), 3u);
}

// --- Compiling ------------------------------------------------------------------------------

class Parallel : public EngineTest {
protected:
    Parallel() { engine.settings.CheckCookies = 0; }

    // Compiles dir/name.dev into dir/name-T.dat with `threads`; the result and the file.
    struct Compiled {
        CCookieEngine::CompileResult result;
        std::string bytes;
        bool exists = false;
        // The progress values in the order they were reported, so comparing two runs also compares
        // how many calls were made.
        std::vector<int> positions;
    };
    Compiled Compile(const std::string& name, unsigned threads) {
        engine.work.workerThreads = threads;
        // The scripted progress goes on collecting from run to run; without clearing it the
        // positions of the run before would be counted in this one.
        scripted.progress.positions.clear();
        // The thread count is part of the file name. kMany is at least 4, so a run on one thread
        // and a run on many never write over each other's result.
        const std::string dat = dir.file(name + "-" + std::to_string(threads) + ".dat");
        Compiled c;
        c.result = engine.CompileDevFile(dir.file(name + ".dev"), dat);
        c.exists = fs::Exists(dat);
        c.bytes = dir.read(fs::BaseName(dat));
        c.positions = scripted.progress.positions;
        return c;
    }
    static void ExpectSame(const Compiled& one, const Compiled& many) {
        EXPECT_EQ(one.result.status, many.result.status);
        EXPECT_EQ(one.result.cookies, many.result.cookies);
        EXPECT_EQ(one.result.failedBlock, many.result.failedBlock);
        EXPECT_EQ(one.result.error, many.result.error);
        EXPECT_EQ(one.exists, many.exists);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files when they
        // differ.
        EXPECT_TRUE(one.bytes == many.bytes) << "the cookie files differ";
        if (one.result.status != CCookieEngine::CompileStatus::TooLarge) {
            EXPECT_EQ(one.positions, many.positions);
        } else {
            // A block that does not fit shows when it comes back from its worker: the reading
            // may have gone on a little meanwhile.
            ASSERT_LE(one.positions.size(), many.positions.size());
            // std::equal reads as many elements of the second list as the first one has. The
            // ASSERT before it leaves the function when the second list is shorter, which keeps
            // this within bounds.
            EXPECT_TRUE(
                std::equal(one.positions.begin(), one.positions.end(), many.positions.begin()));
        }
    }

    // What a plain-text copy of dir/from did with `threads`: its answer, its messages, the
    // file written (or left as it was) and what the engine reports afterwards.
    struct Copied {
        bool ok = false;
        std::vector<std::string> messages;
        std::string bytes;
        bool exists = false;
        bool complete = false;
        bool speedupExists = false;
        std::vector<int> positions;
    };
    Copied Copy(const std::string& from, const std::string& to, unsigned threads,
                bool speedup = false, std::vector<MsgResult> answers = {}) {
        engine.work.workerThreads = threads;
        scripted.messages.shown.clear();
        // Replaces the whole list of answers, so one left unused by an earlier run can't answer a
        // question in this one.
        scripted.messages.answers.assign(answers.begin(), answers.end());
        scripted.progress.positions.clear();
        Copied c;
        // The engine is told through its own state which file to copy. Both paths are set for
        // either kind of copy, because BuildSpeedupFile is given only the cookie count and no file
        // name.
        engine.current.currentPath = dir.file(from);
        engine.work.outputPath = dir.file(to);
        if (speedup) {
            c.ok = engine.BuildSpeedupFile(engine.current.cookieCount);
        } else {
            c.ok = engine.WritePlainTextCopy(dir.file(to));
        }
        for (const auto& m : scripted.messages.shown) c.messages.push_back(m.text);
        c.exists = fs::Exists(dir.file(to));
        c.bytes = dir.read(to);
        // These answers describe the run that has just ended, so they are collected before
        // anything else uses the engine.
        c.complete = engine.LastCopyComplete();
        c.speedupExists = engine.current.speedupExists;
        c.positions = scripted.progress.positions;
        return c;
    }
    static void ExpectSame(const Copied& one, const Copied& many) {
        EXPECT_EQ(one.ok, many.ok);
        EXPECT_EQ(one.messages, many.messages);
        EXPECT_EQ(one.exists, many.exists);
        EXPECT_TRUE(one.bytes == many.bytes) << "the copies differ";
        EXPECT_EQ(one.complete, many.complete);
        EXPECT_EQ(one.speedupExists, many.speedupExists);
        // Unlike a compile that meets a block too large, a copy must report exactly the same
        // progress on many threads, even when it is stopped or finds damage.
        EXPECT_EQ(one.positions, many.positions);
    }

    // A Dev file of `cookies` cookies of varied length (up to `longest` bytes), so blocks take
    // varied times.
    std::string VariedDev(int cookies, std::uint32_t seed = 7, std::size_t longest = 420) {
        // Lengths asked of Words run from a twentieth of the limit to one byte below it: with 420
        // that is 21 + (0 to 398), so 21 to 419 bytes. Cookie i takes seed + i, which makes the
        // texts differ yet come out the same in each run.
        longest = Len(longest);
        std::mt19937 rng(seed);
        std::vector<std::string> texts;
        for (int i = 0; i < cookies; ++i)
            texts.push_back(Words(longest / 20 + rng() % (longest - longest / 20),
                                  seed + static_cast<std::uint32_t>(i)) +
                            "\n");
        return test::DevText(texts);
    }
};

TEST_F(Parallel, TheFortuneCollectionsCompileToTheSameBytesOnOneThreadAndOnMany) {
    const auto collections = FortuneCollections();
    if (collections.empty()) GTEST_SKIP() << "no fortune collections in " << kFortunes;
    std::string whole;
    for (const auto& [name, dev] : collections) whole += dev;
    auto all = collections;
    // The joined text is compiled last under its own name, and the file whole-1.dat it leaves is
    // what the copies at the end read.
    all.emplace_back("whole", whole);
    for (const auto& [name, dev] : all) {
        SCOPED_TRACE(name);
        dir.write(name + ".dev", dev);
        const Compiled one = Compile(name, 1);
        const Compiled many = Compile(name, kMany);
        ASSERT_EQ(one.result.status, CCookieEngine::CompileStatus::Ok);
        ExpectSame(one, many);
    }
    // ... and the whole reads back alike.
    engine.current.cookieCount = 0;
    // Both copies read the cookie file made on one thread and differ only in their output and
    // thread count, so a difference can come only from the copying.
    const Copied one = Copy("whole-1.dat", "whole-1.dev", 1);
    EXPECT_TRUE(one.complete);
    ExpectSame(one, Copy("whole-1.dat", "whole-n.dev", kMany));
}

TEST_F(Parallel, CompilingGivesTheSameFileAndProgressWhateverTheShape) {
    // A block takes 100 cookies. 40 stay within one block, 300 fill three with nothing left over,
    // and 2345 fill 23 and leave 45 for one more. Text after the last delimiter is not a cookie.
    struct Case {
        const char* name;
        std::string dev;
    } cases[] = {
        {"one block", VariedDev(40)},
        {"exactly full blocks, tail dropped", VariedDev(300) + "tail text\n"},
        {"many blocks and a tail", VariedDev(2345) + "tail without delimiter"},
        {"blocks of one long cookie each",
         [] {
             std::string s;
             // 1500 cookies make 15 blocks, all asked for with the same cookie length, in contrast
             // to the varied lengths of the cases above.
             for (int i = 0; i < 1500; ++i)
                 s += Words(Len(600), static_cast<std::uint32_t>(i)) + "\n%%\n";
             return s;
         }()},
        {"CR LF lines",
         [this] {
             std::string s = VariedDev(700), out;
             // Each line feed gets a carriage return, those of the delimiter lines included.
             for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return out;
         }()},
        {"no cookies", "just text\nand more\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("shape.dev", c.dev);
        ExpectSame(Compile("shape", 1), Compile("shape", kMany));
    }
}

TEST_F(Parallel, TheFirstBlockThatFailsIsReportedWhateverFollowsIt) {
    // Block 2 does not compress into a block (noise grows); block 4 holds too much text.
    auto blocks = [](std::vector<int> kinds) {
        std::string dev;
        int n = 0;
        // Each entry of kinds stands for one block of 100 cookies. n is not reset between blocks,
        // so each cookie gets its own number or seed.
        for (int kind : kinds)
            for (int i = 0; i < 100; ++i, ++n) {
                // Kind 1 is noise, 65,000 bytes of it in a block before the line ends; kind 2 is
                // 70,000 bytes of readable text, reduced only by what Words removes; kind 0 is a
                // line of a few bytes that always fits.
                if (kind == 1)
                    dev += Noise(650, static_cast<std::uint32_t>(n)) + "\n%%\n";
                else if (kind == 2)
                    dev += Words(700, static_cast<std::uint32_t>(n)) + "\n%%\n";
                else
                    dev += "Cookie " + std::to_string(n) + "\n%%\n";
            }
        return dev;
    };
    struct Case {
        const char* name;
        std::vector<int> kinds;
        // Counted from 0, and the lowest failing block wins: for kinds {0, 2, 1, 0} it is 1,
        // although block 2 fails too and may come back from its worker first.
        std::uint32_t failedBlock;
        bool underTsan;  // worth the noise blocks' time there
    } cases[] = {
        {"noise in block 2", {0, 0, 1, 0, 0, 0, 0, 0}, 2, false},
        {"too much text in block 4", {0, 0, 0, 0, 2, 0, 0}, 4, true},
        {"noise before too much text", {0, 0, 1, 2, 0, 0}, 2, true},
        {"too much text before noise", {0, 2, 1, 0}, 1, true},
        {"noise in the last block", {0, 0, 0, 0, 0, 1}, 5, false},
    };
    for (const auto& c : cases) {
        if (kUnderTsan && !c.underTsan) continue;
        SCOPED_TRACE(c.name);
        dir.write("bad.dev", blocks(c.kinds));
        const Compiled one = Compile("bad", 1);
        EXPECT_EQ(one.result.status, CCookieEngine::CompileStatus::TooLarge);
        EXPECT_EQ(one.result.failedBlock, c.failedBlock);
        ExpectSame(one, Compile("bad", kMany));
    }
    // Neither thread count may leave a cookie file or a temporary behind after a failure, in any
    // of the cases; only the source text remains.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"bad.dev"}));
}

TEST_F(Parallel, StopAtAnyMomentOfACompileLeavesNoFileAndNoThread) {
    dir.write("big.dev", VariedDev(3000));
    // A complete run on one thread gives the number of progress calls, from which the moments to
    // stop at are chosen, and the result the last run is compared with.
    const Compiled full = Compile("big", 1);
    ASSERT_EQ(full.result.status, CCookieEngine::CompileStatus::Ok);
    // Removed so that the folder holds nothing but big.dev before the first stopped run; the
    // listing in the loop relies on that.
    fs::Remove(dir.file("big-1.dat"));
    const int calls = static_cast<int>(full.positions.size());
    const std::size_t threads = ThreadsNow();
    std::mt19937 rng(2024);
    // The last three calls are the assembly's: Stop is seen at the first of them (90 %).
    const int last = calls - 3;
    // Pins down the assumption about the final three calls. If the compile reported its progress
    // differently, the moments below would no longer fall where they are meant to.
    ASSERT_EQ(full.positions[static_cast<std::size_t>(last)], 90);
    // The edges are always tried: the first two calls, the last one before assembly and the first
    // one of it. The random moments added next lie below last, and the fixed seed repeats them in
    // each run.
    std::vector<int> moments = {0, 1, last - 1, last};
    for (int i = 0; i < (kUnderTsan ? 3 : 12); ++i)
        moments.push_back(static_cast<int>(rng() % last));
    for (int at : moments) {
        SCOPED_TRACE("Stop at progress call " + std::to_string(at));
        scripted.progress.stopAtCall = at;
        const Compiled one = Compile("big", 1);
        scripted.progress.stopAtCall = at;
        const Compiled many = Compile("big", kMany);
        EXPECT_EQ(many.result.status, CCookieEngine::CompileStatus::Stopped);
        ExpectSame(one, many);
        EXPECT_FALSE(many.exists);
        EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"big.dev"}));
        EXPECT_TRUE(ThreadsBackTo(threads));
    }
    // Calls are counted from 0, so no call matches -1 and nothing stops the run.
    scripted.progress.stopAtCall = -1;
    ExpectSame(full, Compile("big", kMany));  // and the next run goes to its end
}

// --- Reading ahead --------------------------------------------------------------------------

// A cookie file of 2,000 varied cookies with blocks damaged in the ways files get damaged.
class ReadAhead : public Parallel {
protected:
    void SetUp() override {
        dir.write("sound.dev", VariedDev(2000, 11, 150));
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on an empty
        // sound file.
        ASSERT_EQ(Compile("sound", 1).result.status, CCookieEngine::CompileStatus::Ok);
        sound = dir.read("sound-1.dat");
    }
    struct Span {
        std::size_t at, length;
    };
    Span Block(const std::string& bytes, std::uint32_t b) const {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // The index is a row of big-endian 32-bit offsets counted from the end of the index. Block
        // b reaches from entry b to entry b + 1, so the last block needs one closing entry.
        // Nothing is checked here: the bytes must have an intact header and index, as the callers'
        // have.
        const std::uint32_t indexSize = format::GetBE32(p + format::kIndexSizeOffset);
        const std::uint32_t start = format::GetBE32(p + format::kIndexOffset + 4 * b);
        const std::uint32_t end = format::GetBE32(p + format::kIndexOffset + 4 * (b + 1));
        return {static_cast<std::size_t>(format::kIndexOffset) + indexSize + start, end - start};
    }
    // The engine's own verdict on every block, in keep-open mode on one thread.
    struct Verdict {
        bool located = false, damaged = false, unreadable = false;
        std::string text;
    };
    std::vector<Verdict> EngineVerdicts(const std::string& path, std::uint32_t blocks) {
        std::vector<Verdict> out;
        engine.current.currentPath = path;
        // Keeps the file open from block to block. Each block is located first and then decoded,
        // and the verdict is read before the next one is located.
        engine.keepOpen = true;
        engine.fetchRequest = kFetchOpenOnly;
        EXPECT_TRUE(engine.OpenCookieFile());
        for (std::uint32_t b = 0; b < blocks; ++b) {
            Verdict v;
            v.located = engine.LocateBlock(b);
            if (v.located) {
                engine.DecodeCookieBlock();
                v.damaged = engine.BlockDamaged();
                v.unreadable = engine.BlockUnreadable();
                // Copied into the verdict, so it doesn't depend on what the engine decodes
                // afterwards.
                v.text = std::string(engine.BlockText());
            }
            out.push_back(v);
        }
        engine.CloseCookieFile();
        // Puts back what was changed above, since the same engine goes on to compile or copy in
        // some tests.
        engine.keepOpen = false;
        engine.fetchRequest = kFetchRandom;
        return out;
    }
    static void ExpectVerdict(const Verdict& v, const DecodedBlock& d) {
        EXPECT_EQ(v.located, d.status != BlockStatus::Missing);
        // For a block that could not be located the engine gave no flags or text, so there is
        // nothing further to compare.
        if (!v.located) return;
        EXPECT_EQ(v.damaged, d.status == BlockStatus::Damaged);
        EXPECT_EQ(v.unreadable, d.unreadable);
        EXPECT_TRUE(v.text == d.text) << "the decoded texts differ";
    }
    std::string sound;
};

// Damaged variants of the sound file, each with the blocks it damages.
struct Variant {
    std::string name;
    std::string bytes;
};

TEST_F(ReadAhead, EveryBlockGetsTheVerdictOfTheOneThreadDecoder) {
    std::vector<Variant> variants = {{"sound", sound}};
    auto zero = [&](std::vector<std::uint32_t> blocks) {
        std::string b = sound;
        for (auto k : blocks) {
            const Span s = Block(b, k);
            // The zeros take up exactly the block's length, so the index and the places of all
            // other blocks stay right.
            b.replace(s.at, s.length, s.length, '\0');
        }
        return b;
    };
    variants.push_back({"zeroed blocks 0, 7 and 19", zero({0, 7, 19})});
    {
        std::string b = sound;
        const Span s = Block(b, 5);
        for (std::size_t i = s.length / 2; i < s.length; ++i)
            b[s.at + i] ^= static_cast<char>(0x5A);
        variants.push_back({"second half of block 5 flipped", b});
    }
    {
        std::string b = sound;
        std::string entry;
        format::PutBE32(entry, 0x7FFF0000);
        // Entry 9 is the end of block 8 and also the start of block 9, so this one change spoils
        // both.
        b.replace(format::kIndexOffset + 4 * 9, 4, entry);
        variants.push_back({"block 8 runs past the end", b});
    }
    {
        std::string b = sound;
        std::string entry;
        format::PutBE32(entry, 40);  // the index holds 10 entries: blocks 0 to 8
        // Block offsets count from the end of the index, so the smaller size also moves the place
        // where blocks 0 to 8 are looked for.
        b.replace(format::kIndexSizeOffset, 4, entry);
        variants.push_back({"index cut short at block 9", b});
    }
    // Block 12 keeps 50 bytes and the blocks after it are gone entirely.
    variants.push_back({"file cut in block 12", sound.substr(0, Block(sound, 12).at + 50)});
    // 30 bytes leave seven whole entries and half of the eighth, and no block data at all.
    variants.push_back({"file cut inside the index", sound.substr(0, format::kIndexOffset + 30)});
    std::mt19937 rng(99);
    for (int i = 0; i < 6; ++i) {
        std::string b = sound;
        // Bytes before offset 304 are never touched. One generator runs on through all six
        // variants, so each gets other changes, and the number in the name only tells them apart.
        for (int k = 0; k < 20; ++k) b[304 + rng() % (b.size() - 304)] = static_cast<char>(rng());
        variants.push_back({"random bytes changed, seed " + std::to_string(i), b});
    }
    const std::uint32_t blocks = 22;  // two more than the count asks for
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        dir.write("v.dat", v.bytes);
        const auto verdicts = EngineVerdicts(dir.file("v.dat"), blocks);
        for (unsigned threads : {1u, kMany}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            CBlockReadAhead ahead(threads, 1);
            ASSERT_EQ(ahead.Open(dir.file("v.dat")), CBlockReadAhead::OpenStatus::Ok);
            // The number of blocks follows the 2,000 cookies in the header, so it stays 20 even
            // for a file cut short; missing data shows only when a block is decoded.
            EXPECT_EQ(ahead.Blocks(), 20u);
            for (std::uint32_t b = 0; b < blocks; ++b) {
                SCOPED_TRACE("block " + std::to_string(b));
                ExpectVerdict(verdicts[b], ahead.Decode(b));
            }
        }
    }
}

TEST_F(ReadAhead, BlocksComeRightWhateverTheOrderTheyAreAskedIn) {
    dir.write("v.dat", sound);
    const auto verdicts = EngineVerdicts(dir.file("v.dat"), 20);
    std::mt19937 rng(5);
    for (unsigned ahead : {1u, 2u, 4u}) {
        CBlockReadAhead reader(kMany, ahead);
        ASSERT_EQ(reader.Open(dir.file("v.dat")), CBlockReadAhead::OpenStatus::Ok);
        for (int round = 0; round < 8; ++round) {
            // An ascending selection, from a random start, skipping at random ...
            std::vector<std::uint32_t> asked;
            // Starts at block 0 to 5 and moves on by 1 to 3, so at least one block is always
            // chosen and back() and front() below are valid.
            for (std::uint32_t b = rng() % 6; b < 20; b += 1 + rng() % 3) asked.push_back(b);
            // ... now and then the same block twice, or a step back.
            if (round % 3 == 1) asked.push_back(asked.back());
            // Rounds 2 and 5 return to the first block asked for, which lies behind whatever has
            // been read ahead by then.
            if (round % 3 == 2) asked.push_back(asked.front());
            for (std::uint32_t b : asked) {
                SCOPED_TRACE("block " + std::to_string(b));
                ExpectVerdict(verdicts[b], reader.Decode(b));
            }
        }
        // A reader closed in the middle of its read-ahead lets go of the file at once.
        reader.Decode(0);
        // Close comes after a single Decode, while blocks may still be under way. Afterwards even
        // block 1, which may have been read ahead already, must count as missing.
        reader.Close();
        EXPECT_EQ(reader.Decode(1).status, BlockStatus::Missing);
    }
}

TEST_F(ReadAhead, TwoReadersShareOnePool) {
    dir.write("a.dat", sound);
    dir.write("b.dev", VariedDev(900, 3));
    ASSERT_EQ(Compile("b", 1).result.status, CCookieEngine::CompileStatus::Ok);
    const auto va = EngineVerdicts(dir.file("a.dat"), 20);
    const auto vb = EngineVerdicts(dir.file("b-1.dat"), 9);
    // Declared before the two readers, so it is destroyed after them and outlives their use of it.
    WorkerPool pool(kMany);
    CBlockReadAhead a(pool, 2), b(pool, 2);
    ASSERT_EQ(a.Open(dir.file("a.dat")), CBlockReadAhead::OpenStatus::Ok);
    ASSERT_EQ(b.Open(dir.file("b-1.dat")), CBlockReadAhead::OpenStatus::Ok);
    for (std::uint32_t k = 0; k < 20; ++k) {
        ExpectVerdict(va[k], a.Decode(k));
        // The requests alternate for the 9 blocks of the shorter file; after that its reader stays
        // open and idle while the other goes on.
        if (k < 9) ExpectVerdict(vb[k], b.Decode(k));
    }
}

TEST_F(ReadAhead, OpeningTellsWhatIsWrongWithAFile) {
    std::string oldFormat = sound;
    oldFormat[25] = 5;
    dir.write("old.dat", oldFormat);
    dir.write("text.dat", "just some text, no cookie file at all");
    // 25 bytes end just before the byte changed above, so this file is refused as no cookie file
    // and not as one of a wrong format.
    dir.write("short.dat", sound.substr(0, 25));
    dir.write("header.dat", sound.substr(0, 100));  // count, but no index size
    struct Case {
        const char* name;
        CBlockReadAhead::OpenStatus status;
    } cases[] = {
        {"missing.dat", CBlockReadAhead::OpenStatus::CannotOpen},
        {"old.dat", CBlockReadAhead::OpenStatus::WrongFormat},
        {"text.dat", CBlockReadAhead::OpenStatus::NotCookieFile},
        {"short.dat", CBlockReadAhead::OpenStatus::NotCookieFile},
        {"header.dat", CBlockReadAhead::OpenStatus::Ok},
    };
    // One reader opens all the files in turn, so each Open must clear what the one before it left
    // behind.
    CBlockReadAhead reader(kMany);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reader.Open(dir.file(c.name)), c.status);
        // Holds for the file that opens well too: its header gives a count, but there is no index
        // to find a block with.
        EXPECT_EQ(reader.Decode(0).status, BlockStatus::Missing);
    }
    // The last case opened successfully, so the error from missing.dat must be gone, and the count
    // comes from the header alone.
    EXPECT_EQ(reader.LastOpenError(), fs::OpenError::None);
    EXPECT_EQ(reader.CookieCount(), 2000u);
    EXPECT_EQ(reader.Open(dir.path()), CBlockReadAhead::OpenStatus::CannotOpen);
    EXPECT_EQ(reader.LastOpenError(), fs::OpenError::NotRegular);
}

// --- Plain-text copies -----------------------------------------------------------------------

TEST_F(ReadAhead, ADamagedCopyIsTheSameOnOneThreadAndOnMany) {
    struct Case {
        std::string name;
        std::string bytes;
        bool speedup;
        std::vector<MsgResult> answers;
        bool existing;  // a file is there to be replaced
    };
    auto zero = [&](std::vector<std::uint32_t> blocks) {
        std::string b = sound;
        for (auto k : blocks) {
            const Span s = Block(b, k);
            b.replace(s.at, s.length, s.length, '\0');
        }
        return b;
    };
    std::string pastEnd = sound;
    {
        std::string entry;
        format::PutBE32(entry, 0x7FFF0000);
        // Entry 14 ends block 13 and starts block 14, so both are lost.
        pastEnd.replace(format::kIndexOffset + 4 * 14, 4, entry);
    }
    const std::string cut = sound.substr(0, Block(sound, 11).at + 10);
    // The copy of the sound file without cookies first .. last - 1.
    auto WithoutCookies = [](const std::string& copy, std::size_t first, std::size_t last) {
        std::size_t from = 0, to = 0, at = 0;
        for (std::size_t n = 0; n < last; ++n) {
            // Each pass steps over one delimiter line of 4 bytes, so after n + 1 passes `at` is
            // the start of cookie n + 1. For 600 and 700, from is set after 600 delimiters and to
            // after 700. With first 0 from stays 0. The copy must hold at least `last` delimiters.
            at = copy.find("%%\r\n", at) + 4;
            if (n + 1 == first) from = at;
        }
        to = at;
        return copy.substr(0, from) + copy.substr(to);
    };
    // Filled by the case "sound" and used by "block 6 damaged", so "sound" has to stay ahead of it
    // in the list.
    std::string sourceCopy;
    std::vector<Case> cases = {
        {"sound", sound, false, {}, false},
        {"sound speedup", sound, true, {}, false},
        {"block 6 damaged", zero({6}), false, {}, false},
        {"first and last blocks damaged", zero({0, 19}), false, {}, false},
        {"block 6 damaged, speedup", zero({6}), true, {}, false},
        {"block 13 past the end", pastEnd, false, {}, false},
        {"cut in block 11", cut, false, {}, false},
        {"cut in block 11, speedup", cut, true, {}, false},
        {"every block damaged",
         zero({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
         false,
         {},
         false},
        {"damaged, existing file kept", zero({3}), false, {MsgResult::No}, true},
        {"damaged, existing file replaced", zero({3}), false, {MsgResult::Yes}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("v.dat", c.bytes);
        // Sets the output file, the cookie count and the answers afresh for each run, so the
        // second doesn't start from what the first one left.
        auto run = [&](unsigned threads) {
            if (c.existing)
                dir.write("v.out", "the user's own file\r\n%%\r\n");
            else
                fs::Remove(dir.file("v.out"));
            engine.current.cookieCount = 2000;
            std::vector<MsgResult> answers = c.answers;
            if (c.speedup) answers.insert(answers.begin(), MsgResult::Ok);  // the size estimate
            return Copy("v.dat", "v.out", threads, c.speedup, answers);
        };
        const Copied one = run(1);
        const Copied many = run(kMany);
        ExpectSame(one, many);
        if (c.name == "sound") sourceCopy = many.bytes;
        if (c.name == "block 6 damaged") {
            // The blocks before the damaged one are there, and so are the ones after it.
            EXPECT_EQ(many.bytes, WithoutCookies(sourceCopy, 600, 700));
            // The message counts cookies from 1: block 6 holds cookies 600 to 699 counted from 0,
            // which are 601 to 700 to the user.
            EXPECT_NE(
                many.messages.back().find("is damaged: cookies 601 to 700 could not be read."),
                std::string::npos);
        }
    }
}

TEST_F(ReadAhead, StopAtAnyMomentOfACopyWritesNothingAndLeavesNoThread) {
    dir.write("v.dat", sound);
    const std::size_t threads = ThreadsNow();
    for (bool speedup : {false, true}) {
        // Progress is called per block here, so these cover the first two, some in the middle and
        // the last two of the 20 blocks.
        for (int at : {0, 1, 5, 13, 18, 19}) {
            SCOPED_TRACE((speedup ? "speedup, Stop at block " : "Stop at block ") +
                         std::to_string(at));
            auto run = [&](unsigned n) {
                scripted.progress.stopAtCall = at;
                // Without this a file left by an earlier run could be taken for one written by the
                // stopped copy.
                fs::Remove(dir.file("v.idx"));
                engine.current.cookieCount = 2000;
                return Copy(
                    "v.dat", "v.idx", n, speedup,
                    speedup ? std::vector<MsgResult>{MsgResult::Ok} : std::vector<MsgResult>{});
            };
            const Copied one = run(1);
            const Copied many = run(kMany);
            ExpectSame(one, many);
            EXPECT_FALSE(many.exists);
            EXPECT_EQ(many.messages.back(), "Aborted operation.");
            EXPECT_TRUE(ThreadsBackTo(threads));
            // Only the files from SetUp and the source of the copy may be there, so a forgotten
            // temporary fails the test as surely as a finished copy would.
            EXPECT_EQ(Entries(dir.path()),
                      (std::vector<std::string>{"sound-1.dat", "sound.dev", "v.dat"}));
        }
    }
    scripted.progress.stopAtCall = -1;
}

}  // namespace
}  // namespace qp
