// SPDX-License-Identifier: MIT
#include "core/engine/ContextModel.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <cpuid.h>
#include <emmintrin.h>
#endif

// The per-byte steps are inlined into one loop per direction, so that the state they share
// stays in registers.
#define QP_INLINE inline __attribute__((always_inline))

namespace qp {

namespace {

constexpr std::uint16_t kMask14 = 0x3FFF;
// One-count escape parameters start at these values, order 0 to 4, and stay within 0..32.
constexpr std::uint8_t kOneCountStart[5] = {16, 15, 15, 15, 15};
constexpr std::uint8_t kOneCountMax = 32;
constexpr unsigned kRunMax = 10;
constexpr std::uint16_t kRescaleTotal = 8000;
// The context bytes that belong to a context of order k.
constexpr std::uint32_t kOrderMask[5] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

std::array<std::uint16_t, 16384> BuildTable() {
    // Park-Miller minimal standard generator evaluated with Schrage's method, so that the
    // products never leave 32 bits.
    constexpr std::int32_t a = 16807, m = 2147483647, q = 127773, r = 2836;
    std::array<std::uint16_t, 16384> t{};
    std::int32_t x = 10;
    for (auto& e : t) {
        x = a * (x % q) - r * (x / q);
        if (x <= 0) x += m;
        e = static_cast<std::uint16_t>(x & kMask14);
    }
    return t;
}

// Whether a slot holds the context of order k of `history`; written without branches, so
// that a lookup can check a candidate it is not yet sure of.
template <class Slot>
QP_INLINE bool HoldsContext(const Slot& slot, int k, std::uint32_t history) {
    return (slot.order == k) & (((slot.ctx ^ history) & kOrderMask[k]) == 0);
}

// The ways of a bucket whose tag is `tag`, one bit each.
QP_INLINE unsigned WaysWith(const std::uint16_t* tags, std::uint16_t tag) {
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi16(static_cast<short>(tag));
    const __m128i a = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(tags)), want);
    const __m128i b = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(tags + 8)), want);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
#else
    unsigned ways = 0;
    for (unsigned i = 0; i < 16; ++i) ways |= unsigned{tags[i] == tag} << i;
    return ways;
#endif
}

// Division by the small totals of the escape count (at most 512 there) as a product: for
// n below 2^18 and d up to 512, n / d == (n * (2^27 / d + 1)) >> 27 (Granlund and Montgomery).
struct SmallReciprocals {
    std::uint32_t m[513];
    constexpr SmallReciprocals() : m{} {
        for (std::uint32_t d = 1; d <= 512; ++d) m[d] = (1u << 27) / d + 1;
    }
};
constexpr SmallReciprocals kSmallReciprocal;

// Store entries a context with n extra symbols is given when it moves: a little room to grow
// in place, more for the large contexts of the low orders.
unsigned RoomFor(unsigned n) {
    if (n <= 2) return 2;
    if (n <= 4) return 4;
    const unsigned room = n + n / 2;
    return room > 255 ? 255 : room;
}

// The index of the first b among p[0..n-1], or -1. Reads whole 16-byte groups: the store
// has room for the last one.
QP_INLINE int FindByte(const std::uint8_t* p, unsigned n, std::uint8_t b) {
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi8(static_cast<char>(b));
    for (unsigned i = 0; i < n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned left = n - i < 16 ? n - i : 16;
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, key))) & ((1u << left) - 1);
        if (hits) return static_cast<int>(i) + __builtin_ctz(hits);
    }
    return -1;
#else
    for (unsigned i = 0; i < n; ++i)
        if (p[i] == b) return static_cast<int>(i);
    return -1;
#endif
}

// The sum of counts[0..n-1]; reads whole groups of 16 like FindByte.
QP_INLINE unsigned SumFirst(const std::uint16_t* counts, unsigned n) {
#if defined(__SSE2__)
    const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i sum = _mm_setzero_si128();
    for (unsigned i = 0; i < n; i += 16) {
        const int left = static_cast<int>(n - i);
        const __m128i limit = _mm_set1_epi16(static_cast<short>(left < 16 ? left : 16));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + i + 8));
        sum = _mm_add_epi16(sum, _mm_and_si128(a, _mm_cmpgt_epi16(limit, lane)));
        sum = _mm_add_epi16(sum, _mm_and_si128(b, _mm_cmpgt_epi16(limit, _mm_add_epi16(lane, _mm_set1_epi16(8)))));
    }
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 4));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 2));
    return static_cast<unsigned>(_mm_cvtsi128_si32(sum)) & 0xFFFF;
#else
    unsigned sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += counts[i];
    return sum;
#endif
}

// The exclusion set of the byte being coded, 256 bits. Byte value x is bit (x >> 4) & 7 of
// byte ((x >> 7) << 4) | (x & 15): each 16-byte half is indexed by the low nibble, so a byte
// shuffle per half looks up 16 values at once.
struct SymbolPlaces {
    std::uint8_t byte[256], bit[256];
    constexpr SymbolPlaces() : byte{}, bit{} {
        for (unsigned x = 0; x < 256; ++x) {
            byte[x] = static_cast<std::uint8_t>(((x >> 7) << 4) | (x & 15));
            bit[x] = static_cast<std::uint8_t>(1u << ((x >> 4) & 7));
        }
    }
};
constexpr SymbolPlaces kPlace;

struct SymbolSet {
    alignas(16) std::uint8_t bits[32];

