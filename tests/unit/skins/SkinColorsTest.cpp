// SPDX-License-Identifier: MIT
#include "core/skins/SkinColors.h"

#include <random>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace qp {
namespace {

// The array bound N counts the literal's closing NUL, so N - 1 bytes are copied. Passing the
// length keeps NUL bytes inside the literal; building the string from a plain pointer would stop
// at the first one.
template <std::size_t N>
std::string B(const char (&s)[N]) {
    return std::string(s, N - 1);
}

// These are the values a colour keeps when no line sets it, so the table below states its results
// as changes to them.
TEST(SkinColorsTest, DefaultsOfASkinWithoutColours) {
    SkinColors c = ParseSkinColors("");
    EXPECT_EQ(c.mainBackground, (Rgb{128, 128, 128}));
    EXPECT_EQ(c.textBackground, (Rgb{128, 128, 128}));
    EXPECT_EQ(c.textForeground, (Rgb{255, 255, 255}));
    EXPECT_EQ(c.hi3d, (Rgb{255, 255, 255}));
    EXPECT_EQ(c.lo3d, (Rgb{128, 128, 128}));
}

TEST(SkinColorsTest, EachLineByTheColourFileRules) {
    const SkinColors d;
    // Changes one field of a copy of the defaults, so each expected value also demands that the
    // other four colours stay as they were.
    auto with = [&](Rgb SkinColors::*field, Rgb v) {
        SkinColors c = d;
        c.*field = v;
        return c;
    };
    // 14 letters and 120 x make 134 bytes before the first blank. The first 120 bytes are one
    // line, without a blank and so without a colour. The next line starts with the 14 left-over x,
    // which match no key.
    const std::string longKey = "MainBackground" + std::string(120, 'x') + " 1 2 3\n";
    // 2 + 118 bytes fill the first 120-byte line exactly, so TextForeground stands at the very
    // start of the next one and is matched, although the text looks like one long comment.
    const std::string longLine = "# " + std::string(118, '-') + "TextForeground 1 2 3\n";
    struct Case {
        const char* what;
        std::string bytes;
        SkinColors want;
    } cases[] = {
        {"all five",
         "MainBackground 1 2 3\nTextBackground 4 5 6\nTextForeground 7 8 9\n"
         "3dHiColor 10 11 12\n3dLoColor 13 14 15\n",
         SkinColors{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}}},
        {"longer keys match on their prefix", "MainBackgroundColour 1 2 3\n3dLoColorX 4 5 6\n",
         [&] {
             // Both long keys still set their colour, since what follows the compared prefix up to
             // the blank is ignored.
             SkinColors c = with(&SkinColors::mainBackground, {1, 2, 3});
             c.lo3d = {4, 5, 6};
             return c;
         }()},
        {"the prefix alone matches", "MainBackgroun 1 2 3\n3dHiColo 4 5 6\n",
         [&] {
             // 13 letters are enough for MainBackground and 8 for 3dHiColor. The next case takes
             // one letter more away, leaving 12 and 7, and matches nothing.
             SkinColors c = with(&SkinColors::mainBackground, {1, 2, 3});
             c.hi3d = {4, 5, 6};
             return c;
         }()},
        {"a shorter key does not", "MainBackgrou 1 2 3\n3dHiCol 4 5 6\n", d},
        {"keys are case-sensitive", "mainbackground 1 2 3\n", d},
        {"only the low 8 bits", "TextForeground 300 0 0\n",
         with(&SkinColors::textForeground, {44, 0, 0})},
        // 10^20 - 1 is 255 modulo 256.
        {"negative and very long numbers", "TextForeground -1 99999999999999999999 256\n",
         with(&SkinColors::textForeground, {255, 255, 0})},
        {"tabs and blanks before the numbers, CR LF", "TextBackground\t \t9\t8   7\r\n",
         with(&SkinColors::textBackground, {9, 8, 7})},
        {"a sign before digits", "TextBackground +9 -0 +1\n",
         with(&SkinColors::textBackground, {9, 0, 1})},
        {"last line without a line feed is not used", "MainBackground 1 2 3\nTextBackground 4 5 6",
         with(&SkinColors::mainBackground, {1, 2, 3})},
        {"comment lines", "#MainBackground 1 2 3\n", d},
        {"blank-first lines match nothing", " MainBackground 1 2 3\n", d},
        {"a key without a blank is no colour line", "MainBackground\n3dHiColor\t1 1 1\n",
         with(&SkinColors::hi3d, {1, 1, 1})},
        {"short lines are skipped", "\n\r\nab\n", d},
        {"the first match wins, later lines override earlier ones",
         "MainBackground 1 1 1\nMainBackground 2 2 2\n",
         with(&SkinColors::mainBackground, {2, 2, 2})},
        {"unknown keys are ignored", "Sparkle 1 2 3\n", d},
        {"a NUL ends the line", B("MainBackground 1 2\0 3\nTextForeground 5 6 7\n"),
         [&] {
             // The NUL hides the 3. As no earlier colour line has left a third number, blue is 0.
             // Reading goes on after the line feed, so the next line still counts.
             SkinColors c = with(&SkinColors::mainBackground, {1, 2, 0});
             c.textForeground = {5, 6, 7};
             return c;
         }()},
        {"missing numbers keep the previous line's values",
         "MainBackground 1 2 3\nTextBackground 9\n",
         [&] {
             // The 2 and 3 come from the MainBackground line, not from the default 128s of
             // textBackground: the numbers are carried from line to line, whatever the key.
             SkinColors c = with(&SkinColors::mainBackground, {1, 2, 3});
             c.textBackground = {9, 2, 3};
             return c;
         }()},
        {"no numbers at all on the first colour line give 0", "TextBackground none\n",
         with(&SkinColors::textBackground, {0, 0, 0})},
        {"numbers stop at the first non-number", "TextBackground 1,2,3\n",
         with(&SkinColors::textBackground, {1, 0, 0})},
        {"a key longer than a line is cut into two lines", longKey, d},
        {"a line longer than 120 bytes: its rest is read as the next line", longLine,
         with(&SkinColors::textForeground, {1, 2, 3})},
    };
    // The failure text names the case, and EXPECT lets the remaining cases run after a mismatch.
    for (const auto& c : cases) EXPECT_EQ(ParseSkinColors(c.bytes), c.want) << c.what;
}

