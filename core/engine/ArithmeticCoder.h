// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The binary arithmetic coder with 16-bit registers behind every cookie block. Every register
// width, shift and padding rule is part of the file format: existing cookie files must decode
// bit for bit. The format states normalisation one bit at a time; here each event's run of
// settled top bits and its run of straddling steps are counted and shifted out at once, which
// leaves high, low, code and the bit stream exactly as the bit-by-bit steps would.
//
// Everything is inline: the model keeps a coder as a local of its coding loop, and an
// out-of-line call that took its address would keep its registers in memory.

// The model's loop must have the coder in registers, whatever the inliner thinks.
#define QP_CODER_INLINE inline __attribute__((always_inline))

namespace qp {

namespace coder_detail {

constexpr std::uint32_t kTopBit = 0x8000;
constexpr std::uint32_t kSecondBit = 0x4000;

// Leading zero bits of a 16-bit value (16 for 0).
QP_CODER_INLINE unsigned LeadingZeros16(std::uint32_t x) {
    return static_cast<unsigned>(__builtin_clz((x << 16) | 0x8000u));
}

// Normalisation of one event. `settled` is how many top bits low and high share (shifted out
// with their value known); `straddle` is how many steps follow in which the interval sits
// closely around the middle (low 01..., high 10...), whose bits stay pending.
struct Shifts {
    unsigned settled;
    unsigned straddle;
};
QP_CODER_INLINE Shifts Normalise(std::uint32_t low, std::uint32_t high) {
    const unsigned settled = LeadingZeros16(low ^ high);
    const std::uint32_t low1 = (low << settled) & 0xFFFF;
    const std::uint32_t high1 = (high << settled) & 0xFFFF;
    // Bits 14, 13, ... in which low is 1 and high 0; after the settled bits low starts 0 and
    // high 1, and these positions are the straddling steps. Bit 0 of the shifted mask is 0,
    // so at most 15 of them.
    const std::uint32_t straddling = ((low1 & ~high1) << 1) & 0xFFFF;
    return Shifts{settled, LeadingZeros16(~straddling & 0xFFFF)};
}

// The interval after an event: the new high is computed from the old low, and only then is
// low replaced. Counts and scale are taken as 16-bit values.
//
// The two divisions by the scale are done as multiplications by its reciprocal, which needs
// no wait for the interval: (range * count) / scale with range at most 2^16 and count at
// most scale (below 2^14) is the truncated double product with (1 + 2^-40) / scale. The
// product exceeds the exact quotient by more than its rounding errors (so an exact integer
// quotient is never truncated to one less) and by less than 2^-23, while a quotient that is
// not an integer lies at least 1/scale > 2^-14 below the next integer.
struct Interval {
    std::uint32_t low, high;
};
QP_CODER_INLINE Interval Narrow(std::uint32_t low, std::uint32_t high, unsigned lowCount, unsigned highCount,
                                unsigned scale) {
    const std::uint32_t range = high - low + 1;
    const double reciprocal = (1.0 + 0x1p-40) / static_cast<double>(scale & 0xFFFF);
    const auto part = [&](unsigned count) {
        return static_cast<std::uint32_t>(static_cast<double>(range * (count & 0xFFFF)) * reciprocal);
    };
    return Interval{(low + part(lowCount)) & 0xFFFF, (low + part(highCount) - 1) & 0xFFFF};
}

}  // namespace coder_detail

// Turns (low count, high count, scale) events into bytes. The caller gives an output area
// large enough for the block; Overflowed() reports an attempt to write past it (the bytes
// past the end are dropped, never written).
class ArithmeticEncoder {
public:
    ArithmeticEncoder() = default;
    QP_CODER_INLINE void Start(std::uint8_t* out, std::size_t capacity) { *this = ArithmeticEncoder{out, capacity}; }

