// SPDX-License-Identifier: MIT
// Any bytes as a compressed block: the decoder must stop inside its output buffer, and what
// came out must compress and come back unchanged.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/engine/ContextModel.h"
#include "core/engine/CookieFormat.h"
#include "tests/fuzz/FuzzSeam.h"

namespace {

// Junk decodes until the output is full, so a whole block's buffer would cost 65,533 decoded
// bytes (and as many re-encoded and decoded again) for every input, however short. The output
// buffer grows with the input instead: 16 bytes for each input byte leaves room for what real
// text compresses from, and inputs of 4 KB reach the full block, with its slot reuse and its
// running out of nodes.
constexpr std::size_t kOutputPerInputByte = 16;
constexpr std::size_t kMinOutput = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qp::fuzz::InitTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* model = new qp::CContextModel;
    if (size > qp::format::kMaxCompressedBlock) size = qp::format::kMaxCompressedBlock;
    // Exactly as large as the decoder is told, so a write past its end is caught.
    std::vector<std::uint8_t> out(
        std::min(qp::format::kMaxPlainBlock, kMinOutput + kOutputPerInputByte * size));
    auto r = model->DecompressBlock(data, size, out.data(), out.size());
    if (r.length > out.size()) __builtin_trap();
    static std::vector<std::uint8_t> packed(70000), back(qp::format::kMaxPlainBlock);
    auto c = model->CompressBlock(out.data(), r.length, packed.data(), packed.size());
    if (c.fits) {
        auto d = model->DecompressBlock(packed.data(), c.length, back.data(), back.size());
        if (!d.complete || d.length != r.length ||
            !std::equal(out.begin(), out.begin() + static_cast<long>(r.length), back.begin()))
            __builtin_trap();
    }
    return 0;
}
