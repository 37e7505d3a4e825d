// SPDX-License-Identifier: MIT
// The engine's context model and coder against the reference model (tests/reference), which
// states them as the file format does: the same text must give the same bytes, each must
// decode the other's bytes to the text, and both must go through the same pool events.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <cpuid.h>
#endif

#include <gtest/gtest.h>

#include "core/engine/ArithmeticCoder.h"
#include "core/engine/ContextModel.h"
#include "core/engine/CookieFormat.h"
#include "core/platform/FileSystem.h"
#include "tests/reference/ReferenceCoder.h"
#include "tests/reference/ReferenceModel.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TestSupport.h"

namespace qp {

// Lets a test run the model with the shuffle instruction written out, as on a processor that
// does not have it, and work the context lookup table directly.
struct ContextModelTestAccess {
    using Key = CContextModel::Key;
    static void Reset(CContextModel& m) { m.Reset(); }
    // Files slot s as an order-4 context `ctx` under `key`.
    static void File(CContextModel& m, Key key, std::uint16_t s, std::uint32_t ctx) {
        m.slots_[s].order = 4;
        m.slots_[s].ctx = ctx;
        m.File(key, s);
    }
    static void Unfile(CContextModel& m, Key key, std::uint16_t s) { m.Unfile(key, s); }
    static int Find(const CContextModel& m, Key key, std::uint32_t ctx) { return m.FindSlow(4, key, ctx); }
    static int Passing(const CContextModel& m) {
        int sum = 0;
        for (auto p : m.passing_) sum += p;
        return sum;
    }
    static void PassEveryBucket(CContextModel& m) {
        for (auto& p : m.passing_) p = 1;
    }
    static constexpr int kBuckets = CContextModel::kBuckets;
    // Runs the model built for instruction set `isa` (a kIsa value, -1 the processor's best).
    static void UseIsa(int isa) { CContextModel::testIsa_ = isa; }
    static int BestIsa() {
        const int saved = CContextModel::testIsa_;
        CContextModel::testIsa_ = -1;
        const int best = CContextModel::ChosenIsa();
        CContextModel::testIsa_ = saved;
        return best;
    }
};

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both models live for the whole test program, as the engine's does: every block starts afresh.
CContextModel& Fast() {
    static auto* m = new CContextModel;
    return *m;
}
test::CReferenceModel& Reference() {
    static auto* m = new test::CReferenceModel;
    return *m;
}

const std::uint8_t* Data(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

template <class Model>
Bytes Compress(Model& m, const std::string& text, std::size_t capacity = 70000, bool* fits = nullptr) {
    Bytes out(capacity);
    auto r = m.CompressBlock(Data(text), text.size(), out.data(), out.size());
    if (fits) *fits = r.fits;
    out.resize(r.fits ? r.length : std::min(r.length, capacity));
    return out;
}

struct Decoded {
    std::string text;
    bool complete = false;
    bool operator==(const Decoded&) const = default;
};
template <class Model>
Decoded Decompress(Model& m, const Bytes& in, std::size_t capacity = format::kMaxPlainBlock,
                   std::uint32_t stopAfter = 0) {
    std::string out(capacity, '\0');
    auto r = m.DecompressBlock(in.data(), in.size(), reinterpret_cast<std::uint8_t*>(out.data()), out.size(), stopAfter);
    out.resize(r.length);
    return Decoded{out, r.complete};
}

struct PoolEvents {
    std::uint32_t slotReuses, reclaims;
    bool droppedToOrder3;
    bool operator==(const PoolEvents&) const = default;
};
template <class Model>
PoolEvents Events(const Model& m) {
    const auto& s = m.LastStats();
    return PoolEvents{s.slotReuses, s.reclaims, s.droppedToOrder3};
}

// The whole comparison for one block of plain text; returns the reference's pool events.
PoolEvents ExpectSameModel(const std::string& text) {
    const Bytes ours = Compress(Fast(), text);
    const PoolEvents oursEvents = Events(Fast());
    const Bytes theirs = Compress(Reference(), text);
    const PoolEvents theirEvents = Events(Reference());
    EXPECT_EQ(ours, theirs) << "compressed bytes differ";
    EXPECT_TRUE(oursEvents == theirEvents) << "pool events differ while compressing";

    const Decoded ourDecoding = Decompress(Fast(), theirs);
    EXPECT_TRUE(Events(Fast()) == theirEvents) << "pool events differ while decoding";
    const Decoded theirDecoding = Decompress(Reference(), ours);
    EXPECT_TRUE(ourDecoding.complete && ourDecoding.text == text) << "ours does not decode the reference's bytes";
    EXPECT_TRUE(theirDecoding.complete && theirDecoding.text == text) << "the reference does not decode ours";
    return theirEvents;
}

// Blocks of 100 cookies cut from Dev text as the compiler cuts them (the fortune files have
// no line long enough to be split into pieces).
std::vector<std::string> Blocks(const std::string& dev) {
    std::vector<std::string> blocks;
    std::string block;
    std::uint32_t cookies = 0;
    for (std::size_t at = 0; at < dev.size();) {
        std::size_t end = dev.find('\n', at);
        end = end == std::string::npos ? dev.size() : end + 1;
        const std::string line = dev.substr(at, end - at);
        at = end;
        block += line;
        if (line == format::kDelimiter && ++cookies % format::kCookiesPerBlock == 0) {
            blocks.push_back(block);
            block.clear();
        }
    }
    if (!block.empty()) blocks.push_back(block);
    return blocks;
}

// The fortune files of the machine as Dev text ("%" lines become "%%"); empty when absent.
std::vector<std::pair<std::string, std::string>> FortuneDevTexts() {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string dir = "/usr/share/games/fortunes";
    std::vector<std::string> names;
    for (const std::string& path : test::FortuneFiles(dir))
        names.push_back(path.substr(path.rfind('/') + 1));
    for (const auto& name : names) {
        const std::string text = fs::ReadFile(dir + "/" + name).value_or("");
        std::string dev;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            dev += (line == "%" ? "%%" : line) + "\n";
            at = end == std::string::npos ? text.size() : end + 1;
        }
        out.emplace_back(name, dev);
    }
    return out;
}

TEST(ModelEquivalence, EveryFortuneFileBlockByBlock) {
    const auto files = FortuneDevTexts();
    if (files.empty()) GTEST_SKIP() << "no fortune files on this machine";
    std::size_t blocks = 0;
    for (const auto& [name, dev] : files) {
        const auto cut = Blocks(dev);
        for (std::size_t b = 0; b < cut.size(); ++b) {
            SCOPED_TRACE(name + " block " + std::to_string(b));
            ASSERT_LE(cut[b].size(), format::kMaxPlainBlock);
            ExpectSameModel(cut[b]);
            ++blocks;
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(blocks, 0u);
}

// ThreadSanitizer makes the model some sixty times slower: under it the whole-file test below
// takes every seventh collection.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t kCollectionStep = 7;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr std::size_t kCollectionStep = 7;
#else
constexpr std::size_t kCollectionStep = 1;
#endif
#else
constexpr std::size_t kCollectionStep = 1;
#endif

// The blocks of a cookie file's bytes, by its index; empty when the index does not fit.
std::vector<Bytes> BlocksOfFile(const std::string& file) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    constexpr auto kIndexAt = static_cast<std::size_t>(format::kIndexOffset);
    if (file.size() < kIndexAt) return {};
    const std::uint32_t indexSize = format::GetBE32(p + format::kIndexSizeOffset);
    if (indexSize < 4 || file.size() < kIndexAt + indexSize) return {};
    std::vector<Bytes> blocks;
    const std::size_t data = kIndexAt + indexSize;
    for (std::uint32_t b = 0; b + 1 < indexSize / 4; ++b) {
        const std::uint32_t start = format::GetBE32(p + kIndexAt + 4 * b);
        const std::uint32_t end = format::GetBE32(p + kIndexAt + 4 * (b + 1));
        if (start > end || data + end > file.size()) return {};
        blocks.emplace_back(p + data + start, p + data + end);
    }
    return blocks;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

using EngineOverFortunes = test::EngineTest;

// The engine's compiler and plain-text copy over every fortune collection: each block of the
// cookie file is the reference model's compression of that block's text, the copy is the
// collection with CR LF line ends, and compiling the copy again gives the same cookie file,
// whose copy is the same Dev file again.
TEST_F(EngineOverFortunes, CookieFilesAreTheReferenceModelsRoundTripAfterRoundTrip) {
    const auto files = FortuneDevTexts();
    if (files.empty()) GTEST_SKIP() << "no fortune files on this machine";
    for (std::size_t f = 0; f < files.size(); f += kCollectionStep) {
        const auto& [name, dev] = files[f];
        SCOPED_TRACE(name);
        // The blocks the compiler makes: text after the last delimiter line stays only when the
        // last block is not full.
        std::vector<std::string> texts = Blocks(dev);
        std::size_t cookies = 0;
        for (std::size_t at = 0; at < dev.size();) {
            const std::size_t end = std::min(dev.find('\n', at), dev.size() - 1) + 1;
            cookies += dev.compare(at, end - at, format::kDelimiter) == 0;
            at = end;
        }
        const std::size_t full = (cookies + format::kCookiesPerBlock - 1) / format::kCookiesPerBlock;
        while (texts.size() > full) texts.pop_back();
        std::string whole;
        for (const auto& t : texts) whole += t;
        const std::string expectedCopy = WithCrLf(whole);

        dir.write(name + ".dev", dev);
        std::string source = dir.file(name + ".dev"), firstFile, firstCopy;
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::string dat = dir.file(name + "-" + std::to_string(round) + ".dat");
            const std::string copy = dir.file(name + "-" + std::to_string(round) + ".dev");
            ASSERT_EQ(engine.CompileDevFile(source, dat).status, CCookieEngine::CompileStatus::Ok);
            const std::string file = fs::ReadFile(dat).value_or("");
            const auto blocks = BlocksOfFile(file);
            ASSERT_EQ(blocks.size(), texts.size());
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                ASSERT_EQ(blocks[b], Compress(Reference(), texts[b])) << "block " << b;
                ASSERT_TRUE(Decompress(Reference(), blocks[b]) == (Decoded{texts[b], true})) << "block " << b;
            }
            engine.current.currentPath = dat;
            ASSERT_TRUE(engine.WritePlainTextCopy(copy));
            const std::string copied = fs::ReadFile(copy).value_or("");
            ASSERT_EQ(copied.size(), expectedCopy.size());
            ASSERT_TRUE(copied == expectedCopy);
            if (round == 1) {
                firstFile = file;
                firstCopy = copied;
            } else {
                EXPECT_TRUE(file == firstFile) << "the compiled copy differs from the first cookie file";
                EXPECT_TRUE(copied == firstCopy);
            }
            source = copy;
        }
    }
}

// Blocks that push the fixed pools to their limits: all 10,000 slots filled and reused until
// the block drops to order 3, the 32,760 nodes exhausted and reclaimed, contexts holding all
// 256 byte values, and blocks of the largest size.
void ExpectSameOnStressBlocks() {
    std::mt19937 rng(7);
    std::string letters;
    while (letters.size() < format::kMaxPlainBlock) {
        letters += static_cast<char>('a' + rng() % 26);
        if (rng() % 6 == 0) letters += (rng() % 8 == 0) ? '\n' : ' ';
    }
    letters.resize(format::kMaxPlainBlock);
    std::string anyBytes(format::kMaxPlainBlock, '\0'), sixteen(format::kMaxPlainBlock, '\0');
    for (auto& c : anyBytes) c = static_cast<char>(rng());
    for (auto& c : sixteen) c = static_cast<char>('a' + rng() % 16);
    const std::string english = test::SyntheticCorpus(format::kMaxPlainBlock).substr(0, format::kMaxPlainBlock);
    // Long runs and a sudden change: counts near the rescaling limit, ages that keep rising.
    std::string runs(30000, 'x');
    runs += std::string(20000, 'y') + english.substr(0, 15533);

    struct Case {
        const char* name;
        const std::string* text;
        bool reusesAndReclaims;
    } cases[] = {
        {"letters", &letters, true}, {"any bytes", &anyBytes, true}, {"sixteen letters", &sixteen, true},
        {"english", &english, false}, {"runs", &runs, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.text->size(), format::kMaxPlainBlock);
        const PoolEvents events = ExpectSameModel(*c.text);
        if (c.reusesAndReclaims) {
            EXPECT_GT(events.slotReuses, 2500u);
            EXPECT_GT(events.reclaims, 0u);
        }
        if (c.text == &letters) {
            EXPECT_TRUE(events.droppedToOrder3);
        }
    }
}

TEST(ModelEquivalence, StressBlocksThatExhaustThePools) { ExpectSameOnStressBlocks(); }

// The model asks the processor for its instruction sets itself; it must choose what the
// compiler's own detection would have it choose.
TEST(ModelEquivalence, TheChosenInstructionSetIsTheOneTheCompilerWouldChoose) {
#if defined(__SSE2__)
    __builtin_cpu_init();
    unsigned a = 0, b = 0, c = 0, d = 0;
    const bool lzcnt = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_LZCNT);
    const bool newer = lzcnt && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("avx2") &&
                       __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                       __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("fma");
    const int expected = newer ? CContextModel::kIsaNewer
                         : __builtin_cpu_supports("ssse3") ? CContextModel::kIsaShuffle
                                                           : CContextModel::kIsaPlain;
#else
    const int expected = CContextModel::kIsaPlain;
#endif
    EXPECT_EQ(ContextModelTestAccess::BestIsa(), expected);
}

