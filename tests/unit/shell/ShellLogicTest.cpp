// SPDX-License-Identifier: MIT
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shell/ClipboardText.h"
#include "core/shell/MainLayout.h"

namespace qp {
namespace {

TEST(MainLayout, HeightFollowsTheLinesAndPlacementTheSetting) {
    // The work area is given as left, top, width and height.
    const Rect work{0, 0, 1280, 770};
    // A one-line cookie stored with its line feed counts two lines: one line of text.
    auto one = ComputeMainLayout(520, 16, 2, work, 1, 15, 15);
    EXPECT_EQ(one.text, (Rect{12, 63, 494, 16}));
    EXPECT_EQ(one.window.height, 16 + 74);
    // 6 counted lines are 5 lines of text, 80 pixels at a line height of 16.
    EXPECT_EQ(ComputeMainLayout(520, 16, 6, work, 1, 0, 0).text.height, 5 * 16);

    // 4 counted lines give 3 * 16 + 74 = 122 pixels of window height. Position 1 centres the
    // window, 2 puts it at the lower left, 4 at the upper right, and 8 uses the coordinates passed
    // in. Any other value, such as 7, is treated like 1.
    struct Case {
        std::uint8_t position;
        int left, top;
    } cases[] = {
        {1, (1280 - 520) / 2, (770 - 122) / 2}, {2, 0, 770 - 122}, {4, 1280 - 520, 0}, {8, 33, 44},
        {7, (1280 - 520) / 2, (770 - 122) / 2},
    };
    for (const auto& c : cases) {
        auto m = ComputeMainLayout(520, 16, 4, work, c.position, 33, 44);
        // Converted to int because a std::uint8_t would be printed as a character.
        EXPECT_EQ(m.window.left, c.left) << int(c.position);
        EXPECT_EQ(m.window.top, c.top) << int(c.position);
    }
}

// Sizes and places from a hand-edited store: the window stays whole on the work area.
TEST(MainLayout, StoredValuesStayOnTheWorkArea) {
    const Rect screen{0, 0, 1280, 800};
    const Rect panel{0, 24, 1280, 776};  // a panel along the top edge
    // Normally 4 lines of 13 give 3 * 13 = 39 pixels of text and 39 + 74 = 113 of window, and the
    // text is 26 narrower than the window. When the lines do not fit, just whole ones are kept:
    // (800 - 74) / 13 is 55, so the text gets 715 and the window 789. Positions are pulled back
    // until the window fits: 1280 - 520 = 760 and 800 - 113 = 687. Negative sizes count as 0.
    struct Case {
        const char* what;
        int winSizeX, winSizeY, lines;
        Rect work;
        std::uint8_t position;
        int coordX, coordY;
        Rect window, text;
    } cases[] = {
        {"wider than the screen",
         100000,
         13,
         4,
         screen,
         1,
         15,
         15,
         {0, 343, 1280, 113},
         {12, 63, 1254, 39}},
        {"line height overflows",
         520,
         INT32_MAX,
         4,
         screen,
         1,
         15,
         15,
         {380, 363, 520, 74},
         {12, 63, 494, 0}},
        {"more lines than fit: whole lines",
         520,
         13,
         INT32_MAX,
         screen,
         1,
         15,
         15,
         {380, 5, 520, 789},
         {12, 63, 494, 715}},
        {"far right and down",
         520,
         13,
         4,
         screen,
         8,
         100000,
         100000,
         {760, 687, 520, 113},
         {12, 63, 494, 39}},
        {"far left and up",
         520,
         13,
         4,
         screen,
         8,
         INT32_MIN,
         INT32_MIN,
         {0, 0, 520, 113},
         {12, 63, 494, 39}},
        {"the corner a window manager left",
         520,
         13,
         4,
         screen,
         8,
         1270,
         790,
         {760, 687, 520, 113},
         {12, 63, 494, 39}},
        {"negative sizes", -5, -3, 0, screen, 1, 15, 15, {640, 363, 0, 74}, {12, 63, 0, 0}},
        {"below the panel", 520, 13, 4, panel, 8, 15, 15, {15, 24, 520, 113}, {12, 63, 494, 39}},
        {"centred below the panel",
         520,
         13,
         4,
         panel,
         1,
         15,
         15,
         {380, 331, 520, 113},
         {12, 63, 494, 39}},
        {"upper right below the panel",
         520,
         13,
         4,
         panel,
         4,
         15,
         15,
         {760, 24, 520, 113},
         {12, 63, 494, 39}},
        {"taller than the panel leaves",
         520,
         30,
         30,
         panel,
         1,
         15,
         15,
         {380, 24, 520, 764},
         {12, 63, 494, 690}},
    };
    for (const auto& c : cases) {
        const MainLayout m = ComputeMainLayout(c.winSizeX, c.winSizeY, c.lines, c.work, c.position,
                                               c.coordX, c.coordY);
        EXPECT_EQ(m.window, c.window) << c.what;
        EXPECT_EQ(m.text, c.text) << c.what;
    }
}

// The stored height is used only between the control's pitch and the tallest line that passes the
// fit test, 28 here. Outside that range the pitch is used, even when it is itself above the limit,
// as with 40 and 35.
TEST(MainLayout, LineHeightIsTheControlsPitchAtLeastAndFitsTheScreen) {
    const Rect screen{0, 0, 1280, 800};  // the fit test lets lines of (800 - 80) / 25 = 28 through
    struct Case {
        int stored, pitch, want;
    } cases[] = {
        {12, 13, 13},  // measured as the font's rounded line spacing: one pixel short per line
        {13, 13, 13},        {20, 13, 20}, {0, 13, 13},
        {-5, 13, 13},        {28, 13, 28},  // the tallest line the fit test lets through
        {29, 13, 13},                       // taller: not measured on this screen
        {INT32_MAX, 13, 13},                // hand-edited
        {40, 35, 35},  // a font too tall for this screen still shows whole lines
    };
    for (const auto& c : cases)
        EXPECT_EQ(EffectiveLineHeight(c.stored, c.pitch, screen), c.want) << c.stored;
}

TEST(MainLayout, FontFitNeedsRoomForTwentyFiveLines) {
    const Rect work{0, 0, 1024, 700};
    // 300 + 10 = 310 lies below the minimum of 510. The height needs 14 * 25 + 80 = 430 of the 700
    // pixels.
    auto small = MeasureFontFit(300, 14, work);
    EXPECT_EQ(small.winSizeX, 510);  // raised to the minimum width
    EXPECT_TRUE(small.fits);
    auto tall = MeasureFontFit(600, 25, work);  // 25 * 25 + 80 = 705 > 700
    EXPECT_EQ(tall.winSizeX, 610);
    EXPECT_FALSE(tall.fits);
    EXPECT_FALSE(MeasureFontFit(1020, 10, work).fits);       // 1030 wider than the work area
    EXPECT_FALSE(MeasureFontFit(INT32_MAX, 10, work).fits);  // no overflow
    // The extra 10 must not wrap round to a negative width, which would pass as fitting; the sum
    // stays at the largest int.
    EXPECT_EQ(MeasureFontFit(INT32_MAX, 10, work).winSizeX, INT32_MAX);
    EXPECT_FALSE(MeasureFontFit(300, INT32_MAX, work).fits);
}

TEST(ClipboardText, WhoIsAskedAndWhatIsCopied) {
    // For the main window both flags matter: it asks only with the first one false and the second
    // true. The search results ask even when both are false.
    EXPECT_FALSE(ShouldAskClipboardMethod(CopyCaller::MainWindow, false, false));  // first copy
    EXPECT_TRUE(ShouldAskClipboardMethod(CopyCaller::MainWindow, false, true));
    EXPECT_FALSE(ShouldAskClipboardMethod(CopyCaller::MainWindow, true, true));
    EXPECT_TRUE(ShouldAskClipboardMethod(CopyCaller::SearchResults, false, false));

    // Every row gives the text that must be on the clipboard afterwards. Appending puts the
    // existing text first and overwriting ignores it.
    struct Case {
        CopyCaller caller;
        std::uint8_t method;
        bool without;
        std::vector<std::string> cookies;
        std::string existing, text;
    } cases[] = {
        {CopyCaller::MainWindow, kClipOverwrite, false, {"C"}, "E", "C\n%%\n"},
        {CopyCaller::MainWindow,
         kClipAppend,
         false,
         {"C"},
         "C\n%%\n",
         "C\n%%\nC\n%%\n"},
        // A cookie's CR LF becomes LF; a lone CR and the clipboard's own text stay.
        {CopyCaller::MainWindow,
         kClipAppend,
         false,
         {"Two\r\nlines\r"},
         "E\r\n",
         "E\r\nTwo\nlines\r\n%%\n"},
        {CopyCaller::MainWindow, kClipOverwrite, true, {"C"}, "", "C\n"},
        {CopyCaller::SearchDialog, kClipOverwrite, true, {"C"}, "", "C"},
        {CopyCaller::SearchDialog, kClipAppend, true, {"C"}, "E", "EC\n"},
        {CopyCaller::SearchResults, kClipOverwrite, true, {"C"}, "", "C\n--\n"},
        {CopyCaller::SearchResults, kClipAppendAll, true, {"A", "B"}, "E", "EA\nB\n"},
        {CopyCaller::SearchResults,
         kClipOverwriteAll,
         false,
         {"A", "B"},
         "E",
         "A\n%%\nB\n%%\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeClipboardText(c.caller, c.method, c.cookies, c.existing, c.without),
                  c.text);

    // Existing text is cut to 64000 bytes before appending. The cookie adds 1 byte and its
    // delimiter "\n%%\n" 4, which makes 64005.
    const std::string huge(70000, 'e');
    EXPECT_EQ(ComposeClipboardText(CopyCaller::MainWindow, kClipAppend, {"C"}, huge, false).size(),
              64000u + 1 + 4);
}

}  // namespace
}  // namespace qp
