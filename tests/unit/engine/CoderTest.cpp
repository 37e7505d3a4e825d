// SPDX-License-Identifier: MIT
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/ArithmeticCoder.h"
#include "core/engine/ContextModel.h"
#include "core/engine/CookieFormat.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks that the context model and the arithmetic coder beneath it undo their own work exactly,
// and that bad input stays within bounds. Most tests pack text with Compress and unpack it with
// Decompress, both on one shared model, so they would also show state leaking from one block into
// the next. Fixed bytes and table entries pin the format itself, which a round trip alone cannot
// do, since both sides could change together. Random input comes from fixed seeds, so a failure
// repeats.
Bytes Compress(CContextModel& m, const std::string& text) {
    Bytes out(70000);
    auto r = m.CompressBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                             out.data(), out.size());
    EXPECT_TRUE(r.fits);
    out.resize(r.length);
    return out;
}

std::string Decompress(CContextModel& m, const Bytes& in, bool* complete = nullptr) {
    // The buffer has the size of the largest plain block and is then cut to the length the model
    // reports. The complete flag tells whether the decoder came to the end of the block.
    std::string out(format::kMaxPlainBlock, '\0');
    auto r = m.DecompressBlock(in.data(), in.size(), reinterpret_cast<std::uint8_t*>(out.data()), out.size());
    if (complete) *complete = r.complete;
    out.resize(r.length);
    return out;
}

// The model lives for the whole test program, as in the engine: every block starts afresh.
CContextModel& Model() {
    // Built on first use and never deleted, so no destructor runs at program exit.
    static auto* m = new CContextModel;
    return *m;
}

TEST(ContextModel, KnownBlocksCompressToTheirExactBytes) {
    struct Case {
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"", {0xFF, 0x40}},
        {"a", {0x61, 0x9D, 0x80}},
        {"abc", {0x61, 0x34, 0xC9, 0x3B, 0xC0}},
        {"abracadabra%%\n", {0x61, 0x34, 0xCF, 0xF1, 0x50, 0xE9, 0xF9, 0xBF, 0xD4, 0x7F, 0xB9, 0x3E}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Compress(Model(), c.text), c.bytes);
        bool complete = false;
        // Decoding starts from the listed bytes, not from what Compress just gave, so each
        // direction is checked by itself.
        EXPECT_EQ(Decompress(Model(), c.bytes, &complete), c.text);
        EXPECT_TRUE(complete);
    }
}

TEST(ContextModel, HashRandomisationTableMatchesTheGenerator) {
    // Both ends of the table are compared, and the loop checks that each entry stays below 16384.
    const auto& t = HashRandomisationTable();
    EXPECT_EQ(t[0], 4230);
    EXPECT_EQ(t[1], 3435);
    EXPECT_EQ(t[2], 129);
    EXPECT_EQ(t[16382], 3661);
    EXPECT_EQ(t[16383], 527);
    for (auto e : t) ASSERT_LT(e, 16384);
}

// Blocks large and varied enough to reuse context slots, run out of symbol nodes and drop to
// order 3 must still come back byte for byte.
TEST(ContextModel, FullBlocksThatExhaustThePoolsRoundTrip) {
    std::mt19937 rng(7);
    std::string letters, bytes;
    while (letters.size() < format::kMaxPlainBlock) {
        letters += static_cast<char>('a' + rng() % 26);
        if (rng() % 6 == 0) letters += (rng() % 8 == 0) ? '\n' : ' ';
    }
    // The loop adds up to two characters a pass and can overshoot by one; the block must not be
    // longer than the limit.
    letters.resize(format::kMaxPlainBlock);
    while (bytes.size() < 40000) bytes += static_cast<char>(1 + rng() % 255);
    const std::string english = test::SyntheticCorpus(format::kMaxPlainBlock).substr(0, format::kMaxPlainBlock);

    for (const std::string* text : std::vector<const std::string*>{&letters, &bytes, &english}) {
        Bytes packed = Compress(Model(), *text);
        // Copied before decoding, because LastStats then tells of the decoder's run, which is
        // compared with this copy below.
        const auto stats = Model().LastStats();
        EXPECT_EQ(Decompress(Model(), packed), *text);
        if (text == &letters) {
            EXPECT_GT(stats.slotReuses, 2500u);
            EXPECT_GT(stats.reclaims, 0u);
            EXPECT_TRUE(stats.droppedToOrder3);
            // The decoder goes through the same pool events at the same bytes.
            EXPECT_EQ(Model().LastStats().slotReuses, stats.slotReuses);
            EXPECT_EQ(Model().LastStats().reclaims, stats.reclaims);
        }
    }
}