    QP_INLINE bool Has(unsigned x) const { return bits[kPlace.byte[x]] & kPlace.bit[x]; }
    QP_INLINE void Add(unsigned x) { bits[kPlace.byte[x]] = static_cast<std::uint8_t>(bits[kPlace.byte[x]] | kPlace.bit[x]); }
    QP_INLINE void Clear() { std::memset(bits, 0, sizeof bits); }
};

// What the processor offers beyond plain x86-64, as the model uses it.
struct CpuSets {
    bool shuffle = false;
    bool newer = false;
};

#if defined(__SSE2__)

// Two sets beyond plain x86-64: SSSE3 for pshufb (written out for processors without it, which
// a build for plain x86-64 must still run on), and the newer set (AVX2, BMI1 and 2, LZCNT,
// POPCNT, FMA: x86-64-v3), which lets the compiler use shifts by a register without the count
// register, leading-zero counts without a correction, and three-operand vector instructions;
// the model's steps are the same.
// The sets are asked of the processor once, when a block is first coded, with the cpuid
// instruction itself: the compiler's own detection (__builtin_cpu_supports) brings in a
// constructor that asks at every start, which in a virtual machine costs a program that codes
// nothing (a search answered from its caches) tens of microseconds.
CpuSets AskCpu() {
    CpuSets s;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return s;
    const unsigned c1 = c;
    const bool ssse3 = c1 & bit_SSSE3;
    const bool popcnt = c1 & bit_POPCNT;
    // The AVX registers count only when the system saves them (XCR0 bits 1 and 2).
    bool ymm = false;
    if (c1 & bit_OSXSAVE) {
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        ymm = (lo & 6) == 6;
    }
    const bool fma = ymm && (c1 & bit_FMA);
    unsigned b7 = 0;
    if (__get_cpuid_max(0, nullptr) >= 7) __cpuid_count(7, 0, a, b7, c, d);
    const bool avx2 = ymm && (b7 & bit_AVX2);
    const bool bmi = b7 & bit_BMI;
    const bool bmi2 = b7 & bit_BMI2;
    const bool lzcnt = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_LZCNT);
    s.shuffle = ssse3;
    s.newer = lzcnt && ssse3 && avx2 && bmi && bmi2 && popcnt && fma;
    return s;
}


template <int Isa>
QP_INLINE __m128i Shuffle(__m128i table, __m128i index) {
    if constexpr (Isa == CContextModel::kIsaNewer) {
        // The VEX form, as the code around it: no switch between the two encodings.
        asm("vpshufb %1, %0, %0" : "+x"(table) : "x"(index));
        return table;
    } else if constexpr (Isa == CContextModel::kIsaShuffle) {
        asm("pshufb %1, %0" : "+x"(table) : "x"(index));
        return table;
    }
    alignas(16) std::uint8_t t[16], i[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), table);
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    for (auto& e : i) e = (e & 0x80) ? 0 : t[e & 15];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(i));
}

// 0xFF in each lane whose byte value is in the set.
template <int Isa>
QP_INLINE __m128i Members(const SymbolSet& set, __m128i v) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i lowHalf = _mm_load_si128(reinterpret_cast<const __m128i*>(set.bits));
    const __m128i highHalf = _mm_load_si128(reinterpret_cast<const __m128i*>(set.bits + 16));
    const __m128i lo = _mm_and_si128(v, nibble);
    const __m128i high = _mm_cmpgt_epi8(_mm_setzero_si128(), v);  // byte values 128 and up
    const __m128i row = _mm_or_si128(_mm_and_si128(high, Shuffle<Isa>(highHalf, lo)),
                                     _mm_andnot_si128(high, Shuffle<Isa>(lowHalf, lo)));
    const __m128i bitOf = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i bit = Shuffle<Isa>(bitOf, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    return _mm_cmpeq_epi8(_mm_and_si128(row, bit), bit);
}

QP_INLINE unsigned SumLanes(__m128i v) {  // eight 16-bit lanes, below 2^16 in all
    v = _mm_add_epi16(v, _mm_srli_si128(v, 8));
    v = _mm_add_epi16(v, _mm_srli_si128(v, 4));
    v = _mm_add_epi16(v, _mm_srli_si128(v, 2));
    return static_cast<unsigned>(_mm_cvtsi128_si32(v)) & 0xFFFF;
}

#else
CpuSets AskCpu() { return {}; }
#endif

const CpuSets& Cpu() {
    static const CpuSets sets = AskCpu();
    return sets;
}

}  // namespace

const std::array<std::uint16_t, 16384>& HashRandomisationTable() {
    static const std::array<std::uint16_t, 16384> table = BuildTable();
    return table;
}

template <bool Encoding, int Isa>
struct CContextModel::Block {
    using Coder = std::conditional_t<Encoding, ArithmeticEncoder, ArithmeticDecoder>;

    CContextModel& m;
    Coder coder{};
    std::uint32_t history = 0;  // the last four bytes, the most recent in the low byte
    Key key[5] = {};  // lookup keys of the current contexts of orders 2 to 4
    unsigned run = 0;
    std::uint8_t oneCount[5] = {kOneCountStart[0], kOneCountStart[1], kOneCountStart[2], kOneCountStart[3],
                                kOneCountStart[4]};
    SymbolSet excluded{};
    int excludedCount = 0;
    int visitCount = 0;
    std::uint16_t visits[5] = {};  // the contexts escaped from while coding this byte
    int currentOrder = 0;
    std::uint16_t currentSlot = 0;
    int firstOrder = -1;  // order of the first context tried for this byte, -1 = none

    // Finding contexts.

