// SPDX-License-Identifier: MIT
// Draws the program's pictures: the 16 by 16 button pictures 248..266 (and the larger 246
// and 247), the About banner 135, the program icon 128 and the tray icon 193. It writes each
// as a PNG file into the output folder (for people to look at), a C++ source that builds
// them into the program, and the 256 pixel program icon for the desktop entry; given a fourth
// folder, also the program icon at the sizes of the desktop's icon theme, laid out as the theme
// is installed (hicolor/<N>x<N>/apps/org.nookware.Quiplark.png).
//
//   make_pictures <output folder> <C++ source to write> <desktop icon PNG> [<theme folder>]
//
// Runs headless: it uses the offscreen platform only for fonts; all drawing is QImage.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace qp {
namespace {

// Button pictures are drawn this many times larger and averaged down, so curves and
// diagonals get clean anti-aliased edges while lines on the pixel grid stay sharp.
constexpr int kSuper = 8;
// A pixel of a button picture is opaque when at least this much of it is covered; the rest
// becomes the transparent colour. The picture format knows only "cyan or not".
constexpr double kOpaqueCover = 0.42;
// Partly covered opaque pixels are finished against a light button face, which is what
// they stand on almost everywhere.
const QColor kAssumedFace(236, 236, 236);
const QColor kCyan(0, 255, 255);

using Draw = std::function<void(QPainter&)>;

// ---- Small drawing vocabulary in final-pixel units ------------------------------------

QPointF P(double x, double y) {
    return {x, y};
}

void Fill(QPainter& p, double x, double y, double w, double h, const QColor& c) {
    p.fillRect(QRectF(x, y, w, h), c);
}

// A box covering the pixels x..x+w-1, y..y+h-1 with a one-pixel outline.
void Box(QPainter& p, double x, double y, double w, double h, const QColor& fill,
         const QColor& line) {
    Fill(p, x, y, w, h, line);
    Fill(p, x + 1, y + 1, w - 2, h - 2, fill);
}

void Stroke(QPainter& p, const QPainterPath& path, const QColor& c, double width = 1.0,
            Qt::PenCapStyle cap = Qt::FlatCap) {
    QPen pen(c, width, Qt::SolidLine, cap, Qt::MiterJoin);
    p.strokePath(path, pen);
}

void Line(QPainter& p, QPointF a, QPointF b, const QColor& c, double width = 1.0,
          Qt::PenCapStyle cap = Qt::FlatCap) {
    QPainterPath path(a);
    path.lineTo(b);
    Stroke(p, path, c, width, cap);
}

QPainterPath Polygon(std::initializer_list<QPointF> pts) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : pts) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    path.closeSubpath();
    return path;
}

