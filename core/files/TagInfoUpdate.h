// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/engine/CookieFormat.h"

// Rewriting the tag info of a cookie file in place: the four texts are replaced, everything
// else (header, creation date, index, blocks) is kept byte for byte, and the file gets the
// checksum that matches its new bytes.

namespace qp {

enum class TagUpdateStatus {
    Ok,
    CannotRead,     // the file is missing or cannot be read
    NotCookieFile,  // no identification, not format 6 revision 2500, or too short for a checksum
    CannotWrite,    // the new file could not be written beside the old one or moved over it
};

// Gives the format 6 cookie file at `path` the Title, Description, Version and Comment of
// `texts` (each cut to one byte less than its field, zero-padded; `texts.created` is not
// used: the file keeps its creation date) and a new checksum, the byte sum of everything
// before it. The new file is built beside the old one and renamed over it, so on any status
// but Ok the file is exactly as it was. A symbolic link is followed: the file it names is
// rewritten. A read-only file is replaced all the same and is left writable by its owner.
TagUpdateStatus UpdateTagInfo(const std::string& path, const format::TagInfo& texts);

}  // namespace qp
