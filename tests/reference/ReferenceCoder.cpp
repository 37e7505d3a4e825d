// SPDX-License-Identifier: MIT
#include "tests/reference/ReferenceCoder.h"

namespace qp::test {

namespace {

// The encoder narrows a 16-bit interval low_..high_ for each event and shifts out leading bits
// once both ends agree on them; the decoder keeps the same interval and follows it with code_, a
// 16-bit window on the input. Start comes first on either side, and the encoder needs Finish after
// the last event. Both sides must use identical interval arithmetic, or they drift apart.
constexpr std::uint16_t kTopBit = 0x8000;
constexpr std::uint16_t kSecondBit = 0x4000;

}  // namespace

void CReferenceEncoder::Start(std::uint8_t* out, std::size_t capacity) {
    out_ = out;
    capacity_ = capacity;
    count_ = 0;
    overflow_ = false;
    high_ = 0xFFFF;
    low_ = 0;
    pending_ = 0;
    acc_ = 1;
}

void CReferenceEncoder::PutByte(std::uint8_t b) {
    if (count_ < capacity_) out_[count_++] = b;
    else overflow_ = true;
}

inline void CReferenceEncoder::EmitBit(unsigned bit) {
    // Eight bits push the sentinel 1 up to bit 8, which marks the byte as full; the cast drops it.
    acc_ = (acc_ << 1) | bit;
    if (acc_ & 0x100) {
        PutByte(static_cast<std::uint8_t>(acc_));
        acc_ = 1;
    }
}

void CReferenceEncoder::Encode(unsigned lowCount, unsigned highCount, unsigned scale) {
    // Range is at most 65536, so with counts below 16384 the products fit in 32 bits.
    const std::uint32_t range = static_cast<std::uint32_t>(high_ - low_) + 1;
    // The new high is computed from the old low; only then is low replaced.
    high_ = static_cast<std::uint16_t>(low_ + (range * (highCount & 0xFFFF)) / (scale & 0xFFFF) - 1);
    low_ = static_cast<std::uint16_t>(low_ + (range * (lowCount & 0xFFFF)) / (scale & 0xFFFF));
    for (;;) {
        if (((high_ ^ low_) & kTopBit) == 0) {
            const unsigned bit = low_ >> 15;
            EmitBit(bit);
            for (; pending_ > 0; --pending_) EmitBit(bit ^ 1);
            low_ = static_cast<std::uint16_t>(low_ << 1);
            high_ = static_cast<std::uint16_t>((high_ << 1) | 1);
        } else if ((low_ & kSecondBit) && !(high_ & kSecondBit)) {
            // The interval straddles the middle closely: defer the bit.
            ++pending_;
            // Widens the middle half: 0x7000..0x8FFF becomes 0x6000..0x9FFF.
            low_ = static_cast<std::uint16_t>((low_ & 0x3FFF) << 1);
            high_ = static_cast<std::uint16_t>(((high_ | kSecondBit) << 1) | 1);
        } else {
            return;
        }
    }
}

void CReferenceEncoder::Finish() {
    // Two differing bits, 01 or 10, name a quarter that lies wholly inside the interval, so
    // whatever bits follow decode alike.
    ++pending_;
    const unsigned bit = (low_ & kSecondBit) ? 1 : 0;
    EmitBit(bit);
    for (; pending_ > 0; --pending_) EmitBit(bit ^ 1);
    if (acc_ != 1) {
        while (!(acc_ & 0x100)) acc_ <<= 1;
        PutByte(static_cast<std::uint8_t>(acc_));
        acc_ = 1;
    }
}

void CReferenceDecoder::Start(const std::uint8_t* in, std::size_t length) {
    in_ = in;
    length_ = length;
    pos_ = 0;
    high_ = 0xFFFF;
    low_ = 0;
    input_ = 0;
    int hi = NextByte();
    int lo = NextByte();
    code_ = static_cast<std::uint16_t>(((hi < 0 ? 0xFF : hi) << 8) | (lo < 0 ? 0xFF : lo));
}

inline unsigned CReferenceDecoder::NextBit() {
    input_ = (input_ << 1) & 0xFFFF;
    // An empty low byte means the sentinel has moved out and eight bits are used up. At the end of
    // input 0x100 yields a single 1 and forces another reload next time.
    if ((input_ & 0xFF) == 0) {
        int b = NextByte();
        input_ = b < 0 ? 0x100 : static_cast<std::uint32_t>(b) * 2 + 1;
    }
    return (input_ >> 8) & 1;
}

void CReferenceDecoder::Remove(unsigned lowCount, unsigned highCount, unsigned scale) {
    const std::uint32_t range = static_cast<std::uint32_t>(high_ - low_) + 1;
    high_ = static_cast<std::uint16_t>(low_ + (range * (highCount & 0xFFFF)) / (scale & 0xFFFF) - 1);
    low_ = static_cast<std::uint16_t>(low_ + (range * (lowCount & 0xFFFF)) / (scale & 0xFFFF));
    for (;;) {
        if (((high_ ^ low_) & kTopBit) == 0) {
            // Top bits agree: shift them out below.
        } else if ((low_ & kSecondBit) && !(high_ & kSecondBit)) {
            // Code gets the same shift of origin as the interval: 01 becomes 00 and 10 becomes 11
            // before the top bit drops out.
            code_ ^= kSecondBit;
            low_ &= 0x3FFF;
            high_ |= kSecondBit;
        } else {
            return;
        }
        low_ = static_cast<std::uint16_t>(low_ << 1);
        high_ = static_cast<std::uint16_t>((high_ << 1) | 1);
        code_ = static_cast<std::uint16_t>((code_ << 1) | NextBit());
    }
}

}  // namespace qp::test
