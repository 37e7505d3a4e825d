// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// A small notice that slides up out of the lower right corner of the screen's work area,
// shows a short centred text on a colour gradient for a few seconds, slides back down and
// deletes itself. It takes no input and never takes the keyboard focus. Notices shown while
// others are open stand 10 pixels further left each.

namespace qp {

// One band of a banded gradient fill: [from, to) along the fill axis, counted from the edge
// the fill starts at, in one plain colour.
struct GradientBand {
    int from = 0, to = 0;
    QColor color;
};

// The bands that fill `length` pixels from stop to stop. `shares` holds, for each of the
// stops.size() - 1 intervals, its share of the length in per cent; the last interval ends
// exactly at `length`. An interval from A to B has as many bands as the largest difference
// of A's and B's red, green and blue, but no more than `bandBudget` divided among the
// intervals (0: no budget), no more than its length in pixels, and at least one. Band j's
// colour is A + (B - A) / k * j per component. Empty for fewer than two stops or a length
// below 1.
std::vector<GradientBand> GradientBands(int length, const std::vector<QColor>& stops,
                                        const std::vector<int>& shares, int bandBudget = 0);

// The font of a notice's text: the application's, a pixel or two smaller where that keeps
// every line of `text` within `width`; smaller still (down to 9 pixels) only where a single
// word would be wider. Lines it does not keep whole are broken at words (NoticeLines).
QFont NoticeFont(const QString& text, int width);

// The lines a notice shows `text` (lines separated by LF) in: a line that fits in `width`
// as it is; a longer one broken at its blanks into as few lines as it needs, made as even
// in width as they can be, so that no short end stands on a line of its own.
QStringList NoticeLines(const QString& text, const QFontMetrics& metrics, int width);

class CPopupText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerId = 16;           // the notice's timer, as the program numbers them
    static constexpr int kTickMs = 20;            // one step of the slide
    static constexpr int kStepPixels = 5;         // rise and fall per tick (250 pixels a second)
    static constexpr unsigned kDefaultDisplayMs = 3000;
    static constexpr int kStackOffset = 10;       // each open notice moves the next one left
    static constexpr int kTextMargin = 6;         // between the text and the card's sides

    // A notice of `width` by `height` pixels, placed against the work area of the primary
    // screen as it is now. Not shown until Show().
    CPopupText(int width, int height);
    ~CPopupText() override;

    // The text, lines separated by CR LF (or LF); word-wrapped and centred. A text longer
    // than the card holds (another language's) makes it taller, and wider where a word is
    // wider than the card in the smallest font.
    void SetText(const QString& text);
    // The card's size once it has risen.
    QSize CardSize() const { return {width_, height_}; }
    // Time from the first tick to the start of the fall, in whole seconds.
    void SetDisplayTime(unsigned seconds);

    // Starts the notice: it rises from zero height at the lower right of the work area. The
    // object deletes itself once it has slid down again, so the caller creates it with new
    // and does not touch it after this call.
    void Show();

    // One step of the slide; the timer calls it every kTickMs while the notice is shown.
    void Tick();

    // Notices shown and not yet gone.
    static int OpenCount();

    // What the notice holds and where it stands in its slide.
    QString Text() const { return text_; }
    unsigned DisplayTimeMs() const { return displayMs_; }
    unsigned ElapsedMs() const { return elapsedMs_; }
    bool Rising() const { return rising_; }
    int VisibleHeight() const { return bottom_ - top_; }
    // The notice's fixed horizontal place and bottom edge (right and bottom exclusive).
    int Left() const { return left_; }
    int Right() const { return right_; }
    int Bottom() const { return bottom_; }
    bool TimerRunning() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Place();
    void Finish();

    int baseWidth_, baseHeight_;  // the size asked for
    int width_, height_;          // that size, grown to the text
    QRect workArea_;
    QString text_;
    unsigned displayMs_ = kDefaultDisplayMs;
    unsigned elapsedMs_ = 0;
    bool rising_ = true;
    bool counted_ = false;   // shown and counted among the open notices
    bool finished_ = false;  // slid down; deletion is on its way
    int left_ = 0, right_ = 0, bottom_ = 0, top_ = 0;
    QBasicTimer timer_;
};

}  // namespace qp