void Shape(QPainter& p, const QPainterPath& path, const QBrush& fill, const QColor& line,
           double width = 1.0) {
    p.fillPath(path, fill);
    if (width > 0) {
        QPen pen(line, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        p.strokePath(path, pen);
    }
}

QLinearGradient Vertical(double y0, double y1, const QColor& a, const QColor& b) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// ---- Palette ----------------------------------------------------------------------------

const QColor kInk(46, 52, 54);
const QColor kPaper(255, 255, 255);
const QColor kPaperLine(128, 128, 128);
const QColor kPaperShade(226, 228, 230);
const QColor kTextLine(150, 166, 190);
const QColor kFolderLine(166, 116, 20);
const QColor kFolderBack(232, 180, 64);
const QColor kFolderFront(252, 214, 104);
const QColor kGreenLight(138, 226, 52);
const QColor kGreenDark(46, 100, 6);
const QColor kBlue(52, 101, 164);
const QColor kBlueLight(114, 159, 207);
const QColor kBlueDark(32, 74, 135);
const QColor kRedDark(130, 0, 0);
const QColor kRedLight(239, 41, 41);
const QColor kYellow(252, 233, 79);
const QColor kYellowDark(176, 138, 0);
const QColor kGrey(186, 189, 182);
const QColor kGreyDark(85, 87, 83);
const QColor kGreyMid(136, 138, 133);
const QColor kBrown(143, 89, 2);
const QColor kBrownLight(193, 125, 17);
const QColor kTan(233, 185, 110);
const QColor kCookie(240, 176, 72);
const QColor kCookieDark(168, 100, 24);

// ---- Pieces shared by several pictures ---------------------------------------------------

// A sheet of paper with a folded corner, covering x..x+w-1, y..y+h-1.
void Sheet(QPainter& p, int x, int y, int w, int h, bool lines) {
    const int ear = 3;
    QPainterPath page =
        Polygon({P(x + 0.5, y + 0.5), P(x + w - ear - 0.5, y + 0.5), P(x + w - 0.5, y + ear + 0.5),
                 P(x + w - 0.5, y + h - 0.5), P(x + 0.5, y + h - 0.5)});
    Shape(p, page, kPaper, kPaperLine);
    // The folded corner.
    QPainterPath fold = Polygon({P(x + w - ear - 0.5, y + 0.5), P(x + w - ear - 0.5, y + ear + 0.5),
                                 P(x + w - 0.5, y + ear + 0.5)});
    Shape(p, fold, kPaperShade, kPaperLine);
    if (lines) {
        for (int ly = y + 3; ly <= y + h - 3; ly += 2) {
            const int right = ly < y + ear + 2 ? x + w - ear - 2 : x + w - 2;
            Fill(p, x + 2, ly, right - x - 2, 1, kTextLine);
        }
    }
}

// A magnifying glass whose lens is centred at (cx, cy) with radius r.
void Magnifier(QPainter& p, double cx, double cy, double r) {
    const double d = r * 0.7071;
    // The handle, from the rim outwards at 45 degrees.
    Line(p, P(cx + d + 0.3, cy + d + 0.3), P(cx + d + 4.6, cy + d + 4.6), kGreyDark, 3.0,
         Qt::RoundCap);
    Line(p, P(cx + d + 1.2, cy + d + 1.2), P(cx + d + 4.4, cy + d + 4.4), kBrown, 1.6,
         Qt::RoundCap);
    QRadialGradient glass(cx - r * 0.35, cy - r * 0.35, r * 1.4);
    glass.setColorAt(0, QColor(255, 255, 255));
    glass.setColorAt(1, QColor(170, 205, 240));
    p.setPen(QPen(kGreyDark, 1.5));
    p.setBrush(glass);
    p.drawEllipse(P(cx, cy), r, r);
    p.setBrush(Qt::NoBrush);
}

// A fortune cookie: a plump golden dome whose two wings droop down on either side of the
// notch where it is folded; the fold runs up from the notch as a crease, and the paper slip
// comes out of it. Fitted to the box `b`; `outline` is the width of its edge line. The big
// pictures and the icons share it.
struct CookieGeometry {
    QRectF b;
    double X(double fx) const { return b.left() + fx * b.width(); }
    double Y(double fy) const { return b.top() + fy * b.height(); }
    QPointF At(double fx, double fy) const { return {X(fx), Y(fy)}; }
};

QPainterPath CookieBody(const CookieGeometry& g) {
    QPainterPath path;
    path.moveTo(g.At(0.03, 0.84));
    path.cubicTo(g.At(-0.01, 0.40), g.At(0.24, 0.03), g.At(0.50, 0.03));  // dome, left
    path.cubicTo(g.At(0.76, 0.03), g.At(1.01, 0.40), g.At(0.97, 0.84));   // dome, right
    path.cubicTo(g.At(0.96, 0.97), g.At(0.84, 1.00), g.At(0.77, 0.93));   // right wing tip
    path.cubicTo(g.At(0.68, 0.82), g.At(0.58, 0.70), g.At(0.50, 0.70));   // up to the notch
    path.cubicTo(g.At(0.42, 0.70), g.At(0.32, 0.82), g.At(0.23, 0.93));   // and down again
    path.cubicTo(g.At(0.16, 1.00), g.At(0.04, 0.97), g.At(0.03, 0.84));   // left wing tip
    path.closeSubpath();
    return path;
}

// The crease of the fold, from the notch up into the dome.
QPainterPath CookieCrease(const CookieGeometry& g) {
    QPainterPath crease;
    crease.moveTo(g.At(0.50, 0.70));
    crease.cubicTo(g.At(0.455, 0.58), g.At(0.45, 0.42), g.At(0.47, 0.26));
    return crease;
}

void Cookie(QPainter& p, const QRectF& box, double outline, bool slip) {
    const CookieGeometry g{box};
    const QPainterPath body = CookieBody(g);
    const double w = box.width();

    // Lit from the top left.
    QRadialGradient gold(g.At(0.34, 0.24), w * 0.78);
    gold.setColorAt(0.0, QColor(255, 228, 150));
    gold.setColorAt(0.45, kCookie);
    gold.setColorAt(1.0, QColor(198, 118, 30));
    p.fillPath(body, gold);

    p.save();
    p.setClipPath(body);
    // The right half lies in the shade of the fold.
    QPainterPath right;
    right.moveTo(g.At(0.50, 0.70));
    right.cubicTo(g.At(0.455, 0.58), g.At(0.45, 0.42), g.At(0.47, 0.26));
    right.cubicTo(g.At(0.50, 0.10), g.At(0.62, -0.05), g.At(1.2, -0.1));
    right.lineTo(g.At(1.2, 1.2));
    right.lineTo(g.At(0.5, 1.2));
    right.closeSubpath();
    QLinearGradient shade(g.At(0.46, 0.0), g.At(0.80, 0.0));
    shade.setColorAt(0.0, QColor(150, 80, 10, 110));
    shade.setColorAt(1.0, QColor(150, 80, 10, 20));
    p.fillPath(right, shade);
    // A gloss on the left of the dome.
    QPainterPath gloss;
    gloss.moveTo(g.At(0.12, 0.50));
    gloss.cubicTo(g.At(0.14, 0.30), g.At(0.25, 0.15), g.At(0.40, 0.11));
    Stroke(p, gloss, QColor(255, 250, 225, 210), std::max(w * 0.05, 1.0), Qt::RoundCap);
    p.restore();

    Stroke(p, CookieCrease(g), QColor(140, 76, 14), std::max(outline, w * 0.016), Qt::RoundCap);
    Stroke(p, body, kCookieDark, outline);

    if (slip) {
        // The slip comes out of the notch and hangs down to the right, printed in red.
        const QPointF root0 = g.At(0.455, 0.66), root1 = g.At(0.545, 0.66);
        const QPointF tip1 = g.At(0.80, 1.30), tip0 = g.At(0.69, 1.33);
        QPainterPath paper = Polygon({root0, root1, tip1, tip0});
        p.fillPath(paper, QColor(255, 253, 246));
        Stroke(p, paper, QColor(140, 130, 110), std::max(outline * 0.7, 0.6));
        const QPointF a = (root0 + root1) / 2, z = (tip0 + tip1) / 2;
        const double t = std::max(w * 0.022, 0.8);
        for (double f0 : {0.22, 0.50, 0.72}) {
            if (w < 20) break;  // too small to print on
            const double f1 = f0 + (f0 == 0.50 ? 0.14 : 0.20);
            Line(p, a + (z - a) * f0, a + (z - a) * f1, QColor(200, 40, 30), t, Qt::RoundCap);
        }
        // The notch's edge lies over the slip's root, so it comes out of the cookie.
        p.save();
        QPainterPath notch;
        notch.addEllipse(g.At(0.5, 0.70), w * 0.10, box.height() * 0.06);
        p.setClipPath(notch);
        Stroke(p, body, kCookieDark, outline);
        p.restore();
    }
}

// ---- The button pictures -----------------------------------------------------------------

void DrawCookieSmall(QPainter& p) {  // 248
    Cookie(p, QRectF(0.5, 1.5, 15.0, 10.0), 1.0, true);
}

void DrawHelp(QPainter& p) {  // 249
    QRadialGradient g(6.5, 5.5, 9);
    g.setColorAt(0, kBlueLight);
    g.setColorAt(1, kBlue);
    p.setPen(QPen(kBlueDark, 1.0));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    QPainterPath q;
    q.moveTo(5.7, 6.3);
    q.cubicTo(5.7, 4.2, 10.3, 4.0, 10.3, 6.2);
    q.cubicTo(10.3, 7.7, 8.0, 7.9, 8.0, 9.6);
    Stroke(p, q, Qt::white, 1.9, Qt::FlatCap);
    Fill(p, 7, 11, 2, 2, Qt::white);
}

void Folder(QPainter& p, int y0) {
    // Back with its tab, then the open front flap.
    QPainterPath back = Polygon({P(1.5, y0 + 1.5), P(5.5, y0 + 1.5), P(6.5, y0 + 2.5),
                                 P(13.5, y0 + 2.5), P(13.5, 14.5), P(1.5, 14.5)});
    Shape(p, back, kFolderBack, kFolderLine);
    QPainterPath front =
        Polygon({P(3.5, y0 + 5.5), P(15.5, y0 + 5.5), P(13.5, 14.5), P(1.5, 14.5)});
    Shape(p, front, Vertical(y0 + 5, 15, kFolderFront, QColor(240, 190, 70)), kFolderLine);
    Fill(p, 4, y0 + 6, 11, 1, QColor(255, 236, 170));
}

void DrawFolder(QPainter& p) {  // 250
    Folder(p, 1);
}

void DrawCopy(QPainter& p) {  // 251: a clipboard
    Box(p, 2, 2, 12, 14, kBrownLight, kBrown);
    Fill(p, 3, 3, 10, 1, QColor(214, 150, 50));
    Box(p, 4, 4, 8, 11, kPaper, kPaperLine);
    for (int y = 7; y <= 13; y += 2) Fill(p, 5, y, y == 13 ? 4 : 6, 1, kTextLine);
    // The metal clip.
    Box(p, 5, 1, 6, 4, kGrey, kGreyDark);
    Fill(p, 7, 1, 2, 1, kGreyDark);
    Fill(p, 6, 2, 4, 1, QColor(238, 238, 236));
}

void DrawBulb(QPainter& p) {  // 252
    QRadialGradient glow(6.8, 4.8, 7.5);
    glow.setColorAt(0, QColor(255, 255, 230));
    glow.setColorAt(0.5, kYellow);
    glow.setColorAt(1, QColor(237, 212, 0));
    QPainterPath glass;
    glass.moveTo(5.5, 11.5);
    glass.cubicTo(5.5, 9.0, 2.5, 8.0, 2.5, 5.5);
    glass.cubicTo(2.5, 2.5, 5.0, 0.5, 8.0, 0.5);
    glass.cubicTo(11.0, 0.5, 13.5, 2.5, 13.5, 5.5);
    glass.cubicTo(13.5, 8.0, 10.5, 9.0, 10.5, 11.5);
    glass.closeSubpath();
    Shape(p, glass, glow, kYellowDark);
    // Its shine.
    Fill(p, 4, 3, 1, 3, Qt::white);
    Fill(p, 5, 2, 2, 1, Qt::white);
    Fill(p, 7, 10, 2, 1, QColor(220, 170, 0));
    // Screw base.
    Box(p, 5, 11, 6, 4, kGrey, kGreyDark);
    Fill(p, 6, 12, 4, 1, kGreyMid);
    Fill(p, 7, 15, 2, 1, kGreyDark);
}

void PlusSign(QPainter& p, int cx, int cy) {  // a 7 by 7 plus centred on pixel (cx, cy)
    QPainterPath plus =
        Polygon({P(cx - 0.5, cy - 3.5), P(cx + 1.5, cy - 3.5), P(cx + 1.5, cy - 1.5),
                 P(cx + 3.5, cy - 1.5), P(cx + 3.5, cy + 1.5), P(cx + 1.5, cy + 1.5),
                 P(cx + 1.5, cy + 3.5), P(cx - 0.5, cy + 3.5), P(cx - 0.5, cy + 1.5),
                 P(cx - 2.5, cy + 1.5), P(cx - 2.5, cy - 1.5), P(cx - 0.5, cy - 1.5)});
    Shape(p, plus, kGreenLight, kGreenDark);
    Fill(p, cx, cy - 3, 1, 6, QColor(170, 240, 100));
}

void DrawAdd(QPainter& p) {  // 253
    Sheet(p, 1, 0, 11, 15, true);
    PlusSign(p, 11, 11);
}

void Arrow(QPainter& p, bool right) {
    // A fat arrow on the pixel grid; mirrored for the left one.
    const auto M = [&](double x) { return right ? x : 16.0 - x; };
    QPainterPath a = Polygon({P(M(1.5), 5.5), P(M(7.5), 5.5), P(M(7.5), 1.5), P(M(14.5), 8.0),
                              P(M(7.5), 14.5), P(M(7.5), 10.5), P(M(1.5), 10.5)});
    Shape(p, a, Vertical(1, 15, kBlueLight, kBlue), kBlueDark);
    Line(p, P(M(2.0), 6.5), P(M(8.5), 6.5), QColor(180, 205, 235), 1.0);
}

void DrawPrevious(QPainter& p) {
    Arrow(p, false);
}  // 254
void DrawNext(QPainter& p) {
    Arrow(p, true);
}  // 255

void DrawDecompress(QPainter& p) {  // 256: a sheet coming out of an open box
    // Box at the bottom.
    Sheet(p, 4, 0, 9, 10, true);
    QPainterPath box = Polygon({P(1.5, 8.5), P(14.5, 8.5), P(14.5, 15.5), P(1.5, 15.5)});
    Shape(p, box, Vertical(8, 16, QColor(222, 170, 90), kBrownLight), kBrown);
    // Open flaps.
    Shape(p, Polygon({P(1.5, 8.5), P(4.5, 8.5), P(2.5, 6.5), P(0.5, 7.5)}), kTan, kBrown);
    Shape(p, Polygon({P(11.5, 8.5), P(14.5, 8.5), P(15.5, 7.5), P(13.5, 6.5)}), kTan, kBrown);
    Fill(p, 2, 9, 12, 1, QColor(240, 200, 130));
    // A green arrow up on the box face.
    QPainterPath up = Polygon({P(8.0, 9.6), P(11.0, 12.5), P(9.0, 12.5), P(9.0, 14.5), P(7.0, 14.5),
                               P(7.0, 12.5), P(5.0, 12.5)});
    Shape(p, up, kGreenLight, kGreenDark, 0.9);
}

void DrawBin(QPainter& p) {  // 257
    // Lid and handle.
    Box(p, 6, 0, 4, 3, kGrey, kGreyDark);
    Box(p, 2, 2, 12, 3, QColor(211, 215, 207), kGreyDark);
    // Can, slightly narrowing downwards.
    QPainterPath can = Polygon({P(3.5, 4.5), P(12.5, 4.5), P(11.5, 15.5), P(4.5, 15.5)});
    Shape(p, can, Vertical(4, 16, QColor(220, 222, 216), kGrey), kGreyDark);
    for (double x : {6.5, 8.5, 10.5})
        Line(p, P(x - (x - 8.0) * 0.02, 6.5), P(x - (x - 8.0) * 0.12, 14.0), kGreyMid, 1.0);
    Fill(p, 4, 5, 1, 9, QColor(246, 246, 244));
}

void DrawFindNext(QPainter& p) {  // 258
    Magnifier(p, 6.0, 6.0, 4.3);
    // A small arrow to the right, bottom left.
    QPainterPath a = Polygon({P(0.5, 11.5), P(3.5, 11.5), P(3.5, 9.0), P(7.0, 12.5), P(3.5, 16.0),
                              P(3.5, 13.5), P(0.5, 13.5)});
    p.save();
    p.setClipRect(QRectF(0, 0, 16, 16));
    Shape(p, a, kGreenLight, kGreenDark, 0.9);
    p.restore();
}

void DrawFont(QPainter& p) {  // 259: a folder with a letter A
    Folder(p, 3);
    // The letter, drawn on the pixel grid in a deep red.
    QPainterPath a = Polygon({P(4.0, 15.0), P(7.2, 4.0), P(9.8, 4.0), P(13.0, 15.0), P(10.6, 15.0),
                              P(9.9, 12.3), P(7.1, 12.3), P(6.4, 15.0)});
    QPainterPath hole = Polygon({P(7.6, 10.4), P(9.4, 10.4), P(8.5, 7.0)});
    a = a.subtracted(hole);
    Shape(p, a, QColor(164, 0, 0), QColor(100, 0, 0), 0.8);
}

void DrawWand(QPainter& p) {  // 260: a sheet with a magic wand
    Sheet(p, 1, 2, 10, 14, true);
    // The wand: black with a white tip, from bottom right up to the sparkle.
    Line(p, P(14.6, 15.4), P(7.6, 8.4), kInk, 2.6, Qt::RoundCap);
    Line(p, P(8.9, 9.7), P(7.6, 8.4), Qt::white, 1.4, Qt::RoundCap);
    // Sparkles.
    QPainterPath star = Polygon({P(11.0, 0.5), P(12.0, 3.0), P(14.5, 4.0), P(12.0, 5.0),
                                 P(11.0, 7.5), P(10.0, 5.0), P(7.5, 4.0), P(10.0, 3.0)});
    Shape(p, star, kYellow, kYellowDark, 0.8);
    Fill(p, 15, 7, 1, 1, QColor(237, 212, 0));
    Fill(p, 6, 5, 1, 1, QColor(237, 212, 0));
}

void DrawEraser(QPainter& p) {  // 261: a slanted eraser, pink with a blue sleeve
    p.save();
    p.translate(8, 8);
    p.rotate(-35);
    const QRectF all(-7.0, -3.2, 14.0, 6.4);
    QPainterPath body;
    body.addRoundedRect(all, 1.2, 1.2);
    Shape(p, body, Vertical(-3.2, 3.2, QColor(255, 150, 160), QColor(230, 90, 110)),
          QColor(150, 30, 50));
    QPainterPath sleeve;
    sleeve.addRect(QRectF(-1.0, -3.2, 8.0, 6.4));
    QPainterPath sl = body.intersected(sleeve);
    Shape(p, sl, Vertical(-3.2, 3.2, kBlueLight, kBlue), kBlueDark);
    Line(p, P(-6.2, -2.0), P(-1.6, -2.0), QColor(255, 210, 215), 0.9);
    p.restore();
    // Crumbs.
    Fill(p, 1, 14, 2, 1, QColor(230, 90, 110));
    Fill(p, 4, 15, 1, 1, QColor(230, 90, 110));
}

void DrawSkin(QPainter& p) {  // 262: a screen with a brush
    Box(p, 0, 3, 13, 9, QColor(60, 64, 66), kInk);
    p.fillRect(QRectF(2, 5, 9, 5), Vertical(5, 10, QColor(150, 200, 245), QColor(52, 101, 164)));
    Fill(p, 5, 12, 3, 1, kGreyMid);
    Box(p, 2, 13, 9, 2, kGrey, kGreyDark);
    // The brush across the corner: handle, ferrule, paint-wet bristles.
    Line(p, P(15.4, 0.6), P(11.6, 4.4), kBrown, 2.2, Qt::RoundCap);
    Line(p, P(11.8, 4.2), P(10.0, 6.0), kGrey, 2.6, Qt::FlatCap);
    Line(p, P(11.8, 4.2), P(10.0, 6.0), kGreyDark, 0.6, Qt::FlatCap);
    QPainterPath tip;
    tip.moveTo(10.9, 6.9);
    tip.cubicTo(10.0, 8.0, 8.6, 8.6, 6.6, 9.4);
    tip.cubicTo(7.4, 7.4, 8.0, 6.0, 9.1, 5.1);
    tip.closeSubpath();
    Shape(p, tip, kRedLight, kRedDark, 0.8);
}

void DrawBolt(QPainter& p) {  // 263
    QPainterPath bolt = Polygon({P(9.5, 0.5), P(3.5, 8.5), P(7.5, 8.5), P(5.5, 15.5), P(12.5, 6.5),
                                 P(8.5, 6.5), P(11.5, 0.5)});
    Shape(p, bolt, Vertical(0, 16, QColor(255, 245, 140), QColor(245, 194, 17)),
          QColor(160, 110, 0));
}

void DrawStop(QPainter& p) {  // 264: a red octagon with a white bar
    const double c = 8.0, r = 7.6;
    QPainterPath oct;
    for (int i = 0; i < 8; ++i) {
        const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
        const QPointF pt(c + r * std::cos(a), c + r * std::sin(a));
        if (i == 0)
            oct.moveTo(pt);
        else
            oct.lineTo(pt);
    }
    oct.closeSubpath();
    Shape(p, oct, Vertical(0, 16, QColor(240, 60, 50), QColor(180, 0, 0)), kRedDark, 1.0);
    Fill(p, 3, 7, 10, 3, Qt::white);
}

void DrawTag(QPainter& p) {  // 265: update info, a tag and a pencil writing on it
    QPainterPath tag = Polygon({P(0.5, 5.0), P(4.5, 1.0), P(13.5, 1.0), P(13.5, 9.0), P(4.5, 9.0)});
    Shape(p, tag, Vertical(1, 9, QColor(248, 222, 170), kTan), kBrown);
    p.setPen(QPen(kBrown, 1.0));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3.0, 3.8, 2.4, 2.4));
    Fill(p, 7, 3, 5, 1, kBrownLight);
    Fill(p, 7, 5, 4, 1, kBrownLight);
    // The pencil, its point at the lower left, lying at 45 degrees.
    p.save();
    p.translate(6.5, 15.0);
    p.rotate(-45);
    const double half = 1.7;
    Shape(p, Polygon({P(2.9, -half), P(9.6, -half), P(9.6, half), P(2.9, half)}),
          Vertical(-half, half, QColor(255, 226, 80), QColor(226, 160, 0)), kYellowDark, 0.8);
    Shape(p, Polygon({P(9.6, -half), P(11.2, -half), P(11.2, half), P(9.6, half)}),
          QColor(236, 120, 140), QColor(150, 60, 80), 0.8);
    Shape(p, Polygon({P(2.9, -half), P(0.0, 0.0), P(2.9, half)}), QColor(244, 214, 168), kBrown,
          0.8);
    Shape(p, Polygon({P(1.1, -0.65), P(0.0, 0.0), P(1.1, 0.65)}), kInk, kInk, 0.0);
    p.restore();
}