// Processors without the newer instruction set, or without the byte shuffle instruction, run
// the same steps built for what they have.
TEST(ModelEquivalence, OlderInstructionSetsGiveTheSameBytes) {
    struct Restore {
        ~Restore() { ContextModelTestAccess::UseIsa(-1); }
    } restore;
    for (int isa = CContextModel::kIsaPlain; isa < ContextModelTestAccess::BestIsa(); ++isa) {
        SCOPED_TRACE("instruction set " + std::to_string(isa));
        ContextModelTestAccess::UseIsa(isa);
        ExpectSameOnStressBlocks();
        const auto files = FortuneDevTexts();
        for (std::size_t f = 0; f < files.size(); f += 7) {
            SCOPED_TRACE(files[f].first);
            ExpectSameModel(Blocks(files[f].second).front());
        }
        ExpectSameModel(test::SyntheticCorpus(30000));
    }
}

TEST(ModelEquivalence, SmallAndRandomBlocks) {
    for (const char* text : {"", "a", "abc", "abracadabra%%\n", "%%\n%%\n%%\n", "\n"}) {
        SCOPED_TRACE(text);
        ExpectSameModel(text);
    }
    std::mt19937 rng(21);
    for (int round = 0; round < 200; ++round) {
        std::string text(rng() % 3000, '\0');
        const unsigned alphabet = 1 + rng() % 256;
        for (auto& c : text) c = static_cast<char>(rng() % alphabet);
        SCOPED_TRACE(round);
        ExpectSameModel(text);
        if (HasFailure()) return;
    }
}

