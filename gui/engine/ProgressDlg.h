// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include "core/platform/Seam.h"

class QLabel;
class QProgressBar;

// The window of long operations: a progress bar, a percentage text and a Stop button. While
// it is open its owner window is disabled, so no second command can start; every SetPos
// lets the program's pending events through, which is when a click on Stop (or on the
// window's close box) arrives. The operation polls Stopped() at its own safe points.
//
// A search sets the title for every hit and the position for every few cookies; each change
// on the screen costs the window system a round trip. The window therefore shows a change at
// once only while changes come no faster than kUpdatesPerSecond (after a pause, a burst of up
// to kUpdateBurst is shown at once, so an operation that sets one position and then works
// for long still shows it). Faster changes are gathered: the latest title, bar and text are
// shown together at the next call, or by a timer when events are let through, once their
// turn has come. Title(), Pos() and Stopped() always answer at once.

namespace qp {

class CIconButton;

class CProgressDlg : public QDialog, public IProgress {
    Q_OBJECT
public:
    // `owner` is the window to disable while open; none means the window the user works
    // in when Open is called (the running modal dialog, else the main window).
    explicit CProgressDlg(QWidget* owner = nullptr);
    ~CProgressDlg() override;  // closes the window first when it is open

    // IProgress.
    // Shows the window titled `title` (empty: the standard title), disables the owner
    // when it is enabled, clears the Stop flag and sets the position to 0. Opening an open
    // dialog only starts it afresh.
    void Open(const std::string& title) override;
    // The window title ("Checking cookie file for checksum errors..."), shown when its turn
    // comes.
    void SetTitle(const std::string& title) override;
    // Range of the positions; 0 to 100 until set. The text follows at the next SetPos.
    void SetRange(int lower, int upper) override;
    // The step of StepIt; 1 until set.
    void SetStep(int step) override;
    // SetPos(position + step).
    void StepIt() override;
    // Lets pending events through (at most once every kPumpIntervalMs), then moves the bar
    // to `pos` and updates the percentage text when their turn comes.
    void SetPos(int pos) override;
    // Whether Stop or the close box was used since the last Open; still readable after Close.
    bool Stopped() const override { return stopped_; }
    // Enables the owner again if Open disabled it and hides the window; it can be opened
    // again.
    void Close() override;

    // Between Open and Close.
    bool IsOpen() const { return open_; }
    // The last position set.
    int Pos() const { return pos_; }
    // The last title set (the window shows it once its turn has come).
    QString Title() const { return title_; }

    // The clock that paces the updates, in milliseconds; none (the default) is the
    // monotonic clock. Tests set their own.
    void SetClock(std::function<std::int64_t()> nowMs) { clock_ = std::move(nowMs); }
    // The window Open disabled (or found disabled), none while closed.
    QWidget* OwnerWindow() const { return owner_.data(); }

    // The percentage text for `pos` in lower..upper: the percentage itself when it is
    // exactly 100, else the percentage modulo 100, then " %" ("42 %", "100 %", "20 %"
    // for 120). An empty range counts as 0.
    static QString PercentText(int pos, int lower, int upper);

    // The program's shared control font, given to the dialog's controls at every Open;
    // none (the default) keeps the application's font.
    static void SetControlFont(const std::optional<QFont>& font);
    // The program's main window: the owner when none is given and no modal dialog runs.
    static void SetMainWindow(QWidget* window);

    // Events are let through at most this often, so an operation that reports progress
    // for every line does not spend its time in the event loop. A pending click waits at
    // most this long.
    static constexpr int kPumpIntervalMs = 15;
    // The window shows at most this many changes a second, after a burst of this many.
    static constexpr int kUpdatesPerSecond = 30;
    static constexpr int kUpdateBurst = 6;

public slots:
    void accept() override;  // the Enter key: nothing
    void reject() override;  // the Escape key: nothing

protected:
    void closeEvent(QCloseEvent* event) override;  // the close box acts as Stop

private:
    QWidget* FindOwner() const;
    void LayOut();
    std::int64_t Now() const;
    // Whether what is set differs from what the window shows.
    bool Pending() const;
    // Shows what is pending when its turn has come, else has the timer show it then.
    void Refresh();
    // Shows the latest title, bar and text now, whatever the rate.
    void ShowPending();

    QPointer<QWidget> givenOwner_;
    QPointer<QWidget> owner_;
    bool ownerDisabled_ = false;
    bool open_ = false;
    bool stopped_ = false;
    int lower_ = 0, upper_ = 100, step_ = 1, pos_ = 0;
    static constexpr int kNoPercent = -1000;  // no percentage shown yet
    int shownPercent_ = kNoPercent;
    QElapsedTimer sincePump_;
    QString title_;
    std::function<std::int64_t()> clock_;
    QElapsedTimer monotonic_;
    // The pace of the updates: the time the next one would be due if every update so far
    // had waited its turn; one is shown at once while that lies less than a burst ahead.
    std::int64_t due_ = 0;
    QTimer showLater_;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    CIconButton* stop_ = nullptr;
};

}  // namespace qp