void DrawFindAll(QPainter& p) {  // 266: a magnifier over a list
    Box(p, 0, 0, 12, 13, kPaper, kPaperLine);
    for (int y = 2; y <= 10; y += 2) {
        Fill(p, 2, y, 1, 1, kBlue);
        Fill(p, 4, y, 6, 1, kTextLine);
    }
    Magnifier(p, 9.5, 9.5, 3.6);
}

// ---- The larger pictures ------------------------------------------------------------------

void DrawCookieSide(QPainter& p) {  // 246: 48 by 48, a fortune cookie on a sheet of cookies
    // A Dev file sheet behind, slightly turned.
    p.save();
    p.translate(24, 22);
    p.rotate(-8);
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(-15, -19, 30, 36), 1.5, 1.5);
    Shape(p, sheet, kPaper, kPaperLine, 1.0);
    for (int i = 0; i < 7; ++i) {
        const double y = -14.5 + i * 4.0;
        Line(p, P(-11, y), P(i % 3 == 2 ? 2 : 11, y), i % 3 == 2 ? QColor(200, 80, 60) : kTextLine,
             1.2);
    }
    p.restore();
    Cookie(p, QRectF(4, 22, 36, 24), 1.4, true);
}

void DrawFindStrip(QPainter& p) {  // 247: 32 by 32, a magnifier over a fortune cookie
    Cookie(p, QRectF(1, 9, 26, 19), 1.2, true);
    p.save();
    const double cx = 19.5, cy = 12.0, r = 8.0;
    const double d = r * 0.7071;
    Line(p, P(cx + d, cy + d), P(cx + d + 7, cy + d + 7), kGreyDark, 4.5, Qt::RoundCap);
    Line(p, P(cx + d + 1.6, cy + d + 1.6), P(cx + d + 6.6, cy + d + 6.6), kBrown, 2.6,
         Qt::RoundCap);
    QRadialGradient glass(cx - 3, cy - 3, r * 1.6);
    glass.setColorAt(0, QColor(255, 255, 255, 230));
    glass.setColorAt(1, QColor(150, 195, 240, 170));
    p.setPen(QPen(kGreyDark, 2.0));
    p.setBrush(glass);
    p.drawEllipse(P(cx, cy), r, r);
    QPainterPath shine;
    shine.moveTo(cx - 5.0, cy - 0.5);
    shine.cubicTo(cx - 5.0, cy - 3.5, cx - 3.5, cy - 5.0, cx - 0.5, cy - 5.0);
    Stroke(p, shine, Qt::white, 1.5, Qt::RoundCap);
    p.restore();
}

