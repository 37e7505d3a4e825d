// SPDX-License-Identifier: MIT
#include "core/engine/BlockReadAhead.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/engine/CookieFormat.h"

namespace qp {

namespace {

// Reads `n` bytes at `offset`; the number of bytes read (short at the end of the file or on
// an error).
std::size_t ReadAt(int fd, std::uint8_t* into, std::size_t n, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < n) {
        // pread leaves the file position alone, so several workers can read through one descriptor
        // at once.
        const ssize_t got = ::pread(fd, into + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

BlockDecoder::BlockDecoder() : compressed(format::kMaxCompressedBlock) {}

// Finds the block through its index entries, reads it, decodes it and checks the result against
// the cookie count. `out` must have room for kMaxPlainBlock bytes. It changes nothing but the
// decoder and the outputs, so calls may run at the same time if each has its own decoder and
// buffer.
BlockStatus DecodeBlock(const BlockFile& file, std::uint32_t block, BlockDecoder& decoder,
                        std::uint8_t* out, std::size_t& length, bool& unreadable) {
    length = 0;
    unreadable = false;
    // Entries b and b + 1 must both lie inside the index, and in the file: an index cut short
    // by a damaged size field ends the blocks there.
    if (static_cast<std::uint64_t>(block) + 2 > file.indexSize / 4) return BlockStatus::Missing;
    std::uint8_t entries[8];
    if (ReadAt(file.fd, entries, sizeof entries,
               static_cast<std::uint64_t>(format::kIndexOffset) + 4ull * block) != sizeof entries)
        return BlockStatus::Missing;
    const std::uint32_t start = format::GetBE32(entries);
    // Entries are offsets from the end of the index, and the next entry marks where this block
    // ends. Entries out of order wrap around: a start of 500 and an end of 400 give 4294967196,
    // which the size test below turns away.
    const std::uint32_t blockLength = format::GetBE32(entries + 4) - start;

    std::size_t got = 0;
    if (blockLength <= decoder.compressed.size())
        got = ReadAt(file.fd, decoder.compressed.data(), blockLength,
                     static_cast<std::uint64_t>(format::kIndexOffset) + file.indexSize + start);
    // A block too long for the buffer was never read, so `got` is still 0 and differs from its
    // length.
    unreadable = got != blockLength || blockLength == 0;
    bool damaged = true;
    if (!unreadable) {
        const auto r = decoder.model.DecompressBlock(decoder.compressed.data(), blockLength, out,
                                                     format::kMaxPlainBlock);
        // Text decoded before a failure is kept, so a Damaged block can still have a length above
        // 0.
        length = r.length;
        damaged = !r.complete;
    }
    // A damaged block often decodes to an early end: it must still hold a delimiter line for
    // each cookie that the header puts in it.
    const std::uint64_t first = static_cast<std::uint64_t>(block) * format::kCookiesPerBlock;
    // Only the last block may hold fewer: with n cookies per block and a count of 2n + 3, block 2
    // must show 3 delimiters. Blocks beyond the count need none.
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

// Borrows the pool, and the decoders if given; neither is copied, so both must outlive this
// object.
CBlockReadAhead::CBlockReadAhead(WorkerPool& pool, unsigned aheadPerThread,
                                 BlockDecoders* decoders)
    : threads_(pool.Threads()), pool_(&pool) {
    if (decoders) decoders_ = decoders;
    Setup(aheadPerThread);
}

// With one thread `slots_` stays empty, which Start and Decode take as the sign to do without
// workers. Otherwise 4 threads with 3 blocks each give 12 slots.
void CBlockReadAhead::Setup(unsigned aheadPerThread) {
    if (threads_ <= 1) return;
    if (decoders_->size() < threads_) decoders_->resize(threads_);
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
    // The file must reach past the format and revision fields; a missing count or index size is
    // let through as 0. The last identification byte is not compared.
    if (got < kCountAt ||
        std::memcmp(header, format::kIdentification, format::kIdentificationSize - 1) != 0)
        status = OpenStatus::NotCookieFile;
    else if (field(kFormatAt) != format::kFormat || field(kFormatAt + 4) != format::kRevision)
        status = OpenStatus::WrongFormat;
    if (status == OpenStatus::Ok &&
        !Attach(fileno(f), field(format::kIndexSizeOffset), field(kCountAt)))
        status = OpenStatus::CannotOpen;
    std::fclose(f);
    return status;
}

// Works on its own duplicate of the descriptor, so the caller keeps `fd` and may close it
// afterwards, as Open does.
bool CBlockReadAhead::Attach(int fd, std::uint32_t indexSize, std::uint32_t cookieCount) {
    Close();
    const int mine = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (mine < 0) {
        openError_ = fs::OpenError::Other;
        return false;
    }
    openError_ = fs::OpenError::None;
    file_ = BlockFile{mine, indexSize, cookieCount};
    // Rounds up, so one cookie more than a full block makes a second block. The sum is 64-bit, so
    // a count near 2^32 cannot overflow.
    blocks_ = (static_cast<std::uint64_t>(cookieCount) + format::kCookiesPerBlock - 1) /
              format::kCookiesPerBlock;
    return true;
}

// Waits until no task is pending before closing the descriptor, because workers read through it
// without holding the mutex. The plan is dropped too.
void CBlockReadAhead::Close() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        AbandonBefore(UINT64_MAX);
        changed_.wait(lock, [this] { return pending_ == 0; });
        started_ = false;
        next_ = scheduled_ = 0;
        planned_ = false;
        plan_.clear();
    }
    if (file_.fd >= 0) ::close(file_.fd);
    file_ = BlockFile{};
    blocks_ = 0;
}

// Unlike Close, this does not wait and keeps the file and the plan. Slots still being decoded are
// freed by Work when their tasks end.
void CBlockReadAhead::Abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    AbandonBefore(UINT64_MAX);
    started_ = false;
    next_ = scheduled_ = 0;
}

bool CBlockReadAhead::CloseIfIdle() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_ != 0) return false;
    }
    Close();
    return true;
}

