// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace qp::bits {

// Unary quotients longer than this are written as a gamma code after the run of ones.
inline constexpr std::uint32_t kUnaryLimit = 32;

// Reads the bit stream of a word index: bits lowest first, Elias gamma codes (the bit length
// less one as zeros, a one, the bits below the top one) and Rice codes (the quotient as ones
// and a zero, or kUnaryLimit ones and a gamma code, then the remainder). Every read past the
// end sets `bad` and yields 0. Any bytes are safe.
//
// The codes are read 56 bits at a time where the stream has them; near its end, and once
// `bad` is set, bit by bit, so that what is read (values, position, `bad`) is the same as a
// reader that takes one bit at a time.
class BitReader {
public:
    BitReader(const char* data, std::size_t bytes, std::uint64_t at)
        : data_(data), bits_(static_cast<std::uint64_t>(bytes) * 8), at_(at) {}

    unsigned Bit() {
        if (at_ >= bits_) {
            bad = true;
            return 0;
        }
        const unsigned b = (static_cast<unsigned char>(data_[at_ >> 3]) >> (at_ & 7)) & 1;
        ++at_;
        return b;
    }

    std::uint64_t Bits(unsigned n) {
        if (!bad && n <= kWindow && at_ + n <= bits_) {
            const std::uint64_t v = n ? Peek() & Mask(n) : 0;
            at_ += n;
            return v;
        }
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n && !bad; ++i) v |= static_cast<std::uint64_t>(Bit()) << i;
        return v;
    }

    std::uint64_t Gamma() {
        if (!bad) {
            const unsigned have = Available();
            const std::uint64_t w = have ? Peek() & Mask(have) : 0;
            if (w != 0) {
                const auto zeros = static_cast<unsigned>(__builtin_ctzll(w));
                at_ += zeros + 1;
                return (std::uint64_t{1} << zeros) | Bits(zeros);
            }
        }
        unsigned zeros = 0;
        while (!bad && Bit() == 0)
            if (++zeros > 63) bad = true;
        if (bad) return 0;
        return (std::uint64_t{1} << zeros) | Bits(zeros);
    }

    std::uint64_t Rice(unsigned r) {
        std::uint64_t q = 0;
        bool counted = false;
        if (!bad) {
            const unsigned have = Available();
            const std::uint64_t ones = have ? ~Peek() & Mask(have) : 0;
            if (ones != 0) {
                const auto n = static_cast<unsigned>(__builtin_ctzll(ones));
                if (n >= kUnaryLimit) {
                    q = kUnaryLimit;
                    at_ += kUnaryLimit;
                } else {
                    q = n;
                    at_ += n + 1;  // the ones and the zero that ends them
                }
                counted = true;
            } else if (have > kUnaryLimit) {
                q = kUnaryLimit;
                at_ += kUnaryLimit;
                counted = true;
            }
        }
        if (!counted)
            while (q < kUnaryLimit && Bit() == 1 && !bad) ++q;
        if (q == kUnaryLimit) {
            const std::uint64_t g = Gamma();
            if (g == 0 || g > (std::uint64_t{1} << 40)) bad = true;
            q = q + g - 1;
        }
        if (bad) return 0;
        return (q << r) | Bits(r);
    }

    void Skip(std::uint64_t n) {
        if (n > bits_ - (at_ < bits_ ? at_ : bits_)) bad = true;
        at_ += n;
    }

    std::uint64_t Position() const { return at_; }
    bool bad = false;

private:
    static constexpr unsigned kWindow = 56;  // bits a 64-bit load always has past a byte's start

    static std::uint64_t Mask(unsigned n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }
    // How many bits from here on a window holds: kWindow, or fewer at the stream's end.
    unsigned Available() const {
        if (at_ >= bits_) return 0;
        const std::uint64_t left = bits_ - at_;
        return left < kWindow ? static_cast<unsigned>(left) : kWindow;
    }
    // The bits from here on, lowest first; zeros past the stream's end.
    std::uint64_t Peek() const {
        const std::uint64_t byte = at_ >> 3, bytes = bits_ >> 3;
        std::uint64_t w = 0;
        if (byte + 8 <= bytes) {
            for (unsigned k = 0; k < 8; ++k)  // one load where the processor is little-endian
                w |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[byte + k])) << (8 * k);
        } else {
            for (unsigned k = 0; byte + k < bytes; ++k)
                w |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[byte + k])) << (8 * k);
        }
        return w >> (at_ & 7);
    }

    const char* data_;
    std::uint64_t bits_;
    std::uint64_t at_;
};

}  // namespace qp::bits
