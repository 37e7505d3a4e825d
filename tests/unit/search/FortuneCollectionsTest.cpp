// SPDX-License-Identifier: MIT
// Searching real collections: the fortune files installed on this machine, each compiled into a
// cookie file once without and once with a speedup file. Find All and Find Next must give the
// same cookies, in the same order and under the same numbers, through either source, and the
// cookies a plain reading of the Dev files says they should. The blocks decoded ahead on many
// threads must give a run exactly as the one-thread source does: hits, texts, numbers,
// progress, Stop and messages.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/engine/WorkerPool.h"
#include "core/platform/FileSystem.h"
#include "core/search/BlockSource.h"
#include "core/search/SearchEngine.h"
#include "tests/unit/search/SearchFixture.h"

namespace qp {
namespace {

using test::Place;
// Reads each fortune file into a list of cookies, writes that list as a Dev file and compiles it,
// so the expected contents stay in memory beside the files the engine searches. The suite setup
// does this once and keeps the result in a static object; the index of a collection is also its
// file number in both file tables. Compare then works out the expected places with Matches and
// checks the engine's runs over each table against them. Without fortune files the static pointer
// stays null and the tests are skipped.
constexpr char kFortunes[] = "/usr/share/games/fortunes";

struct Collection {
    std::string name;
    std::vector<std::string> cookies;  // as the Dev file holds them, LF line ends
};

// The fortune files, in name order. Fortune files end each cookie with a line "%"; the Dev form
// uses "%%".
std::vector<Collection> ReadFortunes() {
    std::vector<Collection> out;
    for (const std::string& path : test::FortuneFiles(kFortunes)) {
        Collection c{path.substr(path.rfind('/') + 1), {}};
        const std::string text = fs::ReadFile(path).value_or("");
        std::string cookie;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t nl = text.find('\n', at);
            const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
            const std::string_view line(text.data() + at, end - at);
            if (line == "%\n" || line == "%%\n") {
                c.cookies.push_back(cookie);
                cookie.clear();
            } else {
                cookie.append(line);
            }
            at = end;
        }
        out.push_back(std::move(c));
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

// A reading of the matching rules as plain as can be, to hold the engine's scanner against.
std::string Normalise(std::string w) {
    // Quotes go only from words of four characters or more: "'The'" becomes "the", while "'a'"
    // keeps its quotes here.
    if (w.size() > 3 && (w[0] == '"' || w[0] == '\'')) {
        w.erase(0, 1);
        if (w.back() == '"' || w.back() == '\'') w.pop_back();
    }
    for (char& c : w)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return w;
}

std::vector<std::string> Split(const std::string& text, const std::string& separators) {
    std::vector<std::string> words;
    std::string w;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            // Runs of separators give no empty words.
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

bool Matches(const std::string& cookie, const std::vector<std::string>& query, SearchMode mode) {
    std::vector<bool> met(query.size(), false);
    for (std::string w : Split(cookie, " \n")) {
        w = Normalise(w);
        while (!w.empty() && static_cast<signed char>(w.back()) < 'A') w.pop_back();
        // The loop above drops trailing bytes below 'A' and, read as signed, those above 0x7F. So
        // "love," becomes "love", while "1984" ends up empty and is skipped.
        if (w.empty()) continue;
        for (std::size_t i = 0; i < query.size(); ++i) {
            if (query[i] != w || met[i]) continue;
            if (mode == SearchMode::MatchAny) return true;
            // Each cookie word meets at most one query word. For the query "a a" the first "a"
            // sets met[0] and the second met[1], so a cookie with a single "a" fails in match-all
            // mode.
            met[i] = true;
            break;
        }
    }
    // An empty query gives 0 == 0, so every cookie matches in match-all mode. In match-any mode,
    // coming this far means no word matched.
    return mode == SearchMode::MatchAll &&
           std::count(met.begin(), met.end(), true) == static_cast<long>(query.size());
}

class FortuneCollections : public ::testing::Test {
protected:
    struct Shared {
        test::TempDir plain, speedup, cache;
        std::vector<Collection> collections;
        std::vector<std::string> plainFiles, speedupFiles;
    };
    static inline Shared* shared = nullptr;

    static void SetUpTestSuite() {
        auto collections = ReadFortunes();
        if (collections.empty()) return;
        shared = new Shared;
        shared->collections = std::move(collections);
        // Word indexes go to a folder of the suite's own.
        ::setenv("XDG_CACHE_HOME", shared->cache.path().c_str(), 1);
        test::ScriptedSeam seam;
        CCookieEngine engine(seam.seam());
        for (const auto& c : shared->collections) {
            std::string dev;
            for (const auto& cookie : c.cookies) dev += cookie + "%%\n";
            shared->plain.write(c.name + ".dev", dev);
            const std::string dat = shared->plain.file(c.name + ".dat");
            ASSERT_EQ(engine.CompileDevFile(shared->plain.file(c.name + ".dev"), dat).status,
                      CCookieEngine::CompileStatus::Ok)
                << c.name;
            const std::string copy = shared->speedup.file(c.name + ".dat");
            std::filesystem::copy_file(dat, copy);
            engine.current.currentPath = copy;
            ASSERT_TRUE(engine.WritePlainTextCopy(fs::CompanionPath(copy, ".idx")));
            shared->plainFiles.push_back(dat);
            shared->speedupFiles.push_back(copy);
        }
    }
    static void TearDownTestSuite() {
        ::unsetenv("XDG_CACHE_HOME");
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        if (!shared) GTEST_SKIP() << "no fortune files in " << kFortunes;
    }

    // Find All through each source, and Find Next as well where `findNext` says so; each must
    // give the plain reading's cookies.
    void Compare(const std::string& query, SearchMode mode, bool findNext) {
        CSearchEngine probe(engine_);
        probe.SetQueryText(query);
        const auto words = probe.QueryWords();
        std::vector<Place> expected;
        std::vector<std::string> previews;
        for (std::size_t f = 0; f < shared->collections.size(); ++f) {
            const auto& cookies = shared->collections[f].cookies;
            for (std::size_t i = 0; i < cookies.size(); ++i)
                if (Matches(cookies[i], words, mode))
                    expected.push_back(
                        {static_cast<std::int32_t>(f), static_cast<std::uint32_t>(i)});
        }
        ASSERT_LT(expected.size(), CSearchEngine::kHitLimit);
        std::vector<std::string> firstPreviews;
        for (const auto* files : {&shared->plainFiles, &shared->speedupFiles}) {
            const char* source = files == &shared->plainFiles ? "blocks" : "speedup files";
            engine_.SetFileTable(*files);
            CSearchEngine search(engine_);
            search.SetMode(mode);
            search.SetQueryText(query);
            search.FindAll();
            std::vector<Place> got;
            std::vector<std::string> shownPreviews;
            for (const auto& h : search.Hits()) {
                got.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
                shownPreviews.push_back(h.preview);
            }
            EXPECT_EQ(got, expected) << "Find All [" << query << "] through " << source;
            if (firstPreviews.empty())
                firstPreviews = shownPreviews;
            else
                EXPECT_EQ(shownPreviews, firstPreviews) << "previews of [" << query << "]";
            if (!findNext) continue;
            std::vector<Place> next;
            search.SetQueryText(query);
            for (std::size_t runs = 0; runs <= expected.size(); ++runs) {
                if (search.FindNext() != FindOutcome::Found) break;
                next.push_back({engine_.search.searchFile, engine_.search.searchCookie});
                search.AdvancePosition();
            }
            EXPECT_EQ(next, expected) << "Find Next [" << query << "] through " << source;
        }
        EXPECT_TRUE(seam_.messages.shown.size() <= 2u);  // "Finished searching ..." per source
        for (const auto& m : seam_.messages.shown) EXPECT_EQ(m.text, CSearchEngine::kFinishedText);
        seam_.messages.shown.clear();
    }

    // Declared before the engine, which is built from it and so must be destroyed first.
    test::ScriptedSeam seam_;
    CCookieEngine engine_{seam_.seam()};
};

// Everything a run shows or leaves behind, to hold two block sources against each other.
struct RunRecord {
    struct Hit {
        std::int32_t file;
        std::int32_t cookie;
        std::string preview, text;
        bool operator==(const Hit&) const = default;
    };
    std::vector<Hit> hits;
    std::size_t hitCount = 0;
    bool stopped = false;
    std::vector<Place> found;  // Find Next
    std::vector<std::string> titles, messages;
    std::vector<int> positions;
    bool operator==(const RunRecord&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RunRecord& r) {
    return os << r.hits.size() << " hits listed, count " << r.hitCount << ", "
              << r.found.size() << " found by Find Next, " << r.positions.size()
              << " positions, " << r.messages.size() << " messages"
              << (r.stopped ? ", stopped" : "");
}

class ReadAheadAgainstOneThread : public FortuneCollections {
protected:
    static inline const unsigned kThreads = std::max(4u, WorkerPool::DefaultThreads());

    // A Find All (and, with `findNext`, Find Next to the end) over `files` through `source`.
    RunRecord Run(const std::vector<std::string>& files, IBlockSource& source,
                  const std::string& query, SearchMode mode, bool findNext, int stopAtCall) {
        engine_.SetFileTable(files);
        seam_.messages.shown.clear();
        seam_.progress.titles.clear();
        seam_.progress.positions.clear();
        seam_.progress.calls = 0;
        seam_.progress.stopAtCall = stopAtCall;
        CSearchEngine search(engine_, &source);
        // The block sources are held against each other, not the word index.
        search.SetUseIndex(false);
        search.SetMode(mode);
        search.SetQueryText(query);
        RunRecord r;
        CSearchEngine::FindAllOptions options;
        options.onHit = [&](const SearchHit& h, std::string_view text) {
            r.hits.push_back({h.file, h.cookie, h.preview, std::string(text)});
        };
        search.FindAll(options);
        r.hitCount = search.HitCount();
        r.stopped = search.Stopped();
        EXPECT_EQ(search.Hits().size(), r.hits.size());
        seam_.progress.stopAtCall = -1;
        for (std::size_t runs = 0; findNext && runs <= r.hits.size() + 1; ++runs) {
            const FindOutcome o = search.FindNext();
            if (o == FindOutcome::Exhausted) break;
            r.found.push_back({engine_.search.searchFile, engine_.search.searchCookie});
            if (o == FindOutcome::Found) search.AdvancePosition();
        }
        r.titles = seam_.progress.titles;
        r.positions = seam_.progress.positions;
        for (const auto& m : seam_.messages.shown) r.messages.push_back(m.text);
        EXPECT_EQ(seam_.progress.opens, seam_.progress.closes);
        EXPECT_FALSE(engine_.keepOpen);
        return r;
    }

    // The same run through the one-thread source and through the read-ahead; the read-ahead
    // must also have taken files from the read-ahead of the file before (when there are
    // files without speedup files).
    void Same(const std::vector<std::string>& files, const std::string& query, SearchMode mode,
              bool findNext = false, int stopAtCall = -1) {
        SCOPED_TRACE("[" + query + "] " + (mode == SearchMode::MatchAll ? "AND" : "OR") +
                     (files.front().find(shared->speedup.path()) == 0 ? " speedup files"
                                                                       : " blocks"));
        EngineBlockSource reference(engine_);
        engine_.work.workerThreads = 1;
        const RunRecord one = Run(files, reference, query, mode, findNext, stopAtCall);
        engine_.work.workerThreads = kThreads;
        ReadAheadBlockSource ahead(engine_);
        const RunRecord many = Run(files, ahead, query, mode, findNext, stopAtCall);
        EXPECT_EQ(many, one);
        if (many.hits != one.hits) {
            for (std::size_t i = 0; i < std::min(many.hits.size(), one.hits.size()); ++i)
                if (!(many.hits[i] == one.hits[i])) {
                    ADD_FAILURE() << "first difference at hit " << i;
                    break;
                }
        }
        const bool blocks = files.front().find(shared->plain.path()) == 0;
        if (blocks && stopAtCall < 0) {
            EXPECT_GT(ahead.FilesTakenAhead(), files.size() / 4);
        }
        engine_.work.workerThreads = 0;
    }
};

TEST_F(ReadAheadAgainstOneThread, FindAllInBothModesWithAndWithoutSpeedupFiles) {
    for (const auto* files : {&shared->plainFiles, &shared->speedupFiles}) {
        Same(*files, "love", SearchMode::MatchAll);
        Same(*files, "the", SearchMode::MatchAll);
        Same(*files, "computer", SearchMode::MatchAll);
        Same(*files, "zyzzyvaqx", SearchMode::MatchAll);  // no hits
        Same(*files, "'The' \"man\" a a", SearchMode::MatchAll);
        Same(*files, "computer love zebra", SearchMode::MatchAny);
        Same(*files, "zyzzyvaqx qxqx", SearchMode::MatchAny);
    }
}

TEST_F(ReadAheadAgainstOneThread, TheHitLimitOverEveryCollectionTwice) {
    // Each file listed twice holds more cookies than the limit; a query without words
    // matches every cookie in match-all mode and none in match-any mode.
    std::vector<std::string> twice = shared->plainFiles;
    twice.insert(twice.end(), shared->plainFiles.begin(), shared->plainFiles.end());
    Same(twice, " ", SearchMode::MatchAll);
    Same(twice, " ", SearchMode::MatchAny);
    std::vector<std::string> mixed = shared->plainFiles;
    mixed.insert(mixed.end(), shared->speedupFiles.begin(), shared->speedupFiles.end());
    Same(mixed, " ", SearchMode::MatchAll);
}

TEST_F(ReadAheadAgainstOneThread, FindNextAndStop) {
    for (const auto* files : {&shared->plainFiles, &shared->speedupFiles}) {
        Same(*files, "Einstein", SearchMode::MatchAll, true);
        Same(*files, "zebra einstein", SearchMode::MatchAny, true);
        // Stop in the middle of Find All, then Find Next from the start.
        for (int stopAt : {0, 1, 7, 40}) Same(*files, "Einstein", SearchMode::MatchAll, true, stopAt);
    }
}

TEST_F(FortuneCollections, FindAllAgreesInBothModesAndSources) {
    // A setup that stopped at a failed compile leaves fewer files than collections.
    EXPECT_EQ(shared->collections.size(), shared->plainFiles.size());
    Compare("love", SearchMode::MatchAll, false);
    Compare("the", SearchMode::MatchAll, false);
    // Tries quotes, a capital and a repeated word at once; the two "a" entries must be met by two
    // separate words of the cookie.
    Compare("'The' \"man\" a a", SearchMode::MatchAll, false);
    Compare("computer love zebra", SearchMode::MatchAny, false);
}

TEST_F(FortuneCollections, FindNextAgreesInBothModesAndSources) {
    Compare("Einstein", SearchMode::MatchAll, true);
    Compare("zebra einstein", SearchMode::MatchAny, true);
}


// --- The word index against the block scan ------------------------------------------------

// The engine's opening, and every block decoded once: the block scan and the indexed search
// then cost what their scanning costs, so that thousands of queries can be held against each
// other. Forget() after a file changed.
class CachedBlockSource : public IBlockSource {
public:
    explicit CachedBlockSource(CCookieEngine& e) : engine_(e), inner_(e) {}
    OpenedFile Open(std::int32_t file) override {
        path_ = engine_.FileTable()[static_cast<std::size_t>(file)];
        return inner_.Open(file);
    }
    Block Decode(std::uint32_t block) override {
        auto [it, fresh] = cache_.try_emplace({path_, block});
        if (fresh) {
            const Block b = inner_.Decode(block);
            it->second.status = b.status;
            it->second.text.assign(b.text);
        }
        return {it->second.text, it->second.status};
    }
    void Close() override { inner_.Close(); }
    void Forget() { cache_.clear(); }

private:
    struct Decoded {
        BlockStatus status = BlockStatus::Missing;
        std::string text;
    };
    CCookieEngine& engine_;
    EngineBlockSource inner_;
    std::string path_;
    std::map<std::pair<std::string, std::uint32_t>, Decoded> cache_;
};

class IndexedAgainstScan : public FortuneCollections {
protected:
    struct Query {
        std::string text;
        SearchMode mode;
    };

    // Queries drawn from the collections' own words: single words, a word named twice,
    // three words of one cookie (AND), two and three words (OR), quoted words, capitals and
    // punctuation around words.
    std::vector<Query> RandomQueries(std::size_t n, unsigned seed) {
        std::mt19937 rng(seed);
        auto pick = [&](std::size_t size) {
            return std::uniform_int_distribution<std::size_t>(0, size - 1)(rng);
        };
        const auto& cols = shared->collections;
        auto randomCookie = [&]() -> const std::string& {
            for (;;) {
                const auto& c = cols[pick(cols.size())];
                if (c.cookies.empty()) continue;
                const std::string& cookie = c.cookies[pick(c.cookies.size())];
                if (!Split(cookie, " \n").empty()) return cookie;
            }
        };
        auto wordsOf = [&](const std::string& cookie) { return Split(cookie, " \n"); };
        auto randomWord = [&]() {
            const auto w = wordsOf(randomCookie());
            return w[pick(w.size())];
        };
        auto clean = [](std::string w) {
            w = Normalise(w);
            while (!w.empty() && static_cast<signed char>(w.back()) < 'A') w.pop_back();
            return w.empty() ? std::string("x") : w;
        };
        std::vector<Query> out;
        while (out.size() < n) {
            Query q{"", SearchMode::MatchAll};
            switch (pick(9)) {
                case 0: q.text = clean(randomWord()); break;
                case 1: q.text = randomWord(); break;  // as the text holds it
                case 2: {
                    const std::string w = clean(randomWord());
                    q.text = w + " " + w;
                    break;
                }
                case 3: {
                    const auto w = wordsOf(randomCookie());
                    for (int i = 0; i < 3; ++i) q.text += (i ? " " : "") + clean(w[pick(w.size())]);
                    break;
                }
                case 4:
                    q.text = clean(randomWord()) + " " + clean(randomWord());
                    q.mode = SearchMode::MatchAny;
                    break;
                case 5:
                    q.text = clean(randomWord()) + "  " + randomWord() + " " + clean(randomWord());
                    q.mode = SearchMode::MatchAny;
                    break;
                case 6:
                    q.text = (pick(2) ? "\"" : "'") + clean(randomWord()) + (pick(2) ? "\"" : "'");
                    break;
                case 7:
                    for (char c : clean(randomWord()))
                        q.text += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
                    break;
                default: {
                    static const char* const kMarks[] = {",", "!", ".", "?", ";", ")"};
                    q.text = (pick(4) == 0 ? "(" : "") + clean(randomWord()) + kMarks[pick(6)];
                    break;
                }
            }
            if (pick(5) == 0) q.mode = q.mode == SearchMode::MatchAll ? SearchMode::MatchAny
                                                                      : SearchMode::MatchAll;
            out.push_back(std::move(q));
        }
        return out;
    }

    struct Outcome {
        std::vector<RunRecord::Hit> hits;
        std::vector<std::string> messages;
        bool operator==(const Outcome&) const = default;
    };
    Outcome FindAll(CSearchEngine& search, const Query& q) {
        seam_.messages.shown.clear();
        search.SetMode(q.mode);
        search.SetQueryText(q.text);
        search.FindAll();
        Outcome o;
        for (const auto& h : search.Hits()) o.hits.push_back({h.file, h.cookie, h.preview, ""});
        for (const auto& m : seam_.messages.shown) o.messages.push_back(m.text);
        return o;
    }
    std::vector<Place> FindNext(CSearchEngine& search, const Query& q, std::size_t most) {
        search.SetMode(q.mode);
        search.SetQueryText(q.text);
        std::vector<Place> out;
        for (std::size_t runs = 0; runs <= most; ++runs) {
            if (search.FindNext() != FindOutcome::Found) break;
            out.push_back({engine_.search.searchFile, engine_.search.searchCookie});
            search.AdvancePosition();
        }
        return out;
    }

    // `n` random queries through the block scan and through the indexes; Find Next as well
    // for the queries with few hits.
    void Agree(CachedBlockSource& source, std::size_t n, unsigned seed) {
        CSearchEngine scan(engine_, &source), indexed(engine_, &source);
        scan.SetUseIndex(false);
        std::size_t withHits = 0, findNexts = 0, byIndex = 0, byText = 0;
        for (const Query& q : RandomQueries(n, seed)) {
            SCOPED_TRACE("[" + q.text + "] " + (q.mode == SearchMode::MatchAll ? "AND" : "OR"));
            const Outcome expected = FindAll(scan, q);
            const Outcome got = FindAll(indexed, q);
            ASSERT_EQ(got, expected);
            byIndex += indexed.FilesSearchedByIndex();
            byText += indexed.FilesReadFromTextCache();
            if (!expected.hits.empty()) ++withHits;
            if (expected.hits.size() <= 40 && findNexts < n / 8) {
                ++findNexts;
                std::vector<Place> places;
                for (const auto& h : expected.hits)
                    places.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
                EXPECT_EQ(FindNext(indexed, q, places.size()), places);
                EXPECT_EQ(FindNext(scan, q, places.size()), places);
            }
        }
        // The queries found something often enough, and the indexes and text caches were used:
        // every query with hits read some of them from a text cache.
        EXPECT_GT(withHits, n / 3);
        EXPECT_GT(byIndex, n * shared->plainFiles.size() / 2);
        EXPECT_GE(byText, withHits);
        seam_.messages.shown.clear();
    }
};

TEST_F(IndexedAgainstScan, ThousandsOfQueriesFindWhatTheBlockScanFinds) {
    // Copies of the collections, since some are replaced under their indexes.
    test::TempDir copies;
    std::vector<std::string> files;
    for (const auto& f : shared->plainFiles) {
        files.push_back(copies.file(fs::BaseName(f)));
        std::filesystem::copy_file(f, files.back());
    }
    engine_.SetFileTable(files);
    CachedBlockSource source(engine_);
    Agree(source, 2000, 17);

    // Files replaced under their indexes: one compiled anew with its cookies in the reverse
    // order, one written over in place with another collection's bytes.
    const std::size_t a = 3 % files.size(), b = 11 % files.size(), c = 20 % files.size();
    std::string dev;
    const auto& cookies = shared->collections[a].cookies;
    for (auto it = cookies.rbegin(); it != cookies.rend(); ++it) dev += *it + "%%\n";
    copies.write("reversed.dev", dev);
    ASSERT_EQ(engine_.CompileDevFile(copies.file("reversed.dev"), files[a]).status,
              CCookieEngine::CompileStatus::Ok);
    const std::string other = *fs::ReadFile(files[c]);
    std::FILE* f = std::fopen(files[b].c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(other.data(), 1, other.size(), f), other.size());
    ASSERT_EQ(::ftruncate(fileno(f), static_cast<off_t>(other.size())), 0);
    std::fclose(f);
    source.Forget();
    Agree(source, 500, 23);
}

TEST_F(IndexedAgainstScan, TheReadAheadDecodesOnlyTheCandidatesAndFindsTheSame) {
    engine_.SetFileTable(shared->plainFiles);
    CSearchEngine scan(engine_), indexed(engine_);
    scan.SetUseIndex(false);
    // The first run makes the indexes as it scans, on the worker threads.
    const Query first{"love", SearchMode::MatchAll};
    EXPECT_EQ(FindAll(indexed, first), FindAll(scan, first));
    std::size_t textFiles = 0;
    for (const Query& q : RandomQueries(60, 5)) {
        SCOPED_TRACE("[" + q.text + "]");
        EXPECT_EQ(FindAll(indexed, q), FindAll(scan, q));
        // Every file but the smallest, for which no index is as small as it must be.
        EXPECT_GE(indexed.FilesSearchedByIndex(), shared->plainFiles.size() * 9 / 10);
        textFiles += indexed.FilesReadFromTextCache();
    }
    EXPECT_GT(textFiles, 60u) << "the candidates were read from the text caches";
}

}  // namespace
}  // namespace qp
