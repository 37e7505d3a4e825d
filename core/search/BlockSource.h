// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/BlockReadAhead.h"
#include "core/engine/WorkerPool.h"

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

    // The blocks that will be asked for, file by file in ascending file order, each file's
    // blocks ascending.
    struct FilePlan {
        std::int32_t file = 0;
        std::vector<std::uint32_t> blocks;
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
    // Says which blocks the run that starts now will ask for (a source that decodes ahead
    // decodes only those); until Close. Other blocks may still be asked for. The one-thread
    // source has no use for it.
    virtual void PlanFiles(std::vector<FilePlan> plan) { (void)plan; }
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

// The source that decodes ahead on the engine's worker threads (CCookieEngine::workerThreads;
// with one thread it is the one-thread source above). Files are opened by the engine exactly
// as by the one-thread source, one after the other on the calling thread, so the engine's
// checks, questions, fatal errors and companion-file reports come as they do there; only the
// decoding of blocks moves to the workers, and the blocks come back in the order asked for,
// each as the engine's decoder gives it. Since most cookie files are a few blocks long, the
// files that follow in the file table are read ahead too: each through a descriptor of its
// own, taken only when the engine's opening finds the very same file there (same inode, size
// and time), else the blocks are read anew through the engine's open file. Files that have a
// speedup file are not read ahead: they are scanned through it.
//
// A plan (PlanFiles) names the files and blocks that will be asked for, as when the cookies
// of a list of hits are read: then only those blocks are decoded ahead.
class ReadAheadBlockSource : public IBlockSource {
public:
    explicit ReadAheadBlockSource(CCookieEngine& engine);
    ~ReadAheadBlockSource() override;
    ReadAheadBlockSource(const ReadAheadBlockSource&) = delete;
    ReadAheadBlockSource& operator=(const ReadAheadBlockSource&) = delete;

    OpenedFile Open(std::int32_t file) override;
    Block Decode(std::uint32_t block) override;
    // Closes the open file and drops everything read ahead.
    void Close() override;
    // Closes the open file only: what is read ahead of the files after it, and the plan, stay.
    void CloseFile();

    // Until Close, only the files and blocks of `plan` are read ahead; other blocks are decoded
    // when they are asked for.
    void PlanFiles(std::vector<FilePlan> plan) override;

    // Files whose blocks were taken from the read-ahead of the file before (for tests).
    std::size_t FilesTakenAhead() const { return takenAhead_; }

private:
    struct Ahead {
        std::int32_t file = 0;
        std::unique_ptr<CBlockReadAhead> reader;
    };
    unsigned Threads() const;
    std::unique_ptr<CBlockReadAhead> NewReader();
    void Retire(std::unique_ptr<CBlockReadAhead> reader);
    const std::vector<std::uint32_t>* PlannedBlocks(std::int32_t file) const;
    // Starts reading ahead the files after the open one while the workers have room.
    void ReadAheadFollowing();

    CCookieEngine& engine_;
    EngineBlockSource engineSource_;  // the engine's opening (and, on one thread, decoding)
    bool oneThread_ = true;
    std::unique_ptr<WorkerPool> pool_;
    BlockDecoders decoders_;
    std::unique_ptr<CBlockReadAhead> current_;  // the open file's blocks
    bool currentAsked_ = false;                 // a block of it has been asked for
    std::int32_t file_ = -1;                    // the open file, -1 none
    std::deque<Ahead> ahead_;                   // files after it, read ahead, ascending
    std::int32_t nextAhead_ = 0;                // the next file to consider reading ahead
    std::deque<std::unique_ptr<CBlockReadAhead>> spare_;  // retired readers, oldest first
    bool planned_ = false;
    std::vector<FilePlan> plan_;
    std::size_t takenAhead_ = 0;
};

}  // namespace qp