// ---- Rendering ----------------------------------------------------------------------------

// Draws at kSuper times the size, averages down and keys the background to cyan.
QImage RenderKeyed(int w, int h, const Draw& draw) {
    QImage big(w * kSuper, h * kSuper, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kSuper, kSuper);
        draw(p);
    }
    QImage out(w, h, QImage::Format_RGB32);
    const double n = kSuper * kSuper;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSuper; ++sy) {
                const QRgb* row = reinterpret_cast<const QRgb*>(big.constScanLine(y * kSuper + sy));
                for (int sx = 0; sx < kSuper; ++sx) {
                    const QRgb px = row[x * kSuper + sx];
                    a += qAlpha(px), r += qRed(px), g += qGreen(px), b += qBlue(px);
                }
            }
            a /= n * 255.0, r /= n, g /= n, b /= n;  // premultiplied averages
            if (a < kOpaqueCover) {
                out.setPixel(x, y, kCyan.rgb());
                continue;
            }
            const double rest = 1.0 - a;
            const auto mix = [&](double c, int face) {
                return std::clamp(static_cast<int>(std::lround(c + face * rest)), 0, 255);
            };
            int rr = mix(r, kAssumedFace.red()), gg = mix(g, kAssumedFace.green()),
                bb = mix(b, kAssumedFace.blue());
            if (rr == 0 && gg == 255 && bb == 255)
                gg = 254;  // never the transparent colour by chance
            out.setPixel(x, y, qRgb(rr, gg, bb));
        }
    }
    return out;
}