    // Contexts of orders 2 to 4 are found through a hash of our own; where a context is filed
    // never shows in the output, since a context exists at most once. The top 10 bits of the
    // product pick the bucket, the 16 below them give the tag.
    static QP_INLINE Key KeyOf(int k, std::uint32_t ctx) {
        const std::uint64_t h = ((ctx & kOrderMask[k]) | (std::uint64_t(k) << 32)) * 0x9E3779B97F4A7C15u;
        return Key{static_cast<std::uint32_t>(h >> 54), static_cast<std::uint16_t>((h >> 38) | 1)};
    }

    // The slot of the context of order k (2 to 4) with this key, or kNil. The bucket's first
    // candidate is checked without branches (with no candidate at all, a way that the check
    // then rejects is read); a second candidate, or a context filed past its full home
    // bucket, takes the slow way.
    QP_INLINE std::uint16_t Find(int k, Key want) const {
        const Bucket& b = m.buckets_[want.bucket];
        const unsigned ways = WaysWith(b.tag, want.tag);
        const std::uint16_t s = b.slot[__builtin_ctz(ways | 0x8000)];
        const bool match = (ways != 0) & HoldsContext(m.slots_[s], k, history);
        const bool sure = match | !((ways & (ways - 1)) | m.passing_[want.bucket]);
        if (!sure) [[unlikely]] return static_cast<std::uint16_t>(m.FindSlow(k, want, history));
        return match ? s : kNil;
    }

    // The next shorter context after the current order, if any. Orders are looked up only as
    // far as the coding gets: most bytes are coded in their longest context, and a lookup of
    // every order at once costs more than the shorter ones save by not waiting.
    QP_INLINE bool NextShorter() {
        for (int k = currentOrder - 1; k >= 0; --k) {
            const std::uint16_t s = k >= 2 ? Find(k, key[k]) : k == 1 ? m.order1_[history & 0xFF] : m.order0_;
            if (s != kNil) {
                currentOrder = k;
                currentSlot = s;
                return true;
            }
        }
        return false;
    }

    QP_INLINE bool FindLongest() {
        for (int k = 2; k <= 4; ++k) key[k] = KeyOf(k, history);
        excluded.Clear();
        excludedCount = 0;
        visitCount = 0;
        currentOrder = 5;
        const bool any = NextShorter();
        firstOrder = any ? currentOrder : -1;
        return any;
    }

    // Coding.

    // Written as selections rather than branches: which case applies is as good as random.
    QP_INLINE unsigned EscapeCount(const Slot& s, unsigned lowTally) const {
        const unsigned total = s.total, k = s.distinct + 1u;
        // With several symbols and 2k >= total the tally is scaled by 2k / total; total is
        // at most 2k <= 512 then.
        const unsigned scaled = 0u - static_cast<unsigned>((k > 1) & (2 * k >= total));  // all ones or 0
        // lowTally * 2k / total with the factor 2k taken into the reciprocal (the product stays
        // below 2^45), so that the tally, which CodeLater finds last, meets a single product.
        // The divisor is clamped into the table rather than chosen by `scaled`, which comes
        // later: when the quotient is not used, any divisor will do.
        const std::uint64_t perTotal = std::uint64_t{2 * k} * kSmallReciprocal.m[total < 512 ? total : 512];
        const unsigned q = static_cast<unsigned>((lowTally * perTotal) >> 27) + ((k / 2) & (0u - (k == total)));
        unsigned e = lowTally ^ ((q ^ lowTally) & scaled);
        e = e ? e : 1;
        e = k == 256 ? 1 : e;
        return total == 1 ? (oneCount[s.order] < 16 ? 1u : 2u) : e;
    }

    QP_INLINE void OneCountSeen(const Slot& slot, bool found) {
        if (slot.total != 1) return;
        std::uint8_t& p = oneCount[slot.order];
        if (found) p = static_cast<std::uint8_t>(p - (p > 0));
        else p = static_cast<std::uint8_t>(p + (p < kOneCountMax));
    }

    // The symbol was found in context s at place `index`. The context learns it at once:
    // the update goes from the shortest visited context to the longest, and this one is the
    // shortest; a found symbol needs no node, so nothing else can happen before.
    QP_INLINE int Found(Slot& slot, std::uint16_t s, unsigned index, int symbol) {
        if (run < kRunMax) ++run;
        OneCountSeen(slot, true);
        std::uint16_t* count = index ? &m.storeCount_[slot.base + index - 1] : &slot.count0;
        const unsigned c = ++*count;
        slot.lowTally = static_cast<std::uint8_t>(slot.lowTally - (c == 3));
        Counted(slot, s, c);
        return symbol;
    }

    // After symbol count c of context s went up by one.
    QP_INLINE void Counted(Slot& slot, std::uint16_t s, unsigned c) {
        ++slot.total;
        // 2c below the average count, total / (distinct + 1), without the division.
        const bool falls = slot.total >= (2 * c + 1) * (slot.distinct + 1u);
        slot.age = static_cast<std::uint8_t>(falls ? slot.age - 1 : slot.age + (slot.age < 4));
        if (slot.age == 0 || slot.total >= kRescaleTotal) [[unlikely]] m.Rescale(s);
    }

