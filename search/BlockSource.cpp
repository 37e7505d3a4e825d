// SPDX-License-Identifier: MIT
#include "search/BlockSource.h"

#include "engine/CookieEngine.h"

namespace qp {

// Feeds a search with decoded blocks by driving the cookie engine's own opening and decoder: Open
// points the engine at one file and keeps it open, Decode takes blocks from it until Close, and
// open_ turns Decode and Close away while no file is open.
IBlockSource::OpenedFile EngineBlockSource::Open(std::int32_t file) {
    Close();
    OpenedFile r;
    r.path = engine_.FileTable()[static_cast<std::size_t>(file)];
    engine_.currentFile = file;
    engine_.currentPath = r.path;
    // The caller's fetch request is put back after the open-only one, so a pending request
    // survives the opening.
    const std::int32_t savedRequest = engine_.fetchRequest;
    engine_.fetchRequest = kFetchOpenOnly;
    engine_.keepOpen = true;
    r.opened = engine_.OpenCookieFile();
    engine_.fetchRequest = savedRequest;
    if (r.opened) {
        r.cookies = engine_.cookieCount;
        r.speedup = engine_.speedupExists;
        open_ = true;
    } else {
        engine_.keepOpen = false;
    }
    return r;
}

IBlockSource::Block EngineBlockSource::Decode(std::uint32_t block) {
    if (!open_ || !engine_.LocateBlock(block)) return {};
    engine_.DecodeCookieBlock();
    if (engine_.BlockUnreadable()) return {};
    if (engine_.BlockDamaged()) return {{}, BlockStatus::Damaged};
    return {engine_.BlockText(), BlockStatus::Ok};
}

void EngineBlockSource::Close() {
    if (!open_) return;
    engine_.CloseCookieFile();
    engine_.keepOpen = false;
    open_ = false;
}

}  // namespace qp
