// SPDX-License-Identifier: MIT
// Any bytes as an update server's reply: the reply reader must give "error" or a body that
// is the text behind the header's blank line; the version file reader and the release
// comparison must give defined results; nothing may crash or read outside the input.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/update/UpdateCheck.h"
#include "core/update/WebGet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qp;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string body = ReadReply(bytes);
    if (body != kWebGetError) {
        // A body is the reply from behind a blank line up to its end or its first NUL.
        if (body.find('\0') != std::string::npos) __builtin_trap();
        bool found = false;
        for (std::size_t p = 2; p + body.size() <= size && !found; ++p) {
            const bool blank =
                bytes[p - 1] == '\n' &&
                (bytes[p - 2] == '\n' || (p >= 4 && bytes.compare(p - 4, 4, "\r\n\r\n") == 0));
            found = blank && bytes.compare(p, body.size(), body) == 0 &&
                    (p + body.size() == size || bytes[p + body.size()] == '\0');
        }
        if (!found) __builtin_trap();
    }

    for (const std::string_view text : {std::string_view(bytes), std::string_view(body)}) {
        const bool newer = IsNewerRelease(text);
        const auto numbers = ReadVersionNumbers(text);
        if (newer && !numbers) __builtin_trap();
        if (const auto file = ParseVersionFile(text)) {
            for (const std::string* line : {&file->description, &file->caption1, &file->target1,
                                            &file->caption2, &file->target2})
                if (line->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos ||
                    line->size() > text.size())
                    __builtin_trap();
        }
        IsOpenableLink(text);
        if (const auto address = ParseWebAddress(text)) {
            if (address->hostName.empty() || address->port == 0) __builtin_trap();
        }
    }
    return 0;
}
