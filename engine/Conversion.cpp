// SPDX-License-Identifier: MIT
// Converting a cookie file of the old format 5 (no tag info) to format 6 in place.
#include "engine/CookieEngine.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace qp {

int CCookieEngine::ConvertCookieFile(const std::string& path) {
    converted_ = false;
    if (formatNumber != format::kOldFormat || formatRevision != format::kOldRevision) return 0;
    if (Ask("Do you want to convert your Version 5.x of\r\nof the cookie to the new Version 6.0?",
            MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return 0;
    auto old = fs::ReadFile(path);
    if (!old) FatalError(kFatalIdentify);
    if (old->size() < format::kIdentificationSize) FatalError(kFatalConvert);

    // The new file is built in full beside the old one and renamed over it, so no failure
    // can lose the user's file.
    std::string fresh = old->substr(0, format::kIdentificationSize);
    format::PutBE32(fresh, format::kFormat);
    format::PutBE32(fresh, format::kRevision);
    const std::size_t countAt = format::kIdentificationSize + 8;
    if (old->size() > countAt) fresh += old->substr(countAt, 4);
    fresh += format::ConvertedFileTagInfo(Now()).Bytes();
    const std::size_t restAt = countAt + 4;
    if (old->size() >= restAt + 4) fresh += old->substr(restAt, old->size() - restAt - 4);
    runningChecksum = format::ByteSum(fresh);
    format::PutBE32(fresh, runningChecksum);

    struct stat st {};
    const bool hadMode = ::stat(path.c_str(), &st) == 0;
    if (!fs::WriteFileAtomic(path, fresh)) {
        Tell("Had a problem converting the cookie file...");
        return 1;
    }
    // A read-only old file is replaced all the same; the new one is writable by its owner.
    if (hadMode) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    converted_ = true;
    Tell("Finished converting cookie file :-)");
    return 1;
}

}  // namespace qp
