// SPDX-License-Identifier: MIT
// The icon button as the user sees it: where its picture and caption stand, how they move
// when pressed, the embossed disabled look and the focus rectangle, checked on its pixels.

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QtTest>

#include "res/ControlIds.h"
#include "gui/controls/IconButton.h"
#include "gui/controls/Pictures.h"

using qp::CIconButton;

namespace {

// The key colour that marks the transparent pixels of a picture. Comparisons mask off the top
// byte, so alpha plays no part.
const QRgb kCyan = qRgb(0, 255, 255);

// True when every non-cyan pixel of `picture` appears unchanged in `shot` at `at`.
bool PictureAt(const QImage& shot, QPoint at, const QImage& picture) {
    // Counts the pixels really compared. Without it a null or wholly cyan picture would match at
    // any position.
    int checked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb px = picture.pixel(x, y);
            if ((px & 0xFFFFFF) == (kCyan & 0xFFFFFF)) continue;
            const QPoint s = at + QPoint(x, y);
            // The bounds test comes first, so pixel() is not called outside the shot; a picture
            // that sticks out of the shot counts as not found.
            if (!shot.rect().contains(s) || (shot.pixel(s) & 0xFFFFFF) != (px & 0xFFFFFF))
                return false;
            ++checked;
        }
    return checked > 0;
}

// The bounding box of pixels of colour `c` within `area` of `shot`.
QRect BoxOf(const QImage& shot, const QRect& area, QColor c) {
    // Starts out null, and uniting a null rectangle with another gives the other. If no pixel
    // matches, the result stays null and isEmpty() is true.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) == (c.rgb() & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
    return box;
}

// The bounding box of the dark (text) pixels within `area` of `shot`.
QRect TextBox(const QImage& shot, const QRect& area) {
    // Goes by lightness below 100 of 255 and not by one exact colour, so the blended edge pixels
    // of smoothed text count once they are dark enough.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(shot.pixel(x, y)).lightness() < 100) box |= QRect(x, y, 1, 1);
    return box;
}

// Exact matches only, ignoring alpha. The area must lie inside the shot, because the pixels are
// read without a bounds check.
int CountOf(const QImage& shot, const QRect& area, QColor c) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) == (c.rgb() & 0xFFFFFF)) ++n;
    return n;
}

