// SPDX-License-Identifier: MIT
#include "core/files/TagInfoUpdate.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"

namespace qp {

namespace {

// The creation date, the last four bytes of the tag info, is kept from the old file.
constexpr std::size_t kTagTextsSize = format::kTagInfoSize - 4;
constexpr std::size_t kChecksumSize = 4;
// The header up to and including the index size, then at least a checksum.
constexpr std::size_t kMinFileSize = static_cast<std::size_t>(format::kIndexOffset) + kChecksumSize;

// The file a path names, through any symbolic links; the path itself when it cannot be
// resolved (the read that follows then reports the problem).
std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

}  // namespace

TagUpdateStatus UpdateTagInfo(const std::string& path, const format::TagInfo& texts) {
    const std::string target = RealPath(path);
    const std::optional<std::string> old = fs::ReadFile(target);
    if (!old || !fs::Status(target)) return TagUpdateStatus::CannotRead;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(old->data());
    if (old->size() < kMinFileSize ||
        std::memcmp(bytes, format::kIdentification, format::kIdentificationSize - 1) != 0 ||
        format::GetBE32(bytes + 22) != format::kFormat || format::GetBE32(bytes + 26) != format::kRevision)
        return TagUpdateStatus::NotCookieFile;

    const auto tagAt = static_cast<std::size_t>(format::kTagInfoOffset);
    const std::size_t restAt = tagAt + kTagTextsSize;
    std::string fresh;
    fresh.reserve(old->size());
    fresh.append(*old, 0, tagAt);
    fresh += texts.Bytes().substr(0, kTagTextsSize);
    fresh.append(*old, restAt, old->size() - restAt - kChecksumSize);
    format::PutBE32(fresh, format::ByteSum(fresh));

    if (!fs::WriteFileAtomic(target, fresh)) return TagUpdateStatus::CannotWrite;
    fs::ClearReadOnly(target);
    // A speedup file is trusted only while it is not older than its cookie file.
    CCookieEngine::RemoveSpeedupFile(target);
    return TagUpdateStatus::Ok;
}

}  // namespace qp
