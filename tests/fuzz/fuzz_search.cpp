// SPDX-License-Identifier: MIT
// Any bytes as a speedup file and as a query: Find All and Find Next must end, stay inside
// their buffers and agree with each other: Find Next, stepped past each find and stopped once
// on the way, stops at the cookies Find All lists, in the same order.
//
// The two cookie files never change, so their blocks are decoded once per process and kept:
// decoding under coverage instrumentation is what made a run take tens of milliseconds, and
// the decoder has targets of its own. The files are still opened by the engine every run
// (header checks, speedup files deleted or used). One input in kRealSourceEvery, chosen by
// a hash of its bytes, runs its Find All through the engine's own block source on two worker
// threads instead, so that road stays covered too (its Find Next runs still go through the
// kept blocks, and must stop at the cookies that Find All listed).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "core/search/SearchEngine.h"
#include "tests/fuzz/FuzzSeam.h"

namespace {

using namespace qp;

// Presses Stop at the n-th position set of the next run that gets that far, once.
class StopOnce : public fuzz::NoProgress {
public:
    void Open(const std::string&) override { stopped_ = false; }
    void SetPos(int) override {
        if (calls_++ == stopAt) stopped_ = true;
    }
    bool Stopped() const override { return stopped_; }
    int stopAt = -1;

private:
    int calls_ = 0;
    bool stopped_ = false;
};

// The engine's own opening, and blocks decoded by the engine once, then served from memory.
class CachedBlocks : public IBlockSource {
public:
    explicit CachedBlocks(CCookieEngine& engine) : engine_(engine) {}
    OpenedFile Open(std::int32_t file) override {
        file_ = file;
        return engine_.Open(file);
    }
    Block Decode(std::uint32_t block) override {
        static std::map<std::pair<std::int32_t, std::uint32_t>, std::pair<std::string, BlockStatus>>
            cache;
        auto key = std::make_pair(file_, block);
        auto it = cache.find(key);
        if (it == cache.end()) {
            const Block b = engine_.Decode(block);
            it = cache.emplace(key, std::make_pair(std::string(b.text), b.status)).first;
        }
        return Block{it->second.first, it->second.second};
    }
    void Close() override { engine_.Close(); }

private:
    EngineBlockSource engine_;
    std::int32_t file_ = -1;
};
constexpr unsigned kRealSourceEvery = 64;

const std::string& Folder() {
    return fuzz::WorkFolder();
}
std::string SmallFile() {
    return Folder() + "/one.dat";
}
std::string LargeFile() {
    return Folder() + "/many.dat";
}

void Compile(CCookieEngine& engine, const std::string& dat, int cookies) {
    std::string dev;
    const char* words[] = {"alpha", "Beta!", "\"gamma\"", "delta's", "(eps)", "zeta 42"};
    for (int i = 0; i < cookies; ++i)
        dev += std::string(words[i % 6]) + " cookie " + words[(i / 6) % 6] + "\n%%\n";
    fuzz::WriteBytes(dat + ".dev", reinterpret_cast<const std::uint8_t*>(dev.data()), dev.size());
    engine.CompileDevFile(dat + ".dev", dat);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitTarget();
    fuzz::FuzzSeam seam;
    CCookieEngine engine(seam.seam());
    Compile(engine, SmallFile(), 1);
    Compile(engine, LargeFile(), 150);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t flags = data[0];
    const std::size_t queryLength = std::min<std::size_t>(data[1] * 3u, size - 2);
    const std::string query(reinterpret_cast<const char*>(data + 2), queryLength);
    std::string speedup(reinterpret_cast<const char*>(data + 2 + queryLength),
                        size - 2 - queryLength);
    // Below 1000 bytes a speedup file is deleted unread; padding keeps most inputs in play.
    if (flags & 2) speedup.resize(std::max<std::size_t>(speedup.size(), 1000), ' ');

    fuzz::FuzzSeam seam;
    StopOnce progress;
    progress.stopAt = flags >> 2 == 63 ? -1 : flags >> 2;
    Seam s = seam.seam();
    s.progress = &progress;
    CCookieEngine engine(s);
    const std::vector<std::string> files{SmallFile(), LargeFile()};
    for (const auto& f : files) {
        const std::string idx = fs::CompanionPath(f, ".idx");
        fuzz::WriteBytes(idx, reinterpret_cast<const std::uint8_t*>(speedup.data()),
                         speedup.size());
    }
    engine.SetFileTable(files);
    const std::uint32_t counts[] = {1, 150};

    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    const bool realSource = hash % kRealSourceEvery == 0;
    if (realSource) engine.work.workerThreads = 2;
    CachedBlocks cached(engine);
    CSearchEngine search(engine, &cached);
    search.SetMode(flags & 1 ? SearchMode::MatchAny : SearchMode::MatchAll);
    search.SetQueryText(query);
    if (search.QueryText().size() > CSearchEngine::kMaxQueryLength) __builtin_trap();
    try {
        const int stopAt = progress.stopAt;
        progress.stopAt = -1;
        std::vector<SearchHit> hits;
        if (realSource) {
            CSearchEngine all(engine);
            all.SetMode(flags & 1 ? SearchMode::MatchAny : SearchMode::MatchAll);
            all.SetQueryText(query);
            all.FindAll();
            hits = all.Hits();
        } else {
            search.FindAll();
            hits = search.Hits();
        }
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const SearchHit& h = hits[i];
            if (h.file < 0 || h.file > 1 || h.cookie < 0 ||
                static_cast<std::uint32_t>(h.cookie) >= counts[h.file])
                __builtin_trap();
            if (h.preview.size() > CSearchEngine::kPreviewLength + 3 ||
                h.preview.compare(h.preview.size() - 3, 3, "...") != 0)
                __builtin_trap();
            if (i > 0 && (hits[i - 1].file > h.file ||
                          (hits[i - 1].file == h.file && hits[i - 1].cookie >= h.cookie)))
                __builtin_trap();
        }
        progress.stopAt = stopAt;
        search.SetQueryText(query);
        // Each Find Next may decode a block again; the first finds tell enough.
        const std::size_t checked = std::min<std::size_t>(hits.size(), 25);
        std::size_t next = 0;
        for (std::size_t runs = 0; runs < checked + 3; ++runs) {
            if (next == checked && checked < hits.size()) break;
            const FindOutcome o = search.FindNext();
            if (o == FindOutcome::Exhausted) break;
            if (o == FindOutcome::Stopped) continue;
            if (next >= hits.size() || hits[next].file != engine.search.searchFile ||
                static_cast<std::uint32_t>(hits[next].cookie) != engine.search.searchCookie)
                __builtin_trap();
            ++next;
            search.AdvancePosition();
        }
        if (next != checked) __builtin_trap();
    } catch (const fuzz::ProcessEnded&) {
    }
    return 0;
}
