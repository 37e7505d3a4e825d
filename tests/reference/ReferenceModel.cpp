// SPDX-License-Identifier: MIT
#include "tests/reference/ReferenceModel.h"

#include <cstring>

namespace qp::test {

namespace {

// Predicts each byte from the contexts of the last four to zero bytes, longest first, and codes it
// through the arithmetic coder; a context that lacks the byte codes an escape to the next shorter
// one, and a flat order -1 ends the search. For each byte the sequence is CodeSymbol, Update, Fill
// for the missing longer contexts, then ShiftHistory. Slots hold contexts, found through hash
// buckets and recycled by recency, and their symbols form node chains. Compression and
// decompression must change this state in the same order, since each prediction depends on
// everything before it.
constexpr std::uint16_t kMask14 = 0x3FFF;
// Equals no real order, so an unused slot fails every search and is skipped when nodes are
// reclaimed.
constexpr std::uint8_t kUnused = 0xFF;
// One-count escape parameters start at these values, order 0 to 4, and stay within 0..32.
constexpr std::uint8_t kOneCountStart[5] = {16, 15, 15, 15, 15};
constexpr std::uint8_t kOneCountMax = 32;
constexpr int kRunMax = 10;
// Keeps the coder's scale under 16384: a total of 7999 doubled is 15998, and an escape count of at
// most 256 still fits.
constexpr std::uint16_t kRescaleTotal = 8000;

std::array<std::uint16_t, 16384> BuildTable() {
    // Park-Miller minimal standard generator evaluated with Schrage's method, so that the
    // products never leave 32 bits.
    constexpr std::int32_t a = 16807, m = 2147483647, q = 127773, r = 2836;
    std::array<std::uint16_t, 16384> t{};
    std::int32_t x = 10;
    for (auto& e : t) {
        // From x = 10 the first step gives 168070, whose low 14 bits are 4230, the first entry.
        // Adding m after a result of zero or less brings x back into the generator's range. The
        // 14-bit mask makes each entry a valid index into the table itself.
        x = a * (x % q) - r * (x / q);
        if (x <= 0) x += m;
        e = static_cast<std::uint16_t>(x & kMask14);
    }
    return t;
}

}  // namespace

CReferenceModel::CReferenceModel() {
    // Built once and shared by all models, which hold only a pointer to it.
    static const std::array<std::uint16_t, 16384> table = BuildTable();
    table_ = table.data();
}

void CReferenceModel::Reset() {
    // All slots start on the recency list in index order, so the first contexts are taken from the
    // highest index downwards. Node i belongs permanently to slot i and holds the first symbol of
    // its chain.
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots_[i];
        s.ctx = 0;
        s.order = kUnused;
        s.distinct = 0;
        s.link = kNil;
        s.total = 0;
        s.lowTally = 0;
        s.age = 0;
        s.prev = static_cast<std::uint16_t>(i == 0 ? kNil : i - 1);
        s.next = static_cast<std::uint16_t>(i == kSlots - 1 ? kNil : i + 1);
        nodes_[i] = Node{0, 0, kNil};
    }
    lruHead_ = 0;
    lruTail_ = kSlots - 1;
    // The extra nodes start out free; they are handed out from `fresh_` on first use, so
    // the 22,760 of them need no setting up here.
    freeHead_ = kNil;
    fresh_ = kSlots;
    // Fills each 16-bit bucket with 0xFFFF, so an empty chain depends on kNil having that value.
    std::memset(buckets_, 0xFF, sizeof buckets_);
    history_ = 0;
    std::memset(excluded_, 0, sizeof excluded_);
    excludedCount_ = 0;
    visitCount_ = 0;
    currentOrder_ = 0;
    currentSlot_ = 0;
    run_ = 0;
    std::memcpy(oneCountEscape_, kOneCountStart, sizeof oneCountEscape_);
    maxOrder_ = 4;
    recycle_ = kRecycleCountdown;
    sweep_ = 0;
    stats_ = Stats{};
}

namespace {

// The context bytes that belong to a context of order k.
constexpr std::uint32_t kOrderMask[5] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

}  // namespace

