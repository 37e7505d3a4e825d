// SPDX-License-Identifier: MIT
// Copying every hit of a Find All to the clipboard, as the search results' "Append all" and
// "Overwrite all" do: the cookies read the way the dialog reads them (each block decoded once
// for all its hits), composed and put on the clipboard; beside it, the same with the engine's
// fetch for every hit, which decodes a block anew for each hit in it.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>

#include "engine/CookieEngine.h"
#include "search/SearchEngine.h"
#include "search/SearchResultsDlg.h"
#include "shell/ClipboardDlg.h"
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
        engine.searchCycle = true;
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

void BM_CopyAllHits(benchmark::State& state, int every, std::size_t length, bool eachByFetch) {
    Archive archive(every, length);
    const std::vector<SearchHit>& hits = archive.search.Hits();
    if (hits.size() != static_cast<std::size_t>(kHits)) {
        state.SkipWithError("the archive does not give the hits it should");
        return;
    }
    for (auto _ : state) {
        std::vector<std::string> cookies;
        cookies.reserve(hits.size());
        if (eachByFetch) {
            for (const SearchHit& h : hits) {
                archive.engine.searchFile = h.file;
                archive.engine.searchCookie = static_cast<std::uint32_t>(h.cookie);
                archive.engine.fetchRequest = kFetchSearchHit;
                if (archive.engine.FetchCookie()) cookies.push_back(archive.engine.DisplayText());
            }
        } else {
            HitCookieReader reader(archive.engine);
            for (std::size_t i = 0; i < hits.size(); ++i)
                if (auto text = reader.Read(hits[i], i + 1 < hits.size() ? &hits[i + 1] : nullptr))
                    cookies.push_back(std::move(*text));
        }
        PutOnClipboard(cookies, state);
        benchmark::DoNotOptimize(cookies.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
    state.counters["hits_per_block"] = 100.0 / every;
}

void Register() {
    struct Case {
        const char* name;
        int every;
        std::size_t length;
    };
    // 2,000 hits among 6,000 cookies (33 to a block), 20,000 (10) and 100,000 (2).
    for (const Case& c :
         {Case{"dense", 3, 110}, Case{"tenPerBlock", 10, 110}, Case{"twoPerBlock", 50, 110}}) {
        for (const bool byFetch : {false, true}) {
            const std::string name = std::string("CopyAllHits/") + c.name +
                                     (byFetch ? "/fetchEachHit" : "/asTheDialogDoes");
            benchmark::RegisterBenchmark(name.c_str(), BM_CopyAllHits, c.every, c.length, byFetch)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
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
    return 0;
}