    // The first context tried for a byte; the exclusion set is empty.
    QP_INLINE int CodeFirst(std::uint16_t s, int symbol) {
        Slot& slot = m.slots_[s];
        const unsigned esc = EscapeCount(slot, slot.lowTally);
        const unsigned shift = run >= 5 ? ((slot.total <= 4 && run == kRunMax) ? 2 : 1) : 0;
        const unsigned tot = slot.total;
        const unsigned n = slot.distinct;
        const std::uint8_t* syms = m.storeSymbol_ + slot.base;
        const std::uint16_t* counts = m.storeCount_ + slot.base;
        unsigned cum = 0, cnt = 0, index = 0;
        if constexpr (Encoding) {
            if (slot.symbol0 == symbol) {
                cnt = slot.count0;
            } else if (symbol < 256) {
                const int at = FindByte(syms, n, static_cast<std::uint8_t>(symbol));
                if (at >= 0) {
                    cum = slot.count0 + SumFirst(counts, static_cast<unsigned>(at));
                    cnt = counts[at];
                    index = static_cast<unsigned>(at) + 1;
                }
            }
            // A symbol not found codes the escape, the counts above all symbols.
            const unsigned scaled = tot << shift;
            coder.Encode(cnt ? cum << shift : scaled, cnt ? (cum + cnt) << shift : scaled + esc, scaled + esc);
        } else {
            const unsigned scale = (tot << shift) + esc;
            // The decoded count is at least c exactly when c * unit <= value.
            const std::uint32_t unit = coder.Range() << shift, value = coder.Value(scale);
            if (slot.count0 * unit > value) {
                cnt = slot.count0;
                symbol = slot.symbol0;
            } else if (tot * unit > value) {
                cum = slot.count0;
                for (unsigned i = 0;; ++i) {
                    if ((cum + counts[i]) * unit > value) {
                        cnt = counts[i];
                        symbol = syms[i];
                        index = i + 1;
                        break;
                    }
                    cum += counts[i];
                }
            }
            coder.Remove(cnt ? cum << shift : tot << shift, cnt ? (cum + cnt) << shift : scale, scale);
        }
        visitCount = 0;
        if (cnt) return Found(slot, s, index, symbol);
        // Escape: every symbol of the context is excluded below; none was excluded before.
        excluded.Add(slot.symbol0);
        for (unsigned i = 0; i < n; ++i) excluded.Add(syms[i]);
        excludedCount = static_cast<int>(n) + 1;
        visits[visitCount++] = s;
        run = 0;
        OneCountSeen(slot, false);
        return -1;
    }

    // A later context; only the symbols not excluded take part.
    QP_INLINE int CodeLater(std::uint16_t s, int symbol) {
        Slot& slot = m.slots_[s];
        const unsigned extras = slot.distinct;
        const std::uint8_t* syms = m.storeSymbol_ + slot.base;
        const std::uint16_t* counts = m.storeCount_ + slot.base;
        // The reciprocal of the range is worked out while the counts are gathered.
        std::uint64_t perRange = 0;
        if constexpr (!Encoding) perRange = coder.RangeReciprocal();
        // The counts of the symbols that take part, 0 for the excluded ones: the context's
        // first symbol at 0, its extras from 1 on. Counts are never 0, so a count of 1 or 2
        // in this list is a symbol that takes part with a low count.
        std::uint16_t part[1 + 256 + 16];
        part[0] = static_cast<std::uint16_t>(slot.count0 & (excluded.Has(slot.symbol0) ? 0u : 0xFFFFu));
        unsigned tot = part[0], low = static_cast<std::uint16_t>(part[0] - 1) < 2, taking = part[0] != 0;
        // The encoder knows its symbol's place first: 0 the first symbol, i the i-th extra,
        // -1 none that takes part.
        int at = -1;
        if constexpr (Encoding) {
            if (symbol < 256 && !excluded.Has(static_cast<unsigned>(symbol))) {
                const int found = slot.symbol0 == symbol ? -1 : FindByte(syms, extras, static_cast<std::uint8_t>(symbol));
                at = slot.symbol0 == symbol ? 0 : found < 0 ? -1 : found + 1;
            }
        }
        unsigned cumBefore = at > 0 ? part[0] : 0;  // of the extras, added below
#if defined(__SSE2__)
        {
            const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const __m128i lane16 = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), eight = _mm_set1_epi16(8);
            const __m128i one = _mm_set1_epi16(1), two = _mm_set1_epi16(2);
            __m128i tots = _mm_setzero_si128(), lows = _mm_setzero_si128(), takes = _mm_setzero_si128();
            __m128i cums = _mm_setzero_si128();
            const int before = at > 0 ? at - 1 : 0;  // extras before the encoder's symbol
            // The first group is done even for a context without extras (no lane is valid).
            unsigned j = 0;
            do {
                const unsigned left = extras - j < 16 ? extras - j : 16;
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(syms + j));
                const __m128i valid = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(left)), lane);
                const __m128i in = _mm_andnot_si128(Members<Isa>(excluded, v), valid);
                const __m128i p0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + j)),
                                                 _mm_unpacklo_epi8(in, in));
                const __m128i p1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + j + 8)),
                                                 _mm_unpackhi_epi8(in, in));
                if constexpr (!Encoding) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(part + 1 + j), p0);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(part + 1 + j + 8), p1);
                } else {
                    const int b = before - static_cast<int>(j);
                    const __m128i limit = _mm_set1_epi16(static_cast<short>(b < 0 ? 0 : b > 16 ? 16 : b));
                    cums = _mm_add_epi16(cums, _mm_and_si128(p0, _mm_cmpgt_epi16(limit, lane16)));
                    cums = _mm_add_epi16(cums, _mm_and_si128(p1, _mm_cmpgt_epi16(limit, _mm_add_epi16(lane16, eight))));
                }
                tots = _mm_add_epi16(tots, _mm_add_epi16(p0, p1));
                lows = _mm_sub_epi16(lows, _mm_or_si128(_mm_cmpeq_epi16(p0, one), _mm_cmpeq_epi16(p0, two)));
                lows = _mm_sub_epi16(lows, _mm_or_si128(_mm_cmpeq_epi16(p1, one), _mm_cmpeq_epi16(p1, two)));
                takes = _mm_add_epi64(takes, _mm_sad_epu8(_mm_and_si128(in, _mm_set1_epi8(1)), _mm_setzero_si128()));
                j += 16;
            } while (j < extras);
            tot += SumLanes(tots);
            low += SumLanes(lows);
            if constexpr (Encoding) cumBefore += SumLanes(cums);
            taking += static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi64(takes, _mm_srli_si128(takes, 8))));
        }
