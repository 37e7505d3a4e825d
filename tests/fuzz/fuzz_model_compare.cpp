// SPDX-License-Identifier: MIT
// Any bytes, both as plain text and as a compressed block, through the engine's context model
// and the reference model: the same compressed bytes, each decoding the other's output back,
// and the same decoding of arbitrary input (also built for older instruction sets than the
// processor's best).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/engine/ContextModel.h"
#include "core/engine/CookieFormat.h"
#include "tests/reference/ReferenceModel.h"

namespace qp {
struct ContextModelTestAccess {
    static void UseIsa(int isa) { CContextModel::testIsa_ = isa; }
    static int BestIsa() { return CContextModel::ChosenIsa(); }
};
}  // namespace qp

namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qp;
    static auto* fast = new CContextModel;
    static auto* reference = new test::CReferenceModel;
    if (size == 0) return 0;
    // The first byte picks the options, the rest is the block.
    const std::uint8_t options = data[0];
    ++data;
    --size;
    if (size > format::kMaxPlainBlock) size = format::kMaxPlainBlock;
    // Bit 0 asks for an older instruction set than the processor's best, bit 7 which one.
    const int older = (options & 0x80) ? CContextModel::kIsaShuffle : CContextModel::kIsaPlain;
    ContextModelTestAccess::UseIsa(-1);
    ContextModelTestAccess::UseIsa((options & 1) && older < ContextModelTestAccess::BestIsa() ? older : -1);

    // As plain text: compress with both.
    static Bytes ours(70000), theirs(70000), back(format::kMaxPlainBlock);
    const std::size_t capacity = (options & 2) ? std::size_t{options} * 16 : ours.size();
    const auto c1 = fast->CompressBlock(data, size, ours.data(), capacity);
    const auto c2 = reference->CompressBlock(data, size, theirs.data(), capacity);
    Check(c1.fits == c2.fits && c1.length == c2.length);
    Check(std::equal(ours.begin(), ours.begin() + static_cast<long>(c1.length), theirs.begin()));
    if (c1.fits) {
        const auto d1 = fast->DecompressBlock(theirs.data(), c2.length, back.data(), back.size());
        Check(d1.complete && d1.length == size && std::equal(data, data + size, back.begin()));
        const auto d2 = reference->DecompressBlock(ours.data(), c1.length, back.data(), back.size());
        Check(d2.complete && d2.length == size && std::equal(data, data + size, back.begin()));
    }

    // As a compressed block: both decode it alike, also when stopped after some delimiters.
    static Bytes out1(format::kMaxPlainBlock), out2(format::kMaxPlainBlock);
    const std::size_t limit = (options & 4) ? std::size_t{options} * 64 : out1.size();
    const std::uint32_t stop = (options & 8) ? options >> 4 : 0;
    const std::size_t length = std::min(size, format::kMaxCompressedBlock);
    const auto d1 = fast->DecompressBlock(data, length, out1.data(), limit, stop);
    const auto d2 = reference->DecompressBlock(data, length, out2.data(), limit, stop);
    Check(d1.complete == d2.complete && d1.length == d2.length);
    Check(std::equal(out1.begin(), out1.begin() + static_cast<long>(d1.length), out2.begin()));
    ContextModelTestAccess::UseIsa(-1);
    return 0;
}
