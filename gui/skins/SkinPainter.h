// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "core/skins/SkinLoader.h"

// Skin rendering on Qt: the main window's background and frame drawn from a
// loaded skin, its button images as pixmaps, and the colours of its text.

namespace qp {

QColor ToQColor(Rgb c);

// A cut skin image as a QImage of its own (Format_RGB32); a null image for an empty one.
QImage ToQImage(const SkinImage& image);

// The three images of one button, for CHoverButton.
struct SkinButtonPixmaps {
    QPixmap normal, hover, pressed;
};

// The pixmaps of all eleven buttons, indexed by skin::Button, i.e. in the order of the
// main window's button table (Info, Minimize, Exit, new, prev, Next, copy, find, composer,
// config, ok). Null pixmaps when the skin has no button images (allImagesMade false).
// Needs a QGuiApplication, as every QPixmap does.
std::array<SkinButtonPixmaps, skin::kButtonCount> ButtonPixmaps(const LoadedSkin& skin);
QPixmap ButtonPixmap(const LoadedSkin& skin, skin::Button button, skin::ButtonState state);

// Erasing the background: fills `client` with MainBackground, draws the
// one-pixel sunken frame one pixel outside `textArea` (top and left in 3dLoColor, bottom and
// right in 3dHiColor, as the platform's 3-D rectangle draws them: the top-right and
// bottom-left corner pixels take the bottom-right colour), and then copies the eight frame
// pieces to their places for a client area of that size, stretched without smoothing where
// the destination is larger than the piece. `client` is the main window's client area in
// the painter's coordinates (its size less the one-pixel border when the window draws one;
// the pieces are placed relative to its top-left corner); `textArea` is the cookie text
// control's geometry in the same coordinates (a null rectangle draws no text frame). Any
// size works; the layout of gives widths from 510 and heights from 74 up.
void PaintSkinFrame(QPainter& painter, const QRect& client, const QRect& textArea,
                    const LoadedSkin& skin);

// The control colours of: TextForeground for the characters, TextBackground
// behind them.
struct SkinTextColors {
    QColor text, background;
};
SkinTextColors TextColors(const LoadedSkin& skin);

// Gives a text control (the cookie text) the skin's text colours: its Text and WindowText
// roles TextForeground, its Base and Window roles TextBackground, in every colour group.
// Unlike the original, where only the characters' cells take TextBackground and the rest of
// the control shows the dialog brush, the whole control takes it, which looks the same for
// skins whose two backgrounds agree and tidier for the others.
void ApplySkinTextColors(QWidget& control, const LoadedSkin& skin);

}  // namespace qp
