// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "core/platform/Seam.h"

namespace qp::test {

// A clock and window timers on simulated time: nothing moves until Advance, which runs every
// timer that falls due on the way, in the order of their due times, with the clock set to
// each due time. An hour of two-second ticks runs in a few milliseconds.
class SimulatedTime : public IClock, public ITimers {
public:
    explicit SimulatedTime(std::time_t start = 1'700'000'000)
        : nowMs_(std::int64_t{start} * 1000) {}

    std::time_t Now() const override { return static_cast<std::time_t>(nowMs_ / 1000); }
    std::int64_t NowMs() const { return nowMs_; }
    // Sets the clock without running anything (a jump of the wall clock).
    void SetNow(std::time_t t) { nowMs_ = std::int64_t{t} * 1000; }

    bool Start(int id, unsigned periodMs, std::function<void()> action) override {
        ++starts[id];
        if (refused.count(id)) return false;
        Timer& t = timers_[id];
        t.period = periodMs == 0 ? 1 : periodMs;
        t.due = nowMs_ + t.period;
        t.action = std::move(action);
        return true;
    }
    void Stop(int id) override { timers_.erase(id); }
    bool Running(int id) const override { return timers_.count(id) != 0; }
    // The period of a running timer, 0 when it does not run.
    unsigned Period(int id) const {
        auto it = timers_.find(id);
        return it == timers_.end() ? 0 : it->second.period;
    }

    // Moves the clock on by `ms`, running what falls due. Returns the number of timer
    // notifications that ran.
    int Advance(std::int64_t ms) {
        const std::int64_t end = nowMs_ + ms;
        int ran = 0;
        for (;;) {
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.due <= end &&
                    (next == timers_.end() || it->second.due < next->second.due))
                    next = it;
            if (next == timers_.end()) break;
            nowMs_ = next->second.due;
            const int id = next->first;
            next->second.due += next->second.period;
            const std::function<void()> action = next->second.action;
            ++fired[id];
            ++ran;
            if (action) action();
        }
        nowMs_ = end;
        return ran;
    }

    std::set<int> refused;      // timer numbers the "system" refuses
    std::map<int, int> starts;  // start requests per timer number, refused ones included
    std::map<int, int> fired;   // notifications per timer number

private:
    struct Timer {
        unsigned period = 1;
        std::int64_t due = 0;
        std::function<void()> action;
    };
    std::int64_t nowMs_;
    std::map<int, Timer> timers_;
};

// A time_t for a local wall-clock time, for tests that need "minute 0 of an hour".
inline std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace qp::test
