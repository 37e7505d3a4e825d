// SPDX-License-Identifier: MIT
#include "core/settings/ExclusionList.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/platform/FileSystem.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using Words = std::vector<std::string>;

TEST(ExclusionReadTest, WhichLinesGiveAWord) {
    const std::string prefix = "ExcludeWord-";
    struct Case {
        const char* what;
        std::string bytes;
        Words want;
    } cases[] = {
        {"the written form",
         "# Quiplark Word Exclusion List\r\n\r\nExcludeWord-politics\r\n",
         {"politics"}},
        {"prefix only", "ExcludeWord-\r\n", {}},
        {"prefix in lower case", "excludeword-cat\r\n", {}},
        {"prefix after a blank", " ExcludeWord-cat\r\n", {}},
        {"commented out", "#ExcludeWord-cat\r\n", {}},
        {"blank line and foreign line", "\r\n[Words]\r\nExclude-cat\r\n", {}},
        {"blanks and case kept", "ExcludeWord-big dog\r\nExcludeWord-Cat ", {"big dog", "Cat "}},
        {"LF only, CR inside", "ExcludeWord-a\nExcludeWord-b\rjunk\n", {"a", "b"}},
        {"NUL ends the piece", std::string("ExcludeWord-ab\0cd\r\n", 19), {"ab"}},
        {"file order and duplicates",
         "ExcludeWord-b\r\nExcludeWord-a\r\nExcludeWord-b\r\n",
         {"b", "a", "b"}},
        // A long line arrives in 1023-byte pieces, each judged on its own.
        {"long word is cut", prefix + std::string(1500, 'x') + "\r\n", {std::string(1011, 'x')}},
        {"piece that starts a second word",
         prefix + std::string(1011, 'x') + prefix + "dog\r\n",
         {std::string(1011, 'x'), "dog"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseExclusionWords(c.bytes), c.want) << c.what;
}

TEST(ExclusionReadTest, MissingFileIsAnEmptyList) {
    test::TempDir dir;
    EXPECT_TRUE(ReadExclusionWords(dir.path()).empty());
    dir.write("Exclude.ini", "ExcludeWord-cat\r\n");
    EXPECT_EQ(ReadExclusionWords(dir.path()), Words{"cat"});
}

TEST(ExclusionReadTest, HugeFileAndHugeLineAreReadPieceByPiece) {
    test::TempDir dir;
    // A 50 MB line that starts like an entry, between two real entries: its first piece
    // gives the cut word, the rest is foreign text, and the entry after it still counts.
    std::FILE* f = std::fopen(dir.file("Exclude.ini").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("# Quiplark Word Exclusion List\r\n\r\nExcludeWord-cat\r\nExcludeWord-", f);
    const std::string chunk(1 << 20, 'w');
    for (int i = 0; i < 50; ++i) std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fputs("\r\nExcludeWord-dog\r\n", f);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(ReadExclusionWords(dir.path()), (Words{"cat", std::string(1011, 'w'), "dog"}));
}

// Reading stops far beyond any real list: what lies past a gigabyte of zero bytes (a sparse
// file) or a million empty lines is never reached; the words before the bound still count.
TEST(ExclusionReadTest, ReadingStopsFarBeyondAnyRealList) {
    test::TempDir dir;
    const std::string path = dir.file("Exclude.ini");
    const struct {
        const char* what;
        std::uint64_t zeros;
        std::size_t emptyLines;
        bool lateRead;
    } cases[] = {
        {"a sparse gigabyte", 1u << 30, 0, false},
        {"zeros just short of the bound", kExclusionMaxBytes - 200, 0, true},
        {"two million empty lines", 0, 2u << 20, false},
        {"empty lines just short of the bound", 0, kExclusionMaxPieces - 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string head = "ExcludeWord-cat\r\n" + std::string(c.emptyLines, '\n');
        const std::string tail = "\nExcludeWord-dog\r\n";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(head.data(), 1, head.size(), f);
        ASSERT_EQ(::fseeko(f, static_cast<off_t>(head.size() + c.zeros), SEEK_SET), 0);
        std::fwrite(tail.data(), 1, tail.size(), f);
        ASSERT_EQ(std::fclose(f), 0);
        const Words want = c.lateRead ? Words{"cat", "dog"} : Words{"cat"};
        EXPECT_EQ(ReadExclusionWordsFile(path), want);
        if (c.zeros == 0) {
            EXPECT_EQ(ParseExclusionWords(head + tail), want);
        }
    }
}

TEST(ExclusionReadTest, FileReaderGivesWhatTheByteReaderGives) {
    // Pieces that straddle the file reader's buffers must be cut exactly as in memory.
    const std::string prefix = "ExcludeWord-";
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
        bytes += prefix + std::string(static_cast<std::size_t>(i * 7 % 1500), 'a' + i % 26);
        bytes += i % 3 ? "\r\n" : "\n";
        if (i % 11 == 0) bytes += "# comment\r\n\r\n";
    }
    test::TempDir dir;
    dir.write("list.ini", bytes);
    const Words words = ReadExclusionWordsFile(dir.file("list.ini"));
    EXPECT_GT(words.size(), 2900u);
    EXPECT_EQ(words, ParseExclusionWords(bytes));
    EXPECT_TRUE(ReadExclusionWordsFile(dir.file("missing.ini")).empty());
    ASSERT_EQ(::mkdir(dir.file("folder.ini").c_str(), 0700), 0);
    EXPECT_TRUE(ReadExclusionWordsFile(dir.file("folder.ini")).empty());
}

TEST(ExclusionWriteTest, WritesHeaderAndEntriesAndReadsBack) {
    test::TempDir dir;
    const Words words = {"big dog", "", "Cat", "politics", std::string(1011, 'w')};
    ASSERT_TRUE(WriteExclusionWords(dir.path(), words));
    EXPECT_EQ(dir.read("Exclude.ini"),
              "# Quiplark Word Exclusion List\r\n\r\n"
              "ExcludeWord-big dog\r\nExcludeWord-Cat\r\nExcludeWord-politics\r\n"
              "ExcludeWord-" +
                  std::string(1011, 'w') + "\r\n");
    EXPECT_EQ(ReadExclusionWords(dir.path()),
              (Words{"big dog", "Cat", "politics", std::string(1011, 'w')}));
}

TEST(ExclusionWriteTest, EmptyListDeletesTheFile) {
    test::TempDir dir;
    dir.write("Exclude.ini", "ExcludeWord-cat\r\n");
    EXPECT_TRUE(WriteExclusionWords(dir.path(), {}));
    EXPECT_FALSE(fs::Exists(dir.file("Exclude.ini")));
    EXPECT_TRUE(WriteExclusionWords(dir.path(), {}));  // already gone
    EXPECT_TRUE(ReadExclusionWords(dir.path()).empty());
}

TEST(ExclusionWriteTest, FailureLeavesTheOldFile) {
    test::TempDir dir;
    EXPECT_FALSE(WriteExclusionWords(dir.file("no-such-folder"), {"cat"}));
    ASSERT_EQ(::mkdir(dir.file("Exclude.ini").c_str(), 0700), 0);  // in the way
    EXPECT_FALSE(WriteExclusionWords(dir.path(), {"cat"}));
    EXPECT_FALSE(WriteExclusionWords(dir.path(), {}));
    EXPECT_TRUE(fs::IsDirectory(dir.file("Exclude.ini")));
}

TEST(ExclusionPageListTest, AddKeepsCaseInsensitiveOrderWithoutDuplicates) {
    Words list;
    struct Step {
        const char* word;
        bool added;
    } steps[] = {
        {"politics", true}, {"Big", true}, {"apple", true}, {"big", false}, {"BIG", false},
        {"", false},        {"Zoo", true}, {"cat", true},   {"b", true},    {"[", true},
    };
    for (const auto& s : steps) EXPECT_EQ(AddExclusionWord(list, s.word), s.added) << s.word;
    // Letters compare lowered, so '[' (between the capitals and the small letters) comes first.
    EXPECT_EQ(list, (Words{"[", "apple", "b", "Big", "cat", "politics", "Zoo"}));

    // Building the list from a whole file keeps the first spelling, as adding one by one does.
    Words fromFile;
    for (const auto& s : steps) fromFile.push_back(s.word);
    EXPECT_EQ(SortedExclusionList(fromFile), list);
}

TEST(ExclusionMatchTest, LoweredTextPlainSubstringWordsAsStored) {
    struct Case {
        const char* text;
        Words words;
        bool excluded;
    } cases[] = {
        {"THE CATALOGUE ARRIVED", {"cat"}, true},
        {"concatenate", {"cat"}, true},
        {"Cat and cat and CAT", {"Cat"}, false},  // a capital in the word never matches
        {"A Big Dog barks", {"big dog"}, true},
        {"a big  dog", {"big dog"}, false},
        {"line one\r\nline two", {"e\r\nl"}, true},
        {"politics", {"sport", "litic"}, true},
        {"anything", {}, false},
        {"anything", {""}, false},         // an empty word would match every cookie
        // Text in any script is folded; a capital in the word never matches there either.
        {"\xC4RGER", {"\xC4rger"}, false},
        {"\xC4RGER", {"\xE4rger"}, true},
        {"\xC4RGER", {"\xC3\xA4rger"}, true},  // a word in UTF-8, a cookie in Windows-1252
        {"IN VOLLER GR\xC3\x96SSE", {"gr\xC3\xB6sse"}, true},
        {"in voller Gr\xC3\xB6\xC3\x9F" "e", {"gr\xC3\xB6sse"}, true},  // sharp s folds to ss
        {"\xD0\x9B\xD0\xAE\xD0\x91\xD0\x9E\xD0\x92\xD0\xAC!", {"\xD0\xBB\xD1\x8E\xD0\xB1"}, true},
        {"un cafe\xCC\x81", {"caf\xC3\xA9"}, true},  // a combining accent is the letter
        {"CONCATENATE \xC3\x9C", {"cat"}, true},       // ASCII words in folded text
    };
    for (const auto& c : cases) EXPECT_EQ(IsExcluded(c.text, c.words), c.excluded) << c.text;
}

}  // namespace
}  // namespace qp