#else
        for (unsigned i = 0; i < extras; ++i) {
            const std::uint16_t p = excluded.Has(syms[i]) ? 0 : counts[i];
            part[1 + i] = p;
            tot += p;
            low += static_cast<std::uint16_t>(p - 1) < 2;
            taking += p != 0;
            if (static_cast<int>(i) + 1 < at) cumBefore += p;
        }
#endif
        const unsigned esc = EscapeCount(slot, low);
        unsigned cum = 0, cnt = 0, index = 0;
        if constexpr (Encoding) {
            if (at >= 0) {
                index = static_cast<unsigned>(at);
                cum = cumBefore;
                cnt = at ? counts[at - 1] : slot.count0;
            }
            coder.Encode(cnt ? cum : tot, cnt ? cum + cnt : tot + esc, tot + esc);
        } else {
            const unsigned scale = tot + esc;
            const unsigned target = coder.GetCount(scale, perRange);
            if (tot > target) {
                // The first symbol whose count and the counts before it exceed the target.
                // An excluded symbol (count 0) never is the first, so neither are the places
                // past the last symbol, whatever they hold.
#if defined(__SSE2__)
                if (part[0] > target) {
                    index = 0;
                    cnt = part[0];
                    symbol = slot.symbol0;
                } else {
                    // The extras in the groups of eight they were stored in, so that each load
                    // is served by one store.
                    const __m128i want = _mm_set1_epi16(static_cast<short>(target));
                    __m128i before = _mm_set1_epi16(static_cast<short>(part[0]));  // the counts before the group
                    for (unsigned i = 1;; i += 8) {
                        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(part + i));
                        v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
                        v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
                        v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
                        v = _mm_add_epi16(v, before);
                        const unsigned over = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(v, want)));
                        if (over) {
                            const unsigned lane = static_cast<unsigned>(__builtin_ctz(over)) / 2;
                            alignas(16) std::uint16_t upTo[8];
                            _mm_store_si128(reinterpret_cast<__m128i*>(upTo), v);
                            index = i + lane;
                            cnt = part[index];
                            cum = upTo[lane] - cnt;
                            symbol = syms[index - 1];
                            break;
                        }
                        before = _mm_shufflehi_epi16(_mm_unpackhi_epi64(v, v), 0xFF);
                        before = _mm_unpackhi_epi64(before, before);
                    }
                }
#else
                for (unsigned i = 0;; ++i) {
                    if (cum + part[i] > target) {
                        cnt = part[i];
                        index = i;
                        symbol = i ? syms[i - 1] : slot.symbol0;
                        break;
                    }
                    cum += part[i];
                }