// Draws an icon at its size, 4 times larger and averaged down, keeping real alpha.
QImage RenderIcon(int size, const std::function<void(QPainter&, int)>& draw) {
    QImage big(size * 4, size * 4, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(4, 4);
        draw(p, size);
    }
    return big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// The program icon: a golden fortune cookie with its paper slip. Small sizes get a bolder
// outline so the shape still reads.
void DrawProgramIcon(QPainter& p, int size) {
    const double s = size;
    const double outline = size <= 24 ? 1.1 : size <= 48 ? 1.4 : s / 64.0;
    if (size >= 48) {
        // A soft shadow under the cookie.
        QRadialGradient shadow(s * 0.5, s * 0.80, s * 0.42);
        shadow.setColorAt(0, QColor(0, 0, 0, 70));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        p.save();
        p.translate(0, s * 0.80);
        p.scale(1.0, 0.22);
        p.translate(0, -s * 0.80);
        p.fillRect(QRectF(0, 0, s, s * 2), shadow);
        p.restore();
    }
    const double m = size <= 24 ? 0.02 : 0.05;
    Cookie(p, QRectF(s * m, s * 0.08, s * (1 - 2 * m), s * (size <= 24 ? 0.62 : 0.60)), outline,
           true);
}

QFont BannerFont(double pixelSize, bool bold) {
    QFont font;
    for (const char* family :
         {"URW Bookman", "C059", "DejaVu Serif", "Liberation Serif", "DejaVu Sans"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            font = QFont(QString::fromLatin1(family));
            break;
        }
    }
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The About banner, 300 by 92: a deep red lacquer panel, the cookie, and the name.
QImage RenderBanner() {
    const int w = 300, h = 92;
    QImage img(w * 2, h * 2, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(2, 2);
        QLinearGradient bg(0, 0, 0, h);
        bg.setColorAt(0, QColor(168, 22, 28));
        bg.setColorAt(1, QColor(96, 8, 14));
        p.fillRect(QRectF(0, 0, w, h), bg);
        // Thin gold frame.
        p.setPen(QPen(QColor(232, 186, 90), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3.5, 3.5, w - 7, h - 7));
        // A warm glow behind the cookie.
        QRadialGradient glow(52, 48, 46);
        glow.setColorAt(0, QColor(255, 200, 90, 120));
        glow.setColorAt(1, QColor(255, 200, 90, 0));
        p.fillRect(QRectF(4, 4, 100, h - 8), glow);
        Cookie(p, QRectF(14, 13, 76, 48), 1.6, true);

        const QString name = QStringLiteral("Quiplark");
        QFont font = BannerFont(40, true);
        QFontMetricsF fm(font);
        const double textX = 108;
        const double baseY = 54;
        QPainterPath text;
        text.addText(textX, baseY, font, name);
        // Drop shadow, then gold lettering with a darker edge.
        p.save();
        p.translate(1.5, 2.0);
        p.fillPath(text, QColor(40, 0, 0, 150));
        p.restore();
        QLinearGradient gold(0, baseY - fm.ascent(), 0, baseY);
        gold.setColorAt(0, QColor(255, 236, 160));
        gold.setColorAt(0.55, QColor(244, 190, 70));
        gold.setColorAt(1, QColor(200, 130, 30));
        p.fillPath(text, gold);
        p.strokePath(text, QPen(QColor(110, 50, 10), 0.8));

        QFont small = BannerFont(12, false);
        small.setItalic(true);
        p.setFont(small);
        p.setPen(QColor(250, 226, 180));
        p.drawText(QPointF(textX + 2, baseY + 20), QStringLiteral("a fortune cookie every time"));
    }
    return img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// ---- Output -------------------------------------------------------------------------------

struct Output {
    int id;
    int size;  // 0 for bitmaps; the edge length for icon renditions
    QImage image;
};

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(bytes) == bytes.size();
}

// The C++ source that carries every picture as PNG bytes.
QByteArray Source(const std::vector<Output>& outputs) {
    QByteArray s;
    s += "// Generated by tools/make_pictures. Do not edit.\n";
    s += "#include <cstddef>\n\nnamespace qp::detail {\n\n";
    s += "struct PictureBlob {\n    int id;\n    int size;\n    const unsigned char* data;\n    "
         "std::size_t length;\n};\n\n";
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const QByteArray png = Png(outputs[i].image);
        s += "static const unsigned char kBlob" + QByteArray::number(static_cast<qulonglong>(i)) +
             "[] = {";
        for (qsizetype k = 0; k < png.size(); ++k) {
            if (k % 20 == 0) s += "\n   ";
            s += " " + QByteArray::number(static_cast<unsigned char>(png[k])) + ",";
        }
        s += "\n};\n";
    }
    s += "\nextern const PictureBlob kPictureBlobs[] = {\n";
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const QByteArray n = QByteArray::number(static_cast<qulonglong>(i));
        s += "    {" + QByteArray::number(outputs[i].id) + ", " +
             QByteArray::number(outputs[i].size) + ", kBlob" + n + ", sizeof kBlob" + n + "},\n";
    }
    s += "};\nextern const std::size_t kPictureBlobCount = " +
         QByteArray::number(static_cast<qulonglong>(outputs.size())) +
         ";\n\n}  // namespace qp::detail\n";
    return s;
}

