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

// Words of every script. Each cookie is its own file's text in UTF-8, unless it says "1252:",
// which marks bytes of the Windows-1252 code page. Queries are UTF-8, as the dialog and the
// command line give them.
const WordCase kScriptCases[] = {
    // German: capitals of every letter, sharp s folded to ss, a word ending in a letter
    {"\u00dcber", kAll, "\u00fcber den Wolken\n", true},
    {"\u00fcber", kAll, "\u00dcBER ALLES\n", true},
    {"M\u00c4DCHEN", kAll, "Das M\u00e4dchen, das lacht.\n", true},
    {"gewi\u00df", kAll, "So gewi\u00df.\n", true},
    {"GEWISS", kAll, "So gewi\u00df.\n", true},
    {"Gr\u00f6\u00dfe", kAll, "IN VOLLER GR\u00d6SSE\n", true},
    {"liebe", kAll, "\u201eLiebe\u201c, sagte sie\n", false},  // what a word begins with stays
    {"liebe", kAll, "Die Liebe\u201c \u2014 sagte sie\n", true},  // what it ends with goes
    // French, also from a Windows-1252 file
    {"caf\u00e9", kAll, "Un CAF\u00c9 cr\u00e8me !\n", true},
    {"CR\u00c8ME", kAll, "1252:Un caf\xe9 cr\xe8me\n", true},
    {"caf\u00e9", kAll, "1252:Un caf\xe9, s'il vous pla\xeet\n", true},
    {"c\u0153ur", kAll, "1252:De tout C\x8cUR\x85\n", true},
    {"bonjour", kAll, "Il dit : Bonjour\u00bb\n", true},
    // combining accents against precomposed letters, both ways round
    {"caf\u00e9", kAll, "un cafe\u0301 noir\n", true},
    {"cafe\u0301", kAll, "un caf\u00e9 noir\n", true},
    {"cafe", kAll, "un cafe\u0301 noir\n", false},
    // Turkish: Unicode's default folding, so dotless \u0131 is a letter of its own
    {"\u0131l\u0131k", kAll, "\u0131l\u0131k bir g\u00fcn\n", true},
    {"ILIK", kAll, "\u0131l\u0131k bir g\u00fcn\n", false},
    {"istanbul", kAll, "ISTANBUL'da\n", false},  // ASCII: the apostrophe ends no word
    {"istanbul", kAll, "ISTANBUL da\n", true},
    // Greek: final sigma is sigma
    {"\u03bb\u03cc\u03b3\u03bf\u03c2", kAll, "\u039b\u038c\u0393\u039f\u03a3!\n", true},
    {"\u039b\u038c\u0393\u039f\u03a3", kAll, "\u03bf \u03bb\u03cc\u03b3\u03bf\u03c3\n", true},
    // Russian
    {"\u043b\u044e\u0431\u043e\u0432\u044c", kAll,
     "\u041b\u042e\u0411\u041e\u0412\u042c, \u0433\u043e\u0432\u043e\u0440\u044f\u0442...\n", true},
    {"\u041b\u042e\u0411\u041e\u0412\u042c", kAll, "\u043b\u044e\u0431\u043e\u0432\u044c\u00bb\n", true},
    {"\u043b\u044e\u0431\u043e\u0432\u044c", kAll, "\u043b\u044e\u0431\u043e\u0432\u044c\u044e\n", false},
    {"\u0451\u043b\u043a\u0430", kAll, "\u0401\u043b\u043a\u0430 \u0433\u043e\u0440\u0438\u0442\n", true},
    // Chinese and Japanese: no spaces, words found by the dictionary
    {"\u6708\u5149", kAll, "\u5e8a\u524d\u660e\u6708\u5149\uff0c\u7591\u662f\u5730\u4e0a\u971c\u3002\n", true},
    {"\u660e\u6708", kAll, "\u5e8a\u524d\u660e\u6708\u5149\uff0c\u7591\u662f\u5730\u4e0a\u971c\u3002\n",
     false},  // the dictionary reads this line as 床 前 明 月光
    {"\u4e3e\u5934 \u660e\u6708", kAll, "\u4e3e\u5934\u671b\u660e\u6708\uff0c\u4f4e\u5934\u601d\u6545\u4e61\u3002\n", true},
    {"\u660e\u6708", kAll, "\u660e\u5929\u518d\u8bf4\n", false},
    {"\u6771\u4eac", kAll, "\u6771\u4eac\u306b\u884c\u304d\u307e\u3059\u3002\n", true},
    {"\u30b3\u30fc\u30d2\u30fc", kAll, "\u671d\u306f\u30b3\u30fc\u30d2\u30fc\u3092\u98f2\u3080\n", true},
    {"tokyo", kAll, "Tokyo\u6771\u4eac\n", true},  // a Latin word beside Han is a word
    // Unicode's other spaces cut words; a tab still does not
    {"dog", kAll, "a\u00a0dog\u00a0barks\n", true},
    {"dog", kAll, "1252:a\xa0" "dog\xa0" "barks\n", true},
    {"\u6708", kAll, "\u6708\u3000\u5149\n", true},
    // what cleaning takes off: symbols (with the marks on them), digits of other scripts,
    // dashes; never letters or the accents on them
    {"love", kAll, "love\u2764\ufe0f\n", true},
    {"abc", kAll, "abc\u0663\u0664\n", true},
    {"\u0baa\u0bc1", kAll, "\u0baa\u0bc1\u0022\n", true},  // a vowel sign after its letter stays
    {"\u0663\u0664", kAny, "\u0663\u0664 alone\n", false},
    {"wait", kAll, "wait\u2026 what\u2014\n", true},
    // a cookie that mixes scripts, in both modes
    {"hello \u043c\u0438\u0440 \u4e16\u754c", kAll, "Hello, \u043c\u0438\u0440! \u4e16\u754c\u3002\n", true},
    {"zzz \u043c\u0438\u0440", kAny, "Hello, \u043c\u0438\u0440!\n", true},
    // queries that can match nothing
    {"!!!", kAny, "Stop!!! Now!!!\n", false},
    {"\u00bb\u00ab", kAny, "\u00ab\u00bb \u00bb\u00ab\n", false},
    {"\xc3\x28", kAny, "1252:\xc3\x28 junk\n", false},  // not UTF-8
};

