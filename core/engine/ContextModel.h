// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/engine/ArithmeticCoder.h"

// The order-4 context model with escapes and symbol exclusion that compresses each cookie
// block. Encoder and decoder run the same steps in the same order; any difference in a count,
// a slot number or a tie-break makes existing cookie files unreadable, so the pool sizes, the
// slot numbers, the least-recently-used order and the order of every update are part of the
// file format.
//
// What is not part of the format is how the model finds and stores things. A context's
// symbols sit side by side in a small array instead of a linked chain, contexts are found
// through tables of our own instead of the format's hash chains, and the pool of symbol
// nodes is a count of nodes in use; each of these gives the same answers, in the same order,
// as the structures the format describes. tests/reference/ReferenceModel.cpp holds the model
// in the format's own terms, and the tests compare the two byte for byte.

namespace qp {

// Hash randomisation table: 16,384 entries from the Park-Miller minimal standard generator
// started at 10, each output masked to 14 bits. Built once.
const std::array<std::uint16_t, 16384>& HashRandomisationTable();

class CContextModel {
public:
    static constexpr int kSlots = 10000;        // context slots
    static constexpr int kNodes = 32760;        // symbol nodes; the first kSlots belong to slots
    static constexpr int kBuckets = 1024;       // buckets of the lookup table
    static constexpr int kWays = 16;            // contexts a bucket holds
    static constexpr std::uint16_t kNil = 0xFFFF;
    static constexpr int kEndSymbol = 256;
    static constexpr int kRecycleCountdown = 2500;
    // The instruction sets the coding loops are built for (see Block below).
    static constexpr int kIsaPlain = 0, kIsaShuffle = 1, kIsaNewer = 2;

    // Compresses `length` bytes into `out` (at most `capacity` bytes). Returns the compressed
    // length, or nothing when the output would not fit.
    struct Compressed {
        std::size_t length = 0;
        bool fits = false;
    };
    Compressed CompressBlock(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                             std::size_t capacity);

    // Decodes a block into `out` until the end symbol. Returns the number of bytes written and
    // whether the end symbol was reached; a damaged block that fills `capacity` bytes first is
    // cut there and reported as not complete. With `stopAfterDelimiters` above 0 decoding
    // stops, complete, once that many "%%\n" delimiter lines have come out: a cookie needs
    // the text only up to its own delimiter.
    struct Decompressed {
        std::size_t length = 0;
        bool complete = false;
    };
    Decompressed DecompressBlock(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                 std::size_t capacity, std::uint32_t stopAfterDelimiters = 0);

    // Bytes of model tables, for the memory report.
    static constexpr std::size_t TableBytes();

    // What the last block did to the fixed pools; lets tests show that a block really reused
    // slots, ran out of nodes and fell back to order 3.
    struct Stats {
        std::uint32_t slotReuses = 0;
        std::uint32_t reclaims = 0;
        bool droppedToOrder3 = false;
    };
    const Stats& LastStats() const { return stats_; }

private:
    // Nodes beyond the slots' own ones: a context with n symbols holds n - 1 of them.
    static constexpr int kExtraNodes = kNodes - kSlots;
    // Room for the extra symbols of all contexts. They need at most kExtraNodes entries; the
    // rest lets a growing context move to the top without packing the store every time.
    static constexpr int kStore = 30000;
    static constexpr int kStoreWords = (kStore + 63) / 64;

    // A context slot. Its first symbol lives here (the slot's own node); the others, in chain
    // order, are the `distinct` entries of the store from `base` on.
    struct Slot {
        std::uint32_t ctx;      // h1..h4 at the time the slot was filled, h1 in the low byte
        std::uint16_t total;    // sum of the symbol counts
        std::uint16_t base;     // first extra symbol in the store
        std::uint16_t count0;   // count of the first symbol
        std::uint8_t order;     // 0..4
        std::uint8_t distinct;  // number of different symbols minus one
        std::uint8_t lowTally;  // symbols whose count is below 3
        std::uint8_t symbol0;   // the first symbol
        std::uint8_t age;       // confidence counter for rescaling
        std::uint8_t capacity;  // store entries held from `base` on (0 = none)
    };
    static_assert(sizeof(Slot) == 16);

