// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/ContextModel.h"
#include "core/engine/WorkerPool.h"
#include "core/platform/FileSystem.h"

// Decoding the blocks of one cookie file ahead of the reader, on a worker pool. The reader
// asks for blocks in ascending order (it may skip some) and gets each exactly as the engine's
// own one-thread decoder would give it, with the same verdict on damaged and missing blocks.
//
// A reader that wants the engine's opening (header checks, fatal errors, conversion of old
// files, companion-file reports) opens the file with the engine in keep-open mode and the
// open-only request, then Attach(engine.CookieFileDescriptor(), engine.current.indexSize,
// engine.current.cookieCount); one that only needs the blocks of a path calls Open.

namespace qp {

enum class BlockStatus {
    Ok,       // the text is the whole decoded block
    Damaged,  // the block was located but does not decode to its end, or holds fewer delimiter
              // lines than the cookies the header puts in it; the text is not to be used
    Missing,  // the block's index entries lie outside the index or the file
};

struct DecodedBlock {
    std::string_view text;  // LF line ends; what the decoder produced, also for a damaged block
    BlockStatus status = BlockStatus::Missing;
    bool unreadable = false;  // damaged because its bytes could not be read whole, or it is
                              // empty or longer than a compressed block can be
};

// What a decoder needs of an open cookie file: a descriptor to read it with pread (so any
// number of threads can share it), its index size and its cookie count.
struct BlockFile {
    int fd = -1;
    std::uint32_t indexSize = 0;
    std::uint32_t cookieCount = 0;
};

// The model and the compressed-block buffer of one decoding thread.
struct BlockDecoder {
    BlockDecoder();
    CContextModel model;
    std::vector<std::uint8_t> compressed;
};

// One decoder per worker of a pool, made by the worker when it first needs one. Readers on
// one pool may share a set: a worker number never runs two tasks at once.
using BlockDecoders = std::vector<std::unique_ptr<BlockDecoder>>;

// Locates, reads and decodes block `block` of `file` into `out` (at least
// format::kMaxPlainBlock bytes), exactly as the engine's keep-open decoder does. Returns the
// status; `length` receives the decoded length and `unreadable` what DecodedBlock says.
// Any bytes are safe: reads stay inside the file and the buffers.
BlockStatus DecodeBlock(const BlockFile& file, std::uint32_t block, BlockDecoder& decoder,
                        std::uint8_t* out, std::size_t& length, bool& unreadable);

class CBlockReadAhead {
public:
    // Blocks decoded ahead per worker thread: enough to keep every thread busy while a slow
    // block holds up the reader, few enough to bound memory (a decoded block is up to 64 KB).
    static constexpr unsigned kAheadPerThread = 4;

    // Decodes on a pool of its own of `threads` workers (0: one per core). With 1, every block
    // is decoded on the calling thread when it is asked for, which is the reference behaviour.
    explicit CBlockReadAhead(unsigned threads = 0, unsigned aheadPerThread = kAheadPerThread);
    // Decodes on `pool`, which must outlive this object; other users may share it. With
    // `decoders` (at least pool.Threads() entries, outliving this object) the workers use
    // those decoders instead of a set of this reader's own, so that many short-lived readers
    // on one pool do not each build a model per worker.
    explicit CBlockReadAhead(WorkerPool& pool, unsigned aheadPerThread = kAheadPerThread,
                             BlockDecoders* decoders = nullptr);
    ~CBlockReadAhead();
    CBlockReadAhead(const CBlockReadAhead&) = delete;
    CBlockReadAhead& operator=(const CBlockReadAhead&) = delete;

    enum class OpenStatus {
        Ok,
        CannotOpen,     // missing, not a regular file, no permission (see LastOpenError)
        NotCookieFile,  // no identification, or too short for the header
        WrongFormat,    // not format 6 revision 2500 (format 5 files must be converted first)
    };
    // Opens the cookie file at `path` and reads its header. Closes any file opened before.
    OpenStatus Open(const std::string& path);
    fs::OpenError LastOpenError() const { return openError_; }
    // Reads the blocks of a cookie file that the caller has opened and checked (the engine's
    // open file): the descriptor is duplicated, so the caller may close its own at any time.
    // False when the descriptor cannot be duplicated.
    bool Attach(int fd, std::uint32_t indexSize, std::uint32_t cookieCount);