TEST(SkinColorsTest, LineOfExactly120BytesWithoutLineFeedAtTheEndIsUsed) {
    // The text has 20 bytes and 100 blanks fill it up to 120. A full line needs no line feed, but
    // the same text cut to 119 bytes counts as an unfinished last line and is dropped, leaving the
    // default grey.
    std::string line = "MainBackground 1 2 3";
    line += std::string(120 - line.size(), ' ');
    EXPECT_EQ(ParseSkinColors(line).mainBackground, (Rgb{1, 2, 3}));
    EXPECT_EQ(ParseSkinColors(line.substr(0, 119)).mainBackground, (Rgb{128, 128, 128}));
}

TEST(SkinColorsTest, KeepsColoursNotInTheFile) {
    SkinColors c;
    // A value other than the default 128s, so that a parser which reset the object first would be
    // noticed.
    c.lo3d = {1, 1, 1};
    ParseSkinColors("MainBackground 5 5 5\n", c);
    EXPECT_EQ(c.lo3d, (Rgb{1, 1, 1}));
    EXPECT_EQ(c.mainBackground, (Rgb{5, 5, 5}));
}

TEST(SkinColorsTest, SurvivesAnyBytes) {
    // The fixed seed gives the same 3000 inputs on each run, so a crash can be repeated. Nothing
    // is compared here: the test passes when the calls return.
    std::mt19937 rng(3);
    const std::string alphabet =
        B("MainBackgroundTextForeground3dHiColor 0123456789-+\t\r\n#\0\xff");
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 399, so some inputs are empty and others span several 120-byte
        // lines.
        std::string bytes(rng() % 400, '\0');
        for (char& ch : bytes) ch = alphabet[rng() % alphabet.size()];
        ParseSkinColors(bytes);
    }
    // 100000 bytes without a line feed can be split by the length limit alone. The next two inputs
    // are nothing but empty lines, and one endless number.
    ParseSkinColors(std::string(100000, 'x'));
    ParseSkinColors(std::string(100000, '\n'));
    ParseSkinColors(std::string(100000, '9'));
}

TEST(SkinColorsTest, ReadsTheFile) {
    test::TempDir dir;
    dir.write("ColorA.txt", "# Walnut\r\nMainBackground 10 20 30\r\n");
    auto c = ReadSkinColorFile(dir.file("ColorA.txt"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mainBackground, (Rgb{10, 20, 30}));
    EXPECT_FALSE(ReadSkinColorFile(dir.file("missing.txt")));
    EXPECT_FALSE(ReadSkinColorFile(dir.path()));  // a folder
    // A FIFO would block a plain open for ever; it is refused at once.
    ASSERT_EQ(::mkfifo(dir.file("fifo.txt").c_str(), 0600), 0);
    EXPECT_FALSE(ReadSkinColorFile(dir.file("fifo.txt")));
    dir.write("empty.txt", "");
    // An empty file counts as read and gives the defaults, whereas a missing file gives no result
    // at all.
    EXPECT_EQ(ReadSkinColorFile(dir.file("empty.txt")), SkinColors{});
}

}  // namespace
}  // namespace qp