#endif
            }
            coder.Remove(cnt ? cum : tot, cnt ? cum + cnt : scale, scale);
        }
        if (cnt) return Found(slot, s, index, symbol);
        // Escape: the symbols that took part join the exclusion set.
        excluded.Add(slot.symbol0);
        for (unsigned i = 0; i < extras; ++i) excluded.Add(syms[i]);
        excludedCount += static_cast<int>(taking);
        OneCountSeen(slot, false);
        visits[visitCount++] = s;
        return -1;
    }

    // Order -1: every byte value not excluded, and the end symbol after them, equally likely.
    QP_INLINE int CodeOrderMinusOne(int symbol) {
        const unsigned scale = 257u - static_cast<unsigned>(excludedCount);
        if constexpr (Encoding) {
            unsigned low = 0;
            for (int c = 0; c < symbol && c < 256; ++c)
                if (!excluded.Has(static_cast<unsigned>(c))) ++low;
            coder.Encode(low, low + 1, scale);
            return symbol;
        } else {
            const unsigned n = coder.GetCount(scale);
            unsigned seen = 0;
            int c = 0;
            for (; c < 256; ++c) {
                if (excluded.Has(static_cast<unsigned>(c))) continue;
                if (seen == n) break;
                ++seen;
            }
            // Walking past 255 gives the end symbol, which sits after every byte value.
            coder.Remove(seen, seen + 1, scale);
            return c;
        }
    }

    QP_INLINE void MoveToFront(std::uint16_t s) {
        if (s == m.lruHead_) return;
        Lru& l = m.lru_[s];
        m.lru_[l.prev].next = l.next;
        if (s == m.lruTail_) m.lruTail_ = l.prev;
        else m.lru_[l.next].prev = l.prev;
        l.prev = kNil;
        l.next = m.lruHead_;
        m.lru_[m.lruHead_].prev = s;
        m.lruHead_ = s;
    }

    // Codes a byte or the end symbol in the current contexts; returns the symbol coded.
    QP_INLINE int CodeSymbol(int symbol) {
        if (FindLongest()) {
            int coded = CodeFirst(currentSlot, symbol);
            for (;;) {
                if (coded >= 0) {
                    MoveToFront(currentSlot);
                    return coded;
                }
                if (!NextShorter()) break;
                coded = CodeLater(currentSlot, symbol);
            }
        }
        return CodeOrderMinusOne(symbol);
    }

    // Learning.

    // Adds symbol b with count 1 at the end of context s; a node is known to be free.
    QP_INLINE void Append(std::uint16_t s, int b) {
        if (m.slots_[s].distinct == m.slots_[s].capacity) m.Grow(s);
        Slot& slot = m.slots_[s];
        m.storeSymbol_[slot.base + slot.distinct] = static_cast<std::uint8_t>(b);
        m.storeCount_[slot.base + slot.distinct] = 1;
        ++slot.distinct;
        ++m.extrasInUse_;
    }

    // The contexts the byte escaped from learn it as a new symbol, shortest first.
    QP_INLINE void Update(int b) {
        for (int i = visitCount - 1; i >= 0; --i) {
            const std::uint16_t v = visits[i];
            if (m.extrasInUse_ == kExtraNodes) [[unlikely]] {
                std::uint16_t keep[5];
                for (int j = 0; j <= i; ++j) keep[j] = visits[j];
                m.Reclaim(keep, i + 1);
            }
            Append(v, b);
            Slot& s = m.slots_[v];
            ++s.lowTally;
            Counted(s, v, 1);
        }
    }

    // Fills a context of order k with byte b in the least recently used slot.
    QP_INLINE void Fill(int k, int b) {
        std::uint16_t v;
        if (m.unused_ > 0) {
            // Slots never used sit at the least recent end in falling order.
            v = --m.unused_;
            m.lru_[v] = Lru{kNil, m.lruHead_};
            if (m.lruHead_ != kNil) m.lru_[m.lruHead_].prev = v;
            else m.lruTail_ = v;
            m.lruHead_ = v;
        } else {
            v = m.lruTail_;
            MoveToFront(v);
            const Slot& old = m.slots_[v];
            ++m.stats_.slotReuses;
            if (old.order == 4 && --m.recycle_ == 0) {
                m.maxOrder_ = 3;
                m.stats_.droppedToOrder3 = true;
            }
            if (old.order == 0) {
                m.order0_ = kNil;
            } else if (old.order == 1) {
                m.order1_[old.ctx & 0xFF] = kNil;
            } else {
                m.Unfile(KeyOf(old.order, old.ctx), v);
            }
            m.extrasInUse_ -= old.distinct;
        }
        Slot& slot = m.slots_[v];
        slot = Slot{history, 1, 0, 1, static_cast<std::uint8_t>(k), 0, 1, static_cast<std::uint8_t>(b), 4, 0};
        if (k == 0) {
            m.order0_ = v;
        } else if (k == 1) {
            m.order1_[history & 0xFF] = v;
        } else {
            m.File(key[k], v);
        }
    }

    // After byte b is coded: update the visited contexts, add the missing ones from the
    // longest missing order down, and shift b into the history.
    QP_INLINE void Learn(int b, int maxOrderNow) {
        const int longest = firstOrder + 1;
        Update(b);
        for (int k = maxOrderNow + 1; k > longest;) Fill(--k, b);
        history = (history << 8) | static_cast<std::uint32_t>(b);
    }
};

// Only what a block reads before writing is set up here: slots are filled from the top down,
// so those below `unused_` are never looked at until they are filled.
void CContextModel::Reset() {
    unused_ = kSlots;
    lruHead_ = lruTail_ = kNil;
    std::memset(buckets_, 0, sizeof buckets_);
    std::memset(passing_, 0, sizeof passing_);
    std::memset(order1_, 0xFF, sizeof order1_);
    order0_ = kNil;
    storeTop_ = 0;
    extrasInUse_ = 0;
    maxOrder_ = 4;
    recycle_ = kRecycleCountdown;
    sweep_ = 0;
    stats_ = Stats{};
}

// A lookup past the first bucket, or with more than one candidate there. No context lies a
// whole turn from its home, so one turn ends the search even when every bucket, in some
// block made to that end, is passed by some context.
int CContextModel::FindSlow(int k, Key key, std::uint32_t history) const {
    std::uint32_t at = key.bucket;
    for (int turn = 0; turn < kBuckets; ++turn, at = (at + 1) % kBuckets) {
        const Bucket& b = buckets_[at];
        for (unsigned ways = WaysWith(b.tag, key.tag); ways; ways &= ways - 1) {
            const std::uint16_t s = b.slot[__builtin_ctz(ways)];
            if (HoldsContext(slots_[s], k, history)) return s;
        }
        if (!passing_[at]) return kNil;
    }
    return kNil;
}

// Files slot s under its key: in the first bucket with a free way from its home on.
void CContextModel::File(Key key, std::uint16_t s) {
    std::uint32_t at = key.bucket;
    unsigned free;
    while (!(free = WaysWith(buckets_[at].tag, 0))) {
        ++passing_[at];
        at = (at + 1) % kBuckets;
    }
    const unsigned way = static_cast<unsigned>(__builtin_ctz(free));
    buckets_[at].tag[way] = key.tag;
    buckets_[at].slot[way] = s;
}

// Takes slot s, filed under `key`, out of the lookup table.
void CContextModel::Unfile(Key key, std::uint16_t s) {
    for (std::uint32_t at = key.bucket;; at = (at + 1) % kBuckets) {
        Bucket& b = buckets_[at];
        for (unsigned ways = WaysWith(b.tag, key.tag); ways; ways &= ways - 1) {
            const unsigned way = static_cast<unsigned>(__builtin_ctz(ways));
            if (b.slot[way] == s) {
                b.tag[way] = 0;
                return;
            }
        }
        --passing_[at];
    }
}

