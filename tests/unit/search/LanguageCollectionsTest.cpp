// SPDX-License-Identifier: MIT
// Searching German, Russian and Chinese collections (Debian's fortunes-de, fortunes-ru and the
// Tang and Song poems of fortunes-zh), each compiled into a cookie file: thousands of queries
// drawn from their own words, in every mix of capitals, must find through the word indexes
// exactly what the block scan finds, in both modes, by Find All and by Find Next, and through
// speedup files as well.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/platform/FileSystem.h"
#include "core/search/SearchEngine.h"
#include "core/search/Words.h"
#include "tests/unit/search/SearchFixture.h"

namespace qp {
namespace {

using test::Place;

// The collections of one language as Dev texts ("%" lines made "%%").
std::vector<std::pair<std::string, std::string>> Collections(const std::vector<std::string>& paths) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& path : paths)
        out.emplace_back(path.substr(path.rfind('/') + 1),
                         test::FortuneDevText(fs::ReadFile(path).value_or("")));
    return out;
}

std::string Upper(const std::string& utf8) {
    std::string out;
    icu::UnicodeString::fromUTF8(utf8).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string Lower(const std::string& utf8) {
    std::string out;
    icu::UnicodeString::fromUTF8(utf8).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// Capitals at random places, the rest as it was.
std::string MixedCase(const std::string& utf8, std::mt19937& rng) {
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(utf8);
    icu::UnicodeString out;
    for (std::int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        icu::UnicodeString one(c);
        out += rng() % 2 ? one.toUpper(icu::Locale::getRoot()) : one;
        i += U16_LENGTH(c);
    }
    std::string bytes;
    out.toUTF8String(bytes);
    return bytes;
}

struct Language {
    const char* name;
    std::vector<std::string> (*files)();
};

std::vector<std::string> German() {
    return test::FortuneFiles(std::string(test::kFortuneFolder) + "/de", false);
}
std::vector<std::string> Russian() {
    return test::FortuneFiles(std::string(test::kFortuneFolder) + "/ru", false);
}
std::vector<std::string> Chinese() {
    std::vector<std::string> out;
    for (const char* n : {"tang300", "song100"})
        if (fs::Exists(std::string(test::kFortuneFolder) + "/" + n))
            out.push_back(std::string(test::kFortuneFolder) + "/" + n);
    return out;
}

class LanguageCollections : public test::SearchTest,
                            public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        const auto collections = Collections(GetParam().files());
        if (collections.empty()) GTEST_SKIP() << "no " << GetParam().name << " collections";
        for (const auto& [name, dev] : collections) {
            dir.write(name + ".dev", dev);
            // Collections whose cookies do not fit the format are not the point here.
            if (engine.CompileDevFile(dir.file(name + ".dev"), dir.file(name + ".dat")).status !=
                CCookieEngine::CompileStatus::Ok)
                continue;
            files.push_back(dir.file(name + ".dat"));
            // A speedup file under 1,000 bytes would be deleted at the first opening.
            if (dev.size() > 2000) large.push_back(files.back());
            // The words of its text, as its lines hold them (spaces cut them).
            for (std::size_t at = 0; at < dev.size();) {
                std::size_t end = dev.find_first_of(" \n", at);
                if (end == std::string::npos) end = dev.size();
                if (end > at && dev.compare(at, end - at, "%%") != 0)
                    tokens.push_back(dev.substr(at, end - at));
                at = end + 1;
            }
        }
        ASSERT_FALSE(files.empty());
        scripted.messages.shown.clear();
    }

    // The words the search itself makes of a token of text, folded.
    std::vector<std::string> WordsOf(const std::string& token) {
        std::vector<std::string> out;
        const std::string line = token + "\n%%\n";
        words::ForEachWord(
            line.data(), line.data() + token.size(),
            [&] { return words::CookieEncoding(line.data(), line.data() + line.size()); },
            [&](const char* b, const char* e) {
                std::string w(b, e);
                for (char& c : w) c = static_cast<char>(words::kLower[static_cast<unsigned char>(c)]);
                out.push_back(w);
                return false;
            });
        return out;
    }

    struct Query {
        std::string text;
        SearchMode mode;
    };
    std::vector<Query> RandomQueries(std::size_t n, unsigned seed) {
        std::mt19937 rng(seed);
        auto pick = [&](std::size_t size) { return static_cast<std::size_t>(rng() % size); };
        auto word = [&]() {
            for (;;) {
                const auto w = WordsOf(tokens[pick(tokens.size())]);
                if (!w.empty()) return w[pick(w.size())];
            }
        };
        std::vector<Query> out;
        while (out.size() < n) {
            Query q{"", SearchMode::MatchAll};
            switch (pick(7)) {
                case 0: q.text = word(); break;
                case 1: q.text = Upper(word()); break;
                case 2: q.text = MixedCase(word(), rng); break;
                case 3: q.text = tokens[pick(tokens.size())]; break;  // as the text holds it
                case 4: q.text = Lower(word()) + " " + Upper(word()); break;
                case 5:
                    q.text = MixedCase(word(), rng) + " " + word() + " " + Upper(word());
                    q.mode = SearchMode::MatchAny;
                    break;
                default: q.text = "\"" + MixedCase(word(), rng) + "\""; break;
            }
            if (pick(4) == 0)
                q.mode = q.mode == SearchMode::MatchAll ? SearchMode::MatchAny : SearchMode::MatchAll;
            out.push_back(std::move(q));
        }
        return out;
    }

    // The hits of a Find All: file, cookie and preview of each.
    std::vector<std::string> FindAll(CSearchEngine& s, const Query& q) {
        s.SetMode(q.mode);
        s.SetQueryText(q.text);
        s.FindAll();
        std::vector<std::string> out;
        for (const auto& h : s.Hits())
            out.push_back(std::to_string(h.file) + ":" + std::to_string(h.cookie) + " " + h.preview);
        return out;
    }
    std::vector<Place> Places(CSearchEngine& s) {
        std::vector<Place> out;
        for (const auto& h : s.Hits()) out.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
        return out;
    }

    std::vector<std::string> files, large, tokens;
};