// A damaged or foreign block decodes to the same text, with the same end, in both; so do
// decodings cut short by the buffer or stopped after a number of delimiter lines.
TEST(ModelEquivalence, ArbitraryBytesDecodeAlike) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        Bytes junk(rng() % 400);
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        const std::size_t capacity = round % 3 == 0 ? 1 + rng() % 200 : format::kMaxPlainBlock;
        SCOPED_TRACE(round);
        EXPECT_TRUE(Decompress(Fast(), junk, capacity) == Decompress(Reference(), junk, capacity));
        if (HasFailure()) return;
    }
    const std::string cookies = test::SyntheticCorpus(20000);
    const Bytes packed = Compress(Reference(), cookies);
    for (std::uint32_t stop : {1u, 2u, 50u, 100000u}) {
        SCOPED_TRACE(stop);
        EXPECT_TRUE(Decompress(Fast(), packed, format::kMaxPlainBlock, stop) ==
                    Decompress(Reference(), packed, format::kMaxPlainBlock, stop));
    }
}

TEST(ModelEquivalence, OutputThatDoesNotFitIsReportedAlike) {
    const std::string text = test::SyntheticCorpus(6000);
    for (std::size_t capacity : {0u, 1u, 7u, 8u, 9u, 100u, 1000u}) {
        SCOPED_TRACE(capacity);
        bool oursFit = true, theirsFit = true;
        EXPECT_EQ(Compress(Fast(), text, capacity, &oursFit), Compress(Reference(), text, capacity, &theirsFit));
        EXPECT_EQ(oursFit, theirsFit);
    }
}

