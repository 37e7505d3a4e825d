// SPDX-License-Identifier: MIT
// Compiling a Dev file (cookies separated by "%%" lines) into a cookie file.
#include "core/engine/CookieEngine.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/engine/WorkerPool.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"

namespace qp {

namespace {

constexpr std::size_t kLinePiece = 1999;          // longer lines are split into pieces
constexpr std::uint32_t kProgressFullAt = 100000;  // cookies at which the bar is full
constexpr int kEndOfFile = 0x1A;                   // Ctrl-Z ends a text file

// Reads a Dev file as text: CR LF becomes LF, Ctrl-Z ends the file, and an LF that follows a
// CR is dropped (so CR CR LF leaves one CR and does not end the line).
class DevReader {
public:
    explicit DevReader(std::FILE* f) : f_(f), buf_(kBuffer) {}

    // The next line or piece of at most kLinePiece bytes, always ending with LF and cut at
    // its first zero byte; false at the end of the file.
    bool NextLine(std::string& line) {
        line.clear();
        while (line.size() < kLinePiece) {
            // Bytes that are neither CR, LF nor Ctrl-Z stand for themselves: a run of them is
            // taken straight from the buffer.
            if (!ended_ && at_ < end_) {
                const std::size_t n = std::min(kLinePiece - line.size(), end_ - at_);
                const char* p = buf_.data() + at_;
                std::size_t k = 0;
                while (k < n && p[k] != '\r' && p[k] != '\n' && p[k] != kEndOfFile) ++k;
                if (k > 0) {
                    line.append(p, k);
                    at_ += k;
                    lastWasCr_ = false;
                    continue;
                }
            }
            int c = Get();
            if (c < 0) break;
            line += static_cast<char>(c);
            if (c == '\n') break;
        }
        if (line.empty()) return false;
        if (auto zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
        if (line.empty() || line.back() != '\n') line += '\n';
        return true;
    }

private:
    // The file is read in large pieces: the byte-wise stream calls would take a lock per
    // character as soon as the process has a second thread.
    static constexpr std::size_t kBuffer = 1 << 16;

    int Next() {
        if (at_ == end_) {
            if (eof_) return -1;
            end_ = std::fread(buf_.data(), 1, buf_.size(), f_);
            at_ = 0;
            if (end_ == 0) {
                eof_ = true;  // at the end, or a read error: the text ends here either way
                return -1;
            }
        }
        return static_cast<unsigned char>(buf_[at_++]);
    }
    // Text-mode reading: CR LF as LF, Ctrl-Z as the end.
    int GetText() {
        if (ended_) return -1;
        int c = Next();
        if (c < 0 || c == kEndOfFile) {
            ended_ = true;
            return -1;
        }
        if (c == '\r') {
            int d = Next();
            if (d == '\n') return '\n';
            if (d >= 0) --at_;  // the byte just taken is still in the buffer
        }
        return c;
    }
    int Get() {
        for (;;) {
            int c = GetText();
            if (c == '\n' && lastWasCr_) {
                lastWasCr_ = false;
                continue;
            }
            lastWasCr_ = c == '\r';
            return c;
        }
    }

    std::FILE* f_;
    std::vector<char> buf_;
    std::size_t at_ = 0, end_ = 0;
    bool eof_ = false;
    bool ended_ = false;
    bool lastWasCr_ = false;
};

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool WriteAll(std::FILE* f, const void* data, std::size_t n) {
    return std::fwrite(data, 1, n, f) == n;
}

// Compresses blocks on a worker pool, each with a fresh model of the worker's own, and hands
// them back in the order they were given. With one thread every block is compressed at once
// on the calling thread, with the engine's own model and buffer.
class BlockCompressor {
public:
    // Blocks compressed ahead per worker: enough to keep every worker flags.busy while a large
    // block holds up the writer, few enough to bound memory (two 64 KB buffers a block).
    static constexpr unsigned kAheadPerThread = 4;

    struct Block {
        std::string text;
        std::vector<std::uint8_t> out;
        CContextModel::Compressed result;
        std::uint32_t cookies = 0;  // the cookie count when the block was given
        const std::uint8_t* bytes = nullptr;  // the compressed bytes, in `out` or the caller's
        bool done = false;
    };

    BlockCompressor(unsigned threads, CContextModel& model, std::vector<std::uint8_t>& buffer)
        : threads_(threads), model_(model), buffer_(buffer), models_(threads) {}
    // Blocks not taken yet are dropped; the ones being compressed are waited for.
    ~BlockCompressor() {
        std::unique_lock<std::mutex> lock(mutex_);
        abandoned_ = true;
        done_.wait(lock, [this] { return pending_ == 0; });
        lock.unlock();
        pool_.reset();
    }
    BlockCompressor(const BlockCompressor&) = delete;
    BlockCompressor& operator=(const BlockCompressor&) = delete;

