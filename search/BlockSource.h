// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qp {

class CCookieEngine;

// Where the search engine gets the decoded blocks of a cookie file from. One file is open at
// a time; its blocks are asked for in ascending order, though a caller may skip blocks. The
// one-thread source below decodes each block when it is asked for; a source that decodes
// ahead on other threads can stand in its place without the search engine noticing.
class IBlockSource {
public:
    struct OpenedFile {
        bool opened = false;        // false: the file could not be opened (missing, unreadable,
                                    // an old file whose conversion was declined)
        std::uint32_t cookies = 0;  // the cookie count of its header
        bool speedup = false;       // a usable speedup file (".idx", >= 1000 bytes) exists
        std::string path;           // the cookie file's path
    };
    enum class BlockStatus {
        Ok,       // `text` is the whole decoded block
        Damaged,  // the block was read but does not decode to its end; `text` is not to be used
        Missing,  // the block lies outside the index or the file (a truncated file)
    };
    struct Block {
        std::string_view text;  // LF line ends; valid until the next Decode, Open or Close
        BlockStatus status = BlockStatus::Missing;
    };

    virtual ~IBlockSource() = default;
    // Opens file number `file` of the engine's file table with the engine's open-only request:
    // the header is checked (a wrong identification or format is the engine's fatal error),
    // undersized speedup files are deleted, no cookie is chosen and the history is untouched.
    // Closes any file opened before. `file` must be a valid index of the table.
    virtual OpenedFile Open(std::int32_t file) = 0;
    // Block `block` (cookies 100 * block .. 100 * block + 99) of the open file, decoded.
    virtual Block Decode(std::uint32_t block) = 0;
    // Closes the open file, if any.
    virtual void Close() = 0;
};

// The one-thread source: the engine's own opening, keep-open mode and block decoder, so the
// engine's current path, file number, cookie count and speedup report follow the scan as they
// do for any other opening.
class EngineBlockSource : public IBlockSource {
public:
    explicit EngineBlockSource(CCookieEngine& engine) : engine_(engine) {}
    ~EngineBlockSource() override { Close(); }
    EngineBlockSource(const EngineBlockSource&) = delete;
    EngineBlockSource& operator=(const EngineBlockSource&) = delete;

    OpenedFile Open(std::int32_t file) override;
    Block Decode(std::uint32_t block) override;
    void Close() override;

private:
    CCookieEngine& engine_;
    bool open_ = false;
};

}  // namespace qp
