// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QBasicTimer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>

class QShortcut;

// The skinned push button: a picture for each of its states, normal, hover (the mouse is
// over it) and pressed (the left mouse button is held down on it). The main window makes its
// eleven buttons of it with pictures cut from the skin; the search dialog uses its picture
// mode, a picture with the caption drawn under it and a frame that rises under the mouse.
//
// Hover is tracked with the widget's enter, leave and mouse-move events, so a button costs
// nothing while the mouse is elsewhere or rests on it. An enter that no mouse move over the
// button has followed yet (a window shown under the cursor) can lose its leave; until such
// a move arrives, a check of the cursor every kHoverCheckMs catches that. Only one button
// of the program shows its hover state at a time. The caption is the keyboard mnemonic
// ("&new": Alt+N); in the three-picture mode it is not drawn. A dotted focus rectangle shows
// when the keyboard (Tab) brought the focus.
//
// A screen reader announces the caption where it is drawn; where it is not (three-picture
// mode, or a mode value asking for none), the tooltip, the one text a sighted user reads on
// the button, is its accessible name. A name the caller sets itself is kept.

namespace qp {

class CHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    // Mode values as callers pass them.
    static constexpr int kThreePictures = 8;  // normal, hover and pressed pictures
    static constexpr int kPictureMode = 4;    // one picture, the caption under it
    static constexpr int kNoCaption = 1;      // added: the caption is never drawn
    static constexpr int kHandedOver = 2;     // added to 8: the pictures come as images
    // In picture mode the caption's top edge lies this far below the button's top.
    static constexpr int kCaptionDrop = 42;
    static constexpr int kStripPictureWidth = 32;
    // After an enter without a mouse move yet, the cursor is checked this often (ms).
    static constexpr int kHoverCheckMs = 50;

    // What the button shows.
    enum class Look { Normal, Hover, Pressed, Disabled };

    explicit CHoverButton(QWidget* parent = nullptr);
    ~CHoverButton() override;

    // The main window's form (mode value 10): takes the three pictures as they are; the
    // button covers `rect` (parent coordinates) and its pictures cover the whole button.
    void SetUp(int controlId, const QImage& normal, const QImage& hover, const QImage& pressed,
               const QRect& rect);

    // The form with picture numbers (controls/Pictures.h). Mode 8 (or 9): `first` normal,
    // `second` hover, `third` pressed, each scaled to the size of `rect`. Mode 4 (or 5):
    // `first` is the hover picture and `second` the normal one, shown at their own size in
    // a 32 pixel wide strip centred at the top; `third` is unused. An odd mode never draws
    // the caption. False when a picture could not be had (that state then shows nothing).
    bool SetUp(int controlId, int first, int second, int third, const QRect& rect, int mode);

    // New pictures for a three-picture button (a new skin); the old ones are dropped, a
    // disabled picture given before included. The next drawing, which this asks for, shows
    // them.
    void ReplacePictures(const QImage& normal, const QImage& hover, const QImage& pressed);

    // The picture shown when disabled, until the next new pictures; by default (and after
    // a null image) a copy of the normal one, greyed and faded into its background.
    void SetDisabledPicture(const QImage& picture);

    // Also accept the caption's mnemonic letter without Alt while the button's window is
    // active ("n" as well as Alt+N), as the main window's shortcuts do. Call it after the
    // caption is set and the button is in its window.
    void SetPlainKeyMnemonic(bool on);

    // The control number given at set-up (0 before).
    int ControlId() const { return controlId_; }
    // kThreePictures or kPictureMode.
    int Mode() const { return mode_; }
    // True in picture mode unless an odd mode value asked for no caption.
    bool DrawsCaption() const { return mode_ == kPictureMode && !noCaption_; }
    // What the button shows at this moment. Disabled only when the button itself is; in a
    // window disabled as a whole it keeps its normal picture.
    Look CurrentLook() const;
    // Where the picture of the current look is drawn, in the button's coordinates.
    QRect PictureRect() const;
    // The button that shows its hover state, or none.
    static CHoverButton* HoverShown();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;

private:
    void UpdateAccessibleName();
    void ShowHover(bool on);
    void PaintThreePictures(QPainter& p);
    void PaintPictureMode(QPainter& p);
    void PaintFocus(QPainter& p);
    const QPixmap& DisabledPixmap() const;

    int controlId_ = 0;
    int mode_ = kThreePictures;
    bool noCaption_ = false;
    QPixmap normal_, hover_, pressed_;
    mutable QPixmap disabled_;  // made from the normal picture when first needed
    QRect pictureRect_;
    // The left mouse button went down on the button and has not come up; a keyboard press
    // (space) leaves it clear and shows the hover picture instead.
    bool pressedByMouse_ = false;
    // Focus came from the keyboard: only then is the focus rectangle drawn.
    bool keyboardFocus_ = false;
    QShortcut* plainMnemonic_ = nullptr;
    QBasicTimer hoverCheck_;
    QString givenName_;  // the accessible name this class set last

    static QPointer<CHoverButton> hoverShown_;
};

}  // namespace qp