// Tasks must end first, since Work turns a slot's place into a block number as it runs and a new
// plan changes that mapping. The list is then made sorted and unique for PlaceOf: of 10 blocks, a
// request for 7, 2, 7, 90 becomes 2, 7.
void CBlockReadAhead::Plan(std::vector<std::uint32_t> blocks) {
    std::unique_lock<std::mutex> lock(mutex_);
    AbandonBefore(UINT64_MAX);
    changed_.wait(lock, [this] { return pending_ == 0; });
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [this](std::uint32_t b) { return b >= blocks_; }),
                 blocks.end());
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    plan_ = std::move(blocks);
    planned_ = true;
    started_ = false;
    next_ = scheduled_ = 0;
}

// Gives a block's place in reading order, or the length of that order if it has none, which
// callers test for. With the plan 2, 7, block 7 has place 1 and block 5 gets 2. Without a plan the
// place is the block number.
std::uint64_t CBlockReadAhead::PlaceOf(std::uint32_t block) const {
    if (!planned_) return block < blocks_ ? block : blocks_;
    const auto it = std::lower_bound(plan_.begin(), plan_.end(), block);
    return it != plan_.end() && *it == block ? static_cast<std::uint64_t>(it - plan_.begin())
                                             : plan_.size();
}

// Needs the mutex held. Places from `next_` up to but not including `scheduled_` are handed out
// and still wanted. With 5 and 9, moving to 7 gives up 5 and 6 and keeps 7 and 8, while moving to
// 9 or back to 4 starts afresh.
void CBlockReadAhead::MoveTo(std::uint64_t seq) {
    if (!started_ || seq < next_ || seq >= scheduled_) {
        // A fresh start, a step back or a jump past everything handed out.
        AbandonBefore(UINT64_MAX);
        next_ = scheduled_ = seq;
        started_ = true;
    } else {
        AbandonBefore(seq);
        next_ = seq;
    }
}

// Sets decoding going from this block without waiting for any result.
void CBlockReadAhead::Start(std::uint32_t block) {
    if (file_.fd < 0 || slots_.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t seq = PlaceOf(block);
    if (seq >= Length()) return;
    MoveTo(seq);
    Refill(lock);
}

std::uint64_t CBlockReadAhead::Outstanding() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_ ? scheduled_ - next_ : 0;
}

bool CBlockReadAhead::AllHandedOut() {
    std::lock_guard<std::mutex> lock(mutex_);
    return scheduled_ >= Length();
}

// Size and both times are compared besides device and inode, so a file rewritten in place does not
// pass as the same.
bool CBlockReadAhead::SameFileAs(int fd) const {
    struct stat mine {}, theirs {};
    if (file_.fd < 0 || fd < 0 || ::fstat(file_.fd, &mine) != 0 || ::fstat(fd, &theirs) != 0)
        return false;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino &&
           mine.st_size == theirs.st_size && mine.st_mtim.tv_sec == theirs.st_mtim.tv_sec &&
           mine.st_mtim.tv_nsec == theirs.st_mtim.tv_nsec &&
           mine.st_ctim.tv_sec == theirs.st_ctim.tv_sec &&
           mine.st_ctim.tv_nsec == theirs.st_ctim.tv_nsec;
}

