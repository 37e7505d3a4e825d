// SPDX-License-Identifier: MIT
#include "core/engine/TerminalCodes.h"

#include <string>

#include <gtest/gtest.h>

namespace qp {
namespace {

// Checks that escape sequences are removed from cookie text while the other bytes pass through
// unchanged. A table pairs inputs with exact results, including sequences cut off by a line feed
// or by the end of the text; a second test then feeds in generated bytes and checks only general
// properties.
TEST(TerminalCodes, ColoursAndOtherSequencesAreLeftOut) {
    const struct {
        const char* what;
        std::string text, want;
    } cases[] = {
        {"no sequence", "Plain \xe4 text\r\n", "Plain \xe4 text\r\n"},
        {"a coloured title, as the Tang poems have it",
         "\x1b[32m\xe3\x80\x8a\xe9\x9d\x99\xe5\xa4\x9c\xe6\x80\x9d\xe3\x80\x8b\x1b[m\n\x1b[33mLi Bai\x1b[m\n",
         "\xe3\x80\x8a\xe9\x9d\x99\xe5\xa4\x9c\xe6\x80\x9d\xe3\x80\x8b\nLi Bai\n"},
        {"parameters and an intermediate byte", "a\x1b[1;31;40mb\x1b[2 qc", "abc"},
        {"private parameters", "\x1b[?25lhidden\x1b[?25h", "hidden"},
        {"OSC ended by BEL", "\x1b]0;title\ax", "x"},
        {"OSC ended by ST", "\x1b]8;;http://a\x1b\\link\x1b]8;;\x1b\\", "link"},
        {"character set and two-byte sequences", "\x1b(Bx\x1b" "7y\x1b" "8", "xy"},
        {"cut short by the end", "end\x1b[31", "end"},
        {"a lone ESC at the end", "end\x1b", "end"},
        {"cut short by a line feed, which stays", "a\x1b[3\nb", "a\nb"},
        {"ESC ESC", "a\x1b\x1b[mb", "ab"},
        {"8-bit bytes of Windows-1252 stay", "\x9b" "31m", "\x9b" "31m"},
        {"NUL stays", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutTerminalCodes(c.text), c.want) << c.what;
}

TEST(TerminalCodes, AnyBytesGiveNoEscapeAndNoLongerText) {
    std::string text;
    // 7919 is odd, so 256 steps in a row give each byte value once; 4,096 bytes hold 16 such
    // rounds.
    for (int i = 0; i < 4096; ++i) text += static_cast<char>((i * 7919) % 256);
    // Shifting the start lets the text begin at 64 different points of the pattern.
    for (std::size_t cut = 0; cut < 64; ++cut) {
        const std::string out = WithoutTerminalCodes(std::string_view(text).substr(cut));
        EXPECT_EQ(out.find('\x1b'), std::string::npos);
        EXPECT_LE(out.size(), text.size() - cut);
    }
}

}  // namespace
}  // namespace qp
