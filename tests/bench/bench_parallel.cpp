// SPDX-License-Identifier: MIT
// Whole-file work on one thread and on the worker pool: compiling the fortune collections of
// this machine (/usr/share/games/fortunes, every "%" line made a "%%" line) as one Dev file,
// writing the cookie file back out as a Dev file, and the checksum pass. Each runs with 1
// thread and with one per core (and the counts between); the summary at the end gives MB/s
// of the best of five runs and the speed-up over one thread with the same model.
//   build/tests/bench/bench_parallel [--benchmark_filter=...]
// Durable writes (fsync) are off, so the figures are the work itself, not the disk's.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/engine/CookieEngine.h"
#include "core/engine/WorkerPool.h"
#include "core/platform/FileSystem.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace qp;

constexpr char kFortunes[] = "/usr/share/games/fortunes";
constexpr int kRepetitions = 5;

// The English fortune collections as one Dev file ("" when the machine has none).
std::string FortuneDev() {
    std::string dev;
    for (const std::string& p : test::FortuneFiles(kFortunes))
        dev += test::FortuneDevText(fs::ReadFile(p).value_or(""));
    return dev;
}

// Message boxes that answer OK and show nothing.
class QuietMessages : public IMessageBox {
public:
    MsgResult Show(const std::string&, const std::string&, MsgButtons, MsgIcon, bool) override {
        return MsgResult::Ok;
    }
};

// CPU time of the whole process (every thread), in seconds.
double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Progress that does nothing, as a window with no events to handle.
class QuietProgress : public IProgress {
public:
    void Open(const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void StepIt() override {}
    void SetPos(int) override {}
    bool Stopped() const override { return false; }
    void Close() override {}
};

struct Fixture {
    test::TempDir dir;
    std::string dev, dat;
    std::uint64_t devBytes = 0, datBytes = 0;
    Fixture() {
        fs::SetDurableWrites(false);
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        const std::string text = FortuneDev();
        if (text.empty()) return;
        dir.write("fortunes.dev", text);
        dev = dir.file("fortunes.dev");
        dat = dir.file("fortunes.dat");
        devBytes = text.size();
        QuietMessages messages;
        QuietProgress progress;
        CCookieEngine engine(Seam{&messages, &progress, nullptr, nullptr, nullptr});
        engine.CompileDevFile(dev, dat);
        datBytes = fs::Status(dat) ? fs::Status(dat)->size : 0;
    }
};

Fixture& TheFixture() {
    static Fixture f;
    return f;
}

struct Engine {
    QuietMessages messages;
    QuietProgress progress;
    CCookieEngine engine{Seam{&messages, &progress, nullptr, nullptr, nullptr}};
    explicit Engine(unsigned threads) { engine.work.workerThreads = threads; }
};

void BM_Compile(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (f.dev.empty()) return state.SkipWithError("no fortune collections here");
    Engine e(static_cast<unsigned>(state.range(0)));
    const std::string out = f.dir.file("compiled.dat");
    const double cpu = ProcessCpuSeconds();
    for (auto _ : state) {
        if (e.engine.CompileDevFile(f.dev, out).status != CCookieEngine::CompileStatus::Ok)
            return state.SkipWithError("compile failed");
    }
    // The CPU time of all threads: how much the work itself costs more when it is spread.
    state.counters["cpu_ms"] =
        (ProcessCpuSeconds() - cpu) * 1e3 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.devBytes));
    state.counters["threads"] =
        static_cast<double>(WorkerPool::Resolve(e.engine.work.workerThreads));
}

void BM_Decompress(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (f.dat.empty()) return state.SkipWithError("no fortune collections here");
    Engine e(static_cast<unsigned>(state.range(0)));
    e.engine.current.currentPath = f.dat;
    const std::string out = f.dir.file("copy.dev");
    const double cpu = ProcessCpuSeconds();
    for (auto _ : state) {
        if (!e.engine.WritePlainTextCopy(out)) return state.SkipWithError("copy failed");
    }
    state.counters["cpu_ms"] =
        (ProcessCpuSeconds() - cpu) * 1e3 / static_cast<double>(state.iterations());
    // Measured by the Dev text the cookie file holds, like the compile.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.devBytes));
    state.counters["threads"] =
        static_cast<double>(WorkerPool::Resolve(e.engine.work.workerThreads));
}

// The checksum pass reads the file once and adds up its bytes: far below a millisecond per
// megabyte, next to seconds of decoding, so it stays on one thread.
void BM_Checksum(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (f.dat.empty()) return state.SkipWithError("no fortune collections here");
    Engine e(1);
    e.engine.current.currentPath = f.dat;
    for (auto _ : state) {
        if (!e.engine.CheckCookieFile(true)) return state.SkipWithError("check failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.datBytes));
    state.counters["threads"] = 1;
}

// Prints the table as usual and then, per operation, MB/s and the speed-up over one thread.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            const auto slash = name.find('/');
            const auto threads = r.counters.find("threads");
            if (slash == std::string::npos || threads == r.counters.end()) continue;
            const auto bytes = r.counters.find("bytes_per_second");
            if (bytes == r.counters.end()) continue;
            // The best repetition: on a shared machine the others only show the neighbours.
            double& best =
                results_[name.substr(0, slash)][static_cast<unsigned>(threads->second.value)];
            best = std::max(best, bytes->second.value / 1e6);
            ++runs_[name];
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        int repetitions = 0;
        for (const auto& [name, n] : runs_) repetitions = std::max(repetitions, n);
        std::printf("\nFortune collections, %.2f MB of Dev text, %u cores, best of %d runs:\n",
                    static_cast<double>(TheFixture().devBytes) / 1e6, WorkerPool::DefaultThreads(),
                    repetitions);
        for (const auto& [op, byThreads] : results_) {
            const auto one = byThreads.find(1);
            for (const auto& [threads, mbs] : byThreads)
                std::printf("  %-11s %2u thread%s %8.2f MB/s  %5.2fx\n", op.c_str(), threads,
                            threads == 1 ? " " : "s", mbs,
                            one != byThreads.end() && one->second > 0 ? mbs / one->second : 0.0);
        }
    }

private:
    std::map<std::string, std::map<unsigned, double>> results_;
    std::map<std::string, int> runs_;
};

void Register() {
    const auto cores = static_cast<std::int64_t>(WorkerPool::DefaultThreads());
    for (auto* b : {benchmark::RegisterBenchmark("Compile", BM_Compile),
                    benchmark::RegisterBenchmark("Decompress", BM_Decompress)}) {
        b->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
        b->Repetitions(kRepetitions);
        for (std::int64_t t = 1; t < cores; t *= 2) b->Arg(t);
        b->Arg(cores);
    }
    benchmark::RegisterBenchmark("Checksum", BM_Checksum)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Register();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
