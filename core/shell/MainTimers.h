// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "core/platform/Seam.h"

// The main window's four timers: the auto close at start-up, the hourly coffee break, the
// deselection of the cookie text after a command, and the regular signature. The rules live
// here, without Qt; the window hands in what each timer does to it.

namespace qp {

class CCookieEngine;

// The minute (0..59) of `t` in local time.
int LocalMinute(std::time_t t);

// What a coffee break tick did.
enum class BreakEvent {
    None,      // nothing changed
    Starts,    // the break begins: balloon, new cookie, window shown
    Ends,      // the break is over: the window is hidden
    Extended,  // its length has passed while a command runs: another full length
};

// One tick of the coffee break (every kBreakTickMs). `onBreak` is the engine's break flag and
// `ticks` the window's tick count; both are updated. A break starts at a tick in minute 0 of
// an hour while no command runs (`busy` false) and lasts `breakMinutes` × 30 ticks; a break
// whose length passes while busy goes on for another full length. A length below one tick
// ends the break at its first tick.
BreakEvent CoffeeBreakTick(bool& onBreak, int& ticks, bool busy, int localMinute, int breakMinutes);

// What the timers do to the main window.
struct MainTimerActions {
    std::function<void()> autoClose;    // the close request that ends the program
    std::function<void()> deselect;     // removes the cookie text's selection
    std::function<void()> signature;    // writes a signature
    std::function<void()> breakStarts;  // balloon, a new random cookie, window shown without focus
    std::function<void()> breakEnds;    // hides the window
};

class CMainTimers {
public:
    static constexpr int kAutoCloseId = 118;
    static constexpr int kCoffeeBreakId = 119;
    static constexpr int kDeselectId = 123;
    static constexpr int kSignatureId = 137;
    static constexpr unsigned kBreakTickMs = 2000;
    static constexpr unsigned kDeselectMs = 5;
    static constexpr int kTicksPerMinute = 30;  // two-second ticks
    // A deselect request refused this many times in a row is given up (the system does not
    // refuse a one-shot timer for long; a hang would be worse than a kept selection).
    static constexpr int kDeselectAttempts = 1000;

    CMainTimers(CCookieEngine& engine, ITimers& timers, IClock& clock, MainTimerActions actions);
    ~CMainTimers();
    CMainTimers(const CMainTimers&) = delete;
    CMainTimers& operator=(const CMainTimers&) = delete;

    // Start-up: the auto close if AutoClose is 1 (AutoCloseSeconds), the coffee break tick if
    // AutoBreaks is 1. A refused timer is told as "Low on timer resources." and stays off.
    void StartAtStartup();
    // Start-up, later: the regular signature if SignaturesRegularly is 1, every
    // SignatureMinutesMakeNew minutes.
    void StartRegularSignature();

    // The main window's commands (and Minimize from the system menu) cancel the auto close.
    void CancelAutoClose();
    // Removes the cookie text's selection right after the current command.
    void ArmDeselect();

    // The configuration dialog opens: cancels the auto close, remembers the signature
    // interval and stops the coffee break tick.
    void ConfigurationOpens();
    // It has closed: a changed signature interval restarts the regular signature (when
    // SignaturesRegularly is 1) or stops it; the deselection is armed; the coffee break tick
    // starts again from a count of 0 when AutoBreaks is 1. The auto close stays off.
    void ConfigurationClosed();

    int TickCount() const { return ticks_; }
    bool OnBreak() const;

private:
    bool StartOrTell(int id, unsigned periodMs, void (CMainTimers::*tick)());
    void AutoCloseTick();
    void BreakTick();
    void DeselectTick();
    void SignatureTick();

    CCookieEngine& engine_;
    ITimers& timers_;
    IClock& clock_;
    MainTimerActions actions_;
    int ticks_ = 0;
    std::int32_t intervalBeforeConfig_ = 0;
};

}  // namespace qp
