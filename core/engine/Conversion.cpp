// SPDX-License-Identifier: MIT
// Converting a cookie file of the old format 5 (no tag info) to format 6 in place.
#include "core/engine/CookieEngine.h"

#include <cstdio>

#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"

namespace qp {

namespace {

// Files written by an older compiler may carry a sum 256 short of the truth (as in the check).
constexpr std::uint32_t kToleratedShortfall = 256;

// Why a format 5 file cannot be converted as it stands ("" when it holds together): its
// length must be what its index says, and its checksum must match. A converted file gets a
// fresh checksum, so damage that is not caught here could never be seen again.
std::string OldFileProblem(const std::string& old) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(old.data());
    const std::uint64_t size = old.size();
    const std::uint64_t headerEnd = format::kOldIndexOffset;
    if (size < headerEnd + format::kChecksumSize)
        return Format(TrNF("it is only %llu bytes long", "it is only %llu bytes long", size),
                      static_cast<unsigned long long>(size));
    const std::uint32_t indexSize = format::GetBE32(p + format::kOldIndexSizeOffset);
    if (indexSize < 4 || indexSize % 4 != 0 ||
        headerEnd + indexSize + format::kChecksumSize > size) {
        return Format(TrF("its block index of %lu bytes does not fit in its %llu bytes"),
                      static_cast<unsigned long>(indexSize), static_cast<unsigned long long>(size));
    }
    const std::uint32_t dataSize = format::GetBE32(p + headerEnd + indexSize - 4);
    const std::uint64_t expected = headerEnd + indexSize + dataSize + format::kChecksumSize;
    if (expected != size) {
        return Format(TrNF("it is %llu bytes long, but its header says %llu",
                           "it is %llu bytes long, but its header says %llu", size),
                      static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(expected));
    }
    const std::uint32_t sum =
        format::ByteSum(std::string_view(old).substr(0, old.size() - format::kChecksumSize));
    const std::uint32_t stored = format::GetBE32(p + size - format::kChecksumSize);
#ifdef QUIPLARK_FUZZING
    (void)sum;
    (void)stored;
    (void)kToleratedShortfall;
    return "";  // lets mutated files on into the conversion, as the checksum check does
#else
    if (sum == stored || sum == stored + kToleratedShortfall) return "";
    return Format(TrF("its checksum is %ld, but should be %ld"), static_cast<long>(sum),
                  static_cast<long>(stored));
#endif
}

}  // namespace

int CCookieEngine::ConvertCookieFile(const std::string& path) {
    converted_ = false;
    if (current.formatNumber != format::kOldFormat ||
        current.formatRevision != format::kOldRevision)
        return 0;
    if (Ask(Tr("Do you want to convert your Version 5.x of\r\nof the cookie to the new Version 6.0?"),
            MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return 0;
    auto old = fs::ReadFile(path);
    if (!old) FatalError(kFatalIdentify);
    if (old->size() < format::kIdentificationSize) FatalError(kFatalConvert);
    if (const std::string problem = OldFileProblem(*old); !problem.empty()) {
        // TRANSLATORS: the first %s is the file's path, the second why it is damaged ("its
        // checksum is 12, but should be 13").
        Tell(Format(TrF("The cookie file\r\n%s\r\nis damaged: %s.\r\nIt was not converted. "
                        "Advised to get another copy of data file."),
                    path, problem),
             MsgIcon::Exclamation);
        return 1;
    }

    // The new file is built in full beside the old one and renamed over it, so no failure
    // can lose the user's file.
    std::string fresh = old->substr(0, format::kIdentificationSize);
    format::PutBE32(fresh, format::kFormat);
    format::PutBE32(fresh, format::kRevision);
    const std::size_t countAt = format::kIdentificationSize + 8;
    fresh += old->substr(countAt, 4);
    fresh += format::ConvertedFileTagInfo(Now()).Bytes();
    const std::size_t restAt = countAt + 4;
    fresh += old->substr(restAt, old->size() - restAt - format::kChecksumSize);
    work.runningChecksum = format::ByteSum(fresh);
    format::PutBE32(fresh, work.runningChecksum);

    if (!fs::WriteFileAtomic(path, fresh)) {
        Tell(Tr("Had a problem converting the cookie file..."));
        return 1;
    }
    // A read-only old file is replaced all the same; the new one is writable by its owner.
    fs::ClearReadOnly(path);
    RemoveSpeedupFile(path);
    converted_ = true;
    Tell(Tr("Finished converting cookie file :-)"));
    return 1;
}

}  // namespace qp
