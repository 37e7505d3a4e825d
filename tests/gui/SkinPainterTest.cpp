// SPDX-License-Identifier: MIT
// Skin rendering: the frame pieces land where the Part puts them, the sunken text
// frame has the skin's colours, the button pixmaps are cut in the main window's order, and
// every staged skin loads and paints.
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QtTest>

#include "res/SkinIds.h"
#include "core/skins/SkinLoader.h"
#include "gui/skins/SkinPainter.h"
#include "tests/unit/skins/BmpFixture.h"

namespace qp {
namespace {

using skin::Button;
using skin::ButtonState;
using skin::FramePiece;

// qRgb sets the alpha byte to 255, so the result compares equal to QImage::pixel() of an opaque
// image without masking.
QRgb Argb(Rgb c) {
    return qRgb(c.r, c.g, c.b);
}

// A skin whose every frame piece is one flat colour of its own (palette entry piece + 1),
// and whose button images are flat too (entry 20 + image index), so that any misplaced or
// mis-cut piece shows.
LoadedSkin FlatSkin() {
    test::BmpShape shape;
    // MakeBmp takes the colour of a pixel from this index. Frame pieces are tried before button
    // images, so a pixel inside both would get the piece's entry; a pixel inside neither gets
    // entry 0, which no piece or image uses.
    shape.index = [](int x, int y) {
        for (int p = 0; p < skin::kFramePieceCount; ++p) {
            const skin::Rect r = skin::FramePieceRect(static_cast<FramePiece>(p));
            // skin::Rect's right() and bottom() lie one past the last pixel, hence the strict
            // comparison. QRect's are inclusive, which is why the loops in Expected() run with <=.
            if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom()) return p + 1;
        }
        for (int i = 0; i < skin::kImageCount; ++i) {
            // Images are numbered button by button, three states each: i = 10 gives button 3 and
            // state 1, painted with palette entry 30. buttonPixmapsInTheMainWindowsOrder()
            // computes the same entry from the other side, as 20 + b * 3 + st.
            const skin::Rect r =
                skin::ButtonImageRect(static_cast<Button>(i / 3), static_cast<ButtonState>(i % 3));
            if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom()) return 20 + i;
        }
        return 0;
    };
    LoadedSkin s;
    s.name = "Flat";
    s.picture = CDibFile::FromBytes(test::MakeBmp(shape));
    s.allImagesMade = CutButtonImages(s.picture, s.buttonImages);
    CutFramePieces(s.picture, s.framePieces);
    // The five colours all differ, so a painter that mixes up two of them fails the pixel
    // comparisons.
    s.colors.mainBackground = {1, 2, 3};
    s.colors.lo3d = {10, 20, 30};
    s.colors.hi3d = {200, 210, 220};
    s.colors.textForeground = {7, 8, 9};
    s.colors.textBackground = {250, 251, 252};
    return s;
}

// Paints the skin frame into a fresh image. The magenta fill marks pixels the painter leaves
// alone; Expected() starts from the same colour, so both a gap and a stroke outside the client
// area count as mismatches.
QImage Paint(const LoadedSkin& s, QSize size, QRect client, QRect text) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    QPainter p(&image);
    PaintSkinFrame(p, client, text, s);
    return image;
}

