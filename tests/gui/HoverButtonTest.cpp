// SPDX-License-Identifier: MIT
// The skinned hover button driven with the mouse and the keyboard: which of its pictures it
// shows, that only one button shows its hover picture, clicks, the disabled look, and the
// picture mode of the search dialog.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QtTest>

#include "res/ControlIds.h"
#include "gui/controls/HoverButton.h"
#include "gui/controls/Pictures.h"

using qp::CHoverButton;
using Look = qp::CHoverButton::Look;

Q_DECLARE_METATYPE(Look)

namespace {

// Pictures and buttons share this size, so a picture is drawn unscaled and its pixels can be
// compared one to one with those of a grabbed button.
constexpr int kSize = 32;

const QColor kSkin(20, 30, 60);

// A piece of skin: its background with a block of colour `c` in the middle.
QImage Solid(QColor c) {
    // For 32 pixels the block covers 6 to 25 in both directions. The centre at 16 shows the
    // block's colour, while (1, 1) and the row at y 3 still show the skin; later checks use all
    // three places.
    QImage img(kSize, kSize, QImage::Format_RGB32);
    img.fill(kSkin);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is returned.
    QPainter(&img).fillRect(QRect(6, 6, kSize - 12, kSize - 12), c);
    return img;
}

// Adds up the differences of the three channels: from kNormal to kSkin it is 180 + 10 + 20 = 210.
int Distance(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The three colours are far apart, so the one pixel in the centre tells which picture was drawn.
const QColor kNormal(200, 40, 40), kHover(40, 200, 40), kPressed(40, 40, 200);

// Renders the widget itself and reads the result, so it tests what is painted, while CurrentLook()
// tells only what the button believes.
QColor CentreOf(QWidget& w) {
    const QImage shot = w.grab().toImage();
    return QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
}

QPoint Centre(const QWidget* w) {
    return w->rect().center();
}

}  // namespace

// Every test gets a new window with two buttons from init() and moves the mouse or sends events by
// hand. Most checks come in pairs, the look the button reports and the colour it paints.
// HoverShown() is shared by all buttons, so a test must start with no hover left from the one
// before.
class HoverButtonTest : public QObject {
    Q_OBJECT
private:
    // The window owns the buttons made in it, so the other two pointers are valid only as long as
    // it lives.
    QWidget* window_ = nullptr;
    CHoverButton* first_ = nullptr;
    CHoverButton* second_ = nullptr;

    // The caption is set although it is not drawn, because it carries the mnemonic that one of the
    // tests presses.
    CHoverButton* Make(int id, int x, const QString& caption) {
        auto* b = new CHoverButton(window_);
        b->setText(caption);
        b->SetUp(id, Solid(kNormal), Solid(kHover), Solid(kPressed), QRect(x, 20, kSize, kSize));
        b->show();
        return b;
    }

private slots:
    void init() {
        window_ = new QWidget;
        window_->resize(200, 80);
        // The buttons cover x 20 to 51 and 70 to 101, with y 20 to 51 for both. The point (190,
        // 75), used as "away from the buttons", is inside the window but clear of the two.
        first_ = Make(116, 20, QStringLiteral("&new"));
        second_ = Make(117, 70, QStringLiteral("&prev"));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        // A window shown under the cursor may never hear that the mouse left its button.
        QTest::mouseMove(window_, QPoint(190, 75));
        // Waits until no button holds the hover state, so that where the cursor happened to be
        // cannot decide a test.
        QTRY_COMPARE(CHoverButton::HoverShown(), nullptr);
    }
    // Runs after each test, also a failed one, and takes along any further button the test has
    // made in the window.
    void cleanup() { delete window_; }

    void showsHoverWhileTheMouseIsOverIt() {
        QCOMPARE(first_->CurrentLook(), Look::Normal);
        QCOMPARE(CentreOf(*first_), kNormal);
        QTest::mouseMove(first_, Centre(first_));
        QCOMPARE(first_->CurrentLook(), Look::Hover);
        QCOMPARE(CentreOf(*first_), kHover);
        QTest::mouseMove(window_, QPoint(190, 75));
        QCOMPARE(first_->CurrentLook(), Look::Normal);
        QCOMPARE(CentreOf(*first_), kNormal);
    }

