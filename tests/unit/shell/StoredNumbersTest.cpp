// SPDX-License-Identifier: MIT
// Stored numbers are taken as the store holds them, and a store can be edited by hand: every
// use of one must give a defined result for any 32-bit value. Run under the undefined
// behaviour sanitizer, these cases also show any overflow on the way.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "core/shell/MainLayout.h"
#include "core/shell/MainTimers.h"
#include "core/skins/SkinLayout.h"
#include "core/update/UpdateCheck.h"
#include "tests/support/SimulatedTime.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// 71582788 and 71582789 sit on both sides of two limits. Times 30 they give 2147483640, which fits
// a signed 32-bit number, and 2147483670, which does not. Times 60 they give 4294967280 and
// 4294967340, around 2^32. kMin + 1 is the lowest value that can be negated, and 45 is also the
// button width used further down.
const std::int32_t kExtremes[] = {kMin, kMin + 1, -30, -1, 0, 1, 2, 45, 999,
                                  71582788, 71582789, kMax - 1, kMax};

TEST(StoredNumbers, TimersRunOnAnyStoredCount) {
    for (const std::int32_t v : kExtremes) {
        SCOPED_TRACE(v);
        test::ScriptedSeam scripted;
        CCookieEngine engine(scripted.seam());
        // 9:59:58, so the second tick falls on the full hour.
        test::SimulatedTime time(test::LocalTime(2026, 12, 18, 9, 59, 58));
        Settings& s = engine.settings;
        s.AutoClose = 1;
        s.AutoBreaks = 1;
        s.SignaturesRegularly = 1;
        s.AutoCloseSeconds = v;
        s.AutoBreakMinutes = v;
        s.SignatureMinutesMakeNew = v;
        const Settings stored = s;

        std::vector<std::string> log;
        MainTimerActions actions;
        // The actions only append to `log`, so its contents give the order of events. It is
        // declared before `timers` and therefore outlives them.
        actions.breakStarts = [&] { log.push_back("break"); };
        actions.breakEnds = [&] { log.push_back("hide"); };
        auto timers = std::make_unique<CMainTimers>(engine, time, time, actions);
        timers->StartAtStartup();
        timers->StartRegularSignature();
        // kMax seconds are about 2.1e12 milliseconds, far above the upper bound, and a zero or
        // negative count has no usable period. Both ends must therefore be limited before the
        // timer is set.
        for (int id : {CMainTimers::kAutoCloseId, CMainTimers::kSignatureId}) {
            EXPECT_GE(time.Period(id), 1u);
            EXPECT_LE(time.Period(id), 0x7FFFFFFFu) << "a period the window system takes";
        }
        // With a count of 1 the auto-close would come due within the two seconds that follow and
        // disturb the break checks.
        timers->CancelAutoClose();
        time.Advance(2000);
        // The clock now stands at 10:00:00. The break starts whatever its stored length, even a
        // negative one.
        ASSERT_EQ(log, std::vector<std::string>{"break"});
        time.Advance(2000);
        // A break of one minute or more lasts at least 30 ticks; a length below one tick
        // ends the break at its first tick.
        if (v >= 1)
            EXPECT_EQ(log.size(), 1u) << "a break of " << v << " minutes ended at its first tick";
        else
            EXPECT_EQ(log, (std::vector<std::string>{"break", "hide"}));
        // Moves the clock from 10:00:02 to 10:10:02, short of the next full hour, so no second
        // break can add to the log.
        time.Advance(10 * 60000);
        // The smallest value in kExtremes that gets here is 45, a break that outlasts the ten
        // minutes. The range from 1 to 5 below is met by 1 and 2, which are over by then.
        if (v >= 6) {
            EXPECT_EQ(log.size(), 1u) << "still on after ten minutes";
        }
        if (v >= 1 && v <= 5) {
            EXPECT_EQ(log.back(), "hide");
        }

        timers->ConfigurationOpens();
        // kMax + 1 would overflow in the test itself, so the wrap to kMin is written out. Either
        // way the value differs from the one the timer was started with.
        s.SignatureMinutesMakeNew = v == kMax ? kMin : v + 1;  // a new interval restarts it
        timers->ConfigurationClosed();
        EXPECT_LE(time.Period(CMainTimers::kSignatureId), 0x7FFFFFFFu);
        s.SignatureMinutesMakeNew = stored.SignatureMinutesMakeNew;
        // Limits apply where a number is used and are not written back to the settings.
        EXPECT_EQ(s.AutoBreakMinutes, v) << "the stored value is kept as it is";
        EXPECT_EQ(s.AutoCloseSeconds, v);
    }
}

