// SPDX-License-Identifier: MIT
// The word index and its text cache: the words the index takes from a block are the words the
// matcher meets there; it names every cookie that holds a word; the text cache gives every
// cookie as the scanner cuts it; an index file or text cache that is cut short, junk, damaged,
// made from another file or not a file at all is never used; searches with them find what
// searches without them find, make them as they go, make them again when they are no good,
// keep them between runs, and leave none half made; orphans are cleared at most once a day.
#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/search/SearchEngine.h"
#include "core/search/WordIndex.h"
#include "tests/unit/search/SearchFixture.h"

namespace qp {
namespace {

using test::Place;
constexpr auto kAll = SearchMode::MatchAll;
constexpr auto kAny = SearchMode::MatchAny;

// Six words of a small vocabulary for cookie `n`, as cookie files hold them: many words
// that come back again and again.
std::string Sentence(int n) {
    static const char* const kWords[] = {
        "the", "a", "of", "cat", "dog", "house", "runs", "sleeps", "and", "never", "when",
        "rain", "falls", "quietly", "old", "new", "moon", "river", "stone", "bird", "sings",
        "is", "was", "under", "over", "light", "dark", "green", "blue", "tree"};
    std::string s;
    unsigned x = static_cast<unsigned>(n) * 2654435761u + 12345u;
    for (int i = 0; i < 6; ++i) {
        x = x * 1103515245u + 12345u;
        s += std::string(i ? " " : "") + kWords[(x >> 16) % std::size(kWords)];
    }
    return s;
}

// A line of words for cookie `n` as prose has them: a vocabulary of 3,000 made-up words, a few
// of them met often and most seldom, so that the cookie files, their indexes and text caches
// stand to one another about as they do for real collections.
std::string Prose(int n) {
    static const std::vector<std::string> vocabulary = [] {
        const char letters[] = "etaoinshrdlucmfwypvbgk";
        std::vector<std::string> v;
        unsigned x = 12345;
        auto next = [&x] { return (x = x * 1103515245u + 12345u) >> 16; };
        for (int i = 0; i < 3000; ++i) {
            std::string w(3 + next() % 7, ' ');
            for (char& c : w) c = letters[next() % (sizeof letters - 1)];
            v.push_back(w);
        }
        return v;
    }();
    unsigned x = static_cast<unsigned>(n) * 2654435761u + 99u;
    auto next = [&x] { return (x = x * 1103515245u + 12345u) >> 16; };
    std::string s;
    const unsigned words = 12 + next() % 20;
    for (unsigned i = 0; i < words; ++i) {
        const double u = next() / 65536.0;
        s += (i ? " " : "") + vocabulary[static_cast<std::size_t>(u * u * u * 2999)];
    }
    return s;
}

// The decoded text of a block of the given cookies (LF line ends, "%%" lines).
std::string BlockText(const std::vector<std::string>& cookies, const std::string& tail = "") {
    std::string t;
    for (const auto& c : cookies) t += c + "%%\n";
    return t + tail;
}

CookieFileIdentity FakeIdentity(std::uint32_t cookies) {
    CookieFileIdentity id;
    id.device = 7;
    id.inode = 11;
    id.size = 1000000;
    id.modifiedNs = 123456789;
    id.created = 42;
    id.cookies = cookies;
    return id;
}

WordIndex Build(const std::vector<std::string>& blocks, std::uint32_t cookies,
                const std::string& path = "/x/a.dat") {
    const CookieFileIdentity id = FakeIdentity(cookies);
    WordIndexBuilder b(id);
    for (const auto& text : blocks) b.AddBlock(text);
    EXPECT_TRUE(b.Complete());
    WordIndex index;
    EXPECT_EQ(index.Parse(b.Encode(path), path, id), WordIndex::LoadStatus::Ok);
    return index;
}

TEST(WordIndexWords, TheIndexTakesTheWordsTheMatcherMeets) {
    // Block 0 holds two cookies; block 1 the third one and a tail that belongs to no cookie.
    std::vector<std::string> first(100, "filler\n");
    first[0] = "The Dog! barks at (cats) in 1984\r\n";
    first[1] = "\"hello\" 'no' 'a' tab\tinside caf\xC3\xA9\n";
    const std::vector<std::string> blocks{BlockText(first),
                                          BlockText({"last %% token here\n"}, "tailword\n")};
    const WordIndex index = Build(blocks, 101);
    struct Case {
        const char* query;  // as normalised query words are: small letters, no outer quotes
        std::vector<std::uint32_t> blocks;
    };
    const Case cases[] = {
        {"dog", {0}},          {"the", {0}},     {"barks", {0}},    {"(cats", {0}},
        {"cats", {}},          {"1984", {}},     {"hello", {0}},    {"no", {0}},
        {"'no'", {}},          {"'a", {0}},      {"a", {}},         {"tab\tinside", {0}},
        {"tab", {}},           {"caf", {}},      {"caf\xC3\xA9", {0}},
        {"filler", {0}},       {"last", {1}},    {"token", {1}},    {"here", {1}},
        {"tailword", {}},      {"%%", {}},       {"dog!", {}},      {"absent", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(index.Blocks(c.query), c.blocks);
    }
    // Words too long for any query are left out; a word at the limit is kept.
    const std::string limit(WordIndex::kLongestWord, 'q');
    const WordIndex longWords = Build({BlockText({limit + " " + limit + "q\n"})}, 1);
    EXPECT_EQ(longWords.Blocks(limit), (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(longWords.Blocks(limit + "q").empty());
}

TEST(WordIndexWords, CandidatesAreCookiesIntersectedInMatchAllModeAndUnitedInMatchAnyMode) {
    // 12 blocks: "common" in every cookie, "even" in cookie 5 of the even blocks and in cookie
    // 650, "third" in cookie 50 of every third block, "lone" in cookie 799 only.
    const std::uint32_t blocks = 12;
    std::vector<std::string> texts;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        std::vector<std::string> cookies(100, "common words\n");
        if (b % 2 == 0) cookies[5] += "even\n";
        if (b % 3 == 0) cookies[50] += "third\n";
        if (b == 6) cookies[50] += "even\n";
        if (b == 7) cookies[99] += "lone\n";
        texts.push_back(BlockText(cookies));
    }
    const WordIndex index = Build(texts, blocks * 100);
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(index.Candidates({"even", "third"}, true), (V{650}));
    EXPECT_EQ(index.Candidates({"even", "third"}, false),
              (V{5, 50, 205, 350, 405, 605, 650, 805, 950, 1005}));
    EXPECT_EQ(index.Candidates({"lone", "lone"}, true), (V{799}));
    EXPECT_EQ(index.Candidates({"lone", "absent"}, true), V{});
    EXPECT_EQ(index.Candidates({"lone", "absent"}, false), (V{799}));
    EXPECT_EQ(index.Candidates({"common"}, true).size(), blocks * 100);
    EXPECT_EQ(index.Blocks("third"), (V{0, 3, 6, 9}));
}

TEST(WordIndexWords, TheTextCacheHoldsEachCookieAsTheBlockScannerCutsIt) {
    // Block 0: a cookie with CR LF line ends, one with a "%%" inside a line, and so on; block 1
    // ends before its third cookie's delimiter line, so that cookie and the ones after have no
    // text; a tail after the last delimiter belongs to no cookie.
    // Cookies of some 300 bytes, so that a block takes more than one chunk.
    const std::string filler = Prose(1) + " " + Prose(2) + " " + Prose(3) + "\n";
    ASSERT_GT(filler.size(), 250u);
    std::vector<std::string> first(100, filler);
    first[0] = "The Dog! barks\r\nline two\r\n";
    first[1] = "a %% in a line\n";
    first[99] = std::string(20000, 'x') + "\n";  // a cookie longer than a chunk's text
    const std::vector<std::string> blocks{BlockText(first),
                                          BlockText({"one\n", "two\n"}, "cut off\n")};
    const CookieFileIdentity id = FakeIdentity(105);
    WordIndexBuilder b(id, nullptr, true);
    for (const auto& text : blocks) b.AddBlock(text);
    const std::string bytes = b.EncodeText("/x/a.dat");
    TextCache cache;
    ASSERT_EQ(cache.Parse(bytes, "/x/a.dat", id), TextCache::LoadStatus::Ok);
    EXPECT_LT(bytes.size(), 40000u) << "compressed";
    EXPECT_EQ(cache.Cookie(0), "The Dog! barks\r\nline two\r\n%%\n");
    EXPECT_EQ(cache.Cookie(1), "a %% in a line\n%%\n");
    for (std::uint32_t k = 2; k < 99; ++k) EXPECT_EQ(cache.Cookie(k), filler + "%%\n") << k;
    EXPECT_EQ(cache.Cookie(99), std::string(20000, 'x') + "\n%%\n");
    EXPECT_EQ(cache.Cookie(100), "one\n%%\n");
    EXPECT_EQ(cache.Cookie(101), "two\n%%\n");
    for (std::uint32_t k = 102; k < 105; ++k) EXPECT_EQ(cache.Cookie(k), "") << k;
    EXPECT_EQ(cache.Cookie(105), std::nullopt);
    EXPECT_EQ(cache.Cookie(0), "The Dog! barks\r\nline two\r\n%%\n") << "back to a chunk read before";
    // A chunk is decoded only as far as the caller says it will read on: whatever the order of
    // the asks and however far the hint reaches (short of the cookie, past its chunk, past
    // the file), each cookie comes out whole.
    auto expected = [&](std::uint32_t k) -> std::string {
        if (k == 0) return "The Dog! barks\r\nline two\r\n%%\n";
        if (k == 1) return "a %% in a line\n%%\n";
        if (k < 99) return filler + "%%\n";
        if (k == 99) return std::string(20000, 'x') + "\n%%\n";
        if (k == 100) return "one\n%%\n";
        if (k == 101) return "two\n%%\n";
        return "";
    };
    struct Ask {
        std::uint32_t cookie, through;
    };
    const std::vector<std::vector<Ask>> orders = {
        {{2, 5}, {3, 5}, {5, 5}, {6, 5}, {40, 5}, {4, 5}},  // past the hint, then back
        {{10, 0}, {11, 0}, {12, 11}, {98, 99}, {99, 99}, {97, 99}},
        {{0, 104}, {50, 104}, {99, 104}, {101, 104}, {103, 104}, {1, 104}},
        {{60, 2}, {59, 2}, {2, 2}, {100, 200}, {101, 0}},
    };
    for (std::size_t o = 0; o < orders.size(); ++o) {
        TextCache fresh;
        ASSERT_EQ(fresh.Parse(bytes, "/x/a.dat", id), TextCache::LoadStatus::Ok);
        for (const Ask& a : orders[o])
            EXPECT_EQ(fresh.Cookie(a.cookie, a.through), expected(a.cookie))
                << "order " << o << ", cookie " << a.cookie << " through " << a.through;
    }
    // Another file's identity, another path: not this file's cache.
    CookieFileIdentity other = id;
    other.changedNs += 1;
    EXPECT_EQ(TextCache().Parse(bytes, "/x/a.dat", other), TextCache::LoadStatus::Stale);
    EXPECT_EQ(TextCache().Parse(bytes, "/x/b.dat", id), TextCache::LoadStatus::Stale);
    // The index names the text cache made with it.
    WordIndex index;
    ASSERT_EQ(index.Parse(b.Encode("/x/a.dat", TextCache::SumOf(bytes)), "/x/a.dat", id),
              WordIndex::LoadStatus::Ok);
    EXPECT_EQ(index.TextSum(), cache.Sum());
    EXPECT_NE(cache.Sum(), 0u);
}

// --- Index files that must not be used ---------------------------------------------------

class IndexFiles : public test::SearchTest {
protected:
    std::string Cache() const { return dir.path() + "/cache/quiplark"; }

    // The index file of `dat` as the search names it.
    std::string IndexOf(const std::string& dat) {
        const auto id = IdentityOf(dat);
        EXPECT_TRUE(id.has_value());
        return WordIndexPath(Cache(), AbsolutePath(dat), *id);
    }

    // Its text cache.
    std::string TextOf(const std::string& dat) {
        const auto id = IdentityOf(dat);
        EXPECT_TRUE(id.has_value());
        return TextCachePath(Cache(), AbsolutePath(dat), *id);
    }

    WordIndex::LoadStatus Load(const std::string& dat) {
        WordIndex index;
        const auto id = IdentityOf(dat);
        return index.Load(IndexOf(dat), AbsolutePath(dat), *id);
    }

    std::vector<std::string> IndexFilesOnDisk() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Cache(), ec))
            if (e.path().extension() == ".qwi") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Three files with hits of "target" and "other" here and there.
    std::vector<std::string> ThreeFiles() {
        std::vector<std::string> a, b, c;
        for (int i = 0; i < 450; ++i)
            a.push_back(Prose(i) + (i % 97 == 5 ? " Target!\n" : "\n"));
        for (int i = 0; i < 230; ++i)
            b.push_back(i == 201 ? "other target\n" : Prose(i + 1000) + "\n");
        for (int i = 0; i < 310; ++i)
            c.push_back(i % 150 == 0 ? "\"other\" words\n" : Prose(i + 2000) + "\n");
        return {Make("a.dat", a), Make("b.dat", b), Make("c.dat", c)};
    }

    struct Result {
        std::vector<Place> places;
        std::vector<std::string> previews;
        std::vector<std::string> messages;
        bool operator==(const Result&) const = default;
    };
    Result FindAll(const std::string& query, SearchMode mode, bool useIndex = true) {
        search.SetUseIndex(useIndex);
        scripted.messages.shown.clear();
        Result r;
        r.places = FindAllPlaces(query, mode);
        for (const auto& h : search.Hits()) r.previews.push_back(h.preview);
        for (const auto& m : scripted.messages.shown) r.messages.push_back(m.text);
        search.SetUseIndex(true);
        return r;
    }
};

TEST_F(IndexFiles, AFirstSearchMakesTheIndexesAndTheNextUsesThemWithTheSameResults) {
    const auto files = ThreeFiles();
    engine.SetFileTable(files);
    const Result scan = FindAll("target", kAll, false);
    EXPECT_TRUE(IndexFilesOnDisk().empty()) << "a search without indexes makes none";
    EXPECT_EQ(FindAll("target", kAll), scan);
    EXPECT_EQ(search.IndexesWritten(), files.size());
    EXPECT_EQ(search.FilesSearchedByIndex(), 0u);
    for (const auto& f : files) EXPECT_EQ(Load(f), WordIndex::LoadStatus::Ok) << f;
    for (const char* q : {"target", "TARGET other", "'other' target", "nothing absent"}) {
        for (const SearchMode mode : {kAll, kAny}) {
            SCOPED_TRACE(q);
            const Result indexed = FindAll(q, mode);
            EXPECT_EQ(search.FilesSearchedByIndex(), files.size());
            EXPECT_EQ(indexed, FindAll(q, mode, false));
            search.SetUseIndex(true);
            // Find Next meets the same cookies, one run after the other.
            EXPECT_EQ(FindNextPlaces(q, mode), indexed.places);
        }
    }
    // What a search with an index reads: the blocks that hold the words, not the others.
    EXPECT_EQ(FindAll("other", kAll).places, (std::vector<Place>{{1, 201}, {2, 0}, {2, 150}, {2, 300}}));
    EXPECT_EQ(search.IndexesWritten(), 0u);
}

TEST_F(IndexFiles, ABadIndexIsNeverTrustedAndIsMadeAgain) {
    const auto files = ThreeFiles();
    engine.SetFileTable(files);
    const Result expected = FindAll("target other", kAny, false);
    FindAll("target other", kAny);  // makes the indexes
    const std::string good = *fs::ReadFile(IndexOf(files[0]));
    ASSERT_GT(good.size(), 200u);
    // An index that names another file: the index of b.dat under a.dat's name.
    const std::string foreign = *fs::ReadFile(IndexOf(files[1]));
    std::string flipped = good;
    flipped[flipped.size() - 3] ^= 0x10;
    std::string flippedHeader = good;
    flippedHeader[20] ^= 1;  // the device
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> spoil;
        WordIndex::LoadStatus status;
    };
    auto write = [](std::string bytes) {
        return [bytes](const std::string& path) {
            fs::Remove(path);
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        };
    };
    const Case cases[] = {
        {"missing", [](const std::string& p) { fs::Remove(p); }, WordIndex::LoadStatus::Missing},
        {"empty", write(""), WordIndex::LoadStatus::Damaged},
        {"cut in the header", write(good.substr(0, 40)), WordIndex::LoadStatus::Damaged},
        {"cut in the body", write(good.substr(0, good.size() - 9)), WordIndex::LoadStatus::Damaged},
        {"one bit flipped in the body", write(flipped), WordIndex::LoadStatus::Damaged},
        {"another device in the header", write(flippedHeader), WordIndex::LoadStatus::Damaged},
        {"junk", write(std::string(good.size(), '\x5a')), WordIndex::LoadStatus::Damaged},
        {"longer", write(good + "more"), WordIndex::LoadStatus::Damaged},
        {"from another file", write(foreign), WordIndex::LoadStatus::Stale},
        {"a FIFO",
         [](const std::string& p) {
             fs::Remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         WordIndex::LoadStatus::Missing},
        {"a symbolic link to a good index",
         [this, &good, files](const std::string& p) {
             fs::Remove(p);
             dir.write("elsewhere.qwi", good);
             ASSERT_EQ(::symlink(dir.file("elsewhere.qwi").c_str(), p.c_str()), 0);
         },
         WordIndex::LoadStatus::Missing},
        {"a folder", [](const std::string& p) { fs::Remove(p); ::mkdir(p.c_str(), 0700); },
         WordIndex::LoadStatus::Missing},
    };
    const std::string path = IndexOf(files[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(path);
        EXPECT_EQ(Load(files[0]), c.status);
        // A fresh search engine, so that nothing of the good index is remembered.
        CSearchEngine fresh(engine);
        fresh.SetMode(kAny);
        fresh.SetQueryText("target other");
        scripted.messages.shown.clear();
        fresh.FindAll();
        std::vector<Place> got;
        for (const auto& h : fresh.Hits()) got.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
        EXPECT_EQ(got, expected.places);
        EXPECT_TRUE(scripted.messages.shown.empty());
        EXPECT_EQ(fresh.FilesSearchedByIndex(), files.size() - 1);
        // A FIFO or link in the index's place is replaced (the link, not what it names); a
        // folder is left where it is.
        if (std::string(c.what) != "a folder") {
            EXPECT_EQ(Load(files[0]), WordIndex::LoadStatus::Ok);
        }
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
}

TEST_F(IndexFiles, AFileReplacedUnderItsIndexIsSearchedAsItIsNow) {
    std::vector<std::string> before, after;
    for (int i = 0; i < 300; ++i) {
        before.push_back(Sentence(i) + "\n");
        after.push_back(Sentence(i + 500) + "\n");
    }
    before[10] = "gone target\n";
    after[250] = "fresh target\n";
    const std::string dat = Make("a.dat", before);
    engine.SetFileTable({dat});
    EXPECT_EQ(FindAll("target", kAll).places, (std::vector<Place>{{0, 10}}));
    ASSERT_EQ(Load(dat), WordIndex::LoadStatus::Ok);
    // Compiled again in its place (a new file under the old name) ...
    Make("a.dat", after);
    EXPECT_EQ(FindAll("target", kAll).places, (std::vector<Place>{{0, 250}}));
    EXPECT_EQ(search.FilesSearchedByIndex(), 0u);
    EXPECT_EQ(FindNextPlaces("target", kAll), (std::vector<Place>{{0, 250}}));
    // ... and written over in place, same file, other bytes.
    const std::string other = Make("b.dat", before);
    ASSERT_TRUE(fs::Exists(other));
    const std::string bytes = *fs::ReadFile(other);
    std::FILE* f = std::fopen(dat.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(::ftruncate(fileno(f), static_cast<off_t>(bytes.size())), 0);
    std::fclose(f);
    EXPECT_EQ(FindAll("target", kAll).places, (std::vector<Place>{{0, 10}}));
    EXPECT_EQ(search.FilesSearchedByIndex(), 0u);
    EXPECT_EQ(FindAll("target", kAll).places, (std::vector<Place>{{0, 10}}));
    EXPECT_EQ(search.FilesSearchedByIndex(), 1u);
    // ... and changed in place within one tick of the clock: same size, same times, same
    // header; a byte of its last block is other (with the checksum to match), so that block no
    // longer decodes. The index is not trusted: the scan meets the damage and says so.
    struct stat st {};
    ASSERT_EQ(::stat(dat.c_str(), &st), 0);
    std::string changed = *fs::ReadFile(dat);
    format::Header h;
    ASSERT_EQ(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
    const std::size_t block2 =
        format::kIndexOffset + h.indexSize +
        format::GetBE32(reinterpret_cast<const std::uint8_t*>(changed.data()) +
                        format::kIndexOffset + 8);
    for (std::size_t i = 0; i < 4; ++i) changed[block2 + 2 + i] ^= static_cast<char>(0x5A);
    changed.resize(changed.size() - format::kChecksumSize);
    format::PutBE32(changed, format::ByteSum(changed));
    f = std::fopen(dat.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(changed.data(), 1, changed.size(), f), changed.size());
    std::fclose(f);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, dat.c_str(), times, 0), 0);
    const Result scan = FindAll("target", kAll, false);
    ASSERT_EQ(scan.messages.size(), 1u) << "the change must be one the scan meets";
    EXPECT_EQ(FindAll("target", kAll), scan);
}

// A file written over in place with another cookie file of the same size, trailer, header
// fields and modification time: the blocks of 100 cookies are compressed each on its own, so
// the same cookies with two blocks swapped make a file of exactly the same size, and a few
// bytes of the comment field make its byte sum (the trailer) the same too. Only the status
// change time tells it from the file the index was made from.
TEST_F(IndexFiles, AFileWrittenOverInPlaceWithTheSameSizeTrailerAndTimeIsNotTrustedToItsIndex) {
    std::vector<std::string> x, y, z;
    for (int i = 0; i < 100; ++i) {
        x.push_back(Sentence(i) + "\n");
        y.push_back(Sentence(i + 300) + " and more\n");
        z.push_back(Sentence(i + 600) + "\n");
    }
    x[10] = "the one target\n";
    auto join = [](std::initializer_list<const std::vector<std::string>*> blocks) {
        std::vector<std::string> all;
        for (const auto* b : blocks) all.insert(all.end(), b->begin(), b->end());
        return all;
    };
    const std::string dat = Make("a.dat", join({&x, &y, &z}));
    const std::string swapped = Make("b.dat", join({&y, &x, &z}));
    std::string a = *fs::ReadFile(dat), b = *fs::ReadFile(swapped);
    ASSERT_EQ(a.size(), b.size()) << "blocks are compressed each on its own";
    // The comment's last bytes carry the difference of the two byte sums.
    constexpr std::size_t kPad = 240, kPadEnd = format::kIndexSizeOffset - 4;  // before the date
    auto sum = [](const std::string& f) {
        return format::ByteSum(std::string_view(f).substr(0, f.size() - format::kChecksumSize));
    };
    auto seal = [&](std::string& f) {
        f.resize(f.size() - format::kChecksumSize);
        format::PutBE32(f, format::ByteSum(f));
    };
    for (std::size_t i = kPad; i < kPadEnd; ++i) a[i] = b[i] = static_cast<char>(0x80);
    seal(a);
    for (std::size_t i = kPadEnd; i < kPadEnd + 4; ++i) b[i] = a[i];  // the creation date
    std::int64_t rest = static_cast<std::int64_t>(sum(a)) - static_cast<std::int64_t>(sum(b));
    for (std::size_t i = kPad; i < kPadEnd && rest != 0; ++i) {
        const std::int64_t step = std::clamp<std::int64_t>(rest, -0x7F, 0x7F);
        b[i] = static_cast<char>(0x80 + step);
        rest -= step;
    }
    ASSERT_EQ(rest, 0);
    seal(b);
    ASSERT_EQ(a.substr(a.size() - 4), b.substr(b.size() - 4));
    ASSERT_TRUE(fs::WriteFileAtomic(dat, a));

    engine.SetFileTable({dat});
    EXPECT_EQ(FindAll("target", kAll).places, (std::vector<Place>{{0, 10}}));
    EXPECT_EQ(FindAll("target", kAll).places, (std::vector<Place>{{0, 10}}));
    ASSERT_EQ(search.FilesSearchedByIndex(), 1u);
    const auto made = IdentityOf(dat);

    // Written over in place, and its modification time set back.
    struct stat st {};
    ASSERT_EQ(::stat(dat.c_str(), &st), 0);
    std::FILE* f = std::fopen(dat.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, dat.c_str(), times, 0), 0);
    auto now = IdentityOf(dat);
    ASSERT_TRUE(made && now);
    EXPECT_NE(now->changedNs, made->changedNs);
    now->changedNs = made->changedNs;
    ASSERT_EQ(*now, *made) << "all but the status change time are those the index names";

    const Result scan = FindAll("target", kAll, false);
    EXPECT_EQ(scan.places, (std::vector<Place>{{0, 110}}));
    EXPECT_EQ(FindAll("target", kAll), scan);
    EXPECT_EQ(search.FilesSearchedByIndex(), 0u);
    EXPECT_EQ(FindNextPlaces("target", kAll), (std::vector<Place>{{0, 110}}));
}

TEST_F(IndexFiles, StopLeavesNoHalfMadeIndexAndFindNextFinishesTheOneItBegan) {
    // Cookies of many words, so that the index of the file is well under its size budget
    // however long the temporary folder's path (which the index holds) is.
    std::vector<std::string> cookies;
    for (int i = 0; i < 500; ++i) cookies.push_back(Sentence(i) + "\n");
    cookies[120] = "target\n";
    cookies[480] = "target\n";
    const std::string a = Make("a.dat", cookies), b = Make("b.dat", cookies);
    engine.SetFileTable({a, b});
    // Stop in the third block of the first file.
    scripted.progress.stopAtCall = 3;
    FindAll("target", kAll);
    EXPECT_TRUE(search.Stopped());
    scripted.progress.stopAtCall = -1;
    scripted.progress.stopped = false;
    EXPECT_TRUE(IndexFilesOnDisk().empty());
    // Find Next stops at each hit; the index of a file is written once the runs have passed
    // its last block, though no single run read it whole.
    search.SetQueryText("target");
    ASSERT_EQ(search.FindNext(), FindOutcome::Found);
    search.AdvancePosition();
    EXPECT_TRUE(IndexFilesOnDisk().empty());
    ASSERT_EQ(search.FindNext(), FindOutcome::Found);
    search.AdvancePosition();
    ASSERT_EQ(search.FindNext(), FindOutcome::Found);
    EXPECT_EQ((Place{engine.search.searchFile, engine.search.searchCookie}), (Place{1, 120}));
    EXPECT_EQ(IndexFilesOnDisk().size(), 1u);
    EXPECT_EQ(Load(a), WordIndex::LoadStatus::Ok);
    // No temporary file is left in the cache folder.
    for (const auto& name : IndexFilesOnDisk()) EXPECT_EQ(name.rfind("words-", 0), 0u) << name;
}

TEST_F(IndexFiles, SearchesWorkAndSayNothingWhenNoIndexCanBeUsed) {
    std::vector<std::string> cookies;
    for (int i = 0; i < 250; ++i) cookies.push_back(Sentence(i) + "\n");
    cookies[7] = "target\n";
    const std::string dat = Make("a.dat", cookies);
    engine.SetFileTable({dat});
    const Result expected = FindAll("target", kAll, false);
    ASSERT_EQ(expected.places, (std::vector<Place>{{0, 7}}));
    // A cache folder that cannot be made: a file stands where it would go.
    dir.write("blocker", "x");
    ::setenv("XDG_CACHE_HOME", dir.file("blocker").c_str(), 1);
    EXPECT_EQ(FindAll("target", kAll), expected);
    EXPECT_EQ(FindAll("target", kAll), expected);
    EXPECT_EQ(search.FilesSearchedByIndex(), 0u);
    // A file with a speedup file is read through it, as the user chose, not through its index.
    ::setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
    FindAll("target", kAll);
    EXPECT_EQ(Load(dat), WordIndex::LoadStatus::Ok);
    BuildSpeedup(dat);
    EXPECT_EQ(FindAll("target", kAll), expected);
    EXPECT_EQ(search.FilesSearchedByIndex(), 0u);
}

TEST_F(IndexFiles, ADamagedCookieFileGetsNoIndexAndIsReportedEachTime) {
    std::vector<std::string> cookies(300, "some words here\n");
    cookies[250] = "target\n";
    const std::string dat = Make("a.dat", cookies);
    // Junk in the middle of the second block.
    std::string bytes = *fs::ReadFile(dat);
    format::Header h;
    ASSERT_EQ(format::ReadHeader(dat, h), format::HeaderStatus::Ok);
    const std::size_t block1 = format::kIndexOffset + h.indexSize + format::GetBE32(
        reinterpret_cast<const std::uint8_t*>(bytes.data()) + format::kIndexOffset + 4);
    for (std::size_t i = 0; i < 6; ++i) bytes[block1 + 3 + i] = static_cast<char>(0xA5 ^ i);
    dir.write("a.dat", bytes);
    engine.SetFileTable({dat});
    const Result first = FindAll("target", kAll);
    ASSERT_EQ(first.messages.size(), 1u);
    EXPECT_TRUE(IndexFilesOnDisk().empty());
    EXPECT_EQ(FindAll("target", kAll), first);
    EXPECT_EQ(FindAll("target", kAll, false), first);
}

TEST_F(IndexFiles, OrphanedIndexesAreClearedAfterTheirDays) {
    const auto files = ThreeFiles();
    engine.SetFileTable(files);
    FindAll("target", kAll);
    ASSERT_EQ(IndexFilesOnDisk().size(), 3u);
    const std::string keptIndex = IndexOf(files[0]);
    const std::string goneIndex = IndexOf(files[1]);
    const std::string replacedIndex = IndexOf(files[2]);
    fs::Remove(files[1]);
    Make("c.dat", {"another file now\n"});  // a new file under c.dat's name
    const std::string junk = Cache() + "/words-0000000000000000.qwi";
    const std::string notOurs = Cache() + "/notes.txt";
    for (const auto& p : {junk, notOurs}) {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs("junk", f);
        std::fclose(f);
    }
    const std::time_t now = std::time(nullptr);
    // Too young to go, all of them.
    EXPECT_EQ(PruneWordIndexes(Cache(), 31, now), 0);
    // 40 days on: the orphans go (the indexes and text caches of b.dat and c.dat, and the
    // junk); the index of a.dat, which is still there, and files that are not ours stay.
    EXPECT_EQ(PruneWordIndexes(Cache(), 31, now + 40 * 86400), 5);
    EXPECT_TRUE(fs::Exists(keptIndex));
    EXPECT_FALSE(fs::Exists(goneIndex));
    EXPECT_FALSE(fs::Exists(replacedIndex));
    EXPECT_FALSE(fs::Exists(junk));
    EXPECT_TRUE(fs::Exists(notOurs));
}

// The text cache of a.dat spoiled in every way: a search never trusts it, finds what the block
// scan finds, says nothing, and makes it again (a damaged chunk only sends its block back to
// the blocks).
TEST_F(IndexFiles, ABadTextCacheIsNeverTrustedAndIsMadeAgain) {
    const auto files = ThreeFiles();
    engine.SetFileTable(files);
    const Result expected = FindAll("target other", kAny, false);
    FindAll("target other", kAny);  // makes the indexes and text caches
    const std::string path = TextOf(files[0]);
    const std::string good = *fs::ReadFile(path);
    const std::string foreign = *fs::ReadFile(TextOf(files[2]));
    ASSERT_GT(good.size(), 300u);
    auto write = [](std::string bytes) {
        return [bytes](const std::string& p) {
            fs::Remove(p);
            std::FILE* f = std::fopen(p.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        };
    };
    std::string flippedTable = good, flippedChunk = good;
    flippedTable[TextCache::kHeaderSize + AbsolutePath(files[0]).size() + 5] ^= 0x04;
    flippedChunk[good.size() - 20] ^= 0x21;
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> spoil;
        bool remade;  // the file was scanned and its text cache made again
    };
    const Case cases[] = {
        {"missing", [](const std::string& p) { fs::Remove(p); }, true},
        {"empty", write(""), true},
        {"cut short", write(good.substr(0, good.size() / 2)), true},
        {"cut in the header", write(good.substr(0, 50)), true},
        {"a bit flipped in the table", write(flippedTable), true},
        {"bits flipped in a chunk", write(flippedChunk), false},
        {"junk", write(std::string(good.size(), '\x5a')), true},
        {"from another file", write(foreign), true},
        {"a FIFO",
         [](const std::string& p) {
             fs::Remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         true},
        {"a symbolic link to a good text cache",
         [this, &good](const std::string& p) {
             fs::Remove(p);
             dir.write("elsewhere.qwt", good);
             ASSERT_EQ(::symlink(dir.file("elsewhere.qwt").c_str(), p.c_str()), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(path);
        // A fresh search engine, so that nothing of the good text cache is remembered.
        CSearchEngine fresh(engine);
        fresh.SetMode(kAny);
        fresh.SetQueryText("target other");
        scripted.messages.shown.clear();
        fresh.FindAll();
        std::vector<Place> got;
        for (const auto& h : fresh.Hits()) got.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
        EXPECT_EQ(got, expected.places);
        EXPECT_TRUE(scripted.messages.shown.empty());
        EXPECT_EQ(fresh.FilesSearchedByIndex(), c.remade ? files.size() - 1 : files.size());
        EXPECT_EQ(fresh.IndexesWritten(), c.remade ? 1u : 0u);
        if (c.remade) {
            EXPECT_EQ(*fs::ReadFile(path), good) << "made again, as it was";
        }
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        write(good)(path);
    }
}

// A text cache that cannot be written (here a folder stands in its place, as a full disk or a
// folder that may not be written would refuse it): the index is written without one, and the
// searches read the candidates' blocks, say nothing and find the same.
TEST_F(IndexFiles, ATextCacheThatCannotBeWrittenLeavesAnIndexWithoutOne) {
    const auto files = ThreeFiles();
    engine.SetFileTable(files);
    const Result expected = FindAll("target", kAll, false);
    const std::string path = TextOf(files[0]);
    std::filesystem::create_directories(Cache());
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(FindAll("target", kAll), expected);
    EXPECT_EQ(search.IndexesWritten(), files.size());
    EXPECT_EQ(Load(files[0]), WordIndex::LoadStatus::Ok);
    for (int run = 0; run < 2; ++run) {
        CSearchEngine fresh(engine);
        fresh.SetQueryText("target");
        scripted.messages.shown.clear();
        fresh.FindAll();
        std::vector<Place> got;
        for (const auto& h : fresh.Hits()) got.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
        EXPECT_EQ(got, expected.places);
        EXPECT_TRUE(scripted.messages.shown.empty());
        EXPECT_EQ(fresh.FilesSearchedByIndex(), files.size());
        EXPECT_EQ(fresh.FilesReadFromTextCache(), 1u) << "b.dat (c.dat has no candidates)";
        EXPECT_EQ(fresh.IndexesWritten(), 0u) << "an index without a text cache is used as it is";
    }
}

// The search keeps what it read: a second search reads no index or text cache from the disk,
// and a file replaced meanwhile is found out by its identity and read anew.
TEST_F(IndexFiles, ASecondSearchReadsNothingFromTheDiskButSeesAFileReplaced) {
    const auto files = ThreeFiles();
    engine.SetFileTable(files);
    FindAll("target", kAll);  // makes them, and keeps them
    CSearchEngine fresh(engine);
    fresh.SetQueryText("target");
    fresh.FindAll();
    EXPECT_EQ(fresh.CacheFilesRead(), 5u) << "three indexes, two text caches with candidates";
    EXPECT_EQ(fresh.FilesReadFromTextCache(), 2u);
    const std::size_t hits = fresh.HitCount();
    fresh.SetQueryText("target other");
    fresh.FindAll();
    EXPECT_EQ(fresh.CacheFilesRead(), 0u);
    EXPECT_EQ(fresh.FilesReadFromTextCache(), 1u) << "only b.dat holds both";
    EXPECT_GT(fresh.KeptCacheBytes(), 0u);
    EXPECT_LE(fresh.KeptCacheBytes(), CSearchEngine::kKeptCacheBytes);
    // b.dat compiled anew with other cookies while the engine keeps its caches.
    std::vector<std::string> other;
    for (int i = 0; i < 230; ++i) other.push_back(i == 17 ? "a new target here\n" : Prose(i + 5000) + "\n");
    Make("b.dat", other);
    fresh.SetQueryText("target");
    fresh.FindAll();
    std::vector<Place> got;
    for (const auto& h : fresh.Hits()) got.push_back({h.file, static_cast<std::uint32_t>(h.cookie)});
    EXPECT_EQ(std::count(got.begin(), got.end(), Place{1, 17}), 1);
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Place& p) { return p.file == 1; }), 1);
    EXPECT_EQ(fresh.HitCount(), hits);
    fresh.FindAll();
    EXPECT_EQ(fresh.CacheFilesRead(), 0u) << "the new file's caches were kept as they were made";
    EXPECT_EQ(fresh.FilesSearchedByIndex(), files.size());
}

TEST_F(IndexFiles, TheCacheFolderIsPrunedAtMostOnceADay) {
    const auto files = ThreeFiles();
    engine.SetFileTable(files);
    FindAll("target", kAll);
    const std::string goneText = TextOf(files[1]);
    ASSERT_TRUE(fs::Exists(goneText));
    fs::Remove(files[1]);
    const std::time_t now = std::time(nullptr) + 40 * 86400;
    EXPECT_TRUE(PruneWordIndexesDaily(Cache(), 31, now));
    EXPECT_FALSE(fs::Exists(goneText)) << "a text cache whose file is gone goes with its index";
    EXPECT_FALSE(PruneWordIndexesDaily(Cache(), 31, now + 3600));
    EXPECT_FALSE(PruneWordIndexesDaily(Cache(), 31, now + 86399));
    EXPECT_TRUE(PruneWordIndexesDaily(Cache(), 31, now + 86400));
    EXPECT_TRUE(fs::Exists(TextOf(files[0])));
}

// A fetch outside keep-open mode (quiplark-cli show) takes its cookie from a fresh text cache,
// and gets exactly what decoding its block gives; where the cache cannot tell the cookie as a
// fetch cuts it (a "%%" line end inside a line before it in its block), the block is decoded.
TEST_F(IndexFiles, AFetchReadsItsCookieFromTheTextCacheAsTheBlockGivesIt) {
    std::vector<std::string> cookies;
    for (int i = 0; i < 330; ++i) cookies.push_back(Prose(i) + "\n");
    cookies[3] = "first line\nsecond line\n";
    cookies[150] = "a rise of 100%%\nand more\n";  // the block's cut and the scanner's differ
    cookies[151] = "after it\n";
    cookies[329] = "";
    const std::string dat = Make("a.dat", cookies);
    engine.SetFileTable({dat});
    FindAll("target", kAll);
    ASSERT_TRUE(fs::Exists(TextOf(dat)));
    std::size_t fromCache = 0;
    for (std::uint32_t k = 0; k < 330; ++k) {
        SCOPED_TRACE(k);
        std::string expected, got;
        for (const bool cache : {false, true}) {
            bool used = false;
            engine.cookieTextSource = nullptr;
            if (cache)
                engine.cookieTextSource = [&used](int fd, const std::string& path, std::uint32_t c,
                                                  std::string& text) {
                    used = ReadCookieFromTextCache(fd, path, c, text);
                    return used;
                };
            engine.search.searchCycle = true;
            engine.search.searchFile = 0;
            engine.search.searchCookie = k;
            engine.fetchRequest = kFetchSearchHit;
            ASSERT_TRUE(engine.FetchCookie());
            (cache ? got : expected) = engine.DisplayText();
            fromCache += used;
        }
        EXPECT_EQ(got, expected);
    }
    engine.cookieTextSource = nullptr;
    engine.search.searchCycle = false;
    // All but the block after the odd cookie's line came from the cache.
    EXPECT_GE(fromCache, 200u);
    EXPECT_LT(fromCache, 330u);
}

}  // namespace
}  // namespace qp