// Contexts that all want one bucket spill into the buckets after it, and are found, and taken
// out again, in any order; a search for a context that is not there ends even when every
// bucket is passed by some context, which a block can be made to bring about.
TEST(ContextLookup, FullBucketsSpillAndEverySearchEnds) {
    using A = ContextModelTestAccess;
    auto m = std::make_unique<CContextModel>();
    A::Reset(*m);
    const std::uint32_t home = A::kBuckets - 2;  // the spill wraps around the end of the table
    // Tags repeat, so the search must tell the contexts apart by their slots.
    auto keyOf = [&](std::uint16_t s) { return A::Key{home, static_cast<std::uint16_t>(1 + s % 7)}; };
    auto ctxOf = [](std::uint16_t s) { return 0x1000u + s; };
    std::vector<std::uint16_t> slots;
    for (std::uint16_t s = 0; s < 100; ++s) {
        A::File(*m, keyOf(s), s, ctxOf(s));
        slots.push_back(s);
    }
    EXPECT_GT(A::Passing(*m), 0);
    for (std::uint16_t s : slots) EXPECT_EQ(A::Find(*m, keyOf(s), ctxOf(s)), s);
    EXPECT_EQ(A::Find(*m, A::Key{home, 3}, 0xABCDu), CContextModel::kNil);
    std::mt19937 random(7);
    std::shuffle(slots.begin(), slots.end(), random);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        A::Unfile(*m, keyOf(slots[i]), slots[i]);
        for (std::size_t j = i + 1; j < slots.size(); ++j) ASSERT_EQ(A::Find(*m, keyOf(slots[j]), ctxOf(slots[j])), slots[j]);
    }
    EXPECT_EQ(A::Passing(*m), 0);

    A::PassEveryBucket(*m);
    EXPECT_EQ(A::Find(*m, A::Key{5, 9}, 0x1234u), CContextModel::kNil);
}