TEST(StoredNumbers, BreakTicksNearTheEndOfTheCounter) {
    for (const std::int32_t minutes : kExtremes) {
        for (int ticks : {0, 1, kMax - 1, kMax}) {
            bool onBreak = true;
            int count = ticks;
            // `count` is passed by reference. One step past kMax would wrap to a negative number,
            // which the check below would catch. As a break is already on, a start is not a valid
            // answer.
            const BreakEvent e = CoffeeBreakTick(onBreak, count, false, 0, minutes);
            EXPECT_GE(count, 0) << minutes << " minutes, " << ticks << " ticks";
            EXPECT_TRUE(e == BreakEvent::None || e == BreakEvent::Ends);
        }
    }
}

TEST(StoredNumbers, MainWindowSizesAndPlacesStayOnTheWorkArea) {
    const Rect area{0, 0, 1280, 1024};
    const Rect offset{-1920, 100, 1920, 1080};  // a screen left of the primary one
    for (const Rect& a : {area, offset}) {
        for (const std::int32_t x : kExtremes) {
            for (const std::int32_t y : kExtremes) {
                // Four values with a single bit set, then one with all eight set.
                for (const std::uint8_t place : {1, 2, 4, 8, 255}) {
                    // The remainder keeps the sign of y, so negative line counts are covered too:
                    // kMin gives -648.
                    const int lines = static_cast<int>(y % 1000);
                    const int height = EffectiveLineHeight(y, 17, a);
                    const MainLayout m = ComputeMainLayout(x, height, lines, a, place, x, y);
                    EXPECT_GE(m.window.left, a.left);
                    EXPECT_GE(m.window.top, a.top);
                    // Added in 64 bits, so that a wrong position cannot overflow in the check and
                    // pass as a small number.
                    EXPECT_LE(std::int64_t{m.window.left} + m.window.width, a.right());
                    EXPECT_LE(std::int64_t{m.window.top} + m.window.height, a.bottom());
                    EXPECT_GE(m.text.width, 0);
                    EXPECT_GE(m.text.height, 0);
                }
                const FontFit fit = MeasureFontFit(x, y, a);
                EXPECT_GE(fit.winSizeX, kMinWindowWidth);
            }
            const int left = SmallButtonLeft(x, 45);
            EXPECT_GE(left, 0);
            // The right edge of the button must still fit in an int, even for kMax.
            EXPECT_LE(std::int64_t{left} + 45, kMax);
            // Ordinary widths must not be altered by the limits: 45 gives 0 and 999 gives 954.
            if (x >= 45 && x < 100000) {
                EXPECT_EQ(left, x - 45);
            }
        }
    }
}

TEST(StoredNumbers, SkinRectanglesSaturate) {
    for (const std::int32_t x : kExtremes) {
        for (const std::int32_t y : kExtremes) {
            for (const int lines : {kMin, 0, 1, 25, kMax}) {
                const skin::Rect text = skin::CookieTextRect(x, y, lines);
                const skin::Rect frame = skin::TextFrameRect(text);
                const int height = skin::WindowHeight(y, lines);
                // Exact results are expected only for ordinary sizes; the other combinations just
                // have to be computed without overflow. For x = 999, y = 45 and 25 lines the text
                // is 973 wide, the frame 24 * 45 + 2 = 1082 high and the window 1154.
                if (x >= 26 && x < 100000 && y >= 0 && y < 1000 && lines >= 1 && lines <= 25) {
                    EXPECT_EQ(text.w, x - 26);
                    EXPECT_EQ(frame.h, (lines - 1) * y + 2);
                    EXPECT_EQ(height, (lines - 1) * y + 74);
                }
            }
        }
    }
}

TEST(StoredNumbers, UpdateCheckStampOfAnyValue) {
    const std::uint32_t stamps[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    const std::int64_t nows[] = {0, 1'700'000'000, std::int64_t{1} << 40,
                                 std::numeric_limits<std::int64_t>::min() / 2,
                                 std::numeric_limits<std::int64_t>::max() / 2};
    // The results are dropped on purpose: this sweep is about the arithmetic. Half of the 64-bit
    // limits leaves room to add or subtract any 32-bit stamp.
    for (const std::uint32_t stamp : stamps)
        for (const std::int64_t now : nows) (void)UpdateCheckDue(stamp, now);
    EXPECT_TRUE(UpdateCheckDue(0, 0)) << "no stamp: a check is due";
    EXPECT_TRUE(UpdateCheckDue(0xFFFFFFFFu, 1'700'000'000)) << "a stamp in the future is due";
}

}  // namespace
}  // namespace qp