    // Requires low < high <= scale < 16384.
    QP_CODER_INLINE void Encode(unsigned lowCount, unsigned highCount, unsigned scale) {
        using namespace coder_detail;
        const Interval i = Narrow(low_, high_, lowCount, highCount, scale);
        const Shifts k = Normalise(i.low, i.high);
        if (k.settled) {
            // The settled bits go out, the pending bits (the inverse of the first) behind
            // the first of them.
            if (pending_ <= kMaxPendingInline) [[likely]] {
                const std::uint64_t run = ((std::uint64_t{1} << pending_) - 1) << (k.settled - 1);
                Put(((i.low << k.settled) >> 16) + run, k.settled + pending_);
            } else {
                *this = WithLongRun(*this, i.low, k.settled);
            }
            pending_ = 0;
        }
        pending_ += k.straddle;
        // After normalising, low always starts with 0 and high with 1.
        const unsigned shift = k.settled + k.straddle;
        low_ = (i.low << shift) & 0x7FFF;
        high_ = ((i.high << shift) | ((1u << shift) - 1) | kTopBit) & 0xFFFF;
    }

    QP_CODER_INLINE void Finish() {
        ++pending_;
        const unsigned bit = (low_ & coder_detail::kSecondBit) ? 1 : 0;
        Put(bit, 1);
        PutRun(bit ^ 1, pending_);
        pending_ = 0;
        FlushBytes();
        // The last byte is filled up with 0 bits.
        if (bitCount_) {
            PutByte(static_cast<std::uint8_t>(bits_ << (8 - bitCount_)));
            bitCount_ = 0;
        }
    }

    std::size_t Size() const { return count_; }
    bool Overflowed() const { return overflow_; }

private:
    ArithmeticEncoder(std::uint8_t* out, std::size_t capacity) : out_(out), capacity_(capacity) {}

    // Pending runs up to this long go out with the settled bits in one piece.
    static constexpr std::uint32_t kMaxPendingInline = 16;

    // Appends the n (at most 32) low bits of `bits`, the most significant first.
    QP_CODER_INLINE void Put(std::uint64_t bits, unsigned n) {
        bits_ = (bits_ << n) | bits;
        bitCount_ += n;
        if (bitCount_ >= 32) {
            if (count_ + 4 <= capacity_) [[likely]] {
                const auto word = static_cast<std::uint32_t>(bits_ >> (bitCount_ - 32));
                out_[count_] = static_cast<std::uint8_t>(word >> 24);
                out_[count_ + 1] = static_cast<std::uint8_t>(word >> 16);
                out_[count_ + 2] = static_cast<std::uint8_t>(word >> 8);
                out_[count_ + 3] = static_cast<std::uint8_t>(word);
                count_ += 4;
                bitCount_ -= 32;
            } else {
                FlushBytes();
            }
        }
    }
    // The settled bits of an event behind a long run of pending bits; rare, so out of line
    // (and by value, so that the coder itself can stay in registers).
    [[gnu::noinline]] static ArithmeticEncoder WithLongRun(ArithmeticEncoder e, std::uint32_t low, unsigned settled) {
        const unsigned first = (low >> 15) & 1;
        e.Put(first, 1);
        e.PutRun(first ^ 1, e.pending_);
        e.Put(((low << settled) >> 16) & ((1u << (settled - 1)) - 1), settled - 1);
        return e;
    }
    QP_CODER_INLINE void PutRun(unsigned bit, std::uint32_t n) {
        const std::uint64_t ones = bit ? 0xFFFFFFFFu : 0;
        for (; n >= 32; n -= 32) Put(ones, 32);
        if (n) Put(ones >> (32 - n), n);
    }
    // Writes out every whole byte of the bit buffer.
    QP_CODER_INLINE void FlushBytes() {
        while (bitCount_ >= 8) {
            bitCount_ -= 8;
            PutByte(static_cast<std::uint8_t>(bits_ >> bitCount_));
        }
    }
    QP_CODER_INLINE void PutByte(std::uint8_t b) {
        if (count_ < capacity_) out_[count_++] = b;
        else overflow_ = true;
    }

    std::uint8_t* out_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    bool overflow_ = false;
    std::uint32_t high_ = 0xFFFF;
    std::uint32_t low_ = 0;
    std::uint32_t pending_ = 0;
    std::uint64_t bits_ = 0;  // bits not yet written, the newest lowest
    unsigned bitCount_ = 0;   // how many; below 32 between events
};

// Reads events back from bytes. Past the end of the input every bit reads as 1, so a
// truncated or damaged block still decodes to *something*; the model bounds the output.
class ArithmeticDecoder {
public:
    QP_CODER_INLINE void Start(const std::uint8_t* in, std::size_t length) {
        *this = ArithmeticDecoder{};
        in_ = in;
        length_ = length;
        // A missing byte reads as 0xFF: past the end every bit is 1.
        const std::uint32_t hi = NextByte();
        code_ = (hi << 8) | NextByte();
    }