// The coder alone: any events, including long runs of straddling steps whose bits stay
// pending, give the same bytes as the bit-by-bit statement, and decode back.
TEST(ModelEquivalence, CoderMatchesTheBitByBitStatement) {
    struct Event {
        unsigned lo, hi, scale;
    };
    std::mt19937 rng(9);
    auto next = [&rng] { return static_cast<unsigned>(rng()); };
    for (int round = 0; round < 40; ++round) {
        std::vector<Event> events;
        const int length = 1 + static_cast<int>(next() % 3000);
        const unsigned straddleEvery = 1 + next() % 200, straddleRun = next() % 120;
        for (int i = 0; i < length; ++i) {
            if (static_cast<unsigned>(i) % straddleEvery < straddleRun % (straddleEvery + 1)) {
                events.push_back({1, 2, 3});  // the middle third: a pending bit every time
            } else {
                const unsigned scale = 1 + next() % 16383;
                const unsigned lo = next() % scale;
                events.push_back({lo, lo + 1 + next() % (scale - lo), scale});
            }
        }
        Bytes ours(20000), theirs(20000);
        ArithmeticEncoder enc;
        test::CReferenceEncoder ref;
        enc.Start(ours.data(), ours.size());
        ref.Start(theirs.data(), theirs.size());
        for (const auto& e : events) {
            enc.Encode(e.lo, e.hi, e.scale);
            ref.Encode(e.lo, e.hi, e.scale);
        }
        enc.Finish();
        ref.Finish();
        ours.resize(enc.Size());
        theirs.resize(ref.Size());
        SCOPED_TRACE(round);
        ASSERT_EQ(ours, theirs);

        ArithmeticDecoder dec;
        test::CReferenceDecoder refDec;
        dec.Start(ours.data(), ours.size());
        refDec.Start(ours.data(), ours.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            const auto& e = events[i];
            const unsigned count = dec.GetCount(e.scale);
            ASSERT_EQ(count, refDec.GetCount(e.scale)) << "event " << i;
            ASSERT_GE(count, e.lo) << "event " << i;
            ASSERT_LT(count, e.hi) << "event " << i;
            dec.Remove(e.lo, e.hi, e.scale);
            refDec.Remove(e.lo, e.hi, e.scale);
        }
    }
}

}  // namespace
}  // namespace qp
