// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The binary arithmetic coder of the cookie blocks written step by step as the format states
// it, one bit at a time. The reference model codes with it, so that the engine's coder and
// model are both checked against a statement that shares no code with them.

namespace qp::test {

// Turns (low count, high count, scale) events into bytes. The caller gives an output area
// large enough for the block; Overflowed() reports an attempt to write past it (the bytes
// past the end are dropped, never written).
class CReferenceEncoder {
public:
    void Start(std::uint8_t* out, std::size_t capacity);
    // Requires low < high <= scale < 16384.
    void Encode(unsigned lowCount, unsigned highCount, unsigned scale);
    void Finish();
    std::size_t Size() const { return count_; }
    bool Overflowed() const { return overflow_; }

private:
    void EmitBit(unsigned bit);
    void PutByte(std::uint8_t b);

    std::uint8_t* out_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    bool overflow_ = false;
    std::uint16_t high_ = 0xFFFF;
    std::uint16_t low_ = 0;
    std::uint32_t pending_ = 0;
    std::uint32_t acc_ = 1;  // bits of the byte being built, behind a sentinel 1
};

// Reads events back from bytes. Past the end of the input every bit reads as 1, so a
// truncated or damaged block still decodes to *something*; the model bounds the output.
class CReferenceDecoder {
public:
    void Start(const std::uint8_t* in, std::size_t length);
    // The count in 0 .. scale-1 that the current code value falls into.
    unsigned GetCount(unsigned scale) const {
        std::uint32_t range = static_cast<std::uint32_t>(high_ - low_) + 1;
        std::uint32_t offset = static_cast<std::uint16_t>(code_ - low_);
        return static_cast<std::uint16_t>(((offset + 1) * scale - 1) / range);
    }
    void Remove(unsigned lowCount, unsigned highCount, unsigned scale);

private:
    int NextByte() { return pos_ < length_ ? in_[pos_++] : -1; }
    unsigned NextBit();

    const std::uint8_t* in_ = nullptr;
    std::size_t length_ = 0;
    std::size_t pos_ = 0;
    std::uint16_t high_ = 0xFFFF;
    std::uint16_t low_ = 0;
    std::uint16_t code_ = 0;
    std::uint32_t input_ = 0;  // bits of the byte being consumed, with a trailing sentinel 1
};

}  // namespace qp::test