    void onlyOneButtonShowsHover() {
        // The cursor goes straight from one button to the other; the first must have dropped its
        // hover by the time the second shows it.
        QTest::mouseMove(first_, Centre(first_));
        QTest::mouseMove(second_, Centre(second_));
        QCOMPARE(first_->CurrentLook(), Look::Normal);
        QCOMPARE(second_->CurrentLook(), Look::Hover);
        // Even when a leave is lost on the way, entering another button takes the hover
        // state away from the first.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // The event is sent by hand while the cursor stays over the second button, which gets no
        // leave event from this.
        QApplication::sendEvent(first_, &enter);
        QCOMPARE(first_->CurrentLook(), Look::Hover);
        QCOMPARE(second_->CurrentLook(), Look::Normal);
        QCOMPARE(CHoverButton::HoverShown(), first_);
        QCOMPARE(CentreOf(*second_), kNormal);
    }

    void lostLeaveIsNoticedFromTheCursor() {
        // The button is told the mouse came in, but the cursor is elsewhere and no leave
        // will follow.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(first_, &enter);
        QCOMPARE(first_->CurrentLook(), Look::Hover);
        // Nothing more is sent to the button. It has to find out by itself, within a second, that
        // the cursor is not over it.
        QTRY_COMPARE_WITH_TIMEOUT(first_->CurrentLook(), Look::Normal, 1000);
        QCOMPARE(CentreOf(*first_), kNormal);
    }

    void mouseClickShowsPressedThenNormalUntilTheMouseMovesAgain() {
        QSignalSpy clicked(first_, &QAbstractButton::clicked);
        QTest::mouseMove(first_, Centre(first_));
        QTest::mousePress(first_, Qt::LeftButton, {}, Centre(first_));
        QCOMPARE(first_->CurrentLook(), Look::Pressed);
        QCOMPARE(CentreOf(*first_), kPressed);
        QTest::mouseRelease(first_, Qt::LeftButton, {}, Centre(first_));
        QCOMPARE(clicked.count(), 1);
        // The mouse is still over the button after the click, yet the hover picture stays away
        // until the next move.
        QCOMPARE(first_->CurrentLook(), Look::Normal);
        // Two pixels to the side, so that it is a real move and not a repeat of the old position.
        QTest::mouseMove(first_, Centre(first_) + QPoint(2, 0));
        QCOMPARE(first_->CurrentLook(), Look::Hover);
    }

    void releasingOutsideReportsNoClick() {
        QSignalSpy clicked(first_, &QAbstractButton::clicked);
        QTest::mouseMove(first_, Centre(first_));
        QTest::mousePress(first_, Qt::LeftButton, {}, Centre(first_));
        // Negative coordinates lie outside the button. Dragged off while held down, it shows
        // neither the pressed nor the hover picture, and letting go there must not count as a
        // click.
        QTest::mouseMove(first_, QPoint(-20, -5));
        QCOMPARE(first_->CurrentLook(), Look::Normal);
        QTest::mouseRelease(first_, Qt::LeftButton, {}, QPoint(-20, -5));
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(first_->CurrentLook(), Look::Normal);
        QCOMPARE(CentreOf(*first_), kNormal);
    }