class ScriptWords : public SearchTest, public ::testing::WithParamInterface<bool> {};

// Each case's cookie stands in a file with many others; the same queries then go through a
// word index too (the first search makes it), which must find what the scan finds.
TEST_P(ScriptWords, EveryScriptMatchesAsTheRulesSay) {
    std::vector<std::string> cookies;
    for (const auto& c : kScriptCases) {
        std::string text = c.cookie;
        if (text.rfind("1252:", 0) == 0) text.erase(0, 5);
        cookies.push_back(text);
    }
    for (int i = 0; i < 20; ++i) cookies.push_back("Filler text of the kind nobody looks for.\n");
    engine.SetFileTable({Make("s.dat", cookies, GetParam())});
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t i = 0; i < std::size(kScriptCases); ++i) {
            const auto& c = kScriptCases[i];
            const auto hits = FindAllPlaces(c.query, c.mode);
            const bool found = std::find(hits.begin(), hits.end(), Place{0, i}) != hits.end();
            EXPECT_EQ(found, c.matches) << "pass " << pass << " query [" << c.query << "] cookie ["
                                        << c.cookie << "]";
        }
    }
    EXPECT_TRUE(scripted.messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(BlocksAndSpeedup, ScriptWords, ::testing::Bool(), test::SourceName);

// A word of 1,000 letters beyond ASCII is cut, folded and indexed like any other; no query is
// that long, so it never matches, and the words around it still do.
TEST_F(SearchTest, AThousandLetterWordIsJustAWord) {
    std::string giant;
    for (int i = 0; i < 1000; ++i) giant += "\u0416";
    std::vector<std::string> cookies(150, "filler\n");
    cookies[120] = "before " + giant + " after\n";
    engine.SetFileTable({Make("g.dat", cookies)});
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(FindAllPlaces("after", SearchMode::MatchAll), (std::vector<Place>{{0, 120}}));
        EXPECT_TRUE(FindAllPlaces(giant.substr(0, 510), SearchMode::MatchAll).empty());
    }
}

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
