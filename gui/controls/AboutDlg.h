// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>

#include <QBasicTimer>
#include <QDialog>

class QLabel;

// The About dialog: the banner and version, a line of rotating tips, a marquee that erases
// and retypes three slogans, the contact links, and a sliding thank-you notice.

namespace qp {

class CCookieEngine;
class CLinkText;

// Where the program's makers are found (the web site is kProductWebSite, beside the
// settings). Addresses under the reserved .example domain.
inline constexpr char kContactMail1[] = "quiplark@nookware.example";
inline constexpr char kContactMail2[] = "cookies@nookware.example";

// The web site's address as the dialog shows it: kProductWebSite without its scheme and
// its final slash ("www.nookware.example/quiplark").
std::string WebSiteShown();

// The tip line and the marquee line of the About dialog, one tick every 50 milliseconds.
// Without Qt, so its sequence can be checked tick by tick.
class CAboutTicker {
public:
    static constexpr int kTipCount = 18;
    static constexpr int kSloganCount = 3;
    static constexpr int kSloganLength = 70;
    static constexpr int kTicksPerTip = 60;  // a new tip at every 61st tick
    enum class Phase { Waiting, Erasing, Typing };

    CAboutTicker();

    // One tick: the marquee first, then the tips. Returns what changed.
    struct Changes {
        bool marquee = false;
        bool tip = false;
    };
    Changes Tick();

    // The marquee line's text now (the template's caption before the first erase).
    std::string Marquee() const;
    // The tip line's text now (its initial caption until the first tip).
    const std::string& Tip() const { return tip_; }
    Phase MarqueePhase() const { return phase_; }
    int SloganIndex() const { return slogan_; }
    int TipIndex() const { return tipIndex_; }

    static const std::array<std::string, kTipCount>& Tips();
    static const std::array<std::string, kSloganCount>& Slogans();
    static const char* InitialMarquee();
    static const char* InitialTip();

private:
    std::array<char32_t, kSloganLength + 2> buffer_{};  // characters, not bytes
    std::string tip_;
    Phase phase_ = Phase::Waiting;
    int slogan_ = 0;
    int position_ = 0;
    int tipIndex_ = 0;
    int tipTicks_ = 0;
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTimerId = 114;
    static constexpr int kTickMs = 50;
    static constexpr int kNoticeWidth = 160, kNoticeHeight = 100;
    static constexpr unsigned kNoticeSeconds = 8;

    // The dialog over `parent`; run it with exec(). The engine is the program's one engine.
    explicit CAboutDlg(CCookieEngine& engine, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // One tick of the tip and marquee lines (the timer runs it every kTickMs).
    void Tick();
    bool TimerRunning() const { return timer_.isActive(); }
    const CAboutTicker& Ticker() const { return ticker_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void done(int result) override;

private:
    CAboutTicker ticker_;
    QBasicTimer timer_;
    QLabel* marquee_ = nullptr;
    QLabel* tip_ = nullptr;
    bool greeted_ = false;  // the thank-you notice is shown once per dialog
};

}  // namespace qp