// Contexts of different orders and bytes can share a bucket, so both the order and the k low
// history bytes are compared. For order 0 the mask is 0 and the order alone decides.
int CReferenceModel::SearchOrder(int k) const {
    const std::uint32_t mask = kOrderMask[k];
    for (std::uint16_t s = buckets_[hash_[k]]; s != kNil; s = slots_[s].link) {
        const Slot& slot = slots_[s];
        if (slot.order == k && ((slot.ctx ^ history_) & mask) == 0) return s;
    }
    return -1;
}

// Continues below currentOrder_ and skips orders that have no context. On failure the current
// order and slot stay as they were.
bool CReferenceModel::NextShorter() {
    for (int k = currentOrder_ - 1; k >= 0; --k) {
        int s = SearchOrder(k);
        if (s >= 0) {
            currentOrder_ = k;
            currentSlot_ = static_cast<std::uint16_t>(s);
            return true;
        }
    }
    return false;
}

bool CReferenceModel::FindLongest() {
    // Each hash extends the one before it by one older byte. Fill rebuilds the same hashes from a
    // stored context, so the two calculations must stay in step.
    hash_[0] = 0;
    hash_[1] = table_[H(0)];
    hash_[2] = table_[(H(1) + hash_[1]) & kMask14];
    hash_[3] = table_[(H(2) + hash_[2]) & kMask14];
    hash_[4] = table_[(H(3) + hash_[3]) & kMask14];
    ClearExclusions();
    visitCount_ = 0;
    // One above the longest order, so the search begins at order 4 even after maxOrder_ has
    // dropped to 3; order-4 contexts that still exist remain usable.
    currentOrder_ = 5;
    return NextShorter();
}

unsigned CReferenceModel::EscapeCount(const Slot& s, unsigned lowTally) const {
    // A context seen once has too little data of its own, so an adaptive parameter per order
    // decides: the starting value 16 for order 0 gives 2, and 15 for the others gives 1.
    if (s.total == 1) return oneCountEscape_[s.order] < 16 ? 1 : 2;
    // distinct counts the symbols beyond the first, so 255 means all byte values are present and
    // only the end symbol can still escape.
    if (s.distinct == 255) return 1;
    unsigned e = lowTally;
    if (s.distinct != 0) {
        const unsigned k = s.distinct + 1u;
        // Raises the escape count when symbols average two occurrences or fewer. Counts 1, 1, 2
        // give 3 * 2 * 3 / 4 = 4; counts 1, 1, 1 give 6, plus 1 because none has repeated, so 7.
        if (2 * k >= s.total) {
            e = (e * 2 * k) / s.total;
            if (k == s.total) e += k / 2;
        }
    }
    // A zero count would leave the escape an empty interval that cannot be coded.
    return e ? e : 1;
}

void CReferenceModel::MoveToFront(std::uint16_t s) {
    // Past this test the slot has a predecessor, so slot.prev is a valid index below.
    if (s == lruHead_) return;
    Slot& slot = slots_[s];
    slots_[slot.prev].next = slot.next;
    if (s == lruTail_) lruTail_ = slot.prev;
    else slots_[slot.next].prev = slot.prev;
    slot.prev = kNil;
    slot.next = lruHead_;
    slots_[lruHead_].prev = s;
    lruHead_ = s;
}