    // Blocks given and not taken back yet; the caller keeps this below Window().
    std::size_t InFlight() const { return queue_.size(); }
    std::size_t Window() const { return static_cast<std::size_t>(threads_) * kAheadPerThread; }

    // Gives the text of the next block. `last`: no block follows, so when none is being
    // compressed the calling thread does it rather than starting a worker for it.
    void Add(std::string& text, std::uint32_t cookies, bool last) {
        std::unique_ptr<Block> b;
        if (!spare_.empty()) {
            b = std::move(spare_.back());
            spare_.pop_back();
        } else {
            b = std::make_unique<Block>();
        }
        b->text.swap(text);
        text.clear();
        b->cookies = cookies;
        b->done = false;
        Block* job = b.get();
        queue_.push_back(std::move(b));
        if (threads_ <= 1 || (last && !pool_)) {
            job->result = model_.CompressBlock(Bytes(job->text), job->text.size(), buffer_.data(),
                                               buffer_.size());
            job->bytes = buffer_.data();
            job->done = true;
            return;
        }
        if (job->out.empty()) job->out.resize(format::kMaxCompressedBlock);
        if (!pool_) pool_ = std::make_unique<WorkerPool>(threads_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++pending_;
        }
        pool_->Submit([this, job](unsigned worker) { Compress(*job, worker); });
    }

    // The oldest block given and not taken back, once it is compressed; with `wait` this waits
    // for it, else it is nullptr while the block is still being compressed (or none is there).
    // A block compressed on the calling thread is in the caller's buffer: take it before the
    // next Add.
    const Block* Front(bool wait) {
        if (queue_.empty()) return nullptr;
        Block* b = queue_.front().get();
        std::unique_lock<std::mutex> lock(mutex_);
        if (wait)
            done_.wait(lock, [b] { return b->done; });
        else if (!b->done)
            return nullptr;
        return b;
    }
    void PopFront() {
        spare_.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }

private:
    static const std::uint8_t* Bytes(const std::string& s) {
        return reinterpret_cast<const std::uint8_t*>(s.data());
    }

    void Compress(Block& b, unsigned worker) {
        bool skip;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            skip = abandoned_;
        }
        if (!skip) {
            auto& model = models_[worker];
            if (!model) model = std::make_unique<CContextModel>();
            b.result = model->CompressBlock(Bytes(b.text), b.text.size(), b.out.data(), b.out.size());
            b.bytes = b.out.data();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        b.done = true;
        --pending_;
        done_.notify_all();
    }

