// SPDX-License-Identifier: MIT
#include "engine/BlockReadAhead.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "engine/CookieFormat.h"

namespace qp {

namespace {

// Reads `n` bytes at `offset`; the number of bytes read (short at the end of the file or on
// an error).
std::size_t ReadAt(int fd, std::uint8_t* into, std::size_t n, std::uint64_t offset) {
    // pread leaves the file position alone, so several workers can read through one descriptor at
    // the same time.
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, into + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

// The buffer gets its full size once; DecodeBlock takes that size as the upper limit for a
// compressed block.
BlockDecoder::BlockDecoder() : compressed(format::kMaxCompressedBlock) {}

// Finds the block's bytes through two neighbouring index entries, decompresses them into `out` and
// checks the text against the header's cookie count. It takes no lock, so concurrent calls need a
// decoder and an output area each; `out` must hold format::kMaxPlainBlock bytes.
BlockStatus DecodeBlock(const BlockFile& file, std::uint32_t block, BlockDecoder& decoder,
                        std::uint8_t* out, std::size_t& length, bool& unreadable) {
    length = 0;
    unreadable = false;
    // Entries b and b + 1 must both lie inside the index, and in the file: an index cut short
    // by a damaged size field ends the blocks there.
    if (static_cast<std::uint64_t>(block) + 2 > file.indexSize / 4) return BlockStatus::Missing;
    // An index of 12 bytes has three entries: blocks 0 and 1 pass the test above, block 2 is
    // Missing.
    std::uint8_t entries[8];
    if (ReadAt(file.fd, entries, sizeof entries,
               static_cast<std::uint64_t>(format::kIndexOffset) + 4ull * block) != sizeof entries)
        return BlockStatus::Missing;
    const std::uint32_t start = format::GetBE32(entries);
    // The next block's start is this one's end. The subtraction is unsigned, so entries 500 and
    // then 400 give 4294967196 rather than a negative length.
    const std::uint32_t blockLength = format::GetBE32(entries + 4) - start;

    // Stays 0 when the length exceeds the buffer, so an oversized block is reported as unreadable
    // without being read.
    std::size_t got = 0;
    if (blockLength <= decoder.compressed.size())
        got = ReadAt(file.fd, decoder.compressed.data(), blockLength,
                     static_cast<std::uint64_t>(format::kIndexOffset) + file.indexSize + start);
    unreadable = got != blockLength || blockLength == 0;
    bool damaged = true;
    if (!unreadable) {
        const auto r = decoder.model.DecompressBlock(decoder.compressed.data(), blockLength, out,
                                                     format::kMaxPlainBlock);
        // Kept even when decoding stopped early, so a Damaged block still hands over the text it
        // yielded.
        length = r.length;
        damaged = !r.complete;
    }
    // A damaged block often decodes to an early end: it must still hold a delimiter line for
    // each cookie that the header puts in it.
    const std::uint64_t first = static_cast<std::uint64_t>(block) * format::kCookiesPerBlock;
    // If a block held 100 cookies and the header counted 250, blocks 0 and 1 would expect 100
    // each, block 2 would expect 50 and later ones 0.
    const std::uint64_t expected =
        first < file.cookieCount
            ? std::min<std::uint64_t>(format::kCookiesPerBlock, file.cookieCount - first)
            : 0;
    std::uint64_t found = 0;
    const std::string_view text(reinterpret_cast<const char*>(out), length);
    for (std::size_t at = text.find(format::kDelimiter);
         at != std::string_view::npos && found < expected;
         at = text.find(format::kDelimiter, at + 3))
        ++found;
    if (found < expected) damaged = true;
    return damaged ? BlockStatus::Damaged : BlockStatus::Ok;
}

CBlockReadAhead::CBlockReadAhead(unsigned threads, unsigned aheadPerThread)
    : threads_(WorkerPool::Resolve(threads)) {
    Setup(aheadPerThread);
}

// The pool is borrowed: it must outlive this object, whose tasks run on it and whose decoders are
// indexed by its worker numbers.
CBlockReadAhead::CBlockReadAhead(WorkerPool& pool, unsigned aheadPerThread)
    : threads_(pool.Threads()), pool_(&pool) {
    Setup(aheadPerThread);
}

void CBlockReadAhead::Setup(unsigned aheadPerThread) {
    // With one thread the slots stay empty, which is how Decode knows to do all the work on the
    // calling thread.
    if (threads_ <= 1) return;
    decoders_.resize(threads_);
    slots_.resize(static_cast<std::size_t>(threads_) * std::max(aheadPerThread, 1u));
}

CBlockReadAhead::~CBlockReadAhead() {
    Close();
    ownPool_.reset();  // joins its workers, which have nothing left to do
}

CBlockReadAhead::OpenStatus CBlockReadAhead::Open(const std::string& path) {
    Close();
    std::FILE* f = fs::OpenRegularFile(path, &openError_);
    if (!f) return OpenStatus::CannotOpen;
    std::uint8_t header[format::kIndexOffset] = {};
    const std::size_t got = std::fread(header, 1, sizeof header, f);
    // As the engine reads a header: a field past the end of a short file reads as 0.
    auto field = [&](std::size_t at) { return got >= at + 4 ? format::GetBE32(header + at) : 0u; };
    constexpr std::size_t kFormatAt = format::kIdentificationSize;
    constexpr std::size_t kCountAt = kFormatAt + 8;
    OpenStatus status = OpenStatus::Ok;
    if (got < kCountAt ||
        std::memcmp(header, format::kIdentification, format::kIdentificationSize - 1) != 0)
        status = OpenStatus::NotCookieFile;
    else if (field(kFormatAt) != format::kFormat || field(kFormatAt + 4) != format::kRevision)
        status = OpenStatus::WrongFormat;
    // Attach duplicates the descriptor, so closing the stream below does not take the file away
    // from the workers.
    if (status == OpenStatus::Ok &&
        !Attach(fileno(f), field(format::kIndexSizeOffset), field(kCountAt)))
        status = OpenStatus::CannotOpen;
    std::fclose(f);
    return status;
}

// The caller keeps its own `fd`; the duplicate made here belongs to this object until Close.
bool CBlockReadAhead::Attach(int fd, std::uint32_t indexSize, std::uint32_t cookieCount) {
    Close();
    const int mine = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (mine < 0) {
        openError_ = fs::OpenError::Other;
        return false;
    }
    openError_ = fs::OpenError::None;
    file_ = BlockFile{mine, indexSize, cookieCount};
    // Rounds up, so a partly filled last block counts too. The sum is made in 64 bits because a
    // count near 2^32 would wrap.
    blocks_ = (static_cast<std::uint64_t>(cookieCount) + format::kCookiesPerBlock - 1) /
              format::kCookiesPerBlock;
    return true;
}

void CBlockReadAhead::Close() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        AbandonBefore(UINT64_MAX);
        // Running tasks still use the descriptor and the slots, so both must stay as they are
        // until the last task has ended.
        changed_.wait(lock, [this] { return pending_ == 0; });
        started_ = false;
        next_ = scheduled_ = 0;
    }
    if (file_.fd >= 0) ::close(file_.fd);
    file_ = BlockFile{};
    blocks_ = 0;
}

// Runs without mutex_, on a decoder and buffer no worker touches. The returned text points into
// hereText_ and is overwritten by the next call.
DecodedBlock CBlockReadAhead::DecodeHere(std::uint32_t block) {
    if (!here_) here_ = std::make_unique<BlockDecoder>();
    hereText_.resize(format::kMaxPlainBlock);
    DecodedBlock d;
    std::size_t length = 0;
    d.status = DecodeBlock(file_, block, *here_, hereText_.data(), length, d.unreadable);
    d.text = {reinterpret_cast<const char*>(hereText_.data()), length};
    return d;
}

// The caller holds mutex_. A Pending slot is only marked, since a worker may be writing into its
// text; Work frees it later. UINT64_MAX gives up everything.
void CBlockReadAhead::AbandonBefore(std::uint64_t block) {
    for (Slot& s : slots_) {
        if (s.state == SlotState::Idle || s.block >= block) continue;
        if (s.state == SlotState::Pending)
            s.abandoned = true;
        else
            s.state = SlotState::Idle;
    }
}

// The slots form a ring in which block n uses slot n % window. With 8 slots and next_ at 5, blocks
// 5 to 12 go to slots 5, 6, 7 and 0 to 4. Stopping at a busy slot, not passing over it, keeps the
// handed-out blocks contiguous.
void CBlockReadAhead::Refill(std::unique_lock<std::mutex>& lock) {
    std::vector<std::size_t> handOut;
    const std::uint64_t window = slots_.size();
    while (scheduled_ < blocks_ && scheduled_ < next_ + window) {
        const std::size_t i = static_cast<std::size_t>(scheduled_ % window);
        Slot& s = slots_[i];
        // Still held by a block the reader skipped, whose decoding has not ended yet.
        if (s.state != SlotState::Idle) break;
        if (s.text.empty()) s.text.resize(format::kMaxPlainBlock);
        s.block = scheduled_++;
        s.state = SlotState::Pending;
        ++pending_;
        handOut.push_back(i);
    }
    if (handOut.empty()) return;
    // The pool may run a task on this thread when it cannot start one; it takes mutex_.
    lock.unlock();
    if (!pool_) {
        ownPool_ = std::make_unique<WorkerPool>(threads_);
        pool_ = ownPool_.get();
    }
    for (std::size_t i : handOut) pool_->Submit([this, i](unsigned worker) { Work(i, worker); });
    lock.lock();
}

// While its slot is Pending the task alone writes the text, so decoding needs no lock. The decoder
// is picked by worker number, which relies on no two tasks running under the same number at once.
void CBlockReadAhead::Work(std::size_t i, unsigned worker) {
    Slot& s = slots_[i];
    std::uint64_t block = 0;
    bool skip = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        skip = s.abandoned;
        block = s.block;
    }
    BlockStatus status = BlockStatus::Missing;
    bool unreadable = false;
    std::size_t length = 0;
    if (!skip) {
        auto& decoder = decoders_[worker];
        if (!decoder) decoder = std::make_unique<BlockDecoder>();
        status = DecodeBlock(file_, static_cast<std::uint32_t>(block), *decoder, s.text.data(),
                             length, unreadable);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The reader may have moved on during decoding; the result is then dropped and the slot
    // becomes free for Refill.
    if (s.abandoned) {
        s.abandoned = false;
        s.state = SlotState::Idle;
    } else {
        s.state = SlotState::Done;
        s.status = status;
        s.unreadable = unreadable;
        s.length = length;
    }
    --pending_;
    changed_.notify_all();
}

// The returned text may point into a slot, so it holds only until a later call moves past this
// block or the file is closed.
DecodedBlock CBlockReadAhead::Decode(std::uint32_t block) {
    if (file_.fd < 0) return {};
    const std::uint64_t b = block;
    if (slots_.empty()) return DecodeHere(block);
    std::unique_lock<std::mutex> lock(mutex_);
    // With next_ at 5 and scheduled_ at 13, asking for 7 gives up 5 and 6 and keeps the rest,
    // while asking for 3 or 20 starts over.
    if (!started_ || b < next_ || b >= scheduled_) {
        // A fresh start, a step back or a jump past everything handed out.
        AbandonBefore(UINT64_MAX);
        next_ = scheduled_ = b;
        started_ = true;
    } else {
        AbandonBefore(b);
        next_ = b;
    }
    // Beyond the blocks of the count, or the only block left: no worker is worth starting.
    if (b >= blocks_ || (!pool_ && blocks_ - b <= 1)) {
        if (b < blocks_) next_ = scheduled_ = b + 1;
        lock.unlock();
        return DecodeHere(block);
    }
    Slot& s = slots_[static_cast<std::size_t>(b % slots_.size())];
    for (;;) {
        // Repeated after every wake-up, because the slot for `b` may have been held by an
        // abandoned block and only now be free to hand out.
        Refill(lock);
        // The block number is compared too: with 8 slots, block 12 shares its slot with block 4.
        if (s.block == b && s.state == SlotState::Done && !s.abandoned) break;
        changed_.wait(lock);
    }
    DecodedBlock d;
    d.status = s.status;
    d.unreadable = s.unreadable;
    d.text = {reinterpret_cast<const char*>(s.text.data()), s.length};
    return d;
}

}  // namespace qp