// While a chain is walked its symbols are listed behind the exclusion list; only an escape
// turns that list into exclusions, so one walk serves both the coding and the exclusion.
template <bool Encoding>
int CReferenceModel::CodeFirst(std::uint16_t s, int symbol) {
    const Slot& slot = slots_[s];
    const unsigned esc = EscapeCount(slot, slot.lowTally);
    // After five hits in a row the symbol counts are doubled against the escape, and after ten
    // they are quadrupled in small contexts. One symbol with count 4 and an escape count of 1 then
    // lowers the escape from 1/5 to 1/17.
    const unsigned shift = run_ >= 5 ? ((slot.total <= 4 && run_ == kRunMax) ? 2 : 1) : 0;
    const unsigned tot = slot.total;
    std::uint16_t node = s, last = s;
    unsigned cum = 0, cnt = 0;
    int listed = 0;
    // Entries written here have no effect until CommitExclusions takes them over.
    std::uint8_t* list = excludedList_ + excludedCount_;
    if constexpr (Encoding) {
        for (std::uint16_t n = s; n != kNil; n = nodes_[n].next) {
            const Node& nd = nodes_[n];
            last = n;
            if (nd.symbol == symbol) {
                cnt = nd.count;
                node = n;
                break;
            }
            list[listed++] = nd.symbol;
            cum += nd.count;
        }
        // Stored counts are at least 1, so cnt is 0 only if the symbol is absent. The escape takes
        // the top of the scale, above all symbols.
        if (cnt) enc_.Encode(cum << shift, (cum + cnt) << shift, (tot << shift) + esc);
        else enc_.Encode(tot << shift, (tot << shift) + esc, (tot << shift) + esc);
    } else {
        const unsigned scale = (tot << shift) + esc;
        // Shifting back lets the unscaled counts be compared directly. An escape gives a target of
        // at least tot, so the walk below finds no symbol.
        const unsigned target = dec_.GetCount(scale) >> shift;
        for (std::uint16_t n = s; n != kNil; n = nodes_[n].next) {
            const Node& nd = nodes_[n];
            last = n;
            if (cum + nd.count > target) {
                cnt = nd.count;
                node = n;
                symbol = nd.symbol;
                break;
            }
            list[listed++] = nd.symbol;
            cum += nd.count;
        }
        if (cnt) dec_.Remove(cum << shift, (cum + cnt) << shift, scale);
        else dec_.Remove(tot << shift, scale, scale);
    }
    const int order = slot.order;
    if (cnt) {
        if (run_ < kRunMax) ++run_;
        // The parameter learns how often single-count contexts predict correctly: hits lower it,
        // escapes raise it. Update has not run yet, so total is still the value that was coded
        // with.
        if (slot.total == 1 && oneCountEscape_[order] > 0) --oneCountEscape_[order];
        visits_[0] = Visit{s, true, node};
        visitCount_ = 1;
        return symbol;
    }
    // Escape: the walk reached the chain's end, and everything it saw is excluded below.
    CommitExclusions(listed);
    // For an escape the visit records the chain's last node, where Update will append the new
    // symbol.
    visits_[0] = Visit{s, false, last};
    visitCount_ = 1;
    run_ = 0;
    if (slot.total == 1 && oneCountEscape_[order] < kOneCountMax) ++oneCountEscape_[order];
    return -1;
}

template <bool Encoding>
int CReferenceModel::CodeLater(std::uint16_t s, int symbol) {
    // Leaves out symbols that longer contexts have already ruled out, so total and low tally have
    // to be summed afresh. The run bonus of CodeFirst is not applied here.
    const Slot& slot = slots_[s];
    unsigned tot = 0, low = 0, cum = 0, cnt = 0;
    std::uint16_t node = s, last = s;
    int listed = 0;
    std::uint8_t* list = excludedList_ + excludedCount_;
    // The decoder keeps the counts and nodes of the symbols that take part, so that finding
    // its symbol is a scan of a small array instead of a second walk of the chain.
    std::uint16_t counts[256];
    std::uint16_t nodes[Encoding ? 1 : 256];
    // Branch-free: whether a symbol is excluded is as good as random to the predictor.
    for (std::uint16_t n = s; n != kNil; n = nodes_[n].next) {
        last = n;
        const Node& nd = nodes_[n];
        const unsigned in = excluded_[nd.symbol] ^ 1u;
        const unsigned count = nd.count;
        if constexpr (Encoding) {
            if (nd.symbol == symbol && in) {
                cum = tot;
                cnt = count;
                node = n;
            }
        } else {
            counts[listed] = static_cast<std::uint16_t>(count);
            nodes[listed] = n;
        }
        // The entry is written in any case, but the index moves on only for a symbol that takes
        // part, so an excluded one is overwritten by the next.
        list[listed] = nd.symbol;
        listed += static_cast<int>(in);
        // The mask is all ones for a symbol that takes part and 0 for an excluded one.
        tot += count & (0u - in);
        low += (count < 3) & in;
    }
    // Only the tally is limited to the remaining symbols; total and distinct still describe the
    // whole context. If no symbol remains, tot is 0 and the escape covers the full interval, which
    // costs no bits.
    const unsigned esc = EscapeCount(slot, low);
    if constexpr (Encoding) {
        if (cnt) enc_.Encode(cum, cum + cnt, tot + esc);
        else enc_.Encode(tot, tot + esc, tot + esc);
    } else {
        const unsigned scale = tot + esc;
        const unsigned target = dec_.GetCount(scale);
        unsigned sum = 0;
        for (int i = 0; i < listed; ++i) {
            if (sum + counts[i] > target) {
                cum = sum;
                cnt = counts[i];
                node = nodes[i];
                symbol = list[i];
                break;
            }
            sum += counts[i];
        }
        if (cnt) dec_.Remove(cum, cum + cnt, scale);
        else dec_.Remove(tot, scale, scale);
    }
    const int order = slot.order;
    if (cnt) {
        if (run_ < kRunMax) ++run_;
        if (slot.total == 1 && oneCountEscape_[order] > 0) --oneCountEscape_[order];
        visits_[visitCount_++] = Visit{s, true, node};
        return symbol;
    }
    CommitExclusions(listed);
    if (slot.total == 1 && oneCountEscape_[order] < kOneCountMax) ++oneCountEscape_[order];
    visits_[visitCount_++] = Visit{s, false, last};
    return -1;
}

