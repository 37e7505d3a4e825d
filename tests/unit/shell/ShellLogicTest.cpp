// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/ClipboardText.h"
#include "shell/MainLayout.h"

namespace qp {
namespace {

TEST(MainLayout, HeightFollowsTheLinesAndPlacementTheSetting) {
    const Rect work{0, 0, 1280, 770};
    // A one-line cookie stored with its line feed counts two lines: one line of text.
    auto one = ComputeMainLayout(520, 16, 2, work, 1, 15, 15);
    EXPECT_EQ(one.text, (Rect{12, 63, 494, 16}));
    EXPECT_EQ(one.window.height, 16 + 74);
    EXPECT_EQ(ComputeMainLayout(520, 16, 6, work, 1, 0, 0).text.height, 5 * 16);

    struct Case {
        std::uint8_t position;
        int left, top;
    } cases[] = {
        {1, (1280 - 520) / 2, (770 - 122) / 2},
        {2, 0, 770 - 122},
        {4, 1280 - 520, 0},
        {8, 33, 44},
        {7, (1280 - 520) / 2, (770 - 122) / 2},
    };
    for (const auto& c : cases) {
        auto m = ComputeMainLayout(520, 16, 4, work, c.position, 33, 44);
        EXPECT_EQ(m.window.left, c.left) << int(c.position);
        EXPECT_EQ(m.window.top, c.top) << int(c.position);
    }
}

TEST(MainLayout, FontFitNeedsRoomForTwentyFiveLines) {
    const Rect work{0, 0, 1024, 700};
    auto small = MeasureFontFit(300, 14, work);
    EXPECT_EQ(small.winSizeX, 510);  // raised to the minimum width
    EXPECT_TRUE(small.fits);
    auto tall = MeasureFontFit(600, 25, work);  // 25 * 25 + 80 = 705 > 700
    EXPECT_EQ(tall.winSizeX, 610);
    EXPECT_FALSE(tall.fits);
    EXPECT_FALSE(MeasureFontFit(1020, 10, work).fits);  // 1030 wider than the work area
}

TEST(ClipboardText, WhoIsAskedAndWhatIsCopied) {
    EXPECT_FALSE(ShouldAskClipboardMethod(CopyCaller::MainWindow, false, false));  // first copy
    EXPECT_TRUE(ShouldAskClipboardMethod(CopyCaller::MainWindow, false, true));
    EXPECT_FALSE(ShouldAskClipboardMethod(CopyCaller::MainWindow, true, true));
    EXPECT_TRUE(ShouldAskClipboardMethod(CopyCaller::SearchResults, false, false));

    struct Case {
        CopyCaller caller;
        std::uint8_t method;
        bool without;
        std::vector<std::string> cookies;
        std::string existing, text;
    } cases[] = {
        {CopyCaller::MainWindow, kClipOverwrite, false, {"C"}, "E", "C\r\n%%\r\n"},
        {CopyCaller::MainWindow, kClipAppend, false, {"C"}, "C\r\n%%\r\n", "C\r\n%%\r\nC\r\n%%\r\n"},
        {CopyCaller::MainWindow, kClipOverwrite, true, {"C"}, "", "C\r\n"},
        {CopyCaller::SearchDialog, kClipOverwrite, true, {"C"}, "", "C"},
        {CopyCaller::SearchDialog, kClipAppend, true, {"C"}, "E", "EC\r\n"},
        {CopyCaller::SearchResults, kClipOverwrite, true, {"C"}, "", "C\r\n--\r\n"},
        {CopyCaller::SearchResults, kClipAppendAll, true, {"A", "B"}, "E", "EA\r\nB\r\n"},
        {CopyCaller::SearchResults, kClipOverwriteAll, false, {"A", "B"}, "E", "A\r\n%%\r\nB\r\n%%\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeClipboardText(c.caller, c.method, c.cookies, c.existing, c.without), c.text);

    const std::string huge(70000, 'e');
    EXPECT_EQ(ComposeClipboardText(CopyCaller::MainWindow, kClipAppend, {"C"}, huge, false).size(),
              64000u + 1 + 6);
}

}  // namespace
}  // namespace qp
