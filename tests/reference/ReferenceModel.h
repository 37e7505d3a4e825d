// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tests/reference/ReferenceCoder.h"

// The context model of the cookie blocks written as plainly as it is defined: slots with
// linked symbol chains, hash chains, the LRU list and the free list exactly as the format
// describes them. It is the yardstick of the engine's CContextModel, which must produce the
// same bytes from the same text and decode the same bytes to the same text; it lives among
// the tests and is not tuned for speed.

namespace qp::test {

class CReferenceModel {
public:
    static constexpr int kSlots = 10000;        // context slots
    static constexpr int kNodes = 32760;        // symbol nodes; the first kSlots belong to slots
    static constexpr int kBuckets = 16384;      // hash chain heads
    static constexpr std::uint16_t kNil = 0xFFFF;
    static constexpr int kEndSymbol = 256;
    static constexpr int kRecycleCountdown = 2500;

    CReferenceModel();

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
    struct Slot {
        std::uint32_t ctx;      // h1..h4 at the time the slot was filled, h1 in the low byte
        std::uint8_t order;     // 0..4, or 0xFF when not in use
        std::uint8_t distinct;  // number of different symbols minus one
        std::uint16_t link;     // next slot in the same hash chain
        std::uint16_t total;    // sum of the symbol counts
        std::uint8_t lowTally;  // symbols whose count is below 3
        std::uint8_t age;       // confidence counter for rescaling
        std::uint16_t prev;     // towards the most recent end of the LRU list
        std::uint16_t next;     // towards the least recent end
    };
    static_assert(sizeof(Slot) == 16);

#pragma pack(push, 1)
    struct Node {
        std::uint8_t symbol;
        std::uint16_t count;
        std::uint16_t next;
    };
#pragma pack(pop)
    static_assert(sizeof(Node) == 5);

    struct Visit {
        std::uint16_t slot;
        bool found;
        std::uint16_t node;
    };

    void Reset();
    bool FindLongest();
    bool NextShorter();
    int SearchOrder(int k) const;
    unsigned EscapeCount(const Slot& s, unsigned lowTally) const;
    void MoveToFront(std::uint16_t s);
    void Update(int b);
    void Rescale(Slot& s, std::uint16_t index);
    void Fill(int k, int b);
    void Reclaim(int visitIndex);
    void ClearExclusions() {
        for (int i = 0; i < excludedCount_; ++i) excluded_[excludedList_[i]] = 0;
        excludedCount_ = 0;
    }
    void ShiftHistory(int b) { history_ = (history_ << 8) | static_cast<std::uint32_t>(b); }
    std::uint8_t H(int i) const { return static_cast<std::uint8_t>(history_ >> (8 * i)); }
    // Takes a node for a new symbol: a returned one, else one never used yet. Which node a
    // symbol lands in never shows in the output; only how many are left does.
    std::uint16_t TakeNode() {
        if (freeHead_ != kNil) {
            const std::uint16_t n = freeHead_;
            freeHead_ = nodes_[n].next;
            return n;
        }
        return fresh_++;
    }
    bool OutOfNodes() const { return freeHead_ == kNil && fresh_ == kNodes; }
    // Marks the symbols listed (tentatively) after the exclusion list as excluded.
    void CommitExclusions(int added) {
        for (int i = 0; i < added; ++i) excluded_[excludedList_[excludedCount_ + i]] = 1;
        excludedCount_ += added;
    }

    // Coding one symbol (a byte or the end symbol) in the current contexts; the coder is the
    // encoder when Encoding, else the decoder. Returns the symbol coded.
    template <bool Encoding>
    int CodeSymbol(int symbol);
    template <bool Encoding>
    int CodeFirst(std::uint16_t s, int symbol);  // -1 = escape
    template <bool Encoding>
    int CodeLater(std::uint16_t s, int symbol);  // -1 = escape
    template <bool Encoding>
    int CodeOrderMinusOne(int symbol);

    Slot slots_[kSlots];
    Node nodes_[kNodes];
    std::uint16_t buckets_[kBuckets];

    std::uint16_t lruHead_ = 0, lruTail_ = 0;
    std::uint16_t freeHead_ = 0;
    std::uint16_t fresh_ = 0;       // nodes from here on have never been used in this block
    std::uint32_t history_ = 0;     // the last four bytes, the most recent in the low byte
    std::uint16_t hash_[5] = {};
    std::uint8_t excluded_[256] = {};
    std::uint8_t excludedList_[256] = {};
    int excludedCount_ = 0;
    Visit visits_[5] = {};
    int visitCount_ = 0;
    int currentOrder_ = 0;
    std::uint16_t currentSlot_ = 0;
    int run_ = 0;
    std::uint8_t oneCountEscape_[5] = {};
    int maxOrder_ = 4;
    int recycle_ = kRecycleCountdown;
    int sweep_ = 0;
    Stats stats_;

    const std::uint16_t* table_;
    CReferenceEncoder enc_;
    CReferenceDecoder dec_;
};

constexpr std::size_t CReferenceModel::TableBytes() {
    return sizeof(Slot) * kSlots + sizeof(Node) * kNodes + sizeof(std::uint16_t) * kBuckets;
}

}  // namespace qp::test
