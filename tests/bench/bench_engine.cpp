// SPDX-License-Identifier: MIT
// Engine benchmarks: block compression and decompression speed and ratio, the engine's model
// side by side with the reference model, the time to fetch one random cookie from a large
// cookie file, and the engine's heap while decoding.
//   build/tests/bench/bench_engine [--benchmark_filter=...]
#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "tests/reference/ReferenceModel.h"
#include "tests/support/TestSupport.h"

// GCC takes the replaced operators below for a mismatch of new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Heap accounting: every allocation of the process goes through here, so a benchmark can
// report the peak of what the engine held while it worked.
namespace {
std::atomic<std::size_t> g_live{0}, g_peak{0};
}

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    std::size_t live = g_live += malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {}
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace qp;

// Blocks of 100 cookies, cut from Dev text the way the compiler cuts them.
std::vector<std::string> Blocks(const std::string& dev) {
    std::vector<std::string> blocks;
    std::string block;
    int cookies = 0;
    for (std::size_t at = 0; at < dev.size();) {
        std::size_t end = dev.find('\n', at);
        end = end == std::string::npos ? dev.size() : end + 1;
        std::string line = dev.substr(at, end - at);
        at = end;
        block += line;
        if (line == "%%\n" && ++cookies % 100 == 0) {
            blocks.push_back(block);
            block.clear();
        }
    }
    if (!block.empty()) blocks.push_back(block);
    return blocks;
}