template <bool Encoding>
int CReferenceModel::CodeOrderMinusOne(int symbol) {
    // 256 byte values plus the end symbol, each with count 1, less the excluded ones. Coding 'c'
    // (99) with 'a' and 'b' excluded uses low count 97 of scale 255.
    const unsigned scale = 257u - static_cast<unsigned>(excludedCount_);
    if constexpr (Encoding) {
        unsigned low = 0;
        for (int c = 0; c < symbol && c < 256; ++c)
            if (!excluded_[c]) ++low;
        enc_.Encode(low, low + 1, scale);
        return symbol;
    } else {
        const unsigned n = dec_.GetCount(scale);
        unsigned seen = 0;
        int c = 0;
        for (; c < 256; ++c) {
            if (excluded_[c]) continue;
            if (seen == n) break;
            ++seen;
        }
        // Walking past 255 gives the end symbol, which sits after every byte value.
        dec_.Remove(seen, seen + 1, scale);
        return c;
    }
}

template <bool Encoding>
int CReferenceModel::CodeSymbol(int symbol) {
    // Without a context at all, as for the first byte of a block, visitCount_ stays 0 and order -1
    // codes the symbol directly.
    if (FindLongest()) {
        int coded = CodeFirst<Encoding>(currentSlot_, symbol);
        for (;;) {
            if (coded >= 0) {
                // Only the context that coded the symbol counts as used. This order decides which
                // slot Fill recycles, so both directions must do it.
                MoveToFront(currentSlot_);
                return coded;
            }
            if (!NextShorter()) break;
            coded = CodeLater<Encoding>(currentSlot_, symbol);
        }
    }
    return CodeOrderMinusOne<Encoding>(symbol);
}

void CReferenceModel::Rescale(Slot& s, std::uint16_t index) {
    // Lifts an age of 0 to 1, so Update's next decrement cannot go below zero.
    ++s.age;
    s.total = 0;
    s.lowTally = 0;
    for (std::uint16_t n = index; n != kNil; n = nodes_[n].next) {
        Node& nd = nodes_[n];
        // Counts of 1 stay, since a zero count would make the symbol impossible to code. Counts 7,
        // 3, 1 become 3, 1, 1, with total 5 and low tally 2.
        if (nd.count != 1) nd.count = static_cast<std::uint16_t>(nd.count / 2);
        s.total = static_cast<std::uint16_t>(s.total + nd.count);
        if (nd.count < 3) ++s.lowTally;
    }
}

void CReferenceModel::Update(int b) {
    for (int i = visitCount_ - 1; i >= 0; --i) {
        const Visit v = visits_[i];
        Slot& s = slots_[v.slot];
        unsigned c;
        if (!v.found) {
            // Visits 0 to i still have work to do through their stored node indices, so Reclaim
            // must leave their slots alone.
            if (OutOfNodes()) Reclaim(i);
            const std::uint16_t n = TakeNode();
            nodes_[n] = Node{static_cast<std::uint8_t>(b), 1, kNil};
            // New symbols go to the end, so the chain keeps the order of arrival, which both
            // coding walks depend on.
            nodes_[v.node].next = n;
            ++s.distinct;
            ++s.lowTally;
            c = 1;
        } else {
            Node& nd = nodes_[v.node];
            ++nd.count;
            // The low tally covers counts below 3, so a symbol leaves it on reaching exactly 3.
            if (nd.count == 3) --s.lowTally;
            c = nd.count;
        }
        ++s.total;
        // 2c below the average count, total / (distinct + 1), without the division.
        if (s.total >= (2 * c + 1) * (s.distinct + 1u)) --s.age;
        else if (s.age < 4) ++s.age;
        // Age falls when rarely seen symbols turn up and recovers up to 4 otherwise. With total 30
        // and two symbols, a count of 7 lowers it (30 >= 15 * 2) and a count of 8 raises it. At 0
        // the old counts are halved so that newer symbols weigh more.
        if (s.age == 0 || s.total >= kRescaleTotal) Rescale(s, v.slot);
    }
}