    void keyboardPressShowsTheHoverPicture() {
        QSignalSpy clicked(first_, &QAbstractButton::clicked);
        window_->activateWindow();
        // Keyboard focus works only in an active window, so the key must wait for this.
        QVERIFY(QTest::qWaitForWindowActive(window_));
        first_->setFocus(Qt::TabFocusReason);
        QTest::keyPress(first_, Qt::Key_Space);
        // A press from the keyboard shows Hover, not Pressed as with the mouse. The click is
        // reported when the key is released.
        QCOMPARE(first_->CurrentLook(), Look::Hover);
        QCOMPARE(CentreOf(*first_), kHover);
        QTest::keyRelease(first_, Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(first_->CurrentLook(), Look::Normal);
    }

    void mnemonicWorksButCaptionIsNotDrawn() {
        QSignalSpy clickedNew(first_, &QAbstractButton::clicked);
        QSignalSpy clickedPrev(second_, &QAbstractButton::clicked);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        // The "&" in "&new" makes N the mnemonic, pressed together with Alt.
        QTest::keyClick(window_, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(clickedNew.count(), 1);
        // The plain letter only when asked for.
        QTest::keyClick(window_, Qt::Key_P);
        // Proving that nothing happens takes some waiting: a click that arrived late would be
        // missed by an immediate check.
        QTest::qWait(150);
        QCOMPARE(clickedPrev.count(), 0);
        second_->SetPlainKeyMnemonic(true);
        QTest::keyClick(window_, Qt::Key_P);
        QTRY_COMPARE(clickedPrev.count(), 1);
        // Every pixel is the picture's: no caption on top of it.
        const QImage shot = first_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage picture = Solid(kNormal);
        // Compares the whole surface, since a caption could sit anywhere on it. The grabbed image
        // was converted to the format of the test picture, so equal colours give equal values.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) QCOMPARE(shot.pixel(x, y), picture.pixel(x, y));
    }

    void disabledButtonShowsAFadedPictureAndNoHover() {
        first_->setEnabled(false);
        QTest::mouseMove(first_, Centre(first_));
        // The mouse is right over the button, but a disabled one neither shows hover nor claims
        // the shared hover state.
        QCOMPARE(first_->CurrentLook(), Look::Disabled);
        QCOMPARE(CHoverButton::HoverShown(), nullptr);
        // The picture goes grey and half into its background; the background stays.
        const QImage shot = first_->grab().toImage();
        const QColor c(shot.pixel(kSize / 2, kSize / 2));
        // The saturation of kNormal is about 204 of 255, so the faded centre has to stay below
        // 102.
        QVERIFY2(c.hsvSaturation() < kNormal.hsvSaturation() / 2,
                 "the disabled picture keeps its colour");
        // The plain colour is 210 away from the skin, so the faded one must come closer than 140.
        QVERIFY(Distance(c, kSkin) < Distance(kNormal, kSkin) * 2 / 3);
        QCOMPARE(QColor(shot.pixel(1, 1)), kSkin);
        // A picture given for the disabled state is used as it is.
        first_->SetDisabledPicture(Solid(Qt::gray));
        QCOMPARE(CentreOf(*first_), QColor(Qt::gray));
        // Enabled again, it answers the mouse again.
        first_->setEnabled(true);
        // One pixel from the last position, so that the button gets a new move after being
        // enabled.
        QTest::mouseMove(first_, Centre(first_) + QPoint(1, 1));
        QCOMPARE(first_->CurrentLook(), Look::Hover);
    }

    void windowDisabledAsAWholeKeepsTheSkinButDropsHover() {
        QTest::mouseMove(first_, Centre(first_));
        QCOMPARE(first_->CurrentLook(), Look::Hover);
        window_->setEnabled(false);
        QCOMPARE(CHoverButton::HoverShown(), nullptr);
        // The button itself was not disabled, only its window, so it falls back to Normal and not
        // to the faded look.
        QCOMPARE(first_->CurrentLook(), Look::Normal);
        QCOMPARE(CentreOf(*first_), kNormal);
        window_->setEnabled(true);
    }

    void disablingOrHidingAHoveredButtonDropsItsHover() {
        QTest::mouseMove(first_, Centre(first_));
        first_->setEnabled(false);
        QCOMPARE(CHoverButton::HoverShown(), nullptr);
        first_->setEnabled(true);
        // The hover state does not come back by enabling alone here; the mouse is moved by a pixel
        // to bring it back before hiding is tried.
        QTest::mouseMove(first_, Centre(first_) + QPoint(1, 0));
        QCOMPARE(CHoverButton::HoverShown(), first_);
        first_->hide();
        QCOMPARE(CHoverButton::HoverShown(), nullptr);
    }

    void newPicturesShowAtTheNextDrawing() {
        QTest::mouseMove(first_, Centre(first_));
        const QColor newHover(250, 200, 0);
        first_->ReplacePictures(Solid(Qt::white), Solid(newHover), Solid(Qt::black));
        // Changing the pictures leaves the state alone: the button stays in hover and paints the
        // new hover picture without another mouse event.
        QCOMPARE(first_->CurrentLook(), Look::Hover);
        QCOMPARE(CentreOf(*first_), newHover);
    }

    void pictureModeHasCaptionBelowAndAFrameThatRises() {
        auto* strip = new CHoverButton(window_);
        strip->setText(QStringLiteral("Find"));
        QVERIFY(strip->SetUp(1019, qp::res::IDB_FIND_STRIP, qp::res::IDB_FIND_STRIP, 0,
                             QRect(120, 0, 62, 70), CHoverButton::kPictureMode));
        strip->show();
        QVERIFY(strip->DrawsCaption());
        const QPalette pal = strip->palette();
        // Picture 32 wide, centred, from y 1.
        QCOMPARE(strip->PictureRect(), QRect(15, 1, 32, 32));
        const QImage normal = strip->grab().toImage();
        const QColor face = pal.color(QPalette::Button), text = pal.color(QPalette::ButtonText);
        int captionPixels = 0, abovePixels = 0;
        for (int y = 0; y < normal.height(); ++y)
            for (int x = 0; x < normal.width(); ++x)
                if (normal.pixel(x, y) == text.rgb())
                    (y >= CHoverButton::kCaptionDrop ? captionPixels : abovePixels)++;
        // Counts pixels in the exact text colour from kCaptionDrop down. The bound is low because
        // the number depends on the font, and smoothed edges do not match exactly.
        QVERIFY(captionPixels > 10);
        QCOMPARE(normal.pixel(0, 40), face.rgb());  // flat: no frame

        QTest::mouseMove(strip, QPoint(30, 50));
        const QImage hover = strip->grab().toImage();
        // The frame is read at one point on each side: a light left edge and a grey right edge, at
        // x 61 of 62, make it look raised.
        QCOMPARE(hover.pixel(0, 40), pal.color(QPalette::Light).rgb());
        QCOMPARE(hover.pixel(61, 40), qRgb(128, 128, 128));

        // Held down with the mouse, the picture sinks by one pixel and the frame is sunken.
        QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(30, 50));
        // From (15, 1) to (16, 2), one pixel right and one down.
        QCOMPARE(strip->PictureRect(), QRect(16, 2, 32, 32));
        const QImage down = strip->grab().toImage();
        QCOMPARE(down.pixel(0, 40), pal.color(QPalette::Shadow).rgb());
        const QImage pic = qp::LoadPicture(qp::res::IDB_FIND_STRIP);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if ((pic.pixel(x, y) & 0xFFFFFF) != 0x00FFFF)
                    QCOMPARE(down.pixel(16 + x, 2 + y), pic.pixel(x, y));
        QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(30, 50));

        // An odd mode never draws the caption.
        QVERIFY(strip->SetUp(1019, qp::res::IDB_FIND_STRIP, qp::res::IDB_FIND_STRIP, 0,
                             QRect(120, 0, 62, 70),
                             CHoverButton::kPictureMode + CHoverButton::kNoCaption));
        QVERIFY(!strip->DrawsCaption());
        const QImage bare = strip->grab().toImage();
        // The outermost pixels are skipped because the mouse may still be over the button and a
        // frame may be drawn there. Inside, below the caption line, all must be plain face colour.
        for (int y = CHoverButton::kCaptionDrop; y < bare.height() - 1; ++y)
            for (int x = 1; x < bare.width() - 1; ++x) QCOMPARE(bare.pixel(x, y), face.rgb());
    }

