// SPDX-License-Identifier: MIT
#include "core/shell/MainTimers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "tests/support/SimulatedTime.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using test::LocalTime;
using test::SimulatedTime;

// ---- The coffee break state machine, one tick at a time --------------------------------------

TEST(CoffeeBreakTick, Table) {
    // The state before the tick, the inputs, and the event and state expected afterwards.
    // CoffeeBreakTick gets all it needs as arguments, so each row stands for itself.
    struct Case {
        const char* what;
        bool onBreak;
        int ticks;
        bool busy;
        int minute;
        int breakMinutes;
        BreakEvent event;
        bool onBreakAfter;
        int ticksAfter;
    };
    // One minute is 30 ticks, so a break of 5 minutes lasts 150. The tick is counted first and
    // compared after: a count of 149 becomes 150 and ends the break, 148 becomes 149 and does not.
    // The comparison is "at least", which is why a length of 0 or below, or a count of 400 after
    // the length was shortened, ends it at once.
    const Case cases[] = {
        {"waiting, minute 0 starts a break", false, 0, false, 0, 5, BreakEvent::Starts, true, 0},
        {"waiting, another minute does nothing", false, 0, false, 1, 5, BreakEvent::None, false, 0},
        {"waiting, minute 59 does nothing", false, 0, false, 59, 5, BreakEvent::None, false, 0},
        {"waiting, busy in minute 0 does nothing", false, 0, true, 0, 5, BreakEvent::None, false,
         0},
        {"waiting keeps a stale count", false, 7, false, 3, 5, BreakEvent::None, false, 7},
        {"break, counting", true, 0, false, 0, 5, BreakEvent::None, true, 1},
        {"break, the minute does not matter", true, 10, false, 0, 5, BreakEvent::None, true, 11},
        {"break, one tick short", true, 148, false, 4, 5, BreakEvent::None, true, 149},
        {"break, length reached ends it", true, 149, false, 5, 5, BreakEvent::Ends, false, 0},
        {"break, length reached while busy goes on", true, 149, true, 5, 5, BreakEvent::Extended,
         true, 0},
        {"break, busy while counting still counts", true, 20, true, 0, 5, BreakEvent::None, true,
         21},
        {"one-minute break ends at tick 30", true, 29, false, 1, 1, BreakEvent::Ends, false, 0},
        {"a length of 0 ends at the first tick", true, 0, false, 0, 0, BreakEvent::Ends, false, 0},
        {"a negative length ends at the first tick", true, 0, false, 0, -3, BreakEvent::Ends, false,
         0},
        {"a count past a shortened length ends it", true, 400, false, 9, 5, BreakEvent::Ends, false,
         0},
    };
    for (const Case& c : cases) {
        // Copies, because CoffeeBreakTick changes both through references and the table is const.
        bool onBreak = c.onBreak;
        int ticks = c.ticks;
        EXPECT_EQ(CoffeeBreakTick(onBreak, ticks, c.busy, c.minute, c.breakMinutes), c.event)
            << c.what;
        EXPECT_EQ(onBreak, c.onBreakAfter) << c.what;
        EXPECT_EQ(ticks, c.ticksAfter) << c.what;
    }
}

TEST(LocalMinute, FollowsTheLocalClock) {
    // Seconds are dropped and not rounded: 10:00:30 is still minute 0 and 10:59:59 still minute
    // 59.
    EXPECT_EQ(LocalMinute(LocalTime(2026, 12, 18, 10, 0, 30)), 0);
    EXPECT_EQ(LocalMinute(LocalTime(2026, 12, 18, 10, 59, 59)), 59);
    EXPECT_EQ(LocalMinute(LocalTime(2026, 12, 18, 23, 7, 0)), 7);
}

// ---- The timers on simulated time -----------------------------------------------------------

