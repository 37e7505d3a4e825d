// SPDX-License-Identifier: MIT
#include "gui/controls/PopupText.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimerEvent>

namespace qp {

namespace {

int g_openNotices = 0;

// The background: plain lavender on the right half, fading to white towards the left edge.
const QColor kLavender(200, 180, 240);
const QColor kWhite(255, 255, 255);
constexpr int kHalf = 50;

// The card's look: its top corners are rounded (the bottom stands on the screen's edge),
// a darker lavender frames it.
constexpr qreal kCornerRadius = 9.0;
const QColor kFrame(150, 128, 210);
const QColor kTextColor(40, 32, 72);
constexpr int kMinFontPixels = 9;
constexpr int kMaxShrinkPixels = 2;  // how much smaller a notice's font gets to keep a line whole

QPainterPath CardPath(const QSizeF& size) {
    const qreal r = std::min<qreal>(kCornerRadius, std::min(size.width(), size.height()) / 2);
    QPainterPath p;
    p.moveTo(0, size.height());
    p.lineTo(0, r);
    p.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    p.lineTo(size.width() - r, 0);
    p.arcTo(QRectF(size.width() - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    p.lineTo(size.width(), size.height());
    p.closeSubpath();
    return p;
}

}  // namespace

QFont NoticeFont(const QString& text, int width) {
    // Every paint of a sliding notice asks again; the answer changes only with its inputs.
    static QString lastText;
    static int lastWidth = -1;
    static QFont lastBase, lastFont;
    QFont font = QApplication::font();
    if (text == lastText && width == lastWidth && font == lastBase) return lastFont;
    lastText = text;
    lastWidth = width;
    lastBase = font;
    const QStringList lines = text.split('\n');
    const QStringList words = QString(text).replace('\n', ' ').split(' ', Qt::SkipEmptyParts);
    const auto allFit = [](const QStringList& pieces, const QFontMetrics& metrics, int room) {
        for (const QString& piece : pieces)
            if (metrics.horizontalAdvance(piece.trimmed()) > room) return false;
        return true;
    };
    const int full = QFontInfo(font).pixelSize();
    int pixels = full;
    for (; pixels > kMinFontPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        // A little smaller keeps the lines as they were written; more than that, and the
        // lines are broken at words instead, as long as every word fits.
        if (pixels > full - kMaxShrinkPixels ? allFit(lines, metrics, width)
                                             : allFit(words, metrics, width))
            break;
    }
    font.setPixelSize(pixels);
    lastFont = font;
    return font;
}

namespace {

// `words` filled line by line, each line as long as it may be within `width`.
QStringList FillLines(const QStringList& words, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& word : words) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + ' ' + word) <= width)
            lines.back() += ' ' + word;
        else
            lines.push_back(word);
    }
    return lines;
}

}  // namespace

QStringList NoticeLines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (metrics.horizontalAdvance(line) <= width) {
            lines.push_back(line);
            continue;
        }
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        const qsizetype fewest = FillLines(words, metrics, width).size();
        // The narrowest width that still needs no more lines evens them out.
        int low = 1, high = width;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (FillLines(words, metrics, mid).size() <= fewest)
                high = mid;
            else
                low = mid + 1;
        }
        lines += FillLines(words, metrics, high);
    }
    return lines;
}

std::vector<GradientBand> GradientBands(int length, const std::vector<QColor>& stops,
                                        const std::vector<int>& shares, int bandBudget) {
    std::vector<GradientBand> bands;
    if (stops.size() < 2 || length < 1) return bands;
    const int intervals = static_cast<int>(stops.size()) - 1;
    int start = 0, shareSum = 0;
    for (int i = 0; i < intervals; ++i) {
        shareSum += i < static_cast<int>(shares.size()) ? shares[static_cast<std::size_t>(i)] : 0;
        const int end = i + 1 == intervals ? length : std::clamp(length * shareSum / 100, start, length);
        const QColor a = stops[static_cast<std::size_t>(i)];
        const QColor b = stops[static_cast<std::size_t>(i) + 1];
        const int span = end - start;
        int k = std::max({std::abs(b.red() - a.red()), std::abs(b.green() - a.green()),
                          std::abs(b.blue() - a.blue())});
        if (bandBudget > 0) k = std::min(k, bandBudget / intervals);
        k = std::max(1, std::min(k, span));
        const float stepR = static_cast<float>(b.red() - a.red()) / static_cast<float>(k);
        const float stepG = static_cast<float>(b.green() - a.green()) / static_cast<float>(k);
        const float stepB = static_cast<float>(b.blue() - a.blue()) / static_cast<float>(k);
        for (int j = 0; j < k && span > 0; ++j) {
            GradientBand band;
            // Proportional edges, so the bands of an interval differ by at most one pixel.
            band.from = start + span * j / k;
            band.to = start + span * (j + 1) / k;
            band.color = QColor(a.red() + static_cast<int>(stepR * static_cast<float>(j)),
                                a.green() + static_cast<int>(stepG * static_cast<float>(j)),
                                a.blue() + static_cast<int>(stepB * static_cast<float>(j)));
            bands.push_back(band);
        }
        start = end;
    }
    return bands;
}