// Uses a decoder and buffer that no worker touches, so it runs without the mutex. The returned
// text is overwritten by the next call.
DecodedBlock CBlockReadAhead::DecodeHere(std::uint32_t block) {
    if (!here_) here_ = std::make_unique<BlockDecoder>();
    hereText_.resize(format::kMaxPlainBlock);
    DecodedBlock d;
    std::size_t length = 0;
    d.status = DecodeBlock(file_, block, *here_, hereText_.data(), length, d.unreadable);
    d.text = {reinterpret_cast<const char*>(hereText_.data()), length};
    return d;
}

// Needs the mutex held. A Pending slot cannot be freed here because a worker may be writing into
// its buffer, so it is only marked and Work frees it.
void CBlockReadAhead::AbandonBefore(std::uint64_t seq) {
    for (Slot& s : slots_) {
        if (s.state == SlotState::Idle || s.seq >= seq) continue;
        if (s.state == SlotState::Pending)
            s.abandoned = true;
        else
            s.state = SlotState::Idle;
    }
}

void CBlockReadAhead::Refill(std::unique_lock<std::mutex>& lock) {
    std::vector<std::size_t> handOut;
    const std::uint64_t window = slots_.size();
    while (scheduled_ < Length() && scheduled_ < next_ + window) {
        // Any run of places as long as the window maps to distinct slots. With 12 slots and
        // `next_` at 5, places 5 to 16 are handed out, place 12 going to slot 0.
        const std::size_t i = static_cast<std::size_t>(scheduled_ % window);
        Slot& s = slots_[i];
        // Still held by a block the reader skipped, whose decoding has not ended yet.
        if (s.state != SlotState::Idle) break;
        if (s.text.empty()) s.text.resize(format::kMaxPlainBlock);
        s.seq = scheduled_++;
        s.state = SlotState::Pending;
        // Counted before the task is submitted, so Close also waits for tasks that the pool has
        // not received yet.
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

// Decodes without the mutex: the slot's Pending state keeps others off its buffer, and the worker
// number selects the decoder.
void CBlockReadAhead::Work(std::size_t i, unsigned worker) {
    Slot& s = slots_[i];
    std::uint64_t block = 0;
    bool skip = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        skip = s.abandoned;
        block = BlockAt(s.seq);
    }
    BlockStatus status = BlockStatus::Missing;
    bool unreadable = false;
    std::size_t length = 0;
    if (!skip) {
        auto& decoder = (*decoders_)[worker];
        if (!decoder) decoder = std::make_unique<BlockDecoder>();
        status = DecodeBlock(file_, static_cast<std::uint32_t>(block), *decoder, s.text.data(),
                             length, unreadable);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again because the reader may have moved on during decoding; the result is then
    // thrown away.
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
    // Signalled for abandoned slots too, since Decode may be waiting for this slot to come free
    // and Close for the count to reach 0.
    changed_.notify_all();
}

// The returned text is not a copy but points into a slot or the local buffer. The slot stays
// untouched while `next_` is at its place, so use the text before the next call that moves,
// replans or closes the reader.
DecodedBlock CBlockReadAhead::Decode(std::uint32_t block) {
    if (file_.fd < 0) return {};
    if (slots_.empty()) return DecodeHere(block);
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t seq = PlaceOf(block);
    // Beyond the blocks of the count or outside the plan: decoded here, the read-ahead stays.
    if (seq >= Length()) {
        lock.unlock();
        return DecodeHere(block);
    }
    MoveTo(seq);
    // The only block left and no pool yet: no worker is worth starting.
    if (!pool_ && Length() - seq <= 1) {
        // Marks the block as handed out and read, so Outstanding gives 0 and AllHandedOut true.
        next_ = scheduled_ = seq + 1;
        lock.unlock();
        return DecodeHere(block);
    }
    Slot& s = slots_[static_cast<std::size_t>(seq % slots_.size())];
    for (;;) {
        // Repeated on each turn because the slot may still be held by an abandoned block. With 4
        // slots, places 2 and 6 share slot 2: after a jump to 6, Refill stops until place 2 has
        // ended, and the next turn hands out 6.
        Refill(lock);
        // The place is compared as well, since the slot may hold another block's result. The test
        // follows Refill, which can release the mutex and let the state change.
        if (s.seq == seq && s.state == SlotState::Done && !s.abandoned) break;
        changed_.wait(lock);
    }
    DecodedBlock d;
    d.status = s.status;
    d.unreadable = s.unreadable;
    d.text = {reinterpret_cast<const char*>(s.text.data()), s.length};
    return d;
}

}  // namespace qp
