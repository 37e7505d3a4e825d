// SPDX-License-Identifier: MIT
// Copying every hit of a Find All to the clipboard, as the search results' "Append all" and
// "Overwrite all" do: the cookies read the way the dialog reads them, composed and put on the
// clipboard. Each case runs three ways: with the blocks decoded ahead on the worker threads
// (readAhead, what the dialog does), with everything on one thread (oneThread: each block
// decoded once for all its hits, a lone hit by the engine's fetch; the way it was done before
// the read-ahead), and with the engine's fetch for every hit (fetchEachHit). A summary of the
// ratios follows the table.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>

#include "core/engine/CookieEngine.h"
#include "core/search/SearchEngine.h"
#include "gui/search/SearchResultsDlg.h"
#include "gui/controls/ClipboardDlg.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace qp;

constexpr int kHits = 2000;

// A cookie file of cookies of about `length` bytes of English-like text; every `every`-th
// holds the word the search looks for, so a Find All gives kHits hits.
struct Archive {
    Archive(int every, std::size_t length) : engine(scripted.seam()), search(engine) {
        engine.installFolder = dir.path();
        const int count = kHits * every;
        const std::string words = test::SyntheticCorpus(static_cast<std::size_t>(count) * length);
        std::vector<std::string> cookies;
        std::size_t at = 0;
        for (int i = 1; i <= count; ++i) {
            std::string text = words.substr(at, length);
            at += length;
            for (char& c : text)
                if (c == '%') c = ' ';
            cookies.push_back((i % every == 0 ? "needle " : "hay ") + text + "\n");
        }
        dir.write("bench.dev", test::DevText(cookies));
        engine.CompileDevFile(dir.file("bench.dev"), dir.file("bench.dat"));
        engine.SetFileTable({dir.file("bench.dat")});
        engine.search.searchCycle = true;
        search.SetQueryText("needle");
        search.FindAll();
    }
    test::TempDir dir;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    CSearchEngine search;
};

void PutOnClipboard(const std::vector<std::string>& cookies, benchmark::State& state) {
    const QString text =
        ComposeClipboardUnicode(CopyCaller::SearchResults, kClipAppendAll, cookies,
                                QStringLiteral("The clipboard's text before.\r\n"), false);
    PutTextOnClipboard(text);
    state.counters["clipboard_KB"] = static_cast<double>(text.size()) / 1024.0;
}

enum class Way { ReadAhead, OneThread, FetchEachHit };
constexpr const char* kWayNames[] = {"readAhead", "oneThread", "fetchEachHit"};

// The fastest iteration of each case and way, in seconds, for the summary.
std::map<std::string, std::map<Way, double>>& Best() {
    static std::map<std::string, std::map<Way, double>> best;
    return best;
}

void BM_CopyAllHits(benchmark::State& state, const char* name, int every, std::size_t length,
                    Way way) {
    Archive archive(every, length);
    archive.engine.work.workerThreads = way == Way::ReadAhead ? 0 : 1;
    const std::vector<SearchHit>& hits = archive.search.Hits();
    if (hits.size() != static_cast<std::size_t>(kHits)) {
        state.SkipWithError("the archive does not give the hits it should");
        return;
    }
    double best = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> cookies;
        cookies.reserve(hits.size());
        if (way == Way::FetchEachHit) {
            for (const SearchHit& h : hits) {
                archive.engine.search.searchFile = h.file;
                archive.engine.search.searchCookie = static_cast<std::uint32_t>(h.cookie);
                archive.engine.fetchRequest = kFetchSearchHit;
                if (archive.engine.FetchCookie()) cookies.push_back(archive.engine.DisplayText());
            }
        } else {
            HitCookieReader reader(archive.engine, &hits);
            for (std::size_t i = 0; i < hits.size(); ++i)
                if (auto text = reader.Read(hits[i], i + 1 < hits.size() ? &hits[i + 1] : nullptr))
                    cookies.push_back(std::move(*text));
        }
        PutOnClipboard(cookies, state);
        benchmark::DoNotOptimize(cookies.data());
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    Best()[name][way] = best;
    state.counters["hits"] = static_cast<double>(hits.size());
    state.counters["hits_per_block"] = 100.0 / every;
}

struct Case {
    const char* name;
    int every;
    std::size_t length;
};
// 2,000 hits among 6,000 cookies (33 to a block), 20,000 (10), 100,000 (2) and 200,000 (1).
constexpr Case kCases[] = {{"dense", 3, 110},
                           {"tenPerBlock", 10, 110},
                           {"twoPerBlock", 50, 110},
                           {"onePerBlock", 100, 110}};

void Register() {
    for (const Case& c : kCases) {
        for (const Way way : {Way::ReadAhead, Way::OneThread, Way::FetchEachHit}) {
            const std::string name = std::string("CopyAllHits/") + c.name + "/" +
                                     kWayNames[static_cast<int>(way)];
            benchmark::RegisterBenchmark(name.c_str(), BM_CopyAllHits, c.name, c.every, c.length,
                                         way)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
}

void PrintSummary() {
    std::printf("\nbest of 3, ms; ratio = readAhead / oneThread (target: 1,000 ms for 2,000 hits)\n");
    std::printf("%-12s %10s %10s %13s %8s\n", "case", "readAhead", "oneThread", "fetchEachHit",
                "ratio");
    for (const Case& c : kCases) {
        auto& b = Best()[c.name];
        if (b.size() < 3) continue;
        std::printf("%-12s %10.0f %10.0f %13.0f %7.2fx\n", c.name, b[Way::ReadAhead] * 1e3,
                    b[Way::OneThread] * 1e3, b[Way::FetchEachHit] * 1e3,
                    b[Way::ReadAhead] / b[Way::OneThread]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The clipboard needs the GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