CPopupText::CPopupText(int width, int height)
    // A tool tip's kind of window: above the others, out of the task bar, placed exactly
    // where asked, and never activated by the window system.
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      baseWidth_(std::max(1, width)),
      baseHeight_(std::max(1, height)),
      width_(baseWidth_),
      height_(baseHeight_) {
    setObjectName("CPopupText");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (QScreen* screen = QGuiApplication::primaryScreen()) workArea_ = screen->availableGeometry();
}

CPopupText::~CPopupText() {
    if (counted_) --g_openNotices;
}

int CPopupText::OpenCount() { return g_openNotices; }

void CPopupText::SetText(const QString& text) {
    text_ = text;
    text_.replace("\r\n", "\n");
    // The lines as paintEvent lays them out, first at the asked width, then at the width the
    // widest of them takes where that is more.
    width_ = baseWidth_;
    QSize need;
    for (int round = 0; round < 2; ++round) {
        const int wrapWidth = std::max(1, width_ - 2 * kTextMargin);
        const QFontMetrics metrics(NoticeFont(text_, wrapWidth));
        const QStringList lines = NoticeLines(text_, metrics, wrapWidth);
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
        need = QSize(widest + 2 * kTextMargin,
                     static_cast<int>(lines.size()) * metrics.lineSpacing() + 2 * kTextMargin);
        if (need.width() <= width_) break;
        width_ = need.width();
    }
    height_ = std::max(baseHeight_, need.height());
    update();
}

void CPopupText::SetDisplayTime(unsigned seconds) { displayMs_ = seconds * 1000u; }

void CPopupText::Show() {
    if (counted_) return;  // shown once; it deletes itself when it is done
    bottom_ = workArea_.y() + workArea_.height();
    right_ = workArea_.x() + workArea_.width() - kStackOffset * g_openNotices - kStackOffset;
    left_ = right_ - width_;
    top_ = bottom_;  // nothing of it shows yet
    ++g_openNotices;
    counted_ = true;
    timer_.start(kTickMs, this);
}

void CPopupText::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId()) Tick();
    else QWidget::timerEvent(event);
}

void CPopupText::Tick() {
    if (!counted_ || finished_) return;
    elapsedMs_ += kTickMs;
    if (elapsedMs_ > displayMs_) rising_ = false;
    const int before = top_;
    top_ = rising_ ? std::max(top_ - kStepPixels, bottom_ - height_) : std::min(top_ + kStepPixels, bottom_);
    if (top_ >= bottom_) {
        Finish();
        return;
    }
    // Standing in full view, nothing changes: no new place, mask or paint (50 a second).
    if (top_ == before && isVisible() && !isMinimized()) return;
    // The notice never takes the focus: whoever had it keeps it.
    QWidget* focused = QApplication::focusWidget();
    Place();
    if (isMinimized()) showNormal();
    else if (!isVisible()) show();
    if (focused && QApplication::focusWidget() != focused) focused->setFocus(Qt::OtherFocusReason);
}

void CPopupText::Place() {
    const int visible = bottom_ - top_;
    setGeometry(left_, top_, right_ - left_, visible);
    setMask(QRegion(CardPath(QSizeF(right_ - left_, visible)).toFillPolygon().toPolygon()));
    update();
}

void CPopupText::Finish() {
    finished_ = true;
    timer_.stop();
    hide();
    deleteLater();
}

void CPopupText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int visible = height();
    // Right to left: the first stop stands at the right edge.
    for (const GradientBand& band : GradientBands(w, {kLavender, kLavender, kWhite}, {kHalf, kHalf}))
        p.fillRect(QRect(w - band.to, 0, band.to - band.from, visible), band.color);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kFrame, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(CardPath(QSizeF(w - 1, visible)).translated(0.5, 0.5));

    // The text block is centred in what shows, so it moves with the notice. Long lines are
    // broken at words, within the same margins and in the same font as in every notice.
    const int wrapWidth = std::max(1, w - 2 * kTextMargin);
    const QFont font = NoticeFont(text_, wrapWidth);
    p.setFont(font);
    p.setPen(kTextColor);
    const QFontMetrics metrics(font);
    const QStringList lines = NoticeLines(text_, metrics, wrapWidth);
    const int lineHeight = metrics.lineSpacing();
    int y = (visible - static_cast<int>(lines.size()) * lineHeight) / 2;
    for (const QString& line : lines) {
        p.drawText(QRect(kTextMargin, y, wrapWidth, lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                   line);
        y += lineHeight;
    }
}

}  // namespace qp
