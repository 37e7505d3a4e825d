// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <QPushButton>

// A push button with a small picture in front of its caption. It draws the system's push
// button frame itself, the picture (greyed and embossed when disabled), and the caption at a
// fixed position; pressed, both shift one pixel right and down. A screen reader announces
// the caption, or the tooltip of a button without one (as its accessible name).

namespace qp {

class CIconButton : public QPushButton {
    Q_OBJECT
public:
    explicit CIconButton(const QString& caption, QWidget* parent = nullptr);

    // Loads picture `resourceId` (see controls/Pictures.h) with `transparent` shown as the
    // button face (white in the disabled copy), scaled to width by height. False when the
    // picture cannot be had; the button then draws no picture.
    bool SetPicture(int resourceId, int width, int height, QRgb transparent = qRgb(0, 255, 255));
    // Positions in the button's client coordinates; -1 centres on that axis. Each returns
    // the previous position.
    QPoint SetPicturePosition(QPoint p);
    QPoint SetCaptionPosition(QPoint p);

    // The positions every dialog uses: (3, 3) and (22, -1), or (6, 6) and (25, -1) on a
    // display of exactly 120 logical dots per inch.
    void UseStandardLayout();
    // The same for a display known to have (largeFonts) or not have 120 dots per inch.
    void UseStandardLayout(bool largeFonts);

    // The common set-up in one call: picture `resourceId` at 16 by 16 with cyan as the face,
    // and the standard positions. False when the picture cannot be had.
    bool SetUpStandard(int resourceId);

    // True when the last SetPicture succeeded.
    bool HasPicture() const { return !normal_.isNull(); }
    // The positions as set (-1 meaning centred).
    QPoint PicturePosition() const { return picturePos_; }
    QPoint CaptionPosition() const { return captionPos_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void UpdateAccessibleName();
    QImage normal_, disabled_;
    QPoint picturePos_{3, 3}, captionPos_{22, -1};
    QString givenName_;  // the accessible name this class set last
};

}  // namespace qp