void CReferenceModel::Reclaim(int visitIndex) {
    ++stats_.reclaims;
    std::uint16_t s;
    for (;;) {
        // The sweep resumes after the slot it last took, which spreads the loss over all contexts.
        // Slots without extra nodes have nothing to give.
        sweep_ = sweep_ + 1 == kSlots ? 0 : sweep_ + 1;
        s = static_cast<std::uint16_t>(sweep_);
        if (slots_[s].order == kUnused || nodes_[s].next == kNil) continue;
        bool visited = false;
        for (int i = 0; i <= visitIndex; ++i)
            if (visits_[i].slot == s) visited = true;
        if (!visited) break;
    }
    Slot& slot = slots_[s];
    unsigned m = nodes_[s].count;
    for (std::uint16_t n = nodes_[s].next; n != kNil; n = nodes_[n].next)
        if (nodes_[n].count < m) m = nodes_[n].count;
    // Symbols with the lowest count fall below this threshold and go; the rest are divided by it,
    // so they keep at least 1. Counts 1, 1, 4, 5 give threshold 2 and leave 2, 2, with two nodes
    // freed.
    const unsigned th = m + 1;

    if (nodes_[s].count < th) {
        // The context's own node goes: the first node worth keeping takes its place.
        const std::uint16_t second = nodes_[s].next;
        std::uint16_t p = second;
        while (nodes_[p].count < th && nodes_[p].next != kNil) p = nodes_[p].next;
        const std::uint16_t after = nodes_[p].next;
        nodes_[s].symbol = nodes_[p].symbol;
        nodes_[s].count = nodes_[p].count;
        // Nodes second to p are already linked, so the whole run joins the free list at once. Node
        // p goes too, because its symbol and count now live in the slot's own node.
        nodes_[p].next = freeHead_;
        freeHead_ = second;
        nodes_[s].next = after;
        // Just one symbol is left, with its count undivided. If all counts were equal, this is the
        // last symbol of the chain.
        if (after == kNil) {
            slot.distinct = 0;
            slot.total = nodes_[s].count;
            slot.lowTally = slot.total < 3 ? 1 : 0;
            return;
        }
    }
    nodes_[s].count = static_cast<std::uint16_t>(nodes_[s].count / th);
    slot.total = nodes_[s].count;
    slot.lowTally = slot.total < 3 ? 1 : 0;
    slot.distinct = 0;
    std::uint16_t prev = s;
    for (std::uint16_t n = nodes_[s].next; n != kNil;) {
        // Read first, because freeing the node overwrites its link.
        const std::uint16_t following = nodes_[n].next;
        if (nodes_[n].count < th) {
            nodes_[prev].next = following;
            nodes_[n].next = freeHead_;
            freeHead_ = n;
        } else {
            nodes_[n].count = static_cast<std::uint16_t>(nodes_[n].count / th);
            slot.total = static_cast<std::uint16_t>(slot.total + nodes_[n].count);
            ++slot.distinct;
            if (nodes_[n].count < 3) ++slot.lowTally;
            prev = n;
        }
        n = following;
    }
}