void CContextModel::Rescale(std::uint16_t index) {
    Slot& s = slots_[index];
    ++s.age;
    auto halve = [](std::uint16_t c) { return static_cast<std::uint16_t>(c == 1 ? 1 : c / 2); };
    s.count0 = halve(s.count0);
    unsigned total = s.count0;
    std::uint8_t low = s.count0 < 3;
    std::uint16_t* counts = storeCount_ + s.base;
    for (unsigned i = 0; i < s.distinct; ++i) {
        counts[i] = halve(counts[i]);
        total += counts[i];
        low = static_cast<std::uint8_t>(low + (counts[i] < 3));
    }
    s.total = static_cast<std::uint16_t>(total);
    s.lowTally = low;
}

// Makes room for one more extra symbol of s: in place when its entries end the used part of
// the store, else in fresh entries at the top, packing the store first when the top is full.
void CContextModel::Grow(std::uint16_t s) {
    const unsigned n = slots_[s].distinct;
    unsigned room = RoomFor(n + 1);
    const unsigned capacity = slots_[s].capacity;
    if (capacity && slots_[s].base + capacity == storeTop_ && storeTop_ < kStore) {
        const unsigned left = static_cast<unsigned>(kStore - storeTop_);
        const unsigned more = room - capacity < left ? room - capacity : left;
        slots_[s].capacity = static_cast<std::uint8_t>(capacity + more);
        storeTop_ = static_cast<std::uint16_t>(storeTop_ + more);
        return;
    }
    if (storeTop_ + room > kStore) {
        PackStore();
        // Packed, the store holds at most kExtraNodes - 1 entries, so n + 1 always fits.
        if (storeTop_ + room > kStore) room = n + 1;
    }
    Slot& slot = slots_[s];
    const std::uint16_t to = storeTop_;
    // In whole groups of 16: the store has 16 entries of room past its end, the entries from
    // `to` on are free, and each group is read before it is written.
    for (unsigned i = 0; i < n; i += 16) {
        std::uint8_t symbols[16];
        std::uint16_t counts[16];
        std::memcpy(symbols, storeSymbol_ + slot.base + i, sizeof symbols);
        std::memcpy(counts, storeCount_ + slot.base + i, sizeof counts);
        std::memcpy(storeSymbol_ + to + i, symbols, sizeof symbols);
        std::memcpy(storeCount_ + to + i, counts, sizeof counts);
    }
    slot.base = to;
    slots_[s].capacity = static_cast<std::uint8_t>(room);
    storeTop_ = static_cast<std::uint16_t>(to + room);
}

// Slides every context's extra symbols down to the bottom of the store, in store order, and
// trims each to its size. A context's first entry holds its slot number while the store is
// walked (its own value waits in the slot's base), so no owner table is needed. A context
// holds store entries exactly when it has extra symbols (a capacity above 0).
void CContextModel::PackStore() {
    std::memset(storeStarts_, 0, sizeof storeStarts_);
    for (int s = unused_; s < kSlots; ++s) {
        if (!slots_[s].capacity) continue;
        const std::uint16_t at = slots_[s].base;
        storeStarts_[at / 64] |= std::uint64_t{1} << (at % 64);
        slots_[s].base = storeCount_[at];
        storeCount_[at] = static_cast<std::uint16_t>(s);
    }
    unsigned to = 0;
    for (int w = 0; w < kStoreWords; ++w) {
        for (std::uint64_t bits = storeStarts_[w]; bits; bits &= bits - 1) {
            const unsigned at = static_cast<unsigned>(w) * 64 + static_cast<unsigned>(__builtin_ctzll(bits));
            const std::uint16_t s = storeCount_[at];
            storeCount_[at] = slots_[s].base;
            const unsigned n = slots_[s].distinct;
            std::memmove(storeSymbol_ + to, storeSymbol_ + at, n);
            std::memmove(storeCount_ + to, storeCount_ + at, n * sizeof(std::uint16_t));
            slots_[s].base = static_cast<std::uint16_t>(to);
            slots_[s].capacity = static_cast<std::uint8_t>(n);
            to += n;
        }
    }
    storeTop_ = static_cast<std::uint16_t>(to);
}

// Frees symbol nodes when none is left: the next context after the sweep position that has
// more than one symbol and is not among `keep` drops its rarest symbols and divides the rest.
void CContextModel::Reclaim(const std::uint16_t* keep, int keepCount) {
    ++stats_.reclaims;
    std::uint16_t s;
    for (;;) {
        sweep_ = sweep_ + 1 == kSlots ? 0 : sweep_ + 1;
        s = static_cast<std::uint16_t>(sweep_);
        if (s < unused_ || slots_[s].distinct == 0) continue;
        bool visited = false;
        for (int i = 0; i < keepCount; ++i)
            if (keep[i] == s) visited = true;
        if (!visited) break;
    }
    Slot& slot = slots_[s];
    std::uint8_t* syms = storeSymbol_ + slot.base;
    std::uint16_t* counts = storeCount_ + slot.base;
    const unsigned n = slot.distinct;
    unsigned m = slot.count0;
    for (unsigned i = 0; i < n; ++i)
        if (counts[i] < m) m = counts[i];
    const unsigned th = m + 1;

    unsigned from = 0;  // extras before this one have gone
    if (slot.count0 < th) {
        // The first symbol goes: the first extra worth keeping takes its place, and the
        // extras up to and including it go back to the pool.
        unsigned p = 0;
        while (counts[p] < th && p + 1 < n) ++p;
        slot.symbol0 = syms[p];
        slot.count0 = counts[p];
        from = p + 1;
        if (from == n) {
            extrasInUse_ -= static_cast<int>(n);
            slot.distinct = 0;
            slot.total = slot.count0;
            slot.lowTally = slot.total < 3 ? 1 : 0;
            slots_[s].capacity = 0;
            return;
        }
    }
    slot.count0 = static_cast<std::uint16_t>(slot.count0 / th);
    std::uint16_t total = slot.count0;
    std::uint8_t low = slot.count0 < 3 ? 1 : 0;
    unsigned kept = 0;
    for (unsigned i = from; i < n; ++i) {
        if (counts[i] < th) continue;
        const std::uint16_t c = static_cast<std::uint16_t>(counts[i] / th);
        syms[kept] = syms[i];
        counts[kept] = c;
        ++kept;
        total = static_cast<std::uint16_t>(total + c);
        if (c < 3) ++low;
    }
    extrasInUse_ -= static_cast<int>(n - kept);
    slot.total = total;
    slot.lowTally = low;
    slot.distinct = static_cast<std::uint8_t>(kept);
    if (!kept) slots_[s].capacity = 0;
}

