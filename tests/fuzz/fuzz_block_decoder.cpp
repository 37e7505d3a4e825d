// SPDX-License-Identifier: MIT
// Any bytes as a compressed block: the decoder must stop inside its output buffer.
#include <cstdint>
#include <vector>

#include "engine/ContextModel.h"
#include "engine/CookieFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* model = new qp::CContextModel;
    static std::vector<std::uint8_t> out(qp::format::kMaxPlainBlock);
    if (size > qp::format::kMaxCompressedBlock) size = qp::format::kMaxCompressedBlock;
    auto r = model->DecompressBlock(data, size, out.data(), out.size());
    if (r.length > out.size()) __builtin_trap();
    // Whatever came out must compress and come back unchanged.
    static std::vector<std::uint8_t> packed(70000), back(qp::format::kMaxPlainBlock);
    auto c = model->CompressBlock(out.data(), r.length, packed.data(), packed.size());
    if (c.fits) {
        auto d = model->DecompressBlock(packed.data(), c.length, back.data(), back.size());
        if (!d.complete || d.length != r.length || !std::equal(out.begin(), out.begin() + static_cast<long>(r.length), back.begin()))
            __builtin_trap();
    }
    return 0;
}
