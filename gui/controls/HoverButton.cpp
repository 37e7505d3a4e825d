// SPDX-License-Identifier: MIT
#include "gui/controls/HoverButton.h"

#include <algorithm>
#include <cmath>

#include <QCursor>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>
#include <QTimerEvent>

#include "gui/controls/Pictures.h"

namespace qp {

QPointer<CHoverButton> CHoverButton::hoverShown_;

namespace {

const QRgb kTransparentKey = qRgb(0, 255, 255);
// The bottom and right edge of the raised frame in picture mode.
const QColor kRaisedShadow(128, 128, 128);
// How far the disabled copy of a skin picture is taken towards grey and into its background,
// and how far (summed over red, green and blue) a pixel may lie from the background colour
// and still count as background.
constexpr double kDisabledGrey = 0.85;
constexpr double kDisabledFade = 0.5;
constexpr double kBackgroundTolerance = 90.0;

// A picture from the program's resources with its cyan background made transparent.
QImage KeyedPicture(int id) {
    QImage image = LoadPicture(id);
    if (image.isNull()) return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] | 0xFF000000u) == kTransparentKey) row[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

// A disabled look for a picture that carries its own background (a piece of the skin): the
// picture is taken towards grey and half-way into its background, the mean colour of its
// edge, while pixels of the background colour stay as they are. So it reads as "not now"
// on a light skin and a dark one alike, without a grey box around it.
QImage Faded(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    if (w == 0 || h == 0) return image;
    double er = 0, eg = 0, eb = 0;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                const QRgb px = image.pixel(x, y);
                er += qRed(px), eg += qGreen(px), eb += qBlue(px), ++n;
            }
    er /= n, eg /= n, eb /= n;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb px = row[x];
            const double r = qRed(px), g = qGreen(px), b = qBlue(px);
            const double grey = qGray(px);
            const double distance = std::abs(r - er) + std::abs(g - eg) + std::abs(b - eb);
            const double weight = std::min(1.0, distance / kBackgroundTolerance);
            const auto channel = [&](double c, double edge) {
                const double greyed = c + (grey - c) * kDisabledGrey;
                const double faded = greyed + (edge - greyed) * kDisabledFade;
                return std::clamp(static_cast<int>(std::lround(c + (faded - c) * weight)), 0, 255);
            };
            row[x] = qRgba(channel(r, er), channel(g, eg), channel(b, eb), qAlpha(px));
        }
    }
    return image;
}

QPixmap ToPixmap(const QImage& image) {
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

}  // namespace