void CReferenceModel::Fill(int k, int b) {
    const std::uint16_t v = lruTail_;
    // Makes the recycled slot the most recent, so the next Fill for the same byte takes a
    // different one.
    MoveToFront(v);
    Slot& slot = slots_[v];
    if (slot.order != kUnused) {
        ++stats_.slotReuses;
        // Counts down the order-4 contexts lost to recycling. At zero no further order-4 contexts
        // are created, beginning with the next byte, since the callers read maxOrder_ before
        // coding.
        if (slot.order == 4 && --recycle_ == 0) {
            maxOrder_ = 3;
            stats_.droppedToOrder3 = true;
        }
        // Unhook the old context from its hash chain.
        std::uint16_t hk = 0;
        for (int i = 0; i < slot.order; ++i)
            hk = table_[(((slot.ctx >> (8 * i)) & 0xFF) + (i ? hk : 0)) & kMask14];
        // Holding the address of the link lets the first entry of a bucket be removed in the same
        // way as a later one.
        std::uint16_t* link = &buckets_[hk];
        while (*link != kNil && *link != v) link = &slots_[*link].link;
        if (*link == v) *link = slot.link;
        // Its extra nodes go back to the free list, in chain order.
        const std::uint16_t first = nodes_[v].next;
        if (first != kNil) {
            std::uint16_t last = first;
            while (nodes_[last].next != kNil) last = nodes_[last].next;
            nodes_[last].next = freeHead_;
            freeHead_ = first;
        }
    }
    slot.order = static_cast<std::uint8_t>(k);
    // The full history is stored, though searches compare only its k low bytes. It must still be
    // the history before the new byte, matching hash_, so ShiftHistory comes after Fill.
    slot.ctx = history_;
    nodes_[v] = Node{static_cast<std::uint8_t>(b), 1, kNil};
    slot.total = 1;
    slot.distinct = 0;
    slot.lowTally = 1;
    slot.age = 4;
    slot.link = buckets_[hash_[k]];
    buckets_[hash_[k]] = v;
}

CReferenceModel::Compressed CReferenceModel::CompressBlock(const std::uint8_t* in, std::size_t length,
                                                       std::uint8_t* out, std::size_t capacity) {
    Reset();
    enc_.Start(out, capacity);
    for (std::size_t i = 0; i < length; ++i) {
        const int b = in[i];
        // FindLongest inside CodeSymbol settles L before anything is added.
        const int maxOrderNow = maxOrder_;
        CodeSymbol<true>(b);
        // Taken before Fill, which may recycle the visited slot and change its order.
        const int longest = visitCount_ > 0 ? slots_[visits_[0].slot].order + 1 : 0;
        Update(b);
        // Adds the orders longer than the longest match. A match at order 2 gives longest 3, so
        // orders 4 and 3 are filled; with no match, all from 4 to 0 are.
        for (int m = maxOrderNow + 1; m > longest;) Fill(--m, b);
        ShiftHistory(b);
    }
    // The end symbol equals no byte, so each context on the way escapes, down to order -1. No
    // Update follows, as nothing is coded after it.
    if (FindLongest()) {
        CodeFirst<true>(currentSlot_, kEndSymbol);
        while (NextShorter()) CodeLater<true>(currentSlot_, kEndSymbol);
    }
    CodeOrderMinusOne<true>(kEndSymbol);
    enc_.Finish();
    return Compressed{enc_.Size(), !enc_.Overflowed()};
}

CReferenceModel::Decompressed CReferenceModel::DecompressBlock(const std::uint8_t* in,
                                                           std::size_t length, std::uint8_t* out,
                                                           std::size_t capacity,
                                                           std::uint32_t stopAfterDelimiters) {
    Reset();
    dec_.Start(in, length);
    std::size_t written = 0;
    std::uint32_t delimiters = 0;
    for (;;) {
        // Delimiter lines never overlap, so counting every "%%\n" that comes out is the same
        // as the reader's scan over the finished text.
        if (stopAfterDelimiters && written >= 3 && out[written - 1] == '\n' && out[written - 2] == '%' &&
            out[written - 3] == '%' && ++delimiters == stopAfterDelimiters)
            return Decompressed{written, true};
        const int maxOrderNow = maxOrder_;
        // The argument is a dummy: decoding sets the symbol itself before returning it.
        const int b = CodeSymbol<false>(0);
        if (b == kEndSymbol) return Decompressed{written, true};
        // Tested after the end symbol, so a block that fills the output exactly still succeeds.
        if (written == capacity) return Decompressed{written, false};
        const int longest = visitCount_ > 0 ? slots_[visits_[0].slot].order + 1 : 0;
        Update(b);
        for (int m = maxOrderNow + 1; m > longest;) Fill(--m, b);
        out[written++] = static_cast<std::uint8_t>(b);
        ShiftHistory(b);
    }
}

// The template's body is in this source file, so these lines provide both variants to callers
// compiled elsewhere.
template int CReferenceModel::CodeSymbol<true>(int);
template int CReferenceModel::CodeSymbol<false>(int);

}  // namespace qp::test