    void focusRectangleOnlyAfterTheKeyboardBroughtFocus() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        // Counts black pixels in the row at y 3. That row lies in the skin above the block, so
        // black there can come only from the focus rectangle.
        const auto dottedTopRow = [&] {
            const QImage shot = first_->grab().toImage();
            int black = 0;
            for (int x = 3; x < kSize - 3; ++x)
                black += QColor(shot.pixel(x, 3)) == QColor(Qt::black);
            return black;
        };
        first_->setFocus(Qt::MouseFocusReason);
        QCOMPARE(dottedTopRow(), 0);
        first_->setFocus(Qt::OtherFocusReason);
        // Setting focus on a button that already has it sends no new focus event, so the focus
        // goes to the other button and returns with a keyboard reason.
        second_->setFocus(Qt::TabFocusReason);
        first_->setFocus(Qt::BacktabFocusReason);
        // The row spans 32 - 6 = 26 pixels and every second one is black, which makes 13.
        QCOMPARE(dottedTopRow(), (kSize - 6) / 2);
    }

    void resourceFormScalesThreePicturesToTheButton() {
        auto* b = new CHoverButton(window_);
        QVERIFY(b->SetUp(200, qp::res::IDB_STOP, qp::res::IDB_FIND, qp::res::IDB_COPY,
                         QRect(0, 0, 32, 32), CHoverButton::kThreePictures));
        // In this mode there is no caption to leave room for, so the picture takes the whole
        // button.
        QCOMPARE(b->PictureRect(), QRect(0, 0, 32, 32));
        // No picture has the number 9999: one that cannot be loaded is enough to make SetUp report
        // failure, although the other two exist.
        QVERIFY(!b->SetUp(200, qp::res::IDB_STOP, 9999, qp::res::IDB_COPY, QRect(0, 0, 32, 32),
                          CHoverButton::kThreePictures));
    }
};

// Supplies main() with a QApplication, without which no widget can be created.
QTEST_MAIN(HoverButtonTest)
#include "HoverButtonTest.moc"
