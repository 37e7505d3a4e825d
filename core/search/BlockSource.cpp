// SPDX-License-Identifier: MIT
#include "core/search/BlockSource.h"

#include <algorithm>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"

namespace qp {

IBlockSource::OpenedFile EngineBlockSource::Open(std::int32_t file) {
    Close();
    OpenedFile r;
    r.path = engine_.FileTable()[static_cast<std::size_t>(file)];
    engine_.current.currentFile = file;
    engine_.current.currentPath = r.path;
    const std::int32_t savedRequest = engine_.fetchRequest;
    engine_.fetchRequest = kFetchOpenOnly;
    engine_.keepOpen = true;
    r.opened = engine_.OpenCookieFile();
    engine_.fetchRequest = savedRequest;
    if (r.opened) {
        r.cookies = engine_.current.cookieCount;
        r.speedup = engine_.current.speedupExists;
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

namespace qp {

namespace {
// Readers kept for reuse: enough for the files read ahead at once, each with its buffers.
constexpr std::size_t kSpareReaders = 64;
}  // namespace

ReadAheadBlockSource::ReadAheadBlockSource(CCookieEngine& engine)
    : engine_(engine), engineSource_(engine) {}

ReadAheadBlockSource::~ReadAheadBlockSource() {
    Close();
    spare_.clear();  // before the pool and the decoders they use
}

unsigned ReadAheadBlockSource::Threads() const {
    return WorkerPool::Resolve(engine_.work.workerThreads);
}

std::unique_ptr<CBlockReadAhead> ReadAheadBlockSource::NewReader() {
    if (!spare_.empty()) {
        // The one retired longest ago: its last blocks have most likely ended.
        std::unique_ptr<CBlockReadAhead> r = std::move(spare_.front());
        spare_.pop_front();
        return r;
    }
    return std::make_unique<CBlockReadAhead>(*pool_, CBlockReadAhead::kAheadPerThread,
                                             &decoders_);
}

void ReadAheadBlockSource::Retire(std::unique_ptr<CBlockReadAhead> reader) {
    if (!reader) return;
    // No waiting for the blocks being decoded: a Find Next that stops in the first block it
    // asked for does not wait for the blocks after it.
    reader->Abandon();
    if (spare_.size() < kSpareReaders) spare_.push_back(std::move(reader));
}

const std::vector<std::uint32_t>* ReadAheadBlockSource::PlannedBlocks(std::int32_t file) const {
    const auto it = std::lower_bound(plan_.begin(), plan_.end(), file,
                                     [](const FilePlan& p, std::int32_t f) { return p.file < f; });
    return it != plan_.end() && it->file == file ? &it->blocks : nullptr;
}

void ReadAheadBlockSource::PlanFiles(std::vector<FilePlan> plan) {
    Close();
    std::stable_sort(plan.begin(), plan.end(),
                     [](const FilePlan& a, const FilePlan& b) { return a.file < b.file; });
    plan_ = std::move(plan);
    planned_ = true;
}

IBlockSource::OpenedFile ReadAheadBlockSource::Open(std::int32_t file) {
    engineSource_.Close();
    Retire(std::move(current_));
    const bool backwards = file < file_;
    file_ = -1;
    if (backwards || ahead_.empty()) {
        // A scan that starts again: nothing read ahead is of use.
        while (!ahead_.empty()) {
            Retire(std::move(ahead_.front().reader));
            ahead_.pop_front();
        }
        nextAhead_ = 0;
        const unsigned threads = Threads();
        oneThread_ = threads <= 1;
        if (!oneThread_ && (!pool_ || pool_->Threads() != threads)) {
            spare_.clear();
            decoders_.clear();
            pool_ = std::make_unique<WorkerPool>(threads);
        }
    }
    const OpenedFile r = engineSource_.Open(file);
    file_ = file;
    nextAhead_ = std::max(nextAhead_, file + 1);
    if (oneThread_) return r;

    while (!ahead_.empty() && ahead_.front().file < file) {
        Retire(std::move(ahead_.front().reader));
        ahead_.pop_front();
    }
    std::unique_ptr<CBlockReadAhead> reader;
    if (!ahead_.empty() && ahead_.front().file == file) {
        reader = std::move(ahead_.front().reader);
        ahead_.pop_front();
        // The blocks read ahead are this file's only when the engine found the same file.
        if (r.opened && reader->SameFileAs(engine_.CookieFileDescriptor()) &&
            reader->IndexSize() == engine_.current.indexSize && reader->CookieCount() == r.cookies)
            ++takenAhead_;
        else
            Retire(std::move(reader));
    }
    const std::vector<std::uint32_t>* blocks = planned_ ? PlannedBlocks(file) : nullptr;
    if (!reader && r.opened && r.cookies > 0) {
        reader = NewReader();
        if (reader->Attach(engine_.CookieFileDescriptor(), engine_.current.indexSize, r.cookies)) {
            if (planned_) reader->Plan(blocks ? *blocks : std::vector<std::uint32_t>{});
        } else {
            Retire(std::move(reader));  // the engine's own decoder reads this file
        }
    }
    current_ = std::move(reader);
    currentAsked_ = false;
    // A file scanned by blocks starts its own read-ahead at the first block asked for; while
    // any other is scanned the workers take on the files after it.
    if (!current_ || r.speedup || (planned_ && (!blocks || blocks->empty())))
        ReadAheadFollowing();
    return r;
}

void ReadAheadBlockSource::ReadAheadFollowing() {
    // The open file's own read-ahead keeps the workers busy until it has handed out its blocks.
    if (current_ && currentAsked_ && !current_->AllHandedOut()) return;
    const std::uint64_t room =
        static_cast<std::uint64_t>(pool_->Threads()) * CBlockReadAhead::kAheadPerThread;
    std::uint64_t outstanding = current_ ? current_->Outstanding() : 0;
    for (const Ahead& a : ahead_) outstanding += a.reader->Outstanding();
    const auto files = static_cast<std::int32_t>(engine_.FileTable().size());
    while (outstanding < room && nextAhead_ < files) {
        const std::int32_t f = nextAhead_++;
        const std::string& path = engine_.FileTable()[static_cast<std::size_t>(f)];
        const std::vector<std::uint32_t>* blocks = nullptr;
        if (planned_) {
            blocks = PlannedBlocks(f);
            if (!blocks || blocks->empty()) continue;
        } else if (CCookieEngine::SpeedupFileBelongs(path)) {
            continue;  // scanned through its speedup file
        }
        std::unique_ptr<CBlockReadAhead> reader = NewReader();
        if (reader->Open(path) != CBlockReadAhead::OpenStatus::Ok) {
            Retire(std::move(reader));
            continue;  // the engine's opening will say what is wrong with it
        }
        if (blocks) reader->Plan(*blocks);
        reader->Start(blocks ? blocks->front() : 0);
        outstanding += reader->Outstanding();
        ahead_.push_back({f, std::move(reader)});
    }
}

IBlockSource::Block ReadAheadBlockSource::Decode(std::uint32_t block) {
    if (oneThread_ || !current_) return engineSource_.Decode(block);
    // The workers take on the files after this one while this block is still being decoded.
    current_->Start(block);
    currentAsked_ = true;
    ReadAheadFollowing();
    const DecodedBlock d = current_->Decode(block);
    // As the engine's source reports them: a block it cannot locate or read whole is missing.
    if (d.status == qp::BlockStatus::Missing || d.unreadable) return {};
    if (d.status == qp::BlockStatus::Damaged) return {{}, BlockStatus::Damaged};
    return {d.text, BlockStatus::Ok};
}

void ReadAheadBlockSource::CloseFile() {
    engineSource_.Close();
    Retire(std::move(current_));
}

void ReadAheadBlockSource::Close() {
    engineSource_.Close();
    Retire(std::move(current_));
    while (!ahead_.empty()) {
        Retire(std::move(ahead_.front().reader));
        ahead_.pop_front();
    }
    file_ = -1;
    nextAhead_ = 0;
    planned_ = false;
    plan_.clear();
    // Between runs no file is held open, except by a reader whose last block is still being
    // decoded; it lets go when it is used again or goes.
    for (auto& r : spare_) r->CloseIfIdle();
}

}  // namespace qp
