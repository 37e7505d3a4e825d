// SPDX-License-Identifier: MIT
// The word index's bit reader reads its codes many bits at a time; the reader here takes one
// bit at a time, as the stream is defined, and the two must agree on every read of any bytes:
// the values, the position, and when a read runs past the end or into nonsense.
#include "core/search/BitReader.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>


namespace qp {
namespace {

class ReferenceBitReader {
public:
    ReferenceBitReader(const char* data, std::size_t bytes, std::uint64_t at)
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
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n && !bad; ++i) v |= static_cast<std::uint64_t>(Bit()) << i;
        return v;
    }
    std::uint64_t Gamma() {
        unsigned zeros = 0;
        while (!bad && Bit() == 0)
            if (++zeros > 63) bad = true;
        if (bad) return 0;
        return (std::uint64_t{1} << zeros) | Bits(zeros);
    }
    std::uint64_t Rice(unsigned r) {
        std::uint64_t q = 0;
        while (q < bits::kUnaryLimit && Bit() == 1 && !bad) ++q;
        if (q == bits::kUnaryLimit) {
            const std::uint64_t g = Gamma();
            if (g == 0 || g > (std::uint64_t{1} << 40)) bad = true;
            q = q + g - 1;
        }
        if (bad) return 0;
        return (q << r) | Bits(r);
    }
    void Skip(std::uint64_t n) {
        if (n > bits_ - std::min(at_, bits_)) bad = true;
        at_ += n;
    }
    std::uint64_t Position() const { return at_; }
    bool bad = false;

private:
    const char* data_;
    std::uint64_t bits_;
    std::uint64_t at_;
};

// Streams of three kinds: random bytes (short codes and junk), mostly ones (long unary runs
// and gamma escapes), mostly zeros (long gamma prefixes, runs past 63 zeros).
std::string Stream(std::mt19937& rng, int kind, std::size_t bytes) {
    std::string s(bytes, '\0');
    for (char& c : s) {
        const unsigned r = rng();
        if (kind == 0) c = static_cast<char>(r);
        if (kind == 1) c = static_cast<char>((r & 0x1F) == 0 ? r >> 8 : 0xFF);
        if (kind == 2) c = static_cast<char>((r & 0x1F) == 0 ? r >> 8 : 0x00);
    }
    return s;
}

TEST(BitReader, ReadsAsTheBitByBitReaderOnAnyBytes) {
    std::mt19937 rng(20270103);
    for (int round = 0; round < 3000; ++round) {
        const int kind = round % 3;
        const std::string s = Stream(rng, kind, 1 + rng() % 40);
        const std::uint64_t start = rng() % (s.size() * 8 + 3);
        bits::BitReader fast(s.data(), s.size(), start);
        ReferenceBitReader ref(s.data(), s.size(), start);
        for (int op = 0; op < 40; ++op) {
            const unsigned what = rng() % 10;
            std::uint64_t a = 0, b = 0;
            std::string name;
            if (what < 3) {
                const unsigned r = rng() % 24;
                a = fast.Rice(r), b = ref.Rice(r);
                name = "Rice(" + std::to_string(r) + ")";
            } else if (what < 5) {
                a = fast.Gamma(), b = ref.Gamma();
                name = "Gamma";
            } else if (what < 8) {
                const unsigned n = rng() % 64;
                a = fast.Bits(n), b = ref.Bits(n);
                name = "Bits(" + std::to_string(n) + ")";
            } else if (what < 9) {
                a = fast.Bit(), b = ref.Bit();
                name = "Bit";
            } else {
                const std::uint64_t n = rng() % 70;
                fast.Skip(n), ref.Skip(n);
                name = "Skip(" + std::to_string(n) + ")";
            }
            ASSERT_EQ(a, b) << name << " round " << round << " op " << op;
            ASSERT_EQ(fast.bad, ref.bad) << name << " round " << round << " op " << op;
            ASSERT_EQ(fast.Position(), ref.Position()) << name << " round " << round << " op " << op;
        }
    }
}

}  // namespace
}  // namespace qp
