// SPDX-License-Identifier: MIT
// How queries and cookie texts are cut into words and compared, in both modes, read through
// decoded blocks and through a speedup file alike.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/search/SearchEngine.h"
#include "tests/unit/search/SearchFixture.h"

namespace qp {
namespace {

using test::Place;
using test::SearchTest;
constexpr auto kAll = SearchMode::MatchAll;
constexpr auto kAny = SearchMode::MatchAny;

struct WordCase {
    const char* query;
    SearchMode mode;
    const char* cookie;
    bool matches;
};

const WordCase kWordCases[] = {
    {"Dog", kAll, "A dog, they said.\n", true},
    {"Dog", kAll, "DOG!\n", true},
    {"Dog", kAll, "Two dogs ran.\n", false},
    {"Dog", kAll, "The dog's bone\n", false},
    {"Dog", kAll, "(dog)\n", false},
    {"(dog", kAll, "(dog)\n", true},              // leading characters stay
    {"2001", kAll, "In 2001 we went.\n", false},  // digits are cleaned off text words
    {"\"hello\"", kAll, "hello there\n", true},
    {"hello", kAll, "\"Hello,\" she said\n", true},
    {"no", kAll, "He said \"no\" twice\n", true},  // a short quoted word, the same in both sources
    {"\"a\"", kAll, "a \"a\" b\n", false},         // too short to lose its quotes
    {"it", kAll, "It's 'it' again\n", true},
    {"a a", kAll, "a cat\n", false},  // a word named twice needs two occurrences
    {"a a", kAll, "a cat and a dog\n", true},
    {"cat dog", kAll, "a cat alone\n", false},
    {"cat dog", kAny, "a cat alone\n", true},
    {"cat   dog", kAll, "dog\nand cat\n", true},  // runs of spaces; words meet across lines
    {"   ", kAll, "anything at all\n", true},     // no words: match-all matches every cookie
    {"   ", kAny, "anything at all\n", false},    // ... and match-any none
    {"dog", kAll, "dog\tcat\n", false},           // a tab does not end a word
    {"dog\tcat", kAll, "dog\tcat\n", true},
    {"end", kAll, "the end\nof it\n", true},  // a line end ends a word
    {"caf\xc3\xa9", kAll, "caf\xc3\xa9 au lait\n", true},  // a trailing accented letter stays
    {"na\xc3\xafve", kAll, "So na\xc3\xafve.\n", true},  // inside a word it stays
    {"\xff\xfe", kAny, "odd \xff\xfe bytes\n", false},   // a query that is not UTF-8 finds nothing
    {"zzz qqq", kAny, "none of them\n", false},
};

class Words : public SearchTest, public ::testing::WithParamInterface<bool> {};

// Every case is one cookie of one file; filler cookies make the speedup file big enough to be
// kept. Each case's query must find its own cookie, or not, in both sources.
TEST_P(Words, CasesMatchAsTheRulesSay) {
    std::vector<std::string> cookies;
    for (const auto& c : kWordCases) cookies.push_back(c.cookie);
    for (int i = 0; i < 20; ++i) cookies.push_back("Filler text of the kind nobody looks for.\n");
    engine.SetFileTable({Make("w.dat", cookies, GetParam())});
    for (std::uint32_t i = 0; i < std::size(kWordCases); ++i) {
        const auto& c = kWordCases[i];
        const auto hits = FindAllPlaces(c.query, c.mode);
        const bool found = std::find(hits.begin(), hits.end(), Place{0, i}) != hits.end();
        EXPECT_EQ(found, c.matches) << "query [" << c.query << "] cookie [" << c.cookie << "]";
    }
    EXPECT_TRUE(scripted.messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(BlocksAndSpeedup, Words, ::testing::Bool(), test::SourceName);

TEST(QueryWords, SplitQuotesCaseAndLimits) {
    test::ScriptedSeam seam;
    CCookieEngine engine(seam.seam());
    CSearchEngine search(engine);
    struct {
        std::string query;
        std::vector<std::string> words;
    } cases[] = {
        {"  Hello   WORLD ", {"hello", "world"}},
        {"'it' \"a\" \"quoted\" \"open '", {"it", "\"a\"", "quoted", "open", "'"}},
        {"tab\tinside", {"tab\tinside"}},
        {"   ", {}},
        {"", {}},
        // Folded by Unicode's rules; a word that is not UTF-8 is one no text word equals.
        {"\xC3\x89t\xC3\xA9 \xff", {"\xC3\xA9t\xC3\xA9", ""}},
    };
    for (const auto& c : cases) {
        search.SetQueryText(c.query);
        EXPECT_EQ(search.QueryWords(), c.words) << c.query;
    }

    std::string many;
    for (int i = 0; i < 150; ++i) many += "w" + std::to_string(i) + " ";
    search.SetQueryText(many);
    const auto words = search.QueryWords();
    ASSERT_EQ(words.size(), CSearchEngine::kMaxWords);
    EXPECT_EQ(words.back(), "w99");

    search.SetQueryText(std::string(600, 'x'));
    EXPECT_EQ(search.QueryText().size(), CSearchEngine::kMaxQueryLength);
    // A UTF-8 character that the limit would cut in two goes whole.
    search.SetQueryText(std::string(510, 'x') + "\xC3\xA9" + "y");
    EXPECT_EQ(search.QueryText(), std::string(510, 'x'));
    // A single-byte code page character at the limit stays.
    search.SetQueryText(std::string(510, 'x') + "\xE9" + "y");
    EXPECT_EQ(search.QueryText(), std::string(510, 'x') + "\xE9");
}

TEST_F(SearchTest, OnlyTheFirstHundredWordsCount) {
    std::string cookie;
    for (int i = 0; i < 100; ++i)
        cookie += {static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26), ' '};
    const std::string query = cookie + "absent";
    engine.SetFileTable({Make("m.dat", {cookie + "\n", "aa ab\n"})});
    EXPECT_EQ(FindAllPlaces(query, kAll), (std::vector<Place>{{0, 0}}));
}

struct PreviewCase {
    const char* cookie;
    const char* preview;
};

const PreviewCase kPreviews[] = {
    {"Hello\tworld\n100% sure\n", "Hello world 100  sure ..."},
    {"Short\n", "Short ..."},
    {"This cookie runs on for longer than fifty-two characters do.\n",
     "This cookie runs on for longer than fifty-two charac..."},
    // A UTF-8 character at the cut is left out whole; a single-byte one stays.
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xC3\xA9tude\n",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..."},
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xE9tude\n",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xE9..."},
    {"%%\n", nullptr},  // stands for an empty cookie: two delimiter lines in a row
};

class Previews : public SearchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Previews, AreTheCookiesBeginningWithBlanksForLineEnds) {
    std::vector<std::string> cookies;
    for (const auto& c : kPreviews) cookies.push_back(c.preview ? c.cookie : "");
    for (int i = 0; i < 20; ++i) cookies.push_back("Filler text of the kind nobody looks for.\n");
    engine.SetFileTable({Make("p.dat", cookies, GetParam())});
    search.SetQueryText("");
    search.FindAll();
    ASSERT_EQ(search.HitCount(), cookies.size());
    for (std::size_t i = 0; i < std::size(kPreviews); ++i)
        EXPECT_EQ(search.Hit(i).preview, kPreviews[i].preview ? kPreviews[i].preview : "...") << i;
}

INSTANTIATE_TEST_SUITE_P(BlocksAndSpeedup, Previews, ::testing::Bool(), test::SourceName);

}  // namespace
}  // namespace qp
