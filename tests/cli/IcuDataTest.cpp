// SPDX-License-Identifier: MIT
// quiplark-cli's ICU code without ICU's data: the data loader refuses every library that holds
// no data package of this ICU, and the words of a search are then still sound. Case folding,
// normalization and script properties are built into ICU's code; the word breaker is not made,
// and the runs of scripts written without spaces are words as a whole.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/IcuData.h"
#include "core/platform/UnicodeText.h"
#include "core/search/WordIndex.h"
#include "core/search/Words.h"

namespace qp {
namespace {

constexpr const char* kMissing = "libquiplark-no-such-library.so.1";

TEST(IcuDataLoader, RefusesLibrariesWithoutThisIcusPackage) {
    const struct {
        const char* library;
        const char* what;
    } cases[] = {
        {kMissing, "a library that is not there"},
        {"/nonexistent/libicudata.so.72", "a path that is not there"},
        {"libc.so.6", "a library without the data symbol"},
        {QUIPLARK_BAD_PACKAGE, "the data symbol over bytes that are no data package"},
    };
    for (const auto& c : cases) EXPECT_FALSE(cli::LoadIcuData(c.library)) << c.what;
}

std::vector<std::string> TextWords(const std::string& line) {
    std::vector<std::string> out;
    words::ForEachWord(
        line.data(), line.data() + line.size(), [] { return words::Encoding::Utf8; },
        [&out](const char* b, const char* e) {
            std::string w(b, e);
            for (char& ch : w)
                ch = static_cast<char>(words::kLower[static_cast<unsigned char>(ch)]);
            out.push_back(w);
            return false;
        });
    return out;
}

// One test, since the loader runs once per process.
TEST(UnicodeDataMissing, LoaderRunsOnceAndWordsAreStillSound) {
    static std::atomic<int> calls{0};
    text::SetUnicodeDataLoader([] {
        ++calls;
        return cli::LoadIcuData(kMissing);
    });
    // Searches on several threads at once (the index is made on the workers): one loading.
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { (void)words::QueryWords("\u660e\u6708", 4); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(text::EnsureUnicodeData());
    EXPECT_EQ(calls.load(), 1);

    const struct {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        // no breaker: a run of Han (with the Hiragana beside it) is one word; punctuation
        // between runs still cuts them and is cleaned off
        {"\u4e3e\u5934\u671b\u660e\u6708\uff0c\u4f4e\u5934\u601d\u6545\u4e61\u3002",
         {"\u4e3e\u5934\u671b\u660e\u6708", "\u4f4e\u5934\u601d\u6545\u4e61"}},
        {"\u6771\u4eac\u306b\u884c\u304d\u307e\u3059",
         {"\u6771\u4eac\u306b\u884c\u304d\u307e\u3059"}},
        {"Tokyo\u6771\u4eac", {"tokyo", "\u6771\u4eac"}},
        // what ICU's code holds without data: full case folding, normalization, categories
        {"\u00dcber GR\u00d6SSE Stra\u00dfe!", {"\u00fcber", "gr\u00f6sse", "strasse"}},
        {"U\u0308nlu\u0308 \u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3",
         {"\u00fcnl\u00fc", "\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c3"}},
        {"\u00ablove\u00bb \u043b\u044e\u0431\u043e\u0432\u044c\u2014",
         {"\u00ablove", "\u043b\u044e\u0431\u043e\u0432\u044c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TextWords(c.line), c.words) << c.line;
    // A query is cut the same way, so a whole run still finds itself.
    EXPECT_EQ(words::QueryWords("\u4e3e\u5934\u671b\u660e\u6708 \u00dcBER", 8),
              (std::vector<std::string>{"\u4e3e\u5934\u671b\u660e\u6708", "\u00fcber"}));
    EXPECT_EQ(text::FoldCase("STRA\u00dfE \u0130"), "strasse i\u0307");
    EXPECT_EQ(text::Nfc("A\u030a"), "\u00c5");
    // Words cut without the rules go into no index: it would be kept, and a later search
    // with the rules would miss them.
    CookieFileIdentity id;
    id.size = 1u << 20;
    id.cookies = 2;
    WordIndexBuilder builder(id);
    builder.AddBlock("\u4e3e\u5934\u671b\u660e\u6708\n%%\nTokyo\n%%\n");
    ASSERT_TRUE(builder.Complete());
    EXPECT_EQ(builder.Encode("/x/a.dat"), "");
}

}  // namespace
}  // namespace qp