struct TimersFixture : ::testing::Test {
    // The engine is built from the scripted seam, so scripted has to stay declared before engine.
    // Each action only appends a word to log, which lets the tests compare both the number and the
    // order of events.
    TimersFixture() : engine(scripted.seam()) {
        actions.autoClose = [this] { log.push_back("close"); };
        actions.deselect = [this] { log.push_back("deselect"); };
        actions.signature = [this] { log.push_back("signature"); };
        actions.breakStarts = [this] { log.push_back("break"); };
        actions.breakEnds = [this] { log.push_back("hide"); };
    }
    // The same simulated time is passed for both arguments, so the clock and the timers move
    // together. On a second call the new object is built before the old one is destroyed and stops
    // its timers. Start timers only through the returned reference, when that has happened.
    CMainTimers& Make() {
        timers = std::make_unique<CMainTimers>(engine, time, time, actions);
        return *timers;
    }
    // Counts matching entries; each comparison adds 0 or 1.
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& l : log) n += l == what;
        return n;
    }

    test::ScriptedSeam scripted;
    CCookieEngine engine;
    // Two minutes before a full hour, so a test can watch the change into minute 0.
    SimulatedTime time{LocalTime(2026, 12, 18, 9, 58, 0)};
    MainTimerActions actions;
    // Declared after engine and time so that it is destroyed before them, as it stops its timers
    // on the way out. Tests also reset it to imitate the window going away.
    std::unique_ptr<CMainTimers> timers;
    // What the actions reported, oldest first.
    std::vector<std::string> log;
};

// 30 seconds become a period of 30000 ms. Advancing 29999 and then 1 shows that the close comes
// neither early nor late.
TEST_F(TimersFixture, AutoCloseEndsTheProgramOnceUnlessCancelled) {
    engine.settings.AutoClose = 1;
    engine.settings.AutoCloseSeconds = 30;
    Make().StartAtStartup();
    EXPECT_EQ(time.Period(CMainTimers::kAutoCloseId), 30000u);
    time.Advance(29999);
    EXPECT_TRUE(log.empty());
    time.Advance(1);
    EXPECT_EQ(log, std::vector<std::string>{"close"});
    // Four more periods pass without a second request, so the timer does not repeat.
    time.Advance(120000);
    EXPECT_EQ(Count("close"), 1) << "the close request is sent once";

    log.clear();
    // A fresh object with a new countdown, since the first one has already sent its request.
    Make().StartAtStartup();
    time.Advance(10000);
    timers->CancelAutoClose();  // a command, or Minimize
    time.Advance(600000);
    EXPECT_TRUE(log.empty());
}