TEST_P(LanguageCollections, TheIndexesFindWhatTheBlockScanFinds) {
    engine.SetFileTable(files);
    CSearchEngine scan(engine), indexed(engine);
    scan.SetUseIndex(false);
    std::size_t withHits = 0, byIndex = 0, findNexts = 0, byText = 0;
    // ThreadSanitizer, some sixty times slower at decoding, looks at fewer.
    const auto queries = RandomQueries(test::kUnderTsan ? 30 : 120, 7);
    for (const Query& q : queries) {
        SCOPED_TRACE("[" + q.text + "] " + (q.mode == SearchMode::MatchAll ? "AND" : "OR"));
        const auto expected = FindAll(scan, q);
        const std::vector<Place> places = Places(scan);
        ASSERT_EQ(FindAll(indexed, q), expected);
        byIndex += indexed.FilesSearchedByIndex();
        byText += indexed.FilesReadFromTextCache();
        if (!expected.empty()) ++withHits;
        if (!expected.empty() && expected.size() <= 20 && findNexts < 25) {
            ++findNexts;
            indexed.SetMode(q.mode);
            indexed.SetQueryText(q.text);
            std::vector<Place> next;
            while (next.size() <= places.size() && indexed.FindNext() == FindOutcome::Found) {
                next.push_back({engine.search.searchFile, engine.search.searchCookie});
                indexed.AdvancePosition();
            }
            EXPECT_EQ(next, places);
        }
    }
    // Most queries find their own cookie, and the indexes did the work.
    EXPECT_GT(withHits, queries.size() * 2 / 3);
    EXPECT_GT(byIndex, queries.size() * files.size() / 2);
    EXPECT_GE(byText, withHits) << "the candidates were read from the text caches";

    // Through speedup files the same cookies come out.
    std::vector<std::string> speedup;
    for (const std::string& f : large) {
        speedup.push_back(f + ".s.dat");
        std::filesystem::copy_file(f, speedup.back());
        BuildSpeedup(speedup.back());
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(40, queries.size()); ++i) {
        const Query& q = queries[i];
        SCOPED_TRACE("[" + q.text + "] through speedup files");
        engine.SetFileTable(large);
        FindAll(scan, q);
        const std::vector<Place> expected = Places(scan);
        engine.SetFileTable(speedup);
        FindAll(scan, q);
        EXPECT_EQ(Places(scan), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageCollections,
                         ::testing::Values(Language{"German", German}, Language{"Russian", Russian},
                                           Language{"Chinese", Chinese}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qp