// What puts at each pixel for FlatSkin(): the last copy that covers it, else the
// text frame, else the background.
std::vector<QRgb> Expected(const LoadedSkin& s, QRect client, QRect text, QSize size) {
    // One colour per pixel, row by row: (x, y) is at y * width + x, the index Mismatches() uses
    // too.
    std::vector<QRgb> want(static_cast<std::size_t>(size.width() * size.height()),
                           qRgb(255, 0, 255));
    // Drops points outside the image, as a painter clips them, so a rectangle that reaches over
    // the border cannot write outside the vector.
    auto set = [&](int x, int y, QRgb c) {
        if (x >= 0 && y >= 0 && x < size.width() && y < size.height())
            want[static_cast<std::size_t>(y * size.width() + x)] = c;
    };
    for (int y = client.top(); y <= client.bottom(); ++y)
        for (int x = client.left(); x <= client.right(); ++x)
            set(x, y, Argb(s.colors.mainBackground));
    // The frame runs one pixel outside the text: text at (12, 63) sized 494 by 56 gives a frame
    // from (11, 62) to (506, 119). A text height of 0 still gives two rows, 62 and 63.
    const QRect f = text.adjusted(-1, -1, 1, 1);
    for (int x = f.left(); x <= f.right(); ++x)
        set(x, f.top(), Argb(s.colors.lo3d)), set(x, f.bottom(), Argb(s.colors.hi3d));
    // The columns come after the rows and so settle the corners: the right column turns the
    // top-right corner to hi3d, and the left column skips the last row so that the bottom-left
    // corner stays hi3d.
    for (int y = f.top(); y <= f.bottom(); ++y) {
        if (y != f.bottom()) set(f.left(), y, Argb(s.colors.lo3d));
        set(f.right(), y, Argb(s.colors.hi3d));
    }
    // The copies go on last and in list order, so a later copy covers an earlier one as well as
    // the frame and the background. Their places are relative to the client area, hence the added
    // origin.
    for (const auto& copy : skin::FrameCopies(client.width(), client.height()))
        for (int y = 0; y < copy.dest.h; ++y)
            for (int x = 0; x < copy.dest.w; ++x)
                set(client.x() + copy.dest.x + x, client.y() + copy.dest.y + y,
                    Argb(test::FixtureColor(static_cast<int>(copy.piece) + 1)));
    return want;
}

// Counts the pixels whose colour differs, leaving alpha out. `want` must hold one entry for each
// pixel of `got`; `first` receives the place of the first difference in reading order and is left
// untouched when there is none.
int Mismatches(const QImage& got, const std::vector<QRgb>& want, QString* first) {
    int n = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) !=
                (want[static_cast<std::size_t>(y * got.width() + x)] & 0xFFFFFF)) {
                if (n++ == 0) *first = QString("first at (%1, %2)").arg(x).arg(y);
            }
    return n;
}

