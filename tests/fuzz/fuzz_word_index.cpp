// SPDX-License-Identifier: MIT
// Any bytes as the decoded blocks of a cookie file: the word index made from them must name
// every cookie in which the scan finds a match, for words of the blocks themselves and for the
// query the input ends with, in both modes, and the text cache made with it must give every
// cookie as the scan meets it: blocks put together from its cookies are found the same. And any
// bytes as an index file or as a text cache must be refused or read without a fault.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/CookieEngine.h"
#include "core/search/BlockSource.h"
#include "core/search/SearchEngine.h"
#include "core/search/WordIndex.h"
#include "tests/fuzz/FuzzSeam.h"

namespace {

using namespace qp;

constexpr std::uint32_t kPerBlock = 100;

// Serves the input's blocks as the decoded blocks of one file.
class Blocks : public IBlockSource {
public:
    std::vector<std::string> texts;
    std::uint32_t cookies = 0;
    OpenedFile Open(std::int32_t) override { return {true, cookies, false, "fuzz.dat"}; }
    Block Decode(std::uint32_t b) override {
        if (b >= texts.size()) return {};
        return {texts[b], BlockStatus::Ok};
    }
    void Close() override {}
};

// The cookies Find All lists for `query`, and their previews.
std::vector<std::uint32_t> ScanCookies(CSearchEngine& search, const std::string& query,
                                       SearchMode mode, std::vector<std::string>* previews = nullptr) {
    search.SetMode(mode);
    search.SetQueryText(query);
    search.FindAll();
    std::vector<std::uint32_t> out;
    for (const auto& h : search.Hits()) {
        out.push_back(static_cast<std::uint32_t>(h.cookie));
        if (previews) previews->push_back(h.preview);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    // The input up to the last NUL is the text of the blocks, cut at each 0x01 byte; after it
    // comes a query. Few delimiter lines would leave most blocks empty, so "%\n" stands for
    // a delimiter line as well.
    const std::size_t nul = in.rfind('\0');
    std::string text(in.substr(0, nul == std::string_view::npos ? in.size() : nul));
    const std::string query(nul == std::string_view::npos ? "" : in.substr(nul + 1));
    Blocks source;
    std::string block;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\x01') {
            source.texts.push_back(block);
            block.clear();
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '\n') {
            block += "%%\n";
            ++i;
        } else {
            block += text[i];
        }
    }
    const auto blocks = static_cast<std::uint32_t>(source.texts.size());
    // The last block may serve fewer cookies than 100.
    source.cookies = (blocks - 1) * kPerBlock + 1 + data[0] % kPerBlock;

    CookieFileIdentity id;
    id.size = 1u << 30;
    id.cookies = source.cookies;
    WordIndexBuilder builder(id, nullptr, true);
    for (const auto& t : source.texts) builder.AddBlock(t);
    if (!builder.Complete()) __builtin_trap();
    const std::string textBytes = builder.EncodeText("/fuzz.dat");
    WordIndex index;
    if (index.Parse(builder.Encode("/fuzz.dat", TextCache::SumOf(textBytes)), "/fuzz.dat", id) !=
        WordIndex::LoadStatus::Ok)
        __builtin_trap();
    TextCache cache;
    if (cache.Parse(textBytes, "/fuzz.dat", id) != TextCache::LoadStatus::Ok ||
        cache.Sum() != index.TextSum())
        __builtin_trap();
    // The blocks again, each put together from its cookies as the text cache gives them.
    Blocks fromText;
    fromText.cookies = source.cookies;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        std::string t;
        for (std::uint32_t k = b * kPerBlock; k < std::min(source.cookies, (b + 1) * kPerBlock); ++k) {
            const auto cookie = cache.Cookie(k);
            if (!cookie) __builtin_trap();
            t += *cookie;
        }
        fromText.texts.push_back(std::move(t));
    }
    // The same cookies again from a fresh cache, asked for in an order and with hints of how
    // far to decode that the input chooses: every cookie comes out as before.
    {
        TextCache hinted;
        if (hinted.Parse(textBytes, "/fuzz.dat", id) != TextCache::LoadStatus::Ok) __builtin_trap();
        std::uint32_t k = 0;
        for (std::size_t step = 0; step < 64 && source.cookies > 0; ++step) {
            const std::uint8_t r = data[step % size];
            k = (k + r) % source.cookies;
            const std::uint32_t through = k + (r & 0x0F) * (r >> 6);
            const auto hintedText = hinted.Cookie(k, through);
            const auto plain = cache.Cookie(k);
            if (!hintedText || !plain || *hintedText != *plain) __builtin_trap();
        }
    }

    fuzz::FuzzSeam seam;
    CCookieEngine engine(seam.seam());
    engine.SetFileTable({"fuzz.dat"});
    CSearchEngine search(engine, &source), again(engine, &fromText);
    search.SetUseIndex(false);
    again.SetUseIndex(false);
    try {
        // Words of the blocks, as queries of one and of two words, and the input's query.
        std::vector<std::string> queries{query};
        for (std::size_t at = 0; at < text.size() && queries.size() < 12; at += 1 + text.size() / 10) {
            const std::size_t end = text.find_first_of(" \n\x01", at);
            std::string w = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!queries.empty() && !w.empty()) queries.push_back(queries.back() + " " + w);
            queries.push_back(w);
        }
        for (const auto& q : queries) {
            search.SetQueryText(q);
            const std::vector<std::string> words = search.QueryWords();
            if (words.empty()) continue;
            for (const SearchMode mode : {SearchMode::MatchAll, SearchMode::MatchAny}) {
                std::vector<std::string> previews, previewsAgain;
                const auto found = ScanCookies(search, q, mode, &previews);
                const auto named = index.Candidates(words, mode == SearchMode::MatchAll);
                if (!std::includes(named.begin(), named.end(), found.begin(), found.end()))
                    __builtin_trap();
                if (ScanCookies(again, q, mode, &previewsAgain) != found || previewsAgain != previews)
                    __builtin_trap();
            }
        }
    } catch (const fuzz::ProcessEnded&) {
    }

    // The input itself as an index file.
    WordIndex junk;
    if (junk.Parse(std::string(in), "/fuzz.dat", id) == WordIndex::LoadStatus::Ok) {
        const auto b = junk.Cookies(query);
        if (!std::is_sorted(b.begin(), b.end())) __builtin_trap();
    }
    // And as a text cache, whole and written over the chunks of the good one (whose header
    // and table then still hold).
    TextCache junkText;
    if (junkText.Parse(std::string(in), "/fuzz.dat", id) == TextCache::LoadStatus::Ok)
        for (std::uint32_t k = 0; k < id.cookies && k < 1000; ++k) (void)junkText.Cookie(k);
    std::string spoiled = textBytes;
    const std::size_t from = spoiled.size() - std::min(spoiled.size(), in.size());
    spoiled.replace(from, spoiled.size() - from, in.substr(0, spoiled.size() - from));
    if (junkText.Parse(spoiled, "/fuzz.dat", id) == TextCache::LoadStatus::Ok)
        for (std::uint32_t k = 0; k < id.cookies && k < 1000; ++k) (void)junkText.Cookie(k);
    return 0;
}
