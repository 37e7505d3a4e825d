// SPDX-License-Identifier: MIT
#include "gui/skins/SkinPainter.h"

#include <QPalette>

namespace qp {
namespace {

// The image's pixels as they are, without a copy; valid while `image` lives.
QImage View(const SkinImage& image) {
    // An empty image gives a null QImage, which the callers test for or pass on.
    if (image.empty()) return QImage();
    // The rows lie one after another with four bytes to a pixel, hence the stride of width * 4.
    // The QImage only borrows the pixels and does not free them.
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                  image.width * 4, QImage::Format_RGB32);
}

}  // namespace

QColor ToQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

QImage ToQImage(const SkinImage& image) {
    // The deep copy cuts the tie to the skin's buffer, so the result may outlive `image`.
    return View(image).copy();
}

QPixmap ButtonPixmap(const LoadedSkin& skin, skin::Button button, skin::ButtonState state) {
    const SkinImage& image = skin.Image(button, state);
    return image.empty() ? QPixmap() : QPixmap::fromImage(View(image));
}

std::array<SkinButtonPixmaps, skin::kButtonCount> ButtonPixmaps(const LoadedSkin& skin) {
    std::array<SkinButtonPixmaps, skin::kButtonCount> pixmaps;
    for (int b = 0; b < skin::kButtonCount; ++b) {
        // The cast needs the enumerators of skin::Button to run from 0 to kButtonCount - 1 without
        // a gap, since `b` is also the index in the result.
        const auto button = static_cast<skin::Button>(b);
        pixmaps[b] = {ButtonPixmap(skin, button, skin::ButtonState::Normal),
                      ButtonPixmap(skin, button, skin::ButtonState::Hover),
                      ButtonPixmap(skin, button, skin::ButtonState::Pressed)};
    }
    return pixmaps;
}

void PaintSkinFrame(QPainter& painter, const QRect& client, const QRect& textArea,
                    const LoadedSkin& skin) {
    // Paired with the restore() at the end, so that the hints and the composition mode set here do
    // not reach what the caller draws next.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Source mode replaces the pixels under each fill and piece instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);

    // 1. The whole client area.
    painter.fillRect(client, ToQColor(skin.colors.mainBackground));

    // 3. The sunken frame around the cookie text.
    if (!textArea.isNull()) {
        // A text area at (10,10) of 100 by 50 gives f = (9,9) of 102 by 52. The top line then
        // covers x 9 to 109 at y 9, the right one is the column x 110, and the bottom one the row
        // y 60.
        const QRect f = textArea.adjusted(-1, -1, 1, 1);
        const QColor lo = ToQColor(skin.colors.lo3d), hi = ToQColor(skin.colors.hi3d);
        const int x = f.x(), y = f.y(), w = f.width(), h = f.height();
        // The two `lo` lines stop one pixel short, which leaves the top-right and bottom-left
        // corners to the `hi` lines.
        painter.fillRect(QRect(x, y, w - 1, 1), lo);
        painter.fillRect(QRect(x, y, 1, h - 1), lo);
        painter.fillRect(QRect(x + w - 1, y, 1, h), hi);
        painter.fillRect(QRect(x, y + h - 1, w, 1), hi);
    }

    // 4. The frame pieces, in the order and at the places of.
    for (const skin::FrameCopy& copy : skin::FrameCopies(client.width(), client.height())) {
        // In a small client area a piece can be left with no room; it is skipped.
        if (copy.dest.w <= 0 || copy.dest.h <= 0) continue;
        const QImage piece = View(skin.Piece(copy.piece));
        if (piece.isNull()) continue;
        // FrameCopies knows only the size of the client area, so its places count from (0,0) and
        // are moved by the client's corner here.
        const QRect dest(client.x() + copy.dest.x, client.y() + copy.dest.y, copy.dest.w,
                         copy.dest.h);
        painter.drawImage(dest, piece);
    }
    painter.restore();
}

SkinTextColors TextColors(const LoadedSkin& skin) {
    return {ToQColor(skin.colors.textForeground), ToQColor(skin.colors.textBackground)};
}

void ApplySkinTextColors(QWidget& control, const LoadedSkin& skin) {
    const SkinTextColors colors = TextColors(skin);
    // Starts from the control's own palette, so the roles not set below keep their colours.
    QPalette palette = control.palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, colors.text);
        palette.setColor(group, QPalette::WindowText, colors.text);
        palette.setColor(group, QPalette::Base, colors.background);
        palette.setColor(group, QPalette::Window, colors.background);
    }
    control.setPalette(palette);
}

}  // namespace qp
