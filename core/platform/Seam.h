// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

// The platform seam: the few things the core needs from the desktop (asking the user,
// showing progress, choosing files, ending the process, the clock). The core talks to the
// user only through these interfaces, so the GUI, the console and the tests each plug in
// their own implementation.

namespace qp {

enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgIcon { None, Stop, Question, Exclamation, Information };
enum class MsgResult { Ok, Cancel, Yes, No };

// Message boxes. `systemModal` asks for a box that stays above every other window.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual MsgResult Show(const std::string& text, const std::string& caption, MsgButtons buttons,
                           MsgIcon icon, bool systemModal) = 0;
};

// A progress window for long operations. SetPos is where a GUI lets window messages
// through; Stopped reports whether the user pressed Stop since Open.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Open(const std::string& title) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // False for a progress that shows no title (a terminal's): a caller may then spare
    // itself making titles that change often.
    virtual bool ShowsTitle() const { return true; }
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetStep(int step) = 0;
    virtual void StepIt() = 0;
    virtual void SetPos(int pos) = 0;
    virtual bool Stopped() const = 0;
    virtual void Close() = 0;
};

// File dialogs. `filter` uses the "Name|*.ext|Other|*.*||" form; `defaultExt` has no dot.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual std::optional<std::string> OpenFile(const std::string& defaultExt,
                                                const std::string& filter) = 0;
    virtual std::optional<std::string> SaveFile(const std::string& defaultExt,
                                                const std::string& filter) = 0;
};

// Ending the process. The program installs one that removes its tray icon first.
class IProcess {
public:
    virtual ~IProcess() = default;
    [[noreturn]] virtual void Exit(int status) = 0;
};

// Wall clock; tests set the time.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::time_t Now() const = 0;
};

// The numbered timers of one window. A started timer calls its action every period, on the
// GUI thread between other events, until it is stopped; starting a running number again
// restarts it with the new period and action. An action may stop or start any timer,
// its own included.
class ITimers {
public:
    virtual ~ITimers() = default;
    // False when the system refuses the timer; nothing then runs.
    virtual bool Start(int id, unsigned periodMs, std::function<void()> action) = 0;
    virtual void Stop(int id) = 0;
    virtual bool Running(int id) const = 0;
};

// The program's one random generator: integers 0 .. 32767. A linear congruential
// generator of our own, so a seed gives the same cookies on every platform.
class Random {
public:
    static constexpr int kMax = 32767;
    void Seed(std::uint32_t seed) { state_ = seed; }
    int Next() {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    std::uint32_t state_ = 1;
};

// Everything the core may ask of the platform, handed to the engine once.
struct Seam {
    IMessageBox* messages = nullptr;
    IProgress* progress = nullptr;
    IFileDialogs* files = nullptr;
    IProcess* process = nullptr;
    IClock* clock = nullptr;
};

}  // namespace qp