// The staged install folder's skins (QUIPLARK_STAGE), or an empty string.
std::string StagedInstall() {
    const char* stage = std::getenv("QUIPLARK_STAGE");
    // An unset variable and a folder without the default skin both give an empty string, on which
    // stagedSkinsLoadAndPaint() skips instead of failing.
    if (!stage || !QDir(QString::fromUtf8(stage) + "/Skins/-Default-").exists()) return {};
    return stage;
}

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. A failed QVERIFY or QCOMPARE returns from its slot, so later lines may rely
// on what earlier checks established.
class SkinPainterTest : public QObject {
    Q_OBJECT

private slots:
    void piecesLandWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("client");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lineHeight");
        QTest::newRow("smallest window, one line")
            << QSize(510, 74) << QRect(0, 0, 510, 74) << 1 << 15;
        QTest::newRow("520 by 130, five lines")
            << QSize(520, 130) << QRect(0, 0, 520, 130) << 5 << 14;
        QTest::newRow("wide and tall") << QSize(900, 300) << QRect(0, 0, 900, 300) << 12 << 20;
        // The client area starts at (1, 1), so painting that ignores its origin shows up. The ring
        // of one pixel around it must stay magenta.
        QTest::newRow("client inside a one-pixel border")
            << QSize(510, 100) << QRect(1, 1, 508, 98) << 3 << 13;
    }
    void piecesLandWhereTheLayoutPutsThem() {
        QFETCH(QSize, size);
        QFETCH(QRect, client);
        QFETCH(int, lines);
        QFETCH(int, lineHeight);
        const LoadedSkin s = FlatSkin();
        QVERIFY(s.allImagesMade);
        // CookieTextRect() gets only the client width and the line metrics, so its result is
        // relative to the client area and has to be moved by the client's origin.
        const skin::Rect t = skin::CookieTextRect(client.width(), lineHeight, lines);
        const QRect text(client.x() + t.x, client.y() + t.y, t.w, t.h);
        QString first;
        const int wrong =
            Mismatches(Paint(s, size, client, text), Expected(s, client, text, size), &first);
        QVERIFY2(wrong == 0, qPrintable(QString("%1 pixels wrong, %2").arg(wrong).arg(first)));
    }

    // The same, spelled out for WinSizeX 510 and one line: client area 510 by 74.
    void absolutePlacesInTheSmallestWindow() {
        // Expected() takes its places from FrameCopies(), so a wrong layout there could agree with
        // itself. The literal coordinates here do not depend on it.
        const LoadedSkin s = FlatSkin();
        const QImage image = Paint(s, QSize(510, 74), QRect(0, 0, 510, 74), QRect(12, 63, 484, 0));
        auto of = [](FramePiece p) { return Argb(test::FixtureColor(static_cast<int>(p) + 1)); };
        // Each piece is probed at its first and last pixel. That fixes the seams: columns 474/475
        // and 500/501 in the top bar, rows 21/22 below it, and rows 67/68 above the bottom strip.
        struct Spot {
            int x, y;
            FramePiece piece;
        } spots[] = {
            {0, 0, FramePiece::TopBar},           {474, 21, FramePiece::TopBar},
            {475, 0, FramePiece::TopBarFiller},   {500, 21, FramePiece::TopBarFiller},
            {501, 0, FramePiece::TopBarRightEnd}, {509, 21, FramePiece::TopBarRightEnd},
            {0, 22, FramePiece::LeftEdge},        {7, 67, FramePiece::LeftEdge},
            {502, 22, FramePiece::RightEdge},     {509, 67, FramePiece::RightEdge},
            {0, 68, FramePiece::BottomLeft},      {7, 73, FramePiece::BottomLeft},
            {8, 68, FramePiece::BottomEdge},      {501, 73, FramePiece::BottomEdge},
            {502, 68, FramePiece::BottomRight},   {509, 73, FramePiece::BottomRight},
        };
        for (const Spot& spot : spots)
            QVERIFY2(image.pixel(spot.x, spot.y) == of(spot.piece),
                     qPrintable(QString("(%1, %2)").arg(spot.x).arg(spot.y)));
        // These two points are the innermost corners beside the side edges: columns 0 to 7 and 502
        // to 509 belong to the edges, and the background must start right next to them.
        QCOMPARE(image.pixel(8, 22), Argb(s.colors.mainBackground));
        QCOMPARE(image.pixel(501, 22), Argb(s.colors.mainBackground));
        QCOMPARE(image.pixel(11, 62), Argb(s.colors.lo3d));  // the two-row text frame
        QCOMPARE(image.pixel(100, 63), Argb(s.colors.hi3d));
    }

    // Sunken means lo3d along the top and left and hi3d along the right and bottom. The corners
    // are checked one by one because two sides meet there and the drawing order decides the
    // colour.
    void textFrameIsSunken() {
        const LoadedSkin s = FlatSkin();
        // The text is 26 pixels narrower than the window, 520 - 26 = 494, and its height counts
        // the lines after the first: (5 - 1) * 14 = 56.
        const QRect text(12, 63, 494, 56);  // WinSizeX 520, WinSizeY 14, five lines
        const QImage image = Paint(s, QSize(520, 130), QRect(0, 0, 520, 130), text);
        const QRgb lo = Argb(s.colors.lo3d), hi = Argb(s.colors.hi3d);
        QCOMPARE(image.pixel(11, 62), lo);    // top-left corner
        QCOMPARE(image.pixel(200, 62), lo);   // top edge
        QCOMPARE(image.pixel(11, 90), lo);    // left edge
        QCOMPARE(image.pixel(506, 62), hi);   // top-right corner: right edge, WinSizeX - 14
        QCOMPARE(image.pixel(506, 90), hi);   // right edge
        QCOMPARE(image.pixel(11, 119), hi);   // bottom-left corner: bottom edge, row (L-1)Y+63
        QCOMPARE(image.pixel(200, 119), hi);  // bottom edge
        QCOMPARE(image.pixel(200, 90), Argb(s.colors.mainBackground));  // inside: background
        // Column 10 is just outside the frame and beyond the left edge piece, so background here
        // shows that the frame is one pixel thick.
        QCOMPARE(image.pixel(10, 90), Argb(s.colors.mainBackground));
    }

    void buttonPixmapsInTheMainWindowsOrder() {
        const LoadedSkin s = FlatSkin();
        const auto pixmaps = ButtonPixmaps(s);
        for (int b = 0; b < skin::kButtonCount; ++b) {
            const int size = skin::ButtonSize(static_cast<Button>(b));
            // The order must match the ButtonState values 0, 1 and 2, since st picks both the
            // pixmap here and the expected palette entry below.
            const QPixmap* states[] = {&pixmaps[b].normal, &pixmaps[b].hover, &pixmaps[b].pressed};
            for (int st = 0; st < 3; ++st) {
                QCOMPARE(states[st]->size(), QSize(size, size));
                const QImage image = states[st]->toImage();
                QCOMPARE(image.pixel(size / 2, size / 2),
                         Argb(test::FixtureColor(20 + b * 3 + st)));
                // The last pixel catches a cut that is shifted or too large, which would take in
                // colour from outside the image while the centre still looked right.
                QCOMPARE(image.pixel(size - 1, size - 1),
                         Argb(test::FixtureColor(20 + b * 3 + st)));
            }
        }
        // The first is Info, at column 84 of the picture; the fourth is new, at 126.
        QCOMPARE(pixmaps[0].normal.toImage().pixel(0, 0), Argb(s.picture.PixelColor(84, 0)));
        // The hover image starts 34 columns to the right of the normal one, at column 160.
        // FlatSkin() places its colours through ButtonImageRect(), so these fixed columns are what
        // ties the order to the picture itself.
        QCOMPARE(pixmaps[3].hover.toImage().pixel(0, 0), Argb(s.picture.PixelColor(126 + 34, 0)));
    }

    void skinWithoutImagesGivesNullPixmaps() {
        // Only the button images are taken away; picture, frame pieces and colours stay, so the
        // null pixmaps can come from nothing else.
        LoadedSkin s = FlatSkin();
        s.buttonImages = {};
        s.allImagesMade = false;
        for (const auto& p : ButtonPixmaps(s))
            QVERIFY(p.normal.isNull() && p.hover.isNull() && p.pressed.isNull());
    }

    void textColours() {
        const LoadedSkin s = FlatSkin();
        QPlainTextEdit edit;
        ApplySkinTextColors(edit, s);
        QCOMPARE(edit.palette().color(QPalette::Text), QColor(7, 8, 9));
        QCOMPARE(edit.palette().color(QPalette::Base), QColor(250, 251, 252));
        // The inactive group is checked as well, because Qt uses it when the window is not the
        // active one; the text must keep the skin's colour then.
        QCOMPARE(edit.palette().color(QPalette::Inactive, QPalette::Text), QColor(7, 8, 9));
        QCOMPARE(TextColors(s).background, QColor(250, 251, 252));
    }

    // Every generated skin: loads from the staged install folder, has all its images, and
    // paints a window whose pixels come from the right pieces.
    void stagedSkinsLoadAndPaint_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {skin::kDefaultSkin, "Walnut", "Midnight"})
            QTest::newRow(name) << QString(name);
    }
    void stagedSkinsLoadAndPaint() {
        QFETCH(QString, name);
        const std::string install = StagedInstall();
        if (install.empty()) QSKIP("no staged skins (QUIPLARK_STAGE)");
        Settings settings;
        settings.CurrentSkinName.set(name.toStdString());
        std::vector<std::string> messages;
        SkinLoadContext context{settings, install};
        SkinLoadResult r = LoadSkin(context, {});
        // The outcomes are compared as int so that a failure prints their numbers. This check has
        // to come before r.skin is dereferenced.
        QCOMPARE(static_cast<int>(r.outcome), static_cast<int>(SkinLoadOutcome::Loaded));
        const LoadedSkin& s = *r.skin;
        QCOMPARE(QString::fromStdString(s.name), name);
        QVERIFY(s.allImagesMade);
        // QCOMPARE wants the same type on both sides, hence the explicit std::uint16_t.
        QCOMPARE(s.picture.BitCount(), std::uint16_t{8});
        QCOMPARE(s.picture.ColorCount(), 256u);
        QVERIFY(!(s.colors == SkinColors{}));  // the colour file set its colours

        // The three states of each button differ, and no image is one flat colour.
        for (int b = 0; b < skin::kButtonCount; ++b) {
            const auto button = static_cast<Button>(b);
            const SkinImage& n = s.Image(button, ButtonState::Normal);
            QVERIFY2(n.pixels != s.Image(button, ButtonState::Hover).pixels,
                     skin::Slot(button).name);
            QVERIFY2(n.pixels != s.Image(button, ButtonState::Pressed).pixels,
                     skin::Slot(button).name);
            // Fewer matches with the first pixel than there are pixels means at least one differs.
            // Reading pixels[0] relies on the allImagesMade check above.
            QVERIFY2(std::count(n.pixels.begin(), n.pixels.end(), n.pixels[0]) <
                         static_cast<long>(n.pixels.size()),
                     skin::Slot(button).name);
        }
        // Large buttons sit on the main background: their corners are its colour.
        QCOMPARE(s.Image(Button::New, ButtonState::Normal).at(0, 0) & 0xFFFFFFu,
                 Argb(s.colors.mainBackground) & 0xFFFFFFu);

        // The same window as in textFrameIsSunken(), so the frame's corners lie at (11, 62) and
        // (506, 119) again.
        const QSize size(520, 130);
        const QRect client(0, 0, 520, 130), text(12, 63, 494, 56);
        const QImage image = Paint(s, size, client, text);
        // Reads a pixel from the cut piece itself and forces its alpha to 255, as QImage::pixel()
        // reports it for an RGB32 image.
        auto piece = [&](FramePiece p, int x, int y) { return s.Piece(p).at(x, y) | 0xFF000000u; };
        QCOMPARE(image.pixel(0, 0), piece(FramePiece::TopBar, 0, 0));
        QCOMPARE(image.pixel(60, 11), piece(FramePiece::TopBar, 60, 11));  // the name plate / title
        QCOMPARE(image.pixel(474, 21), piece(FramePiece::TopBar, 474, 21));
        // Window places turn into piece places by subtracting the piece's origin: the right end is
        // 9 wide and starts at 520 - 9 = 511, so 519 is its column 8. The bottom strip is 6 high
        // and starts at 130 - 6 = 124, so row 129 is its row 5.
        QCOMPARE(image.pixel(519, 0), piece(FramePiece::TopBarRightEnd, 8, 0));
        QCOMPARE(image.pixel(515, 12), piece(FramePiece::TopBarRightEnd, 4, 12));
        QCOMPARE(image.pixel(0, 129), piece(FramePiece::BottomLeft, 0, 5));
        QCOMPARE(image.pixel(5, 126), piece(FramePiece::BottomLeft, 5, 2));
        QCOMPARE(image.pixel(519, 129), piece(FramePiece::BottomRight, 7, 5));
        QCOMPARE(image.pixel(514, 125), piece(FramePiece::BottomRight, 2, 1));
        // Stretched pieces: their rows (edges) or columns (filler, bottom) are alike.
        for (int x = 0; x < 8; ++x) {
            // Row 70 lies between the top bar and the bottom strip, where the side edges are
            // stretched. Row 3 of the piece can stand for whichever row was drawn there, as long
            // as the skin's edge rows are alike.
            QCOMPARE(image.pixel(x, 70), piece(FramePiece::LeftEdge, x, 3));
            QCOMPARE(image.pixel(512 + x, 70), piece(FramePiece::RightEdge, x, 3));
        }
        for (int y = 0; y < 22; ++y)
            QCOMPARE(image.pixel(490, y), piece(FramePiece::TopBarFiller, 3, y));
        for (int y = 0; y < 6; ++y)
            QCOMPARE(image.pixel(250, 124 + y), piece(FramePiece::BottomEdge, 3, y));
        // Below the top bar and above the text frame, clear of both side edges, so no piece may
        // reach this point.
        QCOMPARE(image.pixel(450, 40), Argb(s.colors.mainBackground));
        QCOMPARE(image.pixel(11, 62), Argb(s.colors.lo3d));
        QCOMPARE(image.pixel(200, 119), Argb(s.colors.hi3d));
    }
};

}  // namespace qp

// Supplies main() with a QApplication, which QPixmap and QPlainTextEdit need. The .moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(qp::SkinPainterTest)
#include "SkinPainterTest.moc"
