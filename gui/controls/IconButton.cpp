// SPDX-License-Identifier: MIT
#include "gui/controls/IconButton.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include "gui/controls/Pictures.h"

namespace qp {

namespace {

constexpr int kPictureSize = 16;
constexpr int kLargeFontsDpi = 120;
// Pixels of the disabled copy darker than this stand out in the embossed picture; lighter
// ones (white, pale fills) fall away, as in the system's own disabled pictures.
constexpr int kEmbossThreshold = 200;
constexpr int kMinHeight = 23;  // the height of an ordinary push button
constexpr int kTextMargin = 8;  // room after the caption

// `source` with every pixel of colour `key` replaced by `by`.
QImage Keyed(const QImage& source, QRgb key, QRgb by) {
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = key | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] | 0xFF000000u) == keyRgb) row[x] = by;
    }
    return out;
}

// The dark pixels of `picture` as a mask in `colour`: one layer of the embossed look.
QImage EmbossLayer(const QImage& picture, const QColor& colour) {
    QImage layer(picture.size(), QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(in[x]) > 127 && qGray(in[x]) < kEmbossThreshold) out[x] = colour.rgb();
    }
    return layer;
}

// Draws `text` (with its mnemonic underlined) at `r`, embossed when `enabled` is false.
void DrawCaption(QPainter& p, const QRect& r, const QString& text, const QPalette& pal,
                 bool enabled) {
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
    if (enabled) {
        p.setPen(pal.color(QPalette::Active, QPalette::ButtonText));
        p.drawText(r, flags, text);
        return;
    }
    p.setPen(pal.color(QPalette::Light));
    p.drawText(r.translated(1, 1), flags, text);
    p.setPen(pal.color(QPalette::Dark));
    p.drawText(r, flags, text);
}

}  // namespace

CIconButton::CIconButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

bool CIconButton::event(QEvent* event) {
    // The caption can be set or cleared at any time; it is looked at again before the
    // button is first shown and whenever the tooltip changes.
    if (event->type() == QEvent::ToolTipChange || event->type() == QEvent::Polish)
        UpdateAccessibleName();
    return QPushButton::event(event);
}

void CIconButton::UpdateAccessibleName() {
    // With a caption the name stays empty, so that Qt's button interface reads the caption
    // as it is at that moment (the Composer relabels its Speedup button).
    const QString wanted = text().isEmpty() ? toolTip() : QString();
    if (accessibleName() != givenName_) return;  // the caller named the button
    givenName_ = wanted;
    setAccessibleName(wanted);
}

bool CIconButton::SetPicture(int resourceId, int width, int height, QRgb transparent) {
    const QImage source = LoadPicture(resourceId);
    if (source.isNull() || width <= 0 || height <= 0) {
        normal_ = disabled_ = QImage();
        update();
        return false;
    }
    // The face itself shows where the picture is transparent, which matches any style's
    // face, gradients included.
    normal_ = Keyed(source, transparent, qRgba(0, 0, 0, 0));
    disabled_ = Keyed(source, transparent, qRgb(255, 255, 255));
    if (normal_.size() != QSize(width, height)) {
        normal_ = normal_.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        disabled_ =
            disabled_.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    updateGeometry();
    update();
    return true;
}

QPoint CIconButton::SetPicturePosition(QPoint p) {
    const QPoint old = picturePos_;
    picturePos_ = p;
    updateGeometry();
    update();
    return old;
}

QPoint CIconButton::SetCaptionPosition(QPoint p) {
    const QPoint old = captionPos_;
    captionPos_ = p;
    updateGeometry();
    update();
    return old;
}

void CIconButton::UseStandardLayout() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    UseStandardLayout(s && qRound(s->logicalDotsPerInch()) == kLargeFontsDpi);
}

void CIconButton::UseStandardLayout(bool largeFonts) {
    SetPicturePosition(largeFonts ? QPoint(6, 6) : QPoint(3, 3));
    SetCaptionPosition(largeFonts ? QPoint(25, -1) : QPoint(22, -1));
}

bool CIconButton::SetUpStandard(int resourceId) {
    const bool ok = SetPicture(resourceId, kPictureSize, kPictureSize);
    UseStandardLayout();
    return ok;
}

QSize CIconButton::sizeHint() const {
    const QSize pic = normal_.isNull() ? QSize(kPictureSize, kPictureSize) : normal_.size();
    const int picX = std::max(picturePos_.x(), 3), picY = std::max(picturePos_.y(), 3);
    const QString caption = text();
    if (caption.isEmpty())
        return {pic.width() + 2 * picX, std::max(kMinHeight, pic.height() + 2 * picY)};
    const QSize t = fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, caption);
    const int textX = captionPos_.x() >= 0 ? captionPos_.x() : pic.width() + 2 * picX;
    return {textX + t.width() + kTextMargin,
            std::max({kMinHeight, t.height() + 8, pic.height() + 2 * picY})};
}

QSize CIconButton::minimumSizeHint() const {
    return sizeHint();
}

void CIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect client = rect();
    const int shift = isDown() ? 1 : 0;
    const bool enabled = isEnabled();

    // The style's push-button face and frame, pushed in while down. Our own dotted
    // rectangle is the focus cue, so the style's is left out.
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    opt.state &= ~QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);

    if (!normal_.isNull()) {
        QPoint at = picturePos_;
        if (at.x() == -1) at.setX((client.width() - normal_.width()) / 2);
        if (at.y() == -1) at.setY((client.height() - normal_.height()) / 2);
        at += QPoint(shift, shift);
        if (enabled) {
            p.drawImage(at, normal_);
        } else {
            p.drawImage(at + QPoint(1, 1),
                        EmbossLayer(disabled_, palette().color(QPalette::Light)));
            p.drawImage(at, EmbossLayer(disabled_, palette().color(QPalette::Dark)));
        }
    }

    const QString caption = text();
    if (!caption.isEmpty()) {
        const QSize t = fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, caption);
        QPoint at = captionPos_;
        if (at.x() == -1) at.setX((client.width() - t.width()) / 2);
        if (at.y() == -1) at.setY((client.height() - t.height()) / 2 - 1);
        at += QPoint(shift, shift);
        DrawCaption(p, QRect(at, t), caption, palette(), enabled);
    }

    if (enabled && hasFocus()) {
        // A dotted rectangle, inset by a quarter of the shorter side but at most 3 pixels.
        const int inset = std::min(std::min(client.width(), client.height()) / 4, 3);
        const QRect f = client.adjusted(inset, inset, -inset, -inset);
        if (f.width() > 0 && f.height() > 0) {
            const QBrush dots(palette().color(QPalette::ButtonText), Qt::Dense4Pattern);
            p.setBrushOrigin(0, 0);
            p.fillRect(QRect(f.left(), f.top(), f.width(), 1), dots);
            p.fillRect(QRect(f.left(), f.bottom(), f.width(), 1), dots);
            p.fillRect(QRect(f.left(), f.top(), 1, f.height()), dots);
            p.fillRect(QRect(f.right(), f.top(), 1, f.height()), dots);
        }
    }
}

}  // namespace qp