CHoverButton::CHoverButton(QWidget* parent) : QAbstractButton(parent) {
    // Mouse moves while the button is not pressed bring the hover picture back after a
    // click; they arrive only while the mouse is over the button.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

CHoverButton::~CHoverButton() = default;

void CHoverButton::SetUp(int controlId, const QImage& normal, const QImage& hover,
                         const QImage& pressed, const QRect& rect) {
    controlId_ = controlId;
    mode_ = kThreePictures;
    noCaption_ = false;
    setGeometry(rect);
    pictureRect_ = QRect(QPoint(0, 0), rect.size());
    ReplacePictures(normal, hover, pressed);
    UpdateAccessibleName();
}

bool CHoverButton::SetUp(int controlId, int first, int second, int third, const QRect& rect,
                         int mode) {
    controlId_ = controlId;
    noCaption_ = (mode % 2) != 0;
    mode_ = (mode - (noCaption_ ? 1 : 0)) == kPictureMode ? kPictureMode : kThreePictures;
    setGeometry(rect);
    disabled_ = QPixmap();
    UpdateAccessibleName();
    if (mode_ == kThreePictures) {
        pictureRect_ = QRect(QPoint(0, 0), rect.size());
        const auto load = [&](int id) {
            const QImage image = LoadPicture(id);
            return image.isNull() ? QPixmap()
                                  : ToPixmap(image.scaled(rect.size(), Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation));
        };
        normal_ = load(first);
        hover_ = load(second);
        pressed_ = load(third);
        update();
        return !normal_.isNull() && !hover_.isNull() && !pressed_.isNull();
    }
    hover_ = ToPixmap(KeyedPicture(first));
    normal_ = ToPixmap(KeyedPicture(second));
    pressed_ = QPixmap();
    pictureRect_ =
        QRect((rect.width() - kStripPictureWidth) / 2, 1, kStripPictureWidth, kStripPictureWidth);
    update();
    return !normal_.isNull() && !hover_.isNull();
}

void CHoverButton::ReplacePictures(const QImage& normal, const QImage& hover,
                                   const QImage& pressed) {
    normal_ = ToPixmap(normal);
    hover_ = ToPixmap(hover);
    pressed_ = ToPixmap(pressed);
    disabled_ = QPixmap();
    update();
}

void CHoverButton::SetDisabledPicture(const QImage& picture) {
    disabled_ = ToPixmap(picture);
    update();
}

void CHoverButton::SetPlainKeyMnemonic(bool on) {
    delete plainMnemonic_;
    plainMnemonic_ = nullptr;
    const QKeySequence withAlt = QKeySequence::mnemonic(text());
    if (!on || withAlt.isEmpty() || !window()) return;
    // The mnemonic is Alt plus one key; the plain key is the same key without Alt.
    const QKeyCombination combo = withAlt[0];
    plainMnemonic_ = new QShortcut(QKeySequence(combo.key()), window());
    plainMnemonic_->setContext(Qt::WindowShortcut);
    connect(plainMnemonic_, &QShortcut::activated, this, [this] {
        if (isEnabled() && isVisible()) animateClick();
    });
}

CHoverButton::Look CHoverButton::CurrentLook() const {
    // Greyed only when the button itself (or a group it is in) is disabled. A window that
    // is disabled as a whole, as while a long operation runs, keeps its skin as it is.
    const bool ownFlags = window() == this ? isEnabled() : isEnabledTo(window());
    if (!ownFlags) return Look::Disabled;
    if (!isEnabled()) return Look::Normal;
    if (isDown()) return pressedByMouse_ ? Look::Pressed : Look::Hover;
    return hoverShown_ == this ? Look::Hover : Look::Normal;
}

QRect CHoverButton::PictureRect() const {
    const Look look = CurrentLook();
    const QPixmap* pm = &normal_;
    if (look == Look::Hover || (look == Look::Pressed && mode_ == kPictureMode))
        pm = &hover_;
    else if (look == Look::Pressed)
        pm = &pressed_;
    QRect r(pictureRect_.topLeft(),
            pm->isNull() ? QSize(0, 0) : pm->deviceIndependentSize().toSize());
    // In picture mode the picture sinks by a pixel while the mouse holds the button down.
    if (mode_ == kPictureMode && look == Look::Pressed) r.translate(1, 1);
    return r;
}

CHoverButton* CHoverButton::HoverShown() {
    return hoverShown_.data();
}

QSize CHoverButton::sizeHint() const {
    if (mode_ == kThreePictures)
        return normal_.isNull() ? QSize(32, 32) : normal_.deviceIndependentSize().toSize();
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, text());
    return {std::max(kStripPictureWidth + 8, caption.width() + 8),
            kCaptionDrop + caption.height() + 6};
}

void CHoverButton::ShowHover(bool on) {
    if (on) {
        if (hoverShown_ == this) return;
        // Only one button shows its hover state: the one that had it goes back to normal.
        if (CHoverButton* previous = hoverShown_.data()) previous->ShowHover(false);
        hoverShown_ = this;
        hoverCheck_.start(kHoverCheckMs, this);
        update();
    } else if (hoverShown_ == this) {
        hoverShown_ = nullptr;
        hoverCheck_.stop();
        update();
    }
}

void CHoverButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() != hoverCheck_.timerId()) {
        QAbstractButton::timerEvent(event);
        return;
    }
    if (hoverShown_ != this) {
        hoverCheck_.stop();
        return;
    }
    // The leave of an enter that no mouse move followed can go missing (a window shown
    // under the cursor); the cursor itself tells.
    if (!isVisible() || !rect().contains(mapFromGlobal(QCursor::pos()))) ShowHover(false);
}

void CHoverButton::enterEvent(QEnterEvent* event) {
    if (isEnabled() && !pressedByMouse_) ShowHover(true);
    QAbstractButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event) {
    ShowHover(false);
    QAbstractButton::leaveEvent(event);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event) {
    // After a click the button shows its normal picture until the mouse moves over it again.
    if (isEnabled() && !pressedByMouse_ && rect().contains(event->position().toPoint())) {
        ShowHover(true);
        // A move that reached the button makes sure its leave will arrive too: no need to
        // watch the cursor any longer.
        hoverCheck_.stop();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CHoverButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        pressedByMouse_ = true;
        keyboardFocus_ = false;
        ShowHover(false);
    }
    QAbstractButton::mousePressEvent(event);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the click is reported: the click may run a dialog for a long time.
    if (event->button() == Qt::LeftButton) pressedByMouse_ = false;
    QAbstractButton::mouseReleaseEvent(event);
}

void CHoverButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason r = event->reason();
    keyboardFocus_ =
        r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void CHoverButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void CHoverButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        pressedByMouse_ = false;
        ShowHover(false);
    }
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

bool CHoverButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange) UpdateAccessibleName();
    return QAbstractButton::event(event);
}

void CHoverButton::UpdateAccessibleName() {
    // An empty name lets Qt's button interface read the caption itself, which follows any
    // later change of it.
    const QString wanted = DrawsCaption() ? QString() : toolTip();
    if (accessibleName() != givenName_) return;  // the caller named the button
    givenName_ = wanted;
    setAccessibleName(wanted);
}

void CHoverButton::hideEvent(QHideEvent* event) {
    pressedByMouse_ = false;
    ShowHover(false);
    QAbstractButton::hideEvent(event);
}

const QPixmap& CHoverButton::DisabledPixmap() const {
    if (disabled_.isNull() && !normal_.isNull()) {
        if (mode_ == kPictureMode) {
            QStyleOption opt;
            opt.initFrom(this);
            disabled_ = style()->generatedIconPixmap(QIcon::Disabled, normal_, &opt);
        } else {
            disabled_ = QPixmap::fromImage(Faded(normal_.toImage()));
        }
    }
    return disabled_;
}

void CHoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (mode_ == kPictureMode)
        PaintPictureMode(p);
    else
        PaintThreePictures(p);
    PaintFocus(p);
}

void CHoverButton::PaintThreePictures(QPainter& p) {
    const QPixmap* pm = &normal_;
    switch (CurrentLook()) {
        case Look::Normal:
            break;
        case Look::Hover:
            pm = &hover_;
            break;
        case Look::Pressed:
            pm = &pressed_;
            break;
        case Look::Disabled:
            pm = &DisabledPixmap();
            break;
    }
    if (!pm->isNull()) p.drawPixmap(pictureRect_.topLeft(), *pm);
}

void CHoverButton::PaintPictureMode(QPainter& p) {
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QRect r = rect();
    const Look look = CurrentLook();
    p.setPen(face);
    p.setBrush(face);
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 2, 2);

    const auto frame = [&](const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    const QPixmap* pm = &normal_;
    if (isDown()) {
        frame(pal.color(QPalette::Shadow), pal.color(QPalette::Light));
        pm = &hover_;
    } else if (look == Look::Hover) {
        frame(pal.color(QPalette::Light), kRaisedShadow);
        pm = &hover_;
    } else if (look == Look::Disabled) {
        pm = &DisabledPixmap();
    }
    if (!pm->isNull()) p.drawPixmap(PictureRect().topLeft(), *pm);

    if (noCaption_ || text().isEmpty()) return;
    QRect c = isDown() ? r.adjusted(2, 2, -2, -2) : r;
    c.setTop(c.top() + kCaptionDrop);
    if (look == Look::Pressed) c.translate(1, 1);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (look == Look::Disabled) {
        p.setPen(pal.color(QPalette::Light));
        p.drawText(c.translated(1, 1), flags, text());
        p.setPen(pal.color(QPalette::Dark));
    } else {
        p.setPen(pal.color(QPalette::ButtonText));
    }
    p.drawText(c, flags, text());
}

void CHoverButton::PaintFocus(QPainter& p) {
    if (!hasFocus() || !keyboardFocus_ || !isEnabled()) return;
    // Dots that show on any skin: black on white, every other pixel.
    const QRect client = rect();
    const int inset = std::min(std::min(client.width(), client.height()) / 4, 3);
    const QRect f = client.adjusted(inset, inset, -inset, -inset);
    if (f.width() <= 1 || f.height() <= 1) return;
    p.setBrushOrigin(0, 0);
    for (const QBrush& b : {QBrush(Qt::white), QBrush(Qt::black, Qt::Dense4Pattern)}) {
        p.fillRect(QRect(f.left(), f.top(), f.width(), 1), b);
        p.fillRect(QRect(f.left(), f.bottom(), f.width(), 1), b);
        p.fillRect(QRect(f.left(), f.top(), 1, f.height()), b);
        p.fillRect(QRect(f.right(), f.top(), 1, f.height()), b);
    }
}

}  // namespace qp