// The edge lengths the hicolor theme has folders for and desktops ask for: menus and panels
// (16 to 32), launchers and software centres (48 to 256).
constexpr int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The icon's name in the theme: the program's desktop entry id.
constexpr char kThemeIconName[] = "org.nookware.Quiplark";

// Writes the program icon into `themeFolder` at every theme size.
bool WriteThemeIcons(const QString& themeFolder) {
    for (int size : kThemeSizes) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(themeFolder).arg(size);
        const QString name = QStringLiteral("%1/%2.png").arg(dir, QLatin1String(kThemeIconName));
        if (!QDir().mkpath(dir) || !WriteFile(name, Png(RenderIcon(size, DrawProgramIcon)))) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(name));
            return false;
        }
    }
    return true;
}

int Run(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: make_pictures <output folder> <source file> <desktop icon> "
                             "[<theme folder>]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make_pictures: cannot create %s\n", argv[1]);
        return 1;
    }

    struct Button {
        int id;
        int size;
        Draw draw;
    };
    const std::vector<Button> buttons = {
        {246, 48, DrawCookieSide}, {247, 32, DrawFindStrip},  {248, 16, DrawCookieSmall},
        {249, 16, DrawHelp},       {250, 16, DrawFolder},     {251, 16, DrawCopy},
        {252, 16, DrawBulb},       {253, 16, DrawAdd},        {254, 16, DrawPrevious},
        {255, 16, DrawNext},       {256, 16, DrawDecompress}, {257, 16, DrawBin},
        {258, 16, DrawFindNext},   {259, 16, DrawFont},       {260, 16, DrawWand},
        {261, 16, DrawEraser},     {262, 16, DrawSkin},       {263, 16, DrawBolt},
        {264, 16, DrawStop},       {265, 16, DrawTag},        {266, 16, DrawFindAll},
    };
    std::vector<Output> outputs;
    for (const Button& b : buttons)
        outputs.push_back({b.id, 0, RenderKeyed(b.size, b.size, b.draw)});
    outputs.push_back({135, 0, RenderBanner()});
    for (int size : {32, 48, 256})
        outputs.push_back({128, size, RenderIcon(size, DrawProgramIcon)});
    for (int size : {16, 22, 24}) outputs.push_back({193, size, RenderIcon(size, DrawProgramIcon)});

    for (const Output& o : outputs) {
        const QString name =
            o.size ? QStringLiteral("%1/icon%2_%3.png").arg(folder).arg(o.id).arg(o.size)
                   : QStringLiteral("%1/picture%2.png").arg(folder).arg(o.id);
        if (!WriteFile(name, Png(o.image))) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    const QString desktopIcon = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(QFileInfo(desktopIcon).absolutePath());
    for (const Output& o : outputs) {
        if (o.id == 128 && o.size == 256 && !WriteFile(desktopIcon, Png(o.image))) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    if (argc == 5 && !WriteThemeIcons(QString::fromLocal8Bit(argv[4]))) return 1;
    if (!WriteFile(QString::fromLocal8Bit(argv[2]), Source(outputs))) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace qp

int main(int argc, char** argv) {
    // Fonts need a GUI application object; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return qp::Run(argc, argv);
}