    const unsigned threads_;
    CContextModel& model_;
    std::vector<std::uint8_t>& buffer_;
    std::deque<std::unique_ptr<Block>> queue_;
    std::vector<std::unique_ptr<Block>> spare_;
    std::vector<std::unique_ptr<CContextModel>> models_;  // one per worker, made by the worker
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t pending_ = 0;
    bool abandoned_ = false;
    std::unique_ptr<WorkerPool> pool_;
};

}  // namespace

CCookieEngine::CompileResult CCookieEngine::CompileDevFile(const std::string& devPath,
                                                           const std::string& datPath) {
    return CompileDevFile(devPath, datPath, *seam_.progress);
}

CCookieEngine::CompileResult CCookieEngine::CompileDevFile(const std::string& devPath,
                                                           const std::string& datPath,
                                                           IProgress& progress) {
    CompileResult result;
    work.runningChecksum = 0;
    File dev(fs::OpenRegularFile(devPath));
    if (!dev) FatalError(kFatalParse);
    // Writing the cookie file would replace the very text being read.
    if (fs::SameFile(devPath, datPath)) {
        result.status = CompileStatus::SameFile;
        return result;
    }

    // The block data collects in a scratch file without a name until the header can be
    // written, so nothing of it can outlive the run.
    auto data = fs::TempFile::Create(fs::TempFolder(), "quiplark-data", &result.error);
    if (!data) {
        result.status = CompileStatus::TempFolder;
        return result;
    }
    data->Unlink();
    std::FILE* dataFile = data->stream();

    progress.Open(Tr(kProgressTitle));
    progress.SetRange(0, 100);
    progress.SetStep(1);

    std::vector<std::uint32_t> index;
    std::uint32_t dataOffset = 0;
    std::string blockText;
    std::uint32_t cookies = 0;
    std::uint32_t cookiesAtFailure = 0;
    bool failed = false;

    // Blocks are compressed ahead on the workers and written here in their order, so the file,
    // the checksum and whatever goes wrong first are those of a run on this thread alone.
    std::optional<BlockCompressor> compressor;
    compressor.emplace(WorkerPool::Resolve(work.workerThreads), Model(), compressed_);
    // Writes the compressed blocks in order: those that are ready, and while more than `keep`
    // are in flight, the oldest one as soon as it is ready.
    auto writeBlocks = [&](std::size_t keep) {
        for (;;) {
            const BlockCompressor::Block* b = compressor->Front(compressor->InFlight() > keep);
            if (!b) return true;
            cookiesAtFailure = b->cookies;
            if (!b->result.fits) {
                result.status = CompileStatus::TooLarge;
                result.failedBlock = static_cast<std::uint32_t>(index.size());
                return false;
            }
            if (!WriteAll(dataFile, b->bytes, b->result.length)) {
                result.status = CompileStatus::TempFolder;
                result.error = errno;
                return false;
            }
            work.runningChecksum = format::ByteSum(
                {reinterpret_cast<const char*>(b->bytes), b->result.length}, work.runningChecksum);
            index.push_back(dataOffset);
            dataOffset += static_cast<std::uint32_t>(b->result.length);
            compressor->PopFront();
        }
    };
    // The block being collected holds too much text; a block before it that failed comes first.
    auto tooLarge = [&]() {
        if (!writeBlocks(0)) return false;
        cookiesAtFailure = cookies;
        result.status = CompileStatus::TooLarge;
        result.failedBlock = static_cast<std::uint32_t>(index.size());
        return false;
    };
    auto compressBlock = [&](bool last) {
        if (blockText.size() > format::kMaxPlainBlock) return tooLarge();
        compressor->Add(blockText, cookies, last);
        return writeBlocks(compressor->Window() - 1);
    };

    DevReader reader(dev.get());
    std::string line;
    while (reader.NextLine(line)) {
        progress.SetPos(static_cast<int>(static_cast<std::uint64_t>(cookies) * 100 / kProgressFullAt));
        if (progress.Stopped()) break;
        blockText += line;
        if (line == format::kDelimiter) {
            ++cookies;
            if (cookies % format::kCookiesPerBlock == 0 && !compressBlock(false)) {
                failed = true;
                break;
            }
        } else if (blockText.size() > format::kMaxPlainBlock) {
            // Caught early, so a runaway cookie never grows the buffer without bound.
            failed = !tooLarge();
            break;
        }
    }
    const bool stopped = progress.Stopped();
    // Text after the last delimiter line goes into the last block, unless that block is full.
    if (!failed && !stopped && cookies % format::kCookiesPerBlock != 0 && !compressBlock(true))
        failed = true;
    // Also after Stop: every block given was compressed before Stop was seen.
    if (!failed && !writeBlocks(0)) failed = true;
    compressor.reset();
    result.cookies = failed ? cookiesAtFailure : cookies;
    if (!failed && !stopped && cookies == 0) {
        result.status = CompileStatus::NoCookies;
        failed = true;
    }
    // Block data the temporary folder could not take shows at the latest when it is flushed.
    if (!failed && !stopped && std::fflush(dataFile) != 0) {
        result.status = CompileStatus::TempFolder;
        result.error = errno;
        failed = true;
    }
    if (stopped && !failed) result.status = CompileStatus::Stopped;
    if (failed || stopped) {
        progress.Close();
        return result;
    }
    index.push_back(dataOffset);  // the total length of the block data

    // Assemble beside the target and move it into place only when complete.
    progress.SetPos(90);
    auto out = fs::TempFile::Beside(datPath, &result.error);
    if (!out) {
        progress.Close();
        result.status = CompileStatus::CannotCreate;
        return result;
    }

    std::string header(format::kIdentification, format::kIdentificationSize);
    format::PutBE32(header, format::kFormat);
    format::PutBE32(header, format::kRevision);
    format::PutBE32(header, cookies);
    header += format::NewFileTagInfo(Now()).Bytes();
    format::PutBE32(header, static_cast<std::uint32_t>(4 * index.size()));
    std::string indexBytes;
    for (std::uint32_t entry : index) format::PutBE32(indexBytes, entry);
    work.runningChecksum =
        format::ByteSum(header, format::ByteSum(indexBytes, work.runningChecksum));

    bool ok = WriteAll(out->stream(), header.data(), header.size()) &&
              WriteAll(out->stream(), indexBytes.data(), indexBytes.size());
    std::rewind(dataFile);
    std::vector<char> buf(1 << 16);
    while (ok && !progress.Stopped()) {
        std::size_t n = std::fread(buf.data(), 1, buf.size(), dataFile);
        if (n == 0) break;
        ok = WriteAll(out->stream(), buf.data(), n);
    }
    if (ok && std::ferror(dataFile)) {
        progress.Close();
        result.status = CompileStatus::TempFolder;
        result.error = EIO;
        return result;
    }
    if (progress.Stopped()) {
        progress.Close();
        result.status = CompileStatus::Stopped;
        return result;
    }
    progress.SetPos(95);
    std::string checksum;
    format::PutBE32(checksum, work.runningChecksum);
    if (!ok) result.error = errno;
    ok = ok && WriteAll(out->stream(), checksum.data(), checksum.size());
    if (!ok && !result.error) result.error = errno;
    ok = ok && out->CommitAs(datPath, &result.error);
    // The speedup file of the cookies that were there before.
    if (ok) RemoveSpeedupFile(datPath);
    progress.SetPos(100);
    progress.Close();
    if (!ok) result.status = CompileStatus::CannotWrite;
    return result;
}

namespace {

// What an errno says about a folder (or a file in it), for the messages below.
std::string Reason(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return Tr("the folder is missing");
        case EACCES:
        case EPERM:
        case EROFS:
            return Tr("the folder is not writable");
        case ENOSPC:
        case EDQUOT:
            return Tr("the disk is full");
        case ENAMETOOLONG:
            return Tr("the name is too long");
        case 0:
            return "";
        default:
            return std::strerror(error);
    }
}

std::string WithReason(int error) {
    const std::string r = Reason(error);
    return r.empty() ? "" : " (" + r + ")";
}

}  // namespace

std::string CCookieEngine::CompileProblem(const CompileResult& r, const std::string& devPath,
                                          const std::string& datPath) {
    switch (r.status) {
        case CompileStatus::Ok:
            return "";
        case CompileStatus::Stopped:
            return Tr("Aborted cookie composing...");
        case CompileStatus::NoCookies:
            // TRANSLATORS: "%%%%" is shown as "%%", the line that ends a cookie.
            return Format(TrF("No cookies found in\r\n%s\r\n\r\nEnd every cookie with a line "
                              "that holds only %%%%."),
                          devPath);
        case CompileStatus::TooLarge:
            return Format(TrF("Cookie boundary exhausted.\r\nThe 100 cookies from cookie %lu on "
                              "hold more than 65,533 bytes of text, or do not compress.\r\n"
                              "No cookie file was written."),
                          static_cast<unsigned long>(r.failedBlock) * format::kCookiesPerBlock + 1);
        case CompileStatus::CannotCreate:
        case CompileStatus::CannotWrite:
            // TRANSLATORS: %s is the cookie file's path, followed by the reason in brackets
            // when one is known.
            return Format(TrF("Couldn't write the cookie file\r\n%s%s.\r\nNo cookie file was "
                              "written."),
                          datPath, WithReason(r.error));
        case CompileStatus::SameFile:
            return Format(TrF("The Dev file\r\n%s\r\nand the cookie file\r\n%s\r\nare the same "
                              "file.\r\nNo cookie file was written."),
                          devPath, datPath);
        case CompileStatus::TempFolder:
            return Format(TrF("Couldn't write to the temporary folder\r\n%s%s.\r\nNo cookie "
                              "file was written."),
                          fs::TempFolder(), WithReason(r.error));
    }
    return "";
}

bool CCookieEngine::Compose() {
    auto dev = seam_.files->OpenFile("dev", Tr(kDevFilter));
    if (!dev) return false;
    auto dat = seam_.files->SaveFile("dat", Tr(kDatFilter));
    if (!dat) return false;
    work.outputPath = *dat;
    const CompileResult r = CompileDevFile(*dev, *dat);
    // The Dev file is no cookie file to list.
    if (r.status == CompileStatus::SameFile) work.outputPath.clear();
    if (r.status == CompileStatus::Ok) {
        Tell(Format(TrNF("Ascii file compressed.\r\n%lu cookies found.\r\nData file saved as\r\n%s",
                         "Ascii file compressed.\r\n%lu cookies found.\r\nData file saved as\r\n%s",
                         r.cookies),
                    static_cast<unsigned long>(r.cookies), *dat),
             MsgIcon::Information);
    } else {
        Tell(CompileProblem(r, *dev, *dat),
             r.status == CompileStatus::Stopped ? MsgIcon::None : MsgIcon::Exclamation);
    }
    return r.status == CompileStatus::Ok;
}

}  // namespace qp