    std::uint32_t CookieCount() const { return file_.cookieCount; }
    std::uint32_t IndexSize() const { return file_.indexSize; }
    // The blocks the cookie count asks for: N / 100 rounded up.
    std::uint64_t Blocks() const { return blocks_; }
    unsigned Threads() const { return threads_; }

    // Block `block` of the open file. Blocks are meant to be asked for in ascending order;
    // the ones skipped are dropped unread where they were not decoded yet. Asking for an
    // earlier block works too, it only starts the read-ahead again there. The text stays valid
    // until the next Decode, Open, Attach or Close. Without an open file every block is Missing.
    DecodedBlock Decode(std::uint32_t block);

    // Restricts the read-ahead of the open file to `blocks` (ascending; blocks beyond the
    // count are left out): only they are decoded ahead, in that order. Other blocks can still
    // be asked for; they are decoded when asked. Holds until the next Open, Attach or Close.
    void Plan(std::vector<std::uint32_t> blocks);
    // Starts decoding ahead from `block` on without waiting for it, as if Decode(block) had
    // been asked for; a later Decode of `block` takes what was decoded. Nothing happens in
    // one-thread mode or for a block the read-ahead does not cover.
    void Start(std::uint32_t block);
    // Blocks handed to the workers and not yet passed by the reader (the block asked for
    // last counts until the next one is asked for).
    std::uint64_t Outstanding();
    // Every block the read-ahead covers has been handed to the workers.
    bool AllHandedOut();
    // Whether `fd` is a descriptor of the very file this reader reads (same device, inode,
    // size and modification time), so that its blocks can stand for that file's.
    bool SameFileAs(int fd) const;

    // Stops the read-ahead, waits for the blocks being decoded and closes the file.
    void Close();
    // Stops the read-ahead without waiting: blocks not started are dropped, the ones being
    // decoded end on their own. The file stays open until the next Open, Attach or Close (or
    // the end of this object), which wait for them; Decode works on as after a fresh start.
    void Abandon();
    // Closes the file when no block of it is being decoded; false (and nothing done) else.
    bool CloseIfIdle();

private:
    enum class SlotState { Idle, Pending, Done };
    struct Slot {
        std::uint64_t seq = 0;  // the block's place in the read-ahead's order
        SlotState state = SlotState::Idle;
        bool abandoned = false;  // the reader no longer wants it: back to Idle when its task ends
        BlockStatus status = BlockStatus::Missing;
        bool unreadable = false;
        std::size_t length = 0;
        std::vector<std::uint8_t> text;
    };

    void Setup(unsigned aheadPerThread);
    DecodedBlock DecodeHere(std::uint32_t block);
    void Work(std::size_t slot, unsigned worker);
    void AbandonBefore(std::uint64_t seq);  // with mutex_ held
    void Refill(std::unique_lock<std::mutex>& lock);
    // The read-ahead's order: its place `seq` holds block BlockAt(seq); Length() places.
    std::uint64_t Length() const { return planned_ ? plan_.size() : blocks_; }
    std::uint64_t BlockAt(std::uint64_t seq) const { return planned_ ? plan_[seq] : seq; }
    // The place of `block` in the order, or Length() when the read-ahead does not cover it.
    std::uint64_t PlaceOf(std::uint32_t block) const;
    // Moves the reader to place `seq` (with mutex_ held), as Decode and Start do.
    void MoveTo(std::uint64_t seq);

    unsigned threads_;
    WorkerPool* pool_ = nullptr;
    std::unique_ptr<WorkerPool> ownPool_;
    BlockFile file_;
    std::uint64_t blocks_ = 0;
    fs::OpenError openError_ = fs::OpenError::None;

    // The calling thread's own decoder and block, for one-thread mode and single blocks.
    std::unique_ptr<BlockDecoder> here_;
    std::vector<std::uint8_t> hereText_;

    BlockDecoders ownDecoders_;  // one per worker, made by the worker
    BlockDecoders* decoders_ = &ownDecoders_;
    bool planned_ = false;
    std::vector<std::uint32_t> plan_;  // the blocks of a plan, ascending
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::uint64_t next_ = 0;       // places before this one are released
    std::uint64_t scheduled_ = 0;  // places next_ .. scheduled_ - 1 have been handed out
    std::size_t pending_ = 0;      // tasks not finished yet
    bool started_ = false;
};

}  // namespace qp