template <int Isa>
QP_INLINE CContextModel::Compressed CContextModel::Compress(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                                  std::size_t capacity) {
    Reset();
    Block<true, Isa> x{*this};
    x.coder.Start(out, capacity);
    // The end symbol goes through the same steps as a byte: found in no context, it escapes
    // from each to order -1, and nothing is learnt from it.
    for (std::size_t i = 0;; ++i) {
        const int b = i < length ? in[i] : kEndSymbol;
        // The maximum order is taken before anything is added for this byte.
        const int maxOrderNow = maxOrder_;
        x.CodeSymbol(b);
        if (b == kEndSymbol) break;
        x.Learn(b, maxOrderNow);
    }
    x.coder.Finish();
    return Compressed{x.coder.Size(), !x.coder.Overflowed()};
}

template <int Isa>
QP_INLINE CContextModel::Decompressed CContextModel::Decompress(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                                      std::size_t capacity, std::uint32_t stopAfterDelimiters) {
    Reset();
    Block<false, Isa> x{*this};
    x.coder.Start(in, length);
    std::size_t written = 0;
    std::uint32_t delimiters = 0;
    for (;;) {
        // Delimiter lines never overlap, so counting every "%%\n" that comes out is the same
        // as the reader's scan over the finished text.
        if (stopAfterDelimiters && written >= 3 && out[written - 1] == '\n' && out[written - 2] == '%' &&
            out[written - 3] == '%' && ++delimiters == stopAfterDelimiters)
            return Decompressed{written, true};
        const int maxOrderNow = maxOrder_;
        const int b = x.CodeSymbol(0);
        if (b == kEndSymbol) return Decompressed{written, true};
        if (written == capacity) return Decompressed{written, false};
        x.Learn(b, maxOrderNow);
        out[written++] = static_cast<std::uint8_t>(b);
    }
}

// The coding loops of each instruction set, the steps inlined into them.
#define QP_NEWER_SET __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt,fma,ssse3")))

CContextModel::Compressed CContextModel::CompressWith(int isa, const std::uint8_t* in, std::size_t length,
                                                      std::uint8_t* out, std::size_t capacity) {
#if defined(__SSE2__)
    if (isa == kIsaNewer) return CompressNewer(in, length, out, capacity);
#endif
    return isa == kIsaShuffle ? Compress<kIsaShuffle>(in, length, out, capacity)
                              : Compress<kIsaPlain>(in, length, out, capacity);
}

CContextModel::Decompressed CContextModel::DecompressWith(int isa, const std::uint8_t* in, std::size_t length,
                                                          std::uint8_t* out, std::size_t capacity,
                                                          std::uint32_t stopAfterDelimiters) {
#if defined(__SSE2__)
    if (isa == kIsaNewer) return DecompressNewer(in, length, out, capacity, stopAfterDelimiters);
#endif
    return isa == kIsaShuffle ? Decompress<kIsaShuffle>(in, length, out, capacity, stopAfterDelimiters)
                              : Decompress<kIsaPlain>(in, length, out, capacity, stopAfterDelimiters);
}

#if defined(__SSE2__)
QP_NEWER_SET CContextModel::Compressed CContextModel::CompressNewer(const std::uint8_t* in, std::size_t length,
                                                                    std::uint8_t* out, std::size_t capacity) {
    return Compress<kIsaNewer>(in, length, out, capacity);
}

QP_NEWER_SET CContextModel::Decompressed CContextModel::DecompressNewer(const std::uint8_t* in,
                                                                        std::size_t length, std::uint8_t* out,
                                                                        std::size_t capacity,
                                                                        std::uint32_t stopAfterDelimiters) {
    return Decompress<kIsaNewer>(in, length, out, capacity, stopAfterDelimiters);
}
#endif

// The best set the processor has, or the one a test asks for.
int CContextModel::ChosenIsa() {
    if (testIsa_ >= 0) return testIsa_;
    return Cpu().newer ? kIsaNewer : Cpu().shuffle ? kIsaShuffle : kIsaPlain;
}

CContextModel::Compressed CContextModel::CompressBlock(const std::uint8_t* in, std::size_t length,
                                                       std::uint8_t* out, std::size_t capacity) {
    return CompressWith(ChosenIsa(), in, length, out, capacity);
}

CContextModel::Decompressed CContextModel::DecompressBlock(const std::uint8_t* in,
                                                           std::size_t length, std::uint8_t* out,
                                                           std::size_t capacity,
                                                           std::uint32_t stopAfterDelimiters) {
    return DecompressWith(ChosenIsa(), in, length, out, capacity, stopAfterDelimiters);
}

}  // namespace qp
