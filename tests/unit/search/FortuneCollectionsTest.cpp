// SPDX-License-Identifier: MIT
// Searching real collections: the fortune files installed on this machine, each compiled into a
// cookie file once without and once with a speedup file. Find All and Find Next must give the
// same cookies, in the same order and under the same numbers, through either source, and the
// cookies a plain reading of the Dev files says they should.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "search/SearchEngine.h"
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
    std::error_code ec;
    // With the error code, a missing folder gives an empty loop instead of an exception, and the
    // empty result later skips the tests.
    for (const auto& e : std::filesystem::directory_iterator(kFortunes, ec)) {
        const std::string name = e.path().filename().string();
        // Names with a dot, such as the .dat index beside a fortune file, are not collections.
        if (!e.is_regular_file() || name.find('.') != std::string::npos) continue;
        Collection c{name, {}};
        const std::string text = fs::ReadFile(e.path().string()).value_or("");
        std::string cookie;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t nl = text.find('\n', at);
            const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
            const std::string_view line(text.data() + at, end - at);
            if (line == "%\n" || line == "%%\n") {
                // A cookie is stored only when its delimiter line comes: "A\n%\nB\n" gives just
                // "A\n". Two delimiters in a row give an empty cookie, which still takes a number.
                c.cookies.push_back(cookie);
                cookie.clear();
            } else {
                cookie.append(line);
            }
            at = end;
        }
        out.push_back(std::move(c));
    }
    // Directory order is not fixed, and a collection's index becomes its file number.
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
        // Separate folders keep the speedup files away from the plain cookie files, so the same
        // data can be searched with and without them.
        test::TempDir plain, speedup;
        std::vector<Collection> collections;
        std::vector<std::string> plainFiles, speedupFiles;
    };
    static inline Shared* shared = nullptr;

    static void SetUpTestSuite() {
        auto collections = ReadFortunes();
        if (collections.empty()) return;
        shared = new Shared;
        shared->collections = std::move(collections);
        test::ScriptedSeam seam;
        CCookieEngine engine(seam.seam());
        for (const auto& c : shared->collections) {
            std::string dev;
            // Each stored cookie is empty or ends with a line end, so the delimiter starts a line
            // of its own.
            for (const auto& cookie : c.cookies) dev += cookie + "%%\n";
            shared->plain.write(c.name + ".dev", dev);
            const std::string dat = shared->plain.file(c.name + ".dat");
            ASSERT_EQ(engine.CompileDevFile(shared->plain.file(c.name + ".dev"), dat).status,
                      CCookieEngine::CompileStatus::Ok)
                << c.name;
            const std::string copy = shared->speedup.file(c.name + ".dat");
            std::filesystem::copy_file(dat, copy);
            engine.currentPath = copy;
            ASSERT_TRUE(engine.WritePlainTextCopy(fs::CompanionPath(copy, ".idx")));
            shared->plainFiles.push_back(dat);
            shared->speedupFiles.push_back(copy);
        }
    }
    static void TearDownTestSuite() {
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
        // The query words come from the engine's own parser; the matching and the order of the
        // results are what gets worked out independently.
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
        // Find All ends early one hit past its limit, so the list is sure to be complete only
        // below it.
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
            // The previews from the first source become the standard for the second.
            if (firstPreviews.empty())
                firstPreviews = shownPreviews;
            else
                EXPECT_EQ(shownPreviews, firstPreviews) << "previews of [" << query << "]";
            if (!findNext) continue;
            std::vector<Place> next;
            search.SetQueryText(query);
            // Allows one run more than there are matches: with 5 expected, a sixth find would add
            // a place and make the lists differ. The bound also ends a search that keeps finding.
            for (std::size_t runs = 0; runs <= expected.size(); ++runs) {
                if (search.FindNext() != FindOutcome::Found) break;
                next.push_back({engine_.searchFile, engine_.searchCookie});
                search.AdvancePosition();
            }
            EXPECT_EQ(next, expected) << "Find Next [" << query << "] through " << source;
        }
        EXPECT_TRUE(seam_.messages.shown.size() <= 2u);  // "Finished searching ..." per source
        // Any other text, such as a report of a damaged or missing file, fails the test.
        for (const auto& m : seam_.messages.shown) EXPECT_EQ(m.text, CSearchEngine::kFinishedText);
        seam_.messages.shown.clear();
    }

    // Declared before the engine, which is built from it and so must be destroyed first.
    test::ScriptedSeam seam_;
    CCookieEngine engine_{seam_.seam()};
};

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

}  // namespace
}  // namespace qp