    struct Lru {
        std::uint16_t prev;  // towards the most recent end
        std::uint16_t next;  // towards the least recent end
    };

    // The coding of one block, with its per-byte state in locals (ContextModel.cpp), built for
    // three instruction sets: plain x86-64 (the exclusion test's byte shuffle written out),
    // with the SSSE3 byte shuffle, and with the newer set of x86-64-v3. Each gives the same
    // bytes; the processor decides which one runs.
    template <bool Encoding, int Isa>
    struct Block;
    template <int Isa>
    Compressed Compress(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::size_t capacity);
    template <int Isa>
    Decompressed Decompress(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::size_t capacity,
                            std::uint32_t stopAfterDelimiters);
    Compressed CompressNewer(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::size_t capacity);
    Decompressed DecompressNewer(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                 std::size_t capacity, std::uint32_t stopAfterDelimiters);
    Compressed CompressWith(int isa, const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                            std::size_t capacity);
    Decompressed DecompressWith(int isa, const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                std::size_t capacity, std::uint32_t stopAfterDelimiters);
    static int ChosenIsa();
    // Tests set this (to a kIsa value) to run a set other than the processor's best; -1: the best.
    static inline int testIsa_ = -1;
    friend struct ContextModelTestAccess;

    // Pool work, out of line and rare.
    void Reset();
    struct Key {
        std::uint32_t bucket;
        std::uint16_t tag;
    };
    int FindSlow(int k, Key key, std::uint32_t history) const;
    void File(Key key, std::uint16_t s);
    void Unfile(Key key, std::uint16_t s);
    void Rescale(std::uint16_t s);
    void Reclaim(const std::uint16_t* keep, int keepCount);
    void Grow(std::uint16_t s);
    void PackStore();

    // Contexts of orders 2 to 4 by hash. A context's hash picks its home bucket and gives a
    // 16-bit tag (never 0, which marks a free way); one comparison of all 16 tags of a bucket
    // finds the candidates, so a lookup reads one cache line and almost never a wrong slot.
    // A context whose home bucket is full goes to the next bucket with room, and every bucket
    // it passes counts it in `passing_`: a search goes on past a bucket only while that count
    // is above 0.
    struct alignas(64) Bucket {
        std::uint16_t tag[kWays];
        std::uint16_t slot[kWays];
    };
    static_assert(sizeof(Bucket) == 64);

    Bucket buckets_[kBuckets];
    Slot slots_[kSlots];
    Lru lru_[kSlots];
    std::uint16_t passing_[kBuckets];
    std::uint16_t order1_[256];      // the order-1 context of each byte value
    std::uint8_t storeSymbol_[kStore + 16] = {};  // the last 16 let a search read whole groups
    std::uint16_t storeCount_[kStore + 16] = {};  // as for the symbols
    std::uint64_t storeStarts_[kStoreWords];  // scratch for PackStore

    std::uint16_t order0_ = kNil;    // the order-0 context
    std::uint16_t unused_ = kSlots;  // slots 0 .. unused_-1 have never been filled
    std::uint16_t lruHead_ = kNil, lruTail_ = kNil;  // the filled slots, most recent first
    std::uint16_t storeTop_ = 0;     // store entries from here on are free
    int extrasInUse_ = 0;            // extra nodes held by contexts
    int maxOrder_ = 4;
    int recycle_ = kRecycleCountdown;
    int sweep_ = 0;
    Stats stats_;
};

constexpr std::size_t CContextModel::TableBytes() {
    return sizeof slots_ + sizeof lru_ + sizeof buckets_ + sizeof passing_ + sizeof order1_ +
           sizeof storeSymbol_ + sizeof storeCount_ + sizeof storeStarts_;
}
// The model's tables stay within the 360 KB that one model may take.
static_assert(CContextModel::TableBytes() <= 360 * 1024);

}  // namespace qp