TEST(ContextModel, RandomBytesNeverCrashTheDecoderAndStayInsideTheBuffer) {
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        // Lengths run from 0 to 299, so empty input can occur too.
        Bytes junk(rng() % 300);
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        bool complete = true;
        std::string out = Decompress(Model(), junk, &complete);
        EXPECT_LE(out.size(), format::kMaxPlainBlock);
        // A decode may end incomplete only because the buffer is full; giving up earlier would
        // fail here.
        if (!complete) {
            EXPECT_EQ(out.size(), format::kMaxPlainBlock);
        }
    }
}

TEST(ContextModel, TruncatedBlockDecodesToSomethingBounded) {
    Bytes packed = Compress(Model(), test::SyntheticCorpus(5000));
    // The lost half held the end of the block, so nothing is claimed about the text or the
    // complete flag, only about the length.
    packed.resize(packed.size() / 2);
    std::string out = Decompress(Model(), packed);
    EXPECT_LE(out.size(), format::kMaxPlainBlock);
}

TEST(ContextModel, DecodingCanStopAfterACookiesDelimiter) {
    const Bytes packed = Compress(Model(), "one\n%%\ntwo%%\nthree\n%%\n");
    std::string out(100, '\0');
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    // Each pair is a number of delimiters and the length expected there: "one\n%%\n" is 7 bytes,
    // "two%%\n" brings it to 13 and "three\n%%\n" to 22. The second shows that "%%" counts even
    // when it does not start a line. A fourth delimiter does not exist, so decoding runs to the
    // end of the block, still 22.
    for (auto [stop, length] : {std::pair{1u, 7u}, {2u, 13u}, {3u, 22u}, {4u, 22u}}) {
        auto r = Model().DecompressBlock(packed.data(), packed.size(), o, out.size(), stop);
        EXPECT_TRUE(r.complete) << stop;
        EXPECT_EQ(r.length, length) << stop;
    }
}

TEST(ContextModel, OutputThatDoesNotFitIsReported) {
    std::string text(3000, 'x');
    // 251 is prime and does not divide 7919, so the first 251 bytes are all different, far too
    // varied for the 100-byte output.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7919 % 251 + 1);
    Bytes out(100);
    auto r = Model().CompressBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                   out.data(), out.size());
    EXPECT_FALSE(r.fits);
}

// The coder alone: every event the encoder wrote must be found again by the decoder, also
// across long runs of deferred bits (intervals that keep straddling the middle).
TEST(ArithmeticCoder, EventsComeBackIncludingLongPendingRuns) {
    struct Event {
        unsigned lo, hi, scale;
    };
    std::vector<Event> events;
    std::mt19937 rng(3);
    for (int i = 0; i < 4000; ++i) {
        // The first 40 of every 500 events form the long run; the others are random.
        if (i % 500 < 40) {
            events.push_back({1, 2, 3});  // the middle third: a deferred bit every time
        } else {
            unsigned scale = 2 + rng() % 16000;
            unsigned lo = rng() % scale;
            // Gives lo < hi <= scale, so no event has an empty interval. With scale 10 and lo 7,
            // hi is 8, 9 or 10.
            unsigned hi = lo + 1 + rng() % (scale - lo);
            events.push_back({lo, hi, scale});
        }
    }
    Bytes out(100000);
    ArithmeticEncoder enc;
    enc.Start(out.data(), out.size());
    for (auto& e : events) enc.Encode(e.lo, e.hi, e.scale);
    // Finish writes out the bits still held back, so the size and the overflow flag are read only
    // after it.
    enc.Finish();
    ASSERT_FALSE(enc.Overflowed());
    out.resize(enc.Size());

    ArithmeticDecoder dec;
    dec.Start(out.data(), out.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        // The decoder must be given the same scales in the same order as the encoder. GetCount
        // only looks; Remove then takes the event out. One wrong event spoils all later ones,
        // hence ASSERT.
        unsigned count = dec.GetCount(e.scale);
        ASSERT_GE(count, e.lo) << "event " << i;
        ASSERT_LT(count, e.hi) << "event " << i;
        dec.Remove(e.lo, e.hi, e.scale);
    }
}

}  // namespace
}  // namespace qp
