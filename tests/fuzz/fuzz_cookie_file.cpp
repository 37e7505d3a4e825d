// SPDX-License-Identifier: MIT
// Any bytes as a cookie file: opening, fetching, converting and copying it must end in a
// cookie, a refusal or a fatal error, never in a crash or a read outside the file.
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
    const std::string path = folder + "/fuzz.dat";
    fuzz::WriteBytes(path, data, size);
    fuzz::FuzzSeam seam;
    seam.messages.yes = size % 2 == 0;
    CCookieEngine engine(seam.seam());
    engine.installFolder = folder;
    engine.random.Seed(static_cast<std::uint32_t>(size));
    engine.SetFileTable({path});
    try {
        for (std::int32_t request :
             {kFetchRandom, kFetchRandom, kFetchPrevious, kFetchNext, kFetchSearchHit}) {
            engine.fetchRequest = request;
            engine.search.searchCookie = size > 40 ? data[40] * 1000u : 0;
            // A refused fetch ends the requests: the ones after it would mostly meet the same
            // damaged block again, and a junk block decodes to the full 65,533 bytes before
            // the decoder gives up on it.
            if (!engine.FetchCookie()) break;
            if (engine.DisplayText().size() > format::kMaxDisplayText) __builtin_trap();
        }
        engine.current.currentPath = path;
        engine.WritePlainTextCopy(folder + "/fuzz.dev");
    } catch (const fuzz::ProcessEnded&) {
    }
    return 0;
}