    // The count in 0 .. scale-1 that the current code value falls into.
    QP_CODER_INLINE unsigned GetCount(unsigned scale) const {
        return static_cast<std::uint16_t>(Value(scale) / Range());
    }
    // GetCount with the division by the range done as a product: the top half of the 128-bit
    // product of the value with m = floor((2^64 - 1) / range) + 1, which fits 64 bits as the
    // range is 2 to 2^16. With m * range = 2^64 + e, 0 <= e < range, and value = q * range + r,
    // the product over 2^64 is q + r / range + value * e / (range * 2^64); value * e is below
    // 2^30 * 2^16, so the last term stays below the 1 / range that r / range leaves free below
    // 1. The reciprocal depends on the interval only, so a model can take it while it works
    // out the scale.
    QP_CODER_INLINE std::uint64_t RangeReciprocal() const { return ~std::uint64_t{0} / Range() + 1; }
    QP_CODER_INLINE unsigned GetCount(unsigned scale, std::uint64_t rangeReciprocal) const {
        return static_cast<std::uint16_t>((static_cast<unsigned __int128>(Value(scale)) * rangeReciprocal) >> 64);
    }
    // GetCount without its division: GetCount(scale) >= c exactly when c * Range() <= Value(scale)
    // (c below 2^14), so a model can find its symbol by comparing products.
    QP_CODER_INLINE std::uint32_t Range() const { return high_ - low_ + 1; }
    QP_CODER_INLINE std::uint32_t Value(unsigned scale) const { return (((code_ - low_) & 0xFFFF) + 1) * scale - 1; }

    QP_CODER_INLINE void Remove(unsigned lowCount, unsigned highCount, unsigned scale) {
        using namespace coder_detail;
        const Interval i = Narrow(low_, high_, lowCount, highCount, scale);
        const Shifts k = Normalise(i.low, i.high);
        const unsigned shift = k.settled + k.straddle;
        // Each straddling step flips code bit 14 before shifting; only the last flip stays
        // inside the 16 bits, at bit 15.
        code_ = (((code_ << shift) | Take(shift)) ^ (k.straddle ? kTopBit : 0)) & 0xFFFF;
        low_ = (i.low << shift) & 0x7FFF;
        high_ = ((i.high << shift) | ((1u << shift) - 1) | kTopBit) & 0xFFFF;
    }

private:
    QP_CODER_INLINE std::uint32_t NextByte() { return pos_ < length_ ? in_[pos_++] : 0xFF; }
    // The next n (at most 31) input bits, the first in the highest place.
    QP_CODER_INLINE std::uint32_t Take(unsigned n) {
        if (avail_ < 32) {
            if (pos_ + 8 <= length_) [[likely]] {
                // Eight bytes at once; the part of the last one that does not fit yet is put
                // in again, the same bits in the same places, by the next refill.
                std::uint64_t word;
                std::memcpy(&word, in_ + pos_, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                word = __builtin_bswap64(word);  // the first byte in the top place
#endif
                bits_ |= word >> avail_;
                const unsigned bytes = (64 - avail_) >> 3;
                pos_ += bytes;
                avail_ += bytes * 8;
            } else {
                for (; avail_ <= 56; avail_ += 8) bits_ |= std::uint64_t{NextByte()} << (56 - avail_);
            }
        }
        const std::uint32_t bits = static_cast<std::uint32_t>((bits_ >> 1) >> (63 - n));
        bits_ <<= n;
        avail_ -= n;
        return bits;
    }

    const std::uint8_t* in_ = nullptr;
    std::size_t length_ = 0;
    std::size_t pos_ = 0;
    std::uint32_t high_ = 0xFFFF;
    std::uint32_t low_ = 0;
    std::uint32_t code_ = 0;
    std::uint64_t bits_ = 0;  // input bits not yet taken, the next in the top place
    unsigned avail_ = 0;      // how many
};

}  // namespace qp
