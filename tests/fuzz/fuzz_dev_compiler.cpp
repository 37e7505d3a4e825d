// SPDX-License-Identifier: MIT
// Any bytes as a Dev file: compiling must give a cookie file that reads back, or a refusal.
#include <cstdint>

#include "core/engine/CookieEngine.h"
#include "tests/fuzz/FuzzSeam.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qp::fuzz::InitTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qp;
    const std::string& folder = fuzz::WorkFolder();
    const std::string dev = folder + "/fuzz.dev", dat = folder + "/compiled.dat";
    fuzz::WriteBytes(dev, data, size);
    std::remove(dat.c_str());
    fuzz::FuzzSeam seam;
    CCookieEngine engine(seam.seam());
    engine.installFolder = folder;
    try {
        auto r = engine.CompileDevFile(dev, dat);
        if (r.status != CCookieEngine::CompileStatus::Ok) return 0;
        engine.SetFileTable({dat});
        // A file we just wrote must pass its own checksum and serve every cookie asked for.
        engine.current.currentPath = dat;
        if (!engine.CheckCookieFile(true)) __builtin_trap();
        for (std::uint32_t n = 0; n < r.cookies && n < 300; n += 37) {
            engine.fetchRequest = kFetchSearchHit;
            engine.search.searchCookie = n;
            if (!engine.FetchCookie()) __builtin_trap();
        }
    } catch (const fuzz::ProcessEnded&) {
        __builtin_trap();  // nothing in a successful compile may be fatal
    }
    return 0;
}