// The deterministic corpus, and the fortune files when the machine has them, each file cut
// into its own blocks as the compiler cuts it.
struct Corpus {
    std::string name;
    std::vector<std::string> blocks;
    std::size_t bytes = 0;
};
std::vector<Corpus> Corpora() {
    std::vector<Corpus> all{{"synthetic", Blocks(test::SyntheticCorpus(4'000'000))}};
    Corpus fortunes{"fortunes", {}};
    const char* dir = "/usr/share/games/fortunes";
    if (DIR* d = ::opendir(dir)) {
        std::vector<std::string> names;
        while (auto* e = ::readdir(d)) {
            std::string n = e->d_name;
            struct stat st {};
            std::string p = std::string(dir) + "/" + n;
            if (n[0] != '.' && n.find('.') == std::string::npos && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                names.push_back(p);
        }
        ::closedir(d);
        std::sort(names.begin(), names.end());
        for (auto& p : names) {
            std::string text = fs::ReadFile(p).value_or(""), dev;
            for (std::size_t at = 0; at < text.size();) {
                std::size_t end = text.find('\n', at);
                std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
                dev += (line == "%" ? "%%" : line) + "\n";
                at = end == std::string::npos ? text.size() : end + 1;
            }
            for (auto& b : Blocks(dev)) fortunes.blocks.push_back(std::move(b));
        }
    }
    if (!fortunes.blocks.empty()) all.push_back(std::move(fortunes));
    for (auto& c : all)
        for (auto& b : c.blocks) c.bytes += b.size();
    return all;
}

const std::vector<Corpus>& TheCorpora() {
    static const auto c = Corpora();
    return c;
}

void BM_Compress(benchmark::State& state, std::size_t which) {
    const auto& blocks = TheCorpora()[which].blocks;
    CContextModel model;
    std::vector<std::uint8_t> out(70000);
    std::size_t in = 0, packed = 0;
    for (auto _ : state) {
        for (auto& b : blocks) {
            auto r = model.CompressBlock(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), out.data(), out.size());
            in += b.size();
            packed += r.length;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(in));
    state.counters["bits_per_byte"] = 8.0 * static_cast<double>(packed) / static_cast<double>(in);
    state.counters["MB"] = static_cast<double>(in) / static_cast<double>(state.iterations()) / 1e6;
    state.counters["MBps"] = benchmark::Counter(static_cast<double>(in) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Decompress(benchmark::State& state, std::size_t which) {
    const auto& blocks = TheCorpora()[which].blocks;
    CContextModel model;
    std::vector<std::vector<std::uint8_t>> packed;
    std::vector<std::uint8_t> out(70000);
    for (auto& b : blocks) {
        auto r = model.CompressBlock(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), out.data(), out.size());
        packed.emplace_back(out.begin(), out.begin() + static_cast<long>(r.length));
    }
    std::size_t produced = 0;
    for (auto _ : state) {
        for (auto& p : packed) {
            auto r = model.DecompressBlock(p.data(), p.size(), out.data(), format::kMaxPlainBlock);
            produced += r.length;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(produced));
    state.counters["MBps"] = benchmark::Counter(static_cast<double>(produced) / 1e6, benchmark::Counter::kIsRate);
}

// The engine's model against the reference model (tests/reference), which states the model as
// the format does, on the same blocks at the same moment: each iteration compresses and
// decompresses every block with both, in turn. Counters in MB/s (10^6 bytes of plain text
// per second) and the ratio fast / reference.
void BM_ModelsSideBySide(benchmark::State& state, std::size_t which) {
    const auto& corpus = TheCorpora()[which];
    static CContextModel fast;
    static test::CReferenceModel reference;
    std::vector<std::vector<std::uint8_t>> packed;
    std::vector<std::uint8_t> out(70000);
    std::size_t packedBytes = 0;
    for (auto& b : corpus.blocks) {
        auto r = fast.CompressBlock(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), out.data(), out.size());
        packed.emplace_back(out.begin(), out.begin() + static_cast<long>(r.length));
        packedBytes += r.length;
    }
    using Clock = std::chrono::steady_clock;
    double seconds[4] = {};  // reference compress, fast compress, reference decompress, fast decompress
    auto timed = [&](int slot, auto&& work) {
        const auto start = Clock::now();
        work();
        seconds[slot] += std::chrono::duration<double>(Clock::now() - start).count();
    };
    // Block by block, the four in turn, so that both models meet the same neighbours on a
    // shared machine; the order alternates between iterations.
    for (auto _ : state) {
        const bool referenceFirst = state.iterations() % 2 == 0;
        for (std::size_t b = 0; b < corpus.blocks.size(); ++b) {
            const auto& text = corpus.blocks[b];
            const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
            auto one = [&](auto& model, int slot) {
                timed(slot, [&] { benchmark::DoNotOptimize(model.CompressBlock(in, text.size(), out.data(), out.size())); });
                timed(slot + 2, [&] {
                    benchmark::DoNotOptimize(
                        model.DecompressBlock(packed[b].data(), packed[b].size(), out.data(), format::kMaxPlainBlock));
                });
            };
            if (referenceFirst) {
                one(reference, 0);
                one(fast, 1);
            } else {
                one(fast, 1);
                one(reference, 0);
            }
        }
    }
    const double mb = static_cast<double>(corpus.bytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["ref_compress_MBps"] = mb / seconds[0];
    state.counters["fast_compress_MBps"] = mb / seconds[1];
    state.counters["ref_decompress_MBps"] = mb / seconds[2];
    state.counters["fast_decompress_MBps"] = mb / seconds[3];
    state.counters["compress_ratio"] = seconds[0] / seconds[1];
    state.counters["decompress_ratio"] = seconds[2] / seconds[3];
    state.counters["bits_per_byte"] = 8.0 * static_cast<double>(packedBytes) / static_cast<double>(corpus.bytes);
    state.counters["model_bytes"] = static_cast<double>(CContextModel::TableBytes());
    state.counters["reference_model_bytes"] = static_cast<double>(test::CReferenceModel::TableBytes());
}

// A cookie file of at least 10,000 cookies, with a fresh checksum marker as in daily use.
struct BigFile {
    test::TempDir dir;
    std::string path;
    BigFile() {
        test::ScriptedSeam seam;
        CCookieEngine engine(seam.seam());
        dir.write("big.dev", test::SyntheticCorpus(1'500'000));
        path = dir.file("big.dat");
        engine.CompileDevFile(dir.file("big.dev"), path);
        engine.current.currentPath = path;
        engine.CheckCookieFile();
    }
};

void BM_FetchRandomCookie(benchmark::State& state) {
    static BigFile big;
    test::ScriptedSeam seam;
    seam.clock.now = std::time(nullptr);
    CCookieEngine engine(seam.seam());
    engine.SetFileTable({big.path});
    engine.fetchRequest = kFetchRandom;
    format::Header h;
    format::ReadHeader(big.path, h);
    for (auto _ : state) {
        if (!engine.FetchCookie()) state.SkipWithError("no cookie");
        benchmark::DoNotOptimize(engine.DisplayText().data());
    }
    state.counters["cookies_in_file"] = h.count;
}

// The engine's heap from its construction through one fetch: model tables and buffers.
void BM_EngineHeapWhileDecoding(benchmark::State& state) {
    static BigFile big;
    for (auto _ : state) {
        const std::size_t base = g_live.load();
        g_peak = base;
        {
            test::ScriptedSeam seam;
            seam.clock.now = std::time(nullptr);
            CCookieEngine engine(seam.seam());
            engine.SetFileTable({big.path});
            engine.FetchCookie();
        }
        state.counters["peak_heap_KB"] = static_cast<double>(g_peak.load() - base) / 1024.0;
    }
    state.counters["model_tables_KB"] = static_cast<double>(CContextModel::TableBytes()) / 1024.0;
}

void Register() {
    for (std::size_t i = 0; i < TheCorpora().size(); ++i) {
        const std::string& n = TheCorpora()[i].name;
        benchmark::RegisterBenchmark(("Compress/" + n).c_str(), BM_Compress, i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Decompress/" + n).c_str(), BM_Decompress, i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ModelsSideBySide/" + n).c_str(), BM_ModelsSideBySide, i)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(4);
    }
    benchmark::RegisterBenchmark("FetchRandomCookie", BM_FetchRandomCookie)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("EngineHeapWhileDecoding", BM_EngineHeapWhileDecoding)->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
