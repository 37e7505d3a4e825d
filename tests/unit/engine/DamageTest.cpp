// SPDX-License-Identifier: MIT
// Damaged cookie files: what is lost must be said, what is sound must be kept, and nothing
// good may be replaced by less without the user's word.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "tests/support/EngineFixture.h"

namespace qp {
namespace {

using test::EngineTest;

// Where block b of a cookie file lies in its bytes.
struct BlockSpan {
    // at counts from the start of the file, so it can index the byte string directly; length is in
    // bytes.
    std::size_t at, length;
};
BlockSpan Block(const std::string& bytes, std::uint32_t b) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Index entries count from the first byte after the index, so a block starts at the index
    // offset plus the index size plus its entry. Its end is the next entry, which means the index
    // must hold one entry more than there are blocks. Nothing is range checked: b has to name an
    // existing block of a sound file.
    const std::uint32_t indexSize = format::GetBE32(p + format::kIndexSizeOffset);
    const std::uint32_t start = format::GetBE32(p + format::kIndexOffset + 4 * b);
    const std::uint32_t end = format::GetBE32(p + format::kIndexOffset + 4 * (b + 1));
    return {static_cast<std::size_t>(format::kIndexOffset) + indexSize + start, end - start};
}

// The ways block 0 of a file gets damaged; the other blocks stay sound.
enum class Damage { Noise, Zeroes, IndexPastTheEnd };
const char* Name(Damage d) {
    switch (d) {
        case Damage::Noise:
            return "noise";
        case Damage::Zeroes:
            return "zeroes";
        case Damage::IndexPastTheEnd:
            return "index past the end";
    }
    return "";
}

// Takes the bytes by value so the caller's sound copy stays unchanged. Each kind of damage keeps
// the file's length and the other index entries, so later blocks are still found where they were.
// The stored checksum is not updated.
std::string DamageBlock0(std::string bytes, Damage how) {
    const BlockSpan span = Block(bytes, 0);
    switch (how) {
        case Damage::Noise:
            // The mask depends on the position alone, so each run makes the same noise. The cast
            // keeps its low eight bits: i = 0 flips with 13, i = 1 with 180.
            for (std::size_t i = 0; i < span.length; ++i)
                bytes[span.at + i] = static_cast<char>(
                    (i * 167 + 13) ^ static_cast<unsigned char>(bytes[span.at + i]));
            break;
        case Damage::Zeroes:
            bytes.replace(span.at, span.length, span.length, '\0');
            break;
        case Damage::IndexPastTheEnd: {
            // Block 0 claims to start far beyond the file.
            std::string entry;
            // Entry 1 is left as it is, so block 1 still starts properly while block 0 now starts
            // after its own end.
            format::PutBE32(entry, 0x7FFF0000);
            bytes.replace(format::kIndexOffset, 4, entry);
            break;
        }
    }
    return bytes;
}

class Damaged : public EngineTest {
protected:
    void SetUp() override {
        // 250 cookies make blocks of 100, 100 and 50, so damaging block 0 loses numbers 0 to 99
        // and leaves 150.
        sound = dir.read(fs::BaseName(MakeCookieFile("sound.dat", Numbered(250))));
        engine.settings.CheckCookies = 0;  // the damage is meant to reach the reader
    }
    std::string Make(Damage how) {
        dir.write("bad.dat", DamageBlock0(sound, how));
        return dir.file("bad.dat");
    }
    // Decompresses bad.dat into out.dev with the given answer to a question.
    bool Decompress(MsgResult answer = MsgResult::Yes) {
        // Assigning replaces leftover answers, so an earlier call in the same test cannot answer
        // this one's question.
        scripted.messages.answers = {answer};
        scripted.files.saves.push_back(dir.file("out.dev"));
        return engine.DecompressToDevFile(dir.file("bad.dat"));
    }
    std::string sound;
};

TEST_F(Damaged, TheReaderRefusesACookieOfTheDamagedBlockAndServesTheRest) {
    for (Damage how : {Damage::Noise, Damage::Zeroes, Damage::IndexPastTheEnd}) {
        SCOPED_TRACE(Name(how));
        engine.SetFileTable({Make(how)});
        scripted.messages.shown.clear();
        // First, a middle and the last cookie of the damaged block. The numbers count from 0 here,
        // but messages count from 1, so cookie 0 is reported as cookie 1.
        for (std::uint32_t n : {0u, 57u, 99u}) {
            engine.fetchRequest = kFetchSearchHit;
            engine.search.searchCookie = n;
            EXPECT_FALSE(engine.FetchCookie()) << n;  // never an empty or garbled cookie
        }
        EXPECT_TRUE(scripted.messages.Saw("is damaged: cookie 1 cannot be read."));
        for (std::uint32_t n : {100u, 249u}) {
            engine.fetchRequest = kFetchSearchHit;
            engine.search.searchCookie = n;
            ASSERT_TRUE(engine.FetchCookie()) << n;
            EXPECT_EQ(engine.DisplayText(), "Cookie number " + std::to_string(n));
        }
    }
}

TEST_F(Damaged, DecompressCopiesTheSoundBlocksAndNamesTheLostCookies) {
    for (Damage how : {Damage::Noise, Damage::Zeroes, Damage::IndexPastTheEnd}) {
        SCOPED_TRACE(Name(how));
        Make(how);
        // An out.dev left by the previous round would bring up the question whether to replace it.
        fs::Remove(dir.file("out.dev"));
        scripted.messages.shown.clear();
        EXPECT_TRUE(Decompress());
        // A partial copy still returns true; LastCopyComplete is what tells it from a full one.
        EXPECT_FALSE(engine.LastCopyComplete());
        EXPECT_TRUE(scripted.messages.Saw("is damaged: cookies 1 to 100 could not be read."));
        EXPECT_TRUE(scripted.messages.Saw("The 150 cookies that could be read were saved in\r\n" +
                                          dir.file("out.dev")));
        EXPECT_FALSE(scripted.messages.Saw("Data file extracted and ascii file saved."));
        const std::string dev = dir.read("out.dev");
        EXPECT_EQ(dev.rfind("Cookie number 100\r\n%%\r\n", 0), 0u);
        EXPECT_NE(dev.find("Cookie number 249\r\n%%\r\n"), std::string::npos);
        EXPECT_EQ(dev.find("Cookie number 99\r\n"), std::string::npos);
    }
}

TEST_F(Damaged, AnExistingFileIsReplacedByAPartialCopyOnlyWhenTheUserAgrees) {
    Make(Damage::Noise);
    const std::string good = "the user's complete Dev file\r\n%%\r\n";
    dir.write("out.dev", good);
    EXPECT_FALSE(Decompress(MsgResult::No));
    EXPECT_TRUE(scripted.messages.Saw("Replace\r\n" + dir.file("out.dev") +
                                      "\r\nwith the 150 cookies that could be read?"));
    EXPECT_EQ(dir.read("out.dev"), good);
    EXPECT_FALSE(engine.LastCopyComplete());

    EXPECT_TRUE(Decompress(MsgResult::Yes));
    EXPECT_EQ(dir.read("out.dev").rfind("Cookie number 100\r\n", 0), 0u);
}

TEST_F(Damaged, AFileWithNoReadableBlockWritesNothing) {
    std::string bytes = DamageBlock0(
        dir.read(fs::BaseName(MakeCookieFile("one.dat", Numbered(40)))), Damage::Zeroes);
    dir.write("bad.dat", bytes);
    dir.write("out.dev", "kept\r\n");
    // Yes is the answer queued here, yet out.dev is kept: with no cookie to save there is nothing
    // to replace it with.
    EXPECT_FALSE(Decompress());
    EXPECT_TRUE(
        scripted.messages.Saw("cookies 1 to 40 could not be read.\r\nNothing was written."));
    EXPECT_EQ(dir.read("out.dev"), "kept\r\n");
}

TEST_F(Damaged, ASpeedupFileKeepsTheLostCookiesEmptySoThatNumbersStillMatch) {
    engine.current.currentPath = Make(Damage::Noise);
    engine.work.outputPath = fs::CompanionPath(engine.current.currentPath, ".idx");
    EXPECT_TRUE(engine.BuildSpeedupFile(250));
    EXPECT_FALSE(engine.LastCopyComplete());
    EXPECT_TRUE(engine.current.speedupExists);
    EXPECT_TRUE(scripted.messages.Saw("is damaged: cookies 1 to 100 could not be read."));
    std::string placeholders;
    // Each lost cookie becomes an empty entry, so cookie 100 is still entry 100 counted from 0.
    // The Dev file, in contrast, leaves lost cookies out.
    for (int i = 0; i < 100; ++i) placeholders += "%%\r\n";
    EXPECT_EQ(dir.read("bad.idx").rfind(placeholders + "Cookie number 100\r\n%%\r\n", 0), 0u);

    // A speedup file there already is kept unless the user agrees.
    std::string older;
    while (older.size() < 2000) older += "an older, complete speedup file\r\n%%\r\n";
    dir.write("bad.idx", older);
    // Ok goes to the size estimate that precedes a build, and No to the question about replacing
    // the older file.
    scripted.messages.answers = {MsgResult::Ok, MsgResult::No};
    EXPECT_FALSE(engine.BuildSpeedupFile(250));
    EXPECT_EQ(dir.read("bad.idx"), older);
}

TEST_F(Damaged, LostRangesAreNamedTogether) {
    // Blocks 0 and 2 of 5 damaged: two ranges.
    std::string bytes = dir.read(fs::BaseName(MakeCookieFile("five.dat", Numbered(450))));
    // Blocks 0 and 2 hold cookies 1 to 100 and 201 to 300. Of 450 cookies that leaves 100, 100 and
    // 50, the 250 named below.
    for (std::uint32_t b : {0u, 2u}) {
        const BlockSpan span = Block(bytes, b);
        bytes.replace(span.at, span.length, span.length, '\0');
    }
    dir.write("bad.dat", bytes);
    EXPECT_TRUE(Decompress());
    EXPECT_TRUE(
        scripted.messages.Saw("is damaged: cookies 1 to 100 and 201 to 300 could not be read."));
    EXPECT_TRUE(scripted.messages.Saw("The 250 cookies that could be read"));
}

class OldFile : public EngineTest {
protected:
    // A sound format 5 file of `cookies` cookies.
    std::string MakeOld(int cookies) {
        const std::string v6 = dir.read(fs::BaseName(MakeCookieFile("v6.dat", Numbered(cookies))));
        // Keeps bytes 0 to 21 and 30 to 33, writes format 5 and revision 2001 between them, and
        // drops the 266 bytes from 34 to 299 along with the old sum. A new sum over the result
        // closes the file.
        std::string v5 = v6.substr(0, 22);
        format::PutBE32(v5, 5);
        format::PutBE32(v5, 2001);
        v5 += v6.substr(30, 4) + v6.substr(300, v6.size() - 304);
        format::PutBE32(v5, format::ByteSum(v5));
        return v5;
    }
    static std::string WithSum(std::string bytes, std::int64_t delta) {
        // The last four bytes get overwritten, so the caller has to supply room for the sum. With
        // delta 0 the sum is right, and a refusal must come from another check.
        const std::uint32_t sum =
            format::ByteSum(std::string_view(bytes).substr(0, bytes.size() - 4));
        std::string tail;
        format::PutBE32(tail, static_cast<std::uint32_t>(sum + delta));
        return bytes.replace(bytes.size() - 4, 4, tail);
    }
    int Convert(const std::string& bytes) {
        dir.write("old.dat", bytes);
        engine.current.formatNumber = 5;
        engine.current.formatRevision = 2001;
        return engine.ConvertCookieFile(dir.file("old.dat"));
    }
};

TEST_F(OldFile, ADamagedOldFileIsNotConverted) {
    const std::string sound = MakeOld(150);
    std::string flipped = sound;
    flipped[200] = static_cast<char>(flipped[200] ^ 0x40);
    std::string bigIndex = sound;
    bigIndex[34] = '\x40';  // an index far beyond the file
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"wrong checksum", flipped, "its checksum is"},
        {"cut short", WithSum(sound.substr(0, sound.size() - 50), 0),
         "bytes long, but its header says"},
        {"longer than its index says",
         WithSum(sound.substr(0, sound.size() - 4) + "extra", 0) + "sum!",
         "bytes long, but its header says"},
        {"only the header", WithSum(sound.substr(0, 30) + "abcd", 0), "it is only 34 bytes long"},
        {"index beyond the file", WithSum(bigIndex, 0), "does not fit"},
    };
    // The longer file has five bytes added, the sum written over the last four of them and then
    // sum! appended. Its closing bytes are therefore not its sum, yet the problem reported is the
    // length and not the checksum.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted.messages.shown.clear();
        EXPECT_EQ(Convert(c.bytes), 1);
        EXPECT_FALSE(engine.LastConversionSucceeded());
        EXPECT_TRUE(scripted.messages.Saw("is damaged: "));
        EXPECT_TRUE(scripted.messages.Saw(c.problem));
        EXPECT_TRUE(scripted.messages.Saw("It was not converted."));
        EXPECT_FALSE(scripted.messages.Saw("Finished converting"));
        EXPECT_EQ(dir.read("old.dat"), c.bytes);
    }
    // A sum 256 short is the older compiler's, not damage.
    EXPECT_EQ(Convert(WithSum(sound, -256)), 1);
    EXPECT_TRUE(engine.LastConversionSucceeded());
}

}  // namespace
}  // namespace qp