// Renders the widget itself, so coordinates in the image start at the widget's own corner,
// wherever it stands in its parent. The fixed format gives the helpers plain RGB values to
// compare.
QImage Shot(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Puts a button into a fresh host window, renders it with Shot() and looks for the picture, the
// text and single colours at computed places. Most tests build the button with Make(), which fixes
// picture size and layout so that the expected coordinates hold.
class IconButtonTest : public QObject {
    Q_OBJECT
private:
    // Created anew by init() and deleted by cleanup(). It is the parent of the buttons made in the
    // tests, so deleting it frees them too.
    QWidget* host_ = nullptr;
    // The reference picture for PictureAt(), loaded once and only read afterwards.
    QImage stop_;

    // Builds a shown button with a 16 by 16 picture. UseStandardLayout(false) puts the picture at
    // (3, 3) and the caption at (22, -1), so a test wanting other positions has to set them after
    // this call. The result of SetPicture() is not checked, which lets a test pass 0 for a button
    // without a picture.
    CIconButton* Make(const QString& caption, QSize size, int picture = qp::res::IDB_STOP) {
        auto* b = new CIconButton(caption, host_);
        b->SetPicture(picture, 16, 16);
        b->UseStandardLayout(false);
        b->setGeometry(QRect(QPoint(10, 10), size));
        b->show();
        return b;
    }

private slots:
    void initTestCase() {
        stop_ = qp::LoadPicture(qp::res::IDB_STOP);
        // A failure here ends the whole run, as the later pixel checks would mean nothing without
        // the reference picture.
        QVERIFY(!stop_.isNull());
    }
    void init() {
        host_ = new QWidget;
        host_->resize(300, 120);
        host_->show();
        // Waits until the window is really on screen, so that the tests start from a settled
        // state.
        QVERIFY(QTest::qWaitForWindowExposed(host_));
    }
    void cleanup() { delete host_; }

    // A coordinate of -1 asks for centring on that axis alone; other values are taken as they are.
    void pictureStandsWhereItIsPlaced_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("standard") << QSize(80, 26) << QPoint(3, 3) << QPoint(3, 3);
        // (41 - 16) / 2 is 12.5 and rounds down to 12; (30 - 16) / 2 is 7. The odd width is there
        // to pin the rounding.
        QTest::newRow("centred") << QSize(41, 30) << QPoint(-1, -1) << QPoint(12, 7);
        QTest::newRow("centred across only") << QSize(40, 30) << QPoint(-1, 5) << QPoint(12, 5);
    }
    void pictureStandsWhereItIsPlaced() {
        QFETCH(QSize, size);
        QFETCH(QPoint, position);
        QFETCH(QPoint, expected);
        CIconButton* b = Make(QString(), size);
        b->SetPicturePosition(position);
        const QImage shot = Shot(*b);
        QVERIFY(PictureAt(shot, expected, stop_));
        // The same picture one pixel further must not match. This shows that the first check
        // really pins the position.
        QVERIFY(!PictureAt(shot, expected + QPoint(1, 1), stop_));
        // The transparent colour never reaches the screen.
        QCOMPARE(CountOf(shot, shot.rect(), QColor(kCyan)), 0);
    }

    void pressingShiftsPictureAndCaptionByOnePixel() {
        CIconButton* b = Make(QStringLiteral("&Stop"), QSize(80, 26));
        // Starts at x 20 because the picture covers columns 3 to 18, or 4 to 19 when pressed. Its
        // dark pixels thus stay out of the text box in both shots.
        const QRect captionArea(20, 3, 56, 20);
        const QImage up = Shot(*b);
        b->setDown(true);
        const QImage down = Shot(*b);

        QVERIFY(PictureAt(up, QPoint(3, 3), stop_));
        QVERIFY(PictureAt(down, QPoint(4, 4), stop_));
        const QRect textUp = TextBox(up, captionArea), textDown = TextBox(down, captionArea);
        QVERIFY(!textUp.isEmpty());
        // Comparing whole boxes shows that the caption moves without changing its size.
        QCOMPARE(textDown, textUp.translated(1, 1));
        // The caption begins at x 22 (a glyph may keep a pixel of side bearing).
        QVERIFY2(textUp.left() >= 22 && textUp.left() <= 23,
                 qPrintable(QString::number(textUp.left())));
    }

    void largeFontsLayoutMovesPictureAndCaption() {
        CIconButton* b = Make(QStringLiteral("&Stop"), QSize(90, 30));
        b->UseStandardLayout(true);
        QCOMPARE(b->PicturePosition(), QPoint(6, 6));
        // The -1 centres the caption vertically, while x is fixed.
        QCOMPARE(b->CaptionPosition(), QPoint(25, -1));
        const QImage shot = Shot(*b);
        QVERIFY(PictureAt(shot, QPoint(6, 6), stop_));
        // The picture now ends at column 21, 6 + 16 - 1, so the search for text starts beyond it
        // at 23.
        const QRect text = TextBox(shot, QRect(23, 3, 64, 24));
        QVERIFY2(text.left() >= 25 && text.left() <= 26, qPrintable(QString::number(text.left())));
        // Switching back must restore both positions in full, not just leave the larger ones in
        // place.
        b->UseStandardLayout(false);
        QCOMPARE(b->PicturePosition(), QPoint(3, 3));
        QCOMPARE(b->CaptionPosition(), QPoint(22, -1));
    }

    void captionPositionsAndCentring() {
        CIconButton* b = Make(QStringLiteral("Make Now"), QSize(120, 30));
        const QRect inside(20, 2, 98, 26);  // right of the picture
        b->SetCaptionPosition(QPoint(40, 4));
        const QRect placed = TextBox(Shot(*b), inside);
        QVERIFY(placed.left() >= 40 && placed.left() <= 41);
        QVERIFY(placed.top() >= 4);

        // The setter returns the position it replaces, here the (40, 4) set above.
        QCOMPARE(b->SetCaptionPosition(QPoint(-1, -1)), QPoint(40, 4));
        const QRect centred = TextBox(Shot(*b), inside);
        // The caption is centred on the whole 120-pixel width, hence 60, and not on the space
        // right of the picture. Two pixels are allowed for side bearings and rounding.
        QVERIFY(qAbs(centred.center().x() - 60) <= 2);
        // Centred vertically and then one pixel up: the text sits a little high, never low.
        QVERIFY(centred.center().y() <= 15);
    }

    void disabledShowsEmbossedGreyPictureAndCaption() {
        CIconButton* b = Make(QStringLiteral("&Stop"), QSize(80, 26));
        b->setEnabled(false);
        const QImage shot = Shot(*b);
        // Fetched after setEnabled(false), so color() answers from the disabled group of the
        // palette.
        const QPalette pal = b->palette();
        // One pixel larger than the 16 by 16 picture each way, to take in the highlight that is
        // offset to the lower right.
        const QRect pictureArea(3, 3, 17, 17);
        // No colour of the picture is left...
        QVERIFY(!PictureAt(shot, QPoint(3, 3), stop_));
        for (int y = pictureArea.top(); y <= pictureArea.bottom(); ++y)
            for (int x = pictureArea.left(); x <= pictureArea.right(); ++x) {
                const QColor c(shot.pixel(x, y));
                // Greys have equal red and green, so a large gap between the two gives away a
                // leftover colour.
                QVERIFY2(qAbs(c.red() - c.green()) < 40,
                         "a coloured pixel in the disabled picture");
            }
        // ...it is drawn in the shadow colour over a highlight one pixel lower right.
        const QRect shadow = BoxOf(shot, pictureArea, pal.color(QPalette::Dark));
        const QRect light = BoxOf(shot, pictureArea, pal.color(QPalette::Light));
        QVERIFY(CountOf(shot, pictureArea, pal.color(QPalette::Dark)) > 20);
        // The shadow lies on top and hides much of the highlight, but it can't reach the
        // highlight's last row and column. The lower right corner is therefore where the offset of
        // (1, 1) shows.
        QCOMPARE(light.bottomRight(), shadow.bottomRight() + QPoint(1, 1));
        // The caption is greyed: drawn, but nowhere as dark as active text.
        const QRect captionArea(20, 3, 56, 20);
        // A pixel is drawn when it is more than 40 lightness steps darker than the button face,
        // and dark below 100, the same limit TextBox() uses for active text.
        int drawn = 0, dark = 0;
        for (int y = captionArea.top(); y <= captionArea.bottom(); ++y)
            for (int x = captionArea.left(); x <= captionArea.right(); ++x) {
                const int l = QColor(shot.pixel(x, y)).lightness();
                drawn += l < pal.color(QPalette::Button).lightness() - 40;
                dark += l < 100;
            }
        QVERIFY(drawn > 10);
        QCOMPARE(dark, 0);
        QCOMPARE(CountOf(shot, shot.rect(), QColor(kCyan)), 0);
    }

    void buttonWithoutCaptionShowsOnlyItsPicture() {
        CIconButton* b = Make(QString(), QSize(24, 22), qp::res::IDB_FOLDER);
        const QImage folder = qp::LoadPicture(qp::res::IDB_FOLDER);
        const QImage shot = Shot(*b);
        QVERIFY(PictureAt(shot, QPoint(3, 3), folder));
        // Columns 20 to 22 lie between the picture, which ends at 18, and the right edge of the
        // 24-pixel button. No text colour may turn up there.
        QCOMPARE(CountOf(shot, QRect(20, 3, 3, 16), b->palette().color(QPalette::ButtonText)), 0);
    }

    // The shorter side divided by four and rounded down, capped at 3: 26 gives 6 and so 3, 10
    // gives 2, 7 gives 1.
    void focusRectangleIsInsetByAQuarterOfTheShorterSideAtMostThree_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("inset");
        QTest::newRow("ordinary button") << QSize(80, 26) << 3;
        QTest::newRow("flat button") << QSize(60, 10) << 2;
        QTest::newRow("tiny button") << QSize(30, 7) << 1;
    }
    void focusRectangleIsInsetByAQuarterOfTheShorterSideAtMostThree() {
        QFETCH(QSize, size);
        QFETCH(int, inset);
        // Neither caption nor picture, so pixels in the text colour along the inset edges can only
        // come from the focus rectangle.
        CIconButton* b = Make(QString(), size, 0);
        const QColor dots = b->palette().color(QPalette::ButtonText);
        const int w = size.width();
        const QRect topRow(inset, inset, w - 2 * inset, 1);
        QCOMPARE(CountOf(Shot(*b), topRow, dots), 0);

        // A widget gets the keyboard focus only while its window is active, so the window must be
        // activated and waited for first.
        host_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host_));
        b->setFocus(Qt::TabFocusReason);
        QVERIFY(b->hasFocus());
        const QImage shot = Shot(*b);
        // Every other pixel of the inset rectangle's edges, and nothing just outside it.
        const int n = CountOf(shot, topRow, dots);
        // For the 80 by 26 button the row is 80 - 6 = 74 wide and should hold 37 dots. One more or
        // less is allowed, depending on whether the pattern starts with a dot or a gap.
        QVERIFY2(qAbs(n - topRow.width() / 2) <= 1, qPrintable(QString::number(n)));
        // The last row of the rectangle: with height 26 and inset 3 it is 26 - 1 - 3 = 22.
        const int bottom = size.height() - 1 - inset;
        QVERIFY(qAbs(CountOf(shot, QRect(inset, bottom, w - 2 * inset, 1), dots) -
                     topRow.width() / 2) <= 1);
        // The column just left of the rectangle, which must stay free of dots.
        QCOMPARE(CountOf(shot, QRect(inset - 1, inset + 1, 1, bottom - inset - 1), dots), 0);
        QVERIFY(CountOf(shot, QRect(inset, inset, 1, bottom - inset + 1), dots) > 0);

        // A disabled button shows no focus.
        b->setEnabled(false);
        // The focus was set before, so this shows that disabling takes the rectangle away again.
        QCOMPARE(CountOf(Shot(*b), topRow, dots), 0);
    }

    void missingPictureDrawsFrameAndCaptionOnly() {
        auto* b = new CIconButton(QStringLiteral("&Add Word"), host_);
        // Built by hand and not with Make(), because the false returned for an unknown picture
        // number is itself under test.
        QVERIFY(!b->SetPicture(9999, 16, 16));
        QVERIFY(!b->HasPicture());
        b->setGeometry(10, 10, 100, 26);
        b->show();
        const QImage shot = Shot(*b);
        QVERIFY(CountOf(shot, QRect(20, 3, 76, 20), b->palette().color(QPalette::ButtonText)) > 10);
        // Failing again keeps nothing of an earlier picture.
        QVERIFY(b->SetPicture(qp::res::IDB_ADD, 16, 16));
        // The failing call comes right after a successful one, so the old picture has to be
        // dropped and not kept as a fallback.
        QVERIFY(!b->SetPicture(0, 16, 16));
        QVERIFY(!PictureAt(Shot(*b), QPoint(3, 3), qp::LoadPicture(qp::res::IDB_ADD)));
    }

    void mnemonicClicksTheButton() {
        CIconButton* b = Make(QStringLiteral("&Delete Word"), QSize(100, 26), qp::res::IDB_ERASE);
        QSignalSpy clicked(b, &QPushButton::clicked);
        host_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host_));
        // The key goes to the host and not to the button, so the click can only come through the
        // Alt+D shortcut made from the & in the caption.
        QTest::keyClick(host_, Qt::Key_D, Qt::AltModifier);
        // Qt shows a shortcut press as a short animated click, so the signal arrives a little
        // later and has to be waited for.
        QTRY_COMPARE(clicked.count(), 1);
    }

    void everyButtonPictureLoadsAtSixteenBySixteen() {
        // Walks the numbers without gaps, so every number between the two constants must have a
        // picture; a new one belongs inside this range.
        for (int id = qp::res::IDB_COOKIE; id <= qp::res::kLastButtonPicture; ++id) {
            CIconButton b(QStringLiteral("x"));
            QVERIFY2(b.SetPicture(id, 16, 16), qPrintable(QString::number(id)));
            QCOMPARE(qp::LoadPicture(id).size(), QSize(16, 16));
        }
        QCOMPARE(qp::LoadPicture(qp::res::IDB_COOKIE_FILE).size(), QSize(48, 48));
        QCOMPARE(qp::LoadPicture(qp::res::IDB_FIND_STRIP).size(), QSize(32, 32));
        QCOMPARE(qp::LoadPicture(135).size(), QSize(300, 92));
        QVERIFY(qp::LoadPicture(267).isNull());
        QVERIFY(!qp::ProgramIcon(128).isNull());
        QVERIFY(!qp::ProgramIcon(193).isNull());
        // The number 135 loads as a picture above but gives no icon: the two functions don't
        // answer for the same set of numbers.
        QVERIFY(qp::ProgramIcon(135).isNull());
        // The second argument picks the edge length of the image wanted from an icon.
        QCOMPARE(qp::LoadIconImage(128, 256).size(), QSize(256, 256));
        QCOMPARE(qp::LoadIconImage(193, 16).size(), QSize(16, 16));
    }
};

QTEST_MAIN(IconButtonTest)
#include "IconButtonTest.moc"
