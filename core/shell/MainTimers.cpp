// SPDX-License-Identifier: MIT
#include "core/shell/MainTimers.h"

#include <algorithm>
#include <cstdint>

#include "core/engine/CookieEngine.h"

namespace qp {

namespace {

constexpr const char* kLowOnTimers = TrNoop("Low on timer resources.");
constexpr unsigned kMsPerSecond = 1000;
constexpr unsigned kMsPerMinute = 60000;

// A period in milliseconds from a stored count of seconds or minutes; a negative or zero
// count gives the shortest period rather than a huge unsigned one.
unsigned Period(std::int32_t count, unsigned unitMs) {
    const std::int64_t ms = std::int64_t{std::max<std::int32_t>(count, 0)} * unitMs;
    return static_cast<unsigned>(std::clamp<std::int64_t>(ms, 1, 0x7FFFFFFF));
}

}  // namespace

int LocalMinute(std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return -1;
    return local.tm_min;
}

BreakEvent CoffeeBreakTick(bool& onBreak, int& ticks, bool busy, int localMinute,
                           int breakMinutes) {
    if (!onBreak) {
        if (busy || localMinute != 0) return BreakEvent::None;
        onBreak = true;
        return BreakEvent::Starts;
    }
    // The length is a stored number taken as it is: counted in 64 bits, and a length past the
    // largest count a tick counter holds lasts that long (about 136 years of ticks).
    const std::int64_t length = std::min<std::int64_t>(
        std::int64_t{breakMinutes} * CMainTimers::kTicksPerMinute, INT32_MAX);
    if (ticks < INT32_MAX) ++ticks;
    if (ticks < length) return BreakEvent::None;
    ticks = 0;
    if (busy) return BreakEvent::Extended;
    onBreak = false;
    return BreakEvent::Ends;
}

CMainTimers::CMainTimers(CCookieEngine& engine, ITimers& timers, IClock& clock,
                         MainTimerActions actions)
    : engine_(engine), timers_(timers), clock_(clock), actions_(std::move(actions)) {}

CMainTimers::~CMainTimers() {
    for (int id : {kAutoCloseId, kCoffeeBreakId, kDeselectId, kSignatureId}) timers_.Stop(id);
}

bool CMainTimers::OnBreak() const {
    return engine_.flags.coffeeBreak;
}

bool CMainTimers::StartOrTell(int id, unsigned periodMs, void (CMainTimers::*tick)()) {
    if (timers_.Start(id, periodMs, [this, tick] { (this->*tick)(); })) return true;
    if (auto* messages = engine_.seam().messages)
        messages->Show(Tr(kLowOnTimers), kProductCaption, MsgButtons::Ok, MsgIcon::None, true);
    return false;
}

void CMainTimers::StartAtStartup() {
    const Settings& s = engine_.settings;
    if (s.AutoClose == 1)
        StartOrTell(kAutoCloseId, Period(s.AutoCloseSeconds, kMsPerSecond),
                    &CMainTimers::AutoCloseTick);
    if (s.AutoBreaks == 1) StartOrTell(kCoffeeBreakId, kBreakTickMs, &CMainTimers::BreakTick);
}

void CMainTimers::StartRegularSignature() {
    const Settings& s = engine_.settings;
    if (s.SignaturesRegularly == 1)
        StartOrTell(kSignatureId, Period(s.SignatureMinutesMakeNew, kMsPerMinute),
                    &CMainTimers::SignatureTick);
}

void CMainTimers::CancelAutoClose() {
    timers_.Stop(kAutoCloseId);
}

void CMainTimers::ArmDeselect() {
    for (int attempt = 0; attempt < kDeselectAttempts; ++attempt)
        if (timers_.Start(kDeselectId, kDeselectMs, [this] { DeselectTick(); })) return;
}

void CMainTimers::ConfigurationOpens() {
    CancelAutoClose();
    intervalBeforeConfig_ = engine_.settings.SignatureMinutesMakeNew;
    timers_.Stop(kCoffeeBreakId);
}

void CMainTimers::ConfigurationClosed() {
    const Settings& s = engine_.settings;
    // Only a new interval touches the running signature timer: switching SignaturesRegularly
    // off alone leaves it going until the program ends.
    if (s.SignatureMinutesMakeNew != intervalBeforeConfig_) {
        timers_.Stop(kSignatureId);
        StartRegularSignature();
    }
    ArmDeselect();
    if (s.AutoBreaks == 1) StartOrTell(kCoffeeBreakId, kBreakTickMs, &CMainTimers::BreakTick);
    ticks_ = 0;
}

void CMainTimers::AutoCloseTick() {
    timers_.Stop(kAutoCloseId);
    if (actions_.autoClose) actions_.autoClose();
}

void CMainTimers::DeselectTick() {
    timers_.Stop(kDeselectId);
    if (actions_.deselect) actions_.deselect();
}

void CMainTimers::SignatureTick() {
    // A command that runs lets timer notifications through while it reports progress; a
    // signature fetched then would take the engine from under it. The next interval writes one.
    if (engine_.flags.busy) return;
    if (actions_.signature) actions_.signature();
}

void CMainTimers::BreakTick() {
    const BreakEvent e =
        CoffeeBreakTick(engine_.flags.coffeeBreak, ticks_, engine_.flags.busy,
                        LocalMinute(clock_.Now()), engine_.settings.AutoBreakMinutes);
    if (e == BreakEvent::Starts && actions_.breakStarts) actions_.breakStarts();
    if (e == BreakEvent::Ends && actions_.breakEnds) actions_.breakEnds();
}

}  // namespace qp