TEST_F(TimersFixture, StartupStartsOnlyWhatTheSettingsAskFor) {
    const struct {
        std::uint8_t autoClose, autoBreaks, regularly;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    // Each switch is tried alone and then all together, so a timer tied to the wrong setting would
    // be found.
    for (const auto& c : cases) {
        engine.settings.AutoClose = c.autoClose;
        engine.settings.AutoBreaks = c.autoBreaks;
        engine.settings.SignaturesRegularly = c.regularly;
        Make().StartAtStartup();
        // The signature timer is not part of StartAtStartup and needs its own call.
        timers->StartRegularSignature();
        EXPECT_EQ(time.Running(CMainTimers::kAutoCloseId), c.autoClose == 1);
        EXPECT_EQ(time.Running(CMainTimers::kCoffeeBreakId), c.autoBreaks == 1);
        EXPECT_EQ(time.Running(CMainTimers::kSignatureId), c.regularly == 1);
        // Destroying the object must stop whatever it started; otherwise the next case would find
        // timers still running.
        timers.reset();
        EXPECT_FALSE(time.Running(CMainTimers::kAutoCloseId) ||
                     time.Running(CMainTimers::kCoffeeBreakId) ||
                     time.Running(CMainTimers::kSignatureId))
            << "the timers stop with their window";
    }
}

TEST_F(TimersFixture, RefusedTimersAreToldAndStayOff) {
    engine.settings.AutoClose = 1;
    engine.settings.AutoBreaks = 1;
    engine.settings.SignaturesRegularly = 1;
    time.refused = {CMainTimers::kAutoCloseId, CMainTimers::kCoffeeBreakId,
                    CMainTimers::kSignatureId};
    Make().StartAtStartup();
    timers->StartRegularSignature();
    // One message for each refused timer, with the same text for all three.
    ASSERT_EQ(scripted.messages.shown.size(), 3u);
    for (const auto& m : scripted.messages.shown) EXPECT_EQ(m.text, "Low on timer resources.");
    // A full hour, enough for any of the three to have fired had it been started after all.
    time.Advance(3600000);
    EXPECT_TRUE(log.empty());
}

TEST_F(TimersFixture, DeselectIsOneShotAndRetriedUntilAccepted) {
    Make().ArmDeselect();
    EXPECT_EQ(time.Period(CMainTimers::kDeselectId), 5u);
    // At a period of 5 ms a repeating timer would fire 200 times in this second; one entry shows
    // that it stops after the first.
    time.Advance(1000);
    EXPECT_EQ(log, std::vector<std::string>{"deselect"});

    // Refused: asked again and again, given up in the end rather than hanging.
    log.clear();
    time.refused = {CMainTimers::kDeselectId};
    // Drops the start counted for the accepted timer above, so the number below belongs to the
    // refused attempts alone.
    time.starts.clear();
    timers->ArmDeselect();
    // Checked with no time advanced in between: all attempts are made inside the one ArmDeselect
    // call, up to the fixed limit.
    EXPECT_EQ(time.starts[CMainTimers::kDeselectId], CMainTimers::kDeselectAttempts);
    EXPECT_TRUE(scripted.messages.shown.empty()) << "a refused deselect is not told";
    time.Advance(1000);
    EXPECT_TRUE(log.empty());
}

// The timer starts at 9:58:00 and ticks every 2 seconds, so its ticks fall on even seconds and one
// lands exactly on 10:00:00.
TEST_F(TimersFixture, AnHourOfCoffeeBreakInSimulatedTime) {
    engine.settings.AutoBreaks = 1;
    engine.settings.AutoBreakMinutes = 5;
    Make().StartAtStartup();
    // From 9:58 to 10:00: nothing. The first tick in minute 0 starts the break.
    time.Advance(120000 - 1);
    EXPECT_TRUE(log.empty());
    // Now 10:00:01.999: the tick at 10:00:00 has started the break and the next one is still to
    // come.
    time.Advance(2000);
    ASSERT_EQ(log, std::vector<std::string>{"break"});
    EXPECT_TRUE(engine.flags.coffeeBreak);
    EXPECT_EQ(LocalMinute(time.Now()), 0);
    const std::int64_t started = time.NowMs();

    // It lasts 150 ticks: hidden 5 minutes after it began, and no second break in minute 0.
    time.Advance(5 * 60000 - 2000);
    EXPECT_EQ(log.size(), 1u);
    time.Advance(2000);
    ASSERT_EQ(log, (std::vector<std::string>{"break", "hide"}));
    EXPECT_EQ(time.NowMs() - started, 5 * 60000);
    EXPECT_FALSE(engine.flags.coffeeBreak);

    // The rest of the hour is quiet; 11:00 brings the next break.
    time.Advance(55 * 60000 - 4000);
    EXPECT_EQ(log.size(), 2u);
    time.Advance(4000);
    EXPECT_EQ(Count("break"), 2);
    // 62 minutes have passed since 9:58 at 30 ticks a minute. The timer runs on through breaks and
    // pauses alike and is not restarted for them.
    EXPECT_EQ(time.fired[CMainTimers::kCoffeeBreakId], 30 * 62);
}

TEST_F(TimersFixture, OneMinuteBreakEndsInMinuteOneAndDoesNotStartAgain) {
    engine.settings.AutoBreaks = 1;
    engine.settings.AutoBreakMinutes = 1;
    // The clock is set before the timers are started, so the first tick comes at 10:00:02, still
    // in minute 0.
    time.SetNow(LocalTime(2026, 12, 18, 10, 0, 0));
    Make().StartAtStartup();
    time.Advance(2000);  // 10:00:02
    ASSERT_EQ(log, std::vector<std::string>{"break"});
    time.Advance(60000);  // 10:01:02
    ASSERT_EQ(log, (std::vector<std::string>{"break", "hide"}));
    EXPECT_EQ(LocalMinute(time.Now()), 1);
    // Now 10:59:02, short of the next full hour. The break ended in minute 1, so none of the ticks
    // since then could start another.
    time.Advance(58 * 60000);
    EXPECT_EQ(Count("break"), 1);
}

// The break starts at 10:00:02 and would end at 10:05:02. The engine is busy at that tick, so the
// count goes back to 0 and another 150 ticks are needed, which moves the end to 10:10:02.
TEST_F(TimersFixture, ABreakEndingWhileBusyIsExtendedByAFullLength) {
    engine.settings.AutoBreaks = 1;
    engine.settings.AutoBreakMinutes = 5;
    time.SetNow(LocalTime(2026, 12, 18, 10, 0, 0));
    Make().StartAtStartup();
    time.Advance(2000);
    ASSERT_EQ(Count("break"), 1);
    // A search runs over the end of the break.
    time.Advance(4 * 60000);
    engine.flags.busy = true;
    // Busy is set only for the last minute, from 10:04:02 to 10:05:02, so just the final tick
    // decides about the extension.
    time.Advance(60000);
    EXPECT_TRUE(engine.flags.coffeeBreak);
    EXPECT_EQ(Count("hide"), 0);
    EXPECT_EQ(timers->TickCount(), 0) << "the count starts again";
    engine.flags.busy = false;
    time.Advance(5 * 60000 - 2000);
    EXPECT_EQ(Count("hide"), 0);
    time.Advance(2000);
    EXPECT_EQ(Count("hide"), 1);
    EXPECT_FALSE(engine.flags.coffeeBreak);
}

TEST_F(TimersFixture, BusyAtTheFullHourStartsTheBreakAtTheFirstFreeTickOfMinuteZero) {
    engine.settings.AutoBreaks = 1;
    time.SetNow(LocalTime(2026, 12, 18, 10, 0, 0));
    Make().StartAtStartup();
    engine.flags.busy = true;
    time.Advance(30000);
    EXPECT_TRUE(log.empty());
    engine.flags.busy = false;
    // The tick at 10:00:32 is the first one that finds the engine free, and it is still in minute
    // 0.
    time.Advance(2000);
    EXPECT_EQ(log, std::vector<std::string>{"break"});

    // Busy for the whole minute 0: no break this hour.
    timers.reset();
    log.clear();
    // The flag belongs to the engine and outlives the timers, so the break of the first half has
    // to be cleared by hand.
    engine.flags.coffeeBreak = false;
    time.SetNow(LocalTime(2026, 12, 18, 11, 0, 0));
    Make().StartAtStartup();
    engine.flags.busy = true;
    time.Advance(60000);
    engine.flags.busy = false;
    // Now 11:59:58, the last tick before minute 0 comes round again.
    time.Advance(59 * 60000 - 2000);
    EXPECT_TRUE(log.empty());
}

TEST_F(TimersFixture, ConfigurationPausesTheBreakAndRestartsItsCount) {
    engine.settings.AutoBreaks = 1;
    engine.settings.AutoBreakMinutes = 5;
    engine.settings.AutoClose = 1;
    time.SetNow(LocalTime(2026, 12, 18, 10, 0, 0));
    Make().StartAtStartup();
    // The first 2 seconds bring the tick that starts the break and counts nothing; the following
    // minute adds 30.
    time.Advance(2000 + 60000);  // the break has run a minute (30 ticks)
    EXPECT_EQ(timers->TickCount(), 30);

    timers->ConfigurationOpens();
    EXPECT_FALSE(time.Running(CMainTimers::kCoffeeBreakId));
    EXPECT_FALSE(time.Running(CMainTimers::kAutoCloseId))
        << "the configuration command cancels auto close";
    // Twice the length of the break, yet the count stands still because the timer is stopped.
    time.Advance(10 * 60000);
    EXPECT_EQ(Count("hide"), 0) << "no ticks while the dialog runs";
    timers->ConfigurationClosed();
    EXPECT_EQ(timers->TickCount(), 0);
    EXPECT_TRUE(time.Running(CMainTimers::kDeselectId));
    EXPECT_FALSE(time.Running(CMainTimers::kAutoCloseId)) << "auto close is not restarted";
    // The break itself is still on after the dialog, with its count at 0. It therefore takes the
    // full 150 ticks again, and this stops one tick before the last.
    time.Advance(5 * 60000 - 2000);
    EXPECT_EQ(Count("hide"), 0);
    time.Advance(2000);
    EXPECT_EQ(Count("hide"), 1) << "a full length counted from the dialog's end";

    // Breaks switched off in the dialog: the tick stays off.
    timers->ConfigurationOpens();
    // Changed between the two calls; ConfigurationClosed goes by the settings as they are at that
    // moment.
    engine.settings.AutoBreaks = 0;
    timers->ConfigurationClosed();
    EXPECT_FALSE(time.Running(CMainTimers::kCoffeeBreakId));
}

// A closed configuration touches this timer only if the number of minutes changed. The on and off
// switch takes effect just when the interval changes with it.
TEST_F(TimersFixture, RegularSignatureFollowsOnlyAChangedInterval) {
    engine.settings.SignaturesRegularly = 1;
    engine.settings.SignatureMinutesMakeNew = 20;
    Make().StartRegularSignature();
    EXPECT_EQ(time.Period(CMainTimers::kSignatureId), 20u * 60000);
    time.Advance(60 * 60000);
    EXPECT_EQ(Count("signature"), 3);

    struct Case {
        const char* what;
        std::uint8_t regularly;
        std::int32_t minutes;
        bool running;
        unsigned period;
    };
    // The rows build on each other: each one starts from the interval and the timer the row before
    // left, so their order matters. The third row keeps the 10 minutes of the second, which counts
    // as no change, and so the timer stays off although the switch is on.
    const Case cases[] = {
        {"switched off, interval kept: goes on", 0, 20, true, 20u * 60000},
        {"interval changed while off: stops", 0, 10, false, 0},
        {"switched on again, interval kept: stays off", 1, 10, false, 0},
        {"interval changed while on: the new one", 1, 7, true, 7u * 60000},
    };
    for (const Case& c : cases) {
        timers->ConfigurationOpens();
        engine.settings.SignaturesRegularly = c.regularly;
        engine.settings.SignatureMinutesMakeNew = c.minutes;
        timers->ConfigurationClosed();
        EXPECT_EQ(time.Running(CMainTimers::kSignatureId), c.running) << c.what;
        EXPECT_EQ(time.Period(CMainTimers::kSignatureId), c.period) << c.what;
    }
    log.clear();
    // 21 minutes at the new interval of 7 give 3 signatures; the old 20 would have given 1.
    time.Advance(21 * 60000);
    EXPECT_EQ(Count("signature"), 3) << "every 7 minutes";
}

TEST_F(TimersFixture, RegularSignatureWaitsOutACommandThatRuns) {
    engine.settings.SignaturesRegularly = 1;
    engine.settings.SignatureMinutesMakeNew = 1;
    Make().StartRegularSignature();
    engine.flags.busy = true;
    // The tick falls while the engine is busy and is dropped, not saved up. The next one a minute
    // later makes a single signature, so the count ends at 1 and not 2.
    time.Advance(60000);
    EXPECT_EQ(Count("signature"), 0);
    engine.flags.busy = false;
    time.Advance(60000);
    EXPECT_EQ(Count("signature"), 1);
}

}  // namespace
}  // namespace qp
