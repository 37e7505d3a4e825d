// SPDX-License-Identifier: MIT
// make_skins: draws the skins that ship with Quiplark (DESIGN.md section 6) and writes each
// as a folder with a 944 by 64 256-colour PlayfieldA.bmp and a ColorA.txt in the formats
// of:
//
//     make_skins <Skins folder>
//
// Every picture is drawn at four times its size with signed distance shapes, averaged
// down, and reduced to an ordered 256-colour palette. The layout (where each button image
// and frame piece lies) is the reader's own, core/skins/SkinLayout.h.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/skins/SkinLayout.h"
#include "tools/BmpWriter.h"
#include "tools/Raster.h"

namespace qp::tools {
namespace {

using skin::Button;
using skin::ButtonState;
using skin::FramePiece;

constexpr float kPi = 3.14159265f;

// Used wherever a value becomes a blend weight, so that points outside a shape or past the end of
// a gradient take the end colour instead of overshooting.
float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}
// Smoothstep: 0 at or below e0, 1 at or above e1, with a level slope at both ends, so fades show
// no visible start or stop. Halfway gives t = 0.5 and 0.25 * 2 = 0.5. The limits must differ,
// since their difference is the divisor; 1 - Smooth(...) makes a falling edge.
float Smooth(float e0, float e1, float v) {
    const float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Deterministic hash noise in 0..1.
float Hash(float x, float y) {
    // The large factor leaves only the fast-changing low digits of the sine, and the floor keeps
    // their fraction, also for negative values. There is no stored state, so the same (x, y) gives
    // the same value in every run.
    const float h = std::sin(x * 127.1f + y * 311.7f) * 43758.5453f;
    return h - std::floor(h);
}

// Moves a shape by (dx, dy) by sampling it at the opposite offset. The source shape is captured by
// copy, so the result stays usable after the caller's own Sdf is gone; shifts can be nested
// freely.
Sdf Shift(const Sdf& s, float dx, float dy) {
    return [s, dx, dy](float x, float y) { return s(x - dx, y - dy); };
}
// Distances are negative inside a shape, so subtracting `by` moves the outline outwards by that
// many pixels and rounds outer corners. A negative value thins the shape, and parts thinner than
// twice that amount vanish.
Sdf Grow(const Sdf& s, float by) {
    return [s, by](float x, float y) { return s(x, y) - by; };
}
// Union of the parts: the smallest distance wins. With no parts the result stays at 1e9, which is
// far outside everything and therefore draws nothing.
Sdf Join(std::vector<Sdf> parts) {
    return [parts = std::move(parts)](float x, float y) {
        float d = 1e9f;
        for (const Sdf& p : parts) d = std::min(d, p(x, y));
        return d;
    };
}

// --- The button symbols, in each image's own coordinates ------------------------------------

Sdf StarShape(float cx, float cy, float outer, float inner, int points, float rotation) {
    // The outline has two vertices per point, alternating between the outer and inner radius at
    // equal angles. Five points give ten vertices 36 degrees apart. The first is an outer one at
    // `rotation`; since y grows downwards, -kPi / 2 puts it straight up.
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < points * 2; ++i) {
        const float a = rotation + static_cast<float>(i) * kPi / static_cast<float>(points);
        const float r = i % 2 ? inner : outer;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    // The vertex list is copied into the lambda, because the local one is gone by the time the
    // shape is sampled.
    return [pts](float x, float y) { return sdf::Polygon(x, y, pts); };
}

Sdf SymbolNew() {
    // The button symbols from here to the tick use a 32 by 32 image. This one is a large
    // five-pointed star with a small four-pointed sparkle at its upper right; the star's first tip
    // is at y = 17 - 8.6 = 8.4 before growing.
    return Join({Grow(StarShape(15, 17, 8.6f, 3.7f, 5, -kPi / 2), 0.45f),
                 Grow(StarShape(24.6f, 7.4f, 3.6f, 0.9f, 4, -kPi / 2), 0.2f)});
}

Sdf SymbolArrow(bool left) {
    // The outline of the left arrow, starting at its tip and symmetrical about y = 16. The right
    // arrow reuses it, so a change here alters both.
    std::vector<std::pair<float, float>> pts = {{8.5f, 16},     {15.5f, 9},     {15.5f, 13.2f},
                                                {23.5f, 13.2f}, {23.5f, 18.8f}, {15.5f, 18.8f},
                                                {15.5f, 23}};
    // Mirrors about the middle of the 32-pixel image: the tip at x = 8.5 moves to 23.5.
    if (!left)
        for (auto& p : pts) p.first = 32 - p.first;
    // Subtracting 0.9 rounds the corners and makes the arrow that much larger on each side, so the
    // vertices above lie inside the drawn edge.
    return [pts](float x, float y) { return sdf::Polygon(x, y, pts) - 0.9f; };
}

Sdf SymbolCopy() {
    return [](float x, float y) {
        const float front = sdf::RoundRect(x, y, 13.5f, 11.5f, 24.5f, 25.5f, 1.6f);
        const float back = sdf::Subtract(
            std::fabs(sdf::RoundRect(x, y, 8, 6.5f, 19, 20.5f, 1.6f)) - 0.8f, front - 1.6f);
        float lines = 1e9f;
        // Three text lines are cut out of the front sheet. Only the last one, at 21.8, passes the
        // test against 21 and ends at 19.5 instead of 22, like the short last line of a paragraph.
        for (float ly : {15.8f, 18.8f, 21.8f})
            lines = std::min(lines, sdf::Capsule(x, y, 16, ly, ly > 21 ? 19.5f : 22, ly, 1.2f));
        return std::min(back, sdf::Subtract(front, lines));
    };
}

Sdf SymbolFind() {
    return [](float x, float y) {
        // The lens is a ring of radius 5.6. The handle starts about 6.6 from its centre (4.7 in
        // both x and y), close enough for its round end to merge with the rim without filling the
        // lens.
        return std::min(sdf::Ring(x, y, 13.6f, 13.6f, 5.6f, 2.6f),
                        sdf::Capsule(x, y, 18.3f, 18.3f, 24, 24, 4.2f));
    };
}

// A quill: a feather vane along the diagonal with its shaft as a thin gap, a few barb
// notches, and the nib at its lower left end.
Sdf SymbolComposer() {
    return [](float x, float y) {
        const float ax = 8, ay = 25;              // nib end
        // A unit vector, so s and t below are true pixel distances. At s = 23.5 the quill ends
        // near (23.6, 7.4), within the 32-pixel image.
        const float ux = 0.6644f, uy = -0.7474f;  // along the quill (towards the top right)
        const float px = x - ax, py = y - ay;
        const float s = px * ux + py * uy;   // along
        const float t = px * -uy + py * ux;  // across (positive: lower right)
        const float len = 23.5f;
        float vane = 1e9f;
        // The vane exists only between s = 5 and s = len. Its half width follows a sine, zero at
        // both ends; raising f to 0.8 moves the widest place from the middle to f = 0.42, about s
        // = 12.8, towards the nib. There it is 5.6 wide on the upper left and 72 percent of that
        // on the lower right.
        if (s > 5 && s < len) {
            const float f = (s - 5) / (len - 5);
            const float half = 5.6f * std::pow(std::sin(kPi * std::pow(f, 0.8f)), 0.75f);
            const float w = t < 0 ? half : half * 0.72f;
            // This measures straight across the quill, not to the nearest point of the curve. Its
            // zero line is exact, which is what filling needs, but values further away are only
            // approximate.
            vane = std::fabs(t) - w;
        } else {
            // Past either end of the vane, the distance to the nearer end point takes over, so the
            // value stays positive there and nothing is filled.
            vane = std::min(sdf::Length(s - 5, t), sdf::Length(s - len, t));
        }
        // The shaft shows as a thin gap, the barbs as two notches on each side.
        const float shaft = std::fabs(t + 0.2f) - 0.45f;
        // A notch is the band around s = ns - 0.55 * |t|, so it slants back towards the nib as it
        // leaves the shaft. For ns = 12 it passes s = 9.8 at t = 4. Using |t| makes both sides
        // match.
        float notches = 1e9f;
        for (float ns : {12.f, 17.5f})
            notches = std::min(notches, std::fabs(s - ns + std::fabs(t) * 0.55f) - 0.35f);
        // Intersects the notches with the area more than 1.6 from the centre line, so they stop
        // short of the shaft and the feather stays in one piece.
        notches = std::max(notches, 1.6f - std::fabs(t));
        float d = sdf::Subtract(sdf::Subtract(vane, shaft), notches);
        // Stem and nib.
        const float stem =
            sdf::Capsule(x, y, ax + ux * 1.5f, ay + uy * 1.5f, ax + ux * 7, ay + uy * 7, 1.7f);
        // A thinner stroke that starts beyond the stem and reaches into it, giving the tapered
        // writing end.
        const float nib =
            sdf::Capsule(x, y, ax - ux * 1.2f, ay - uy * 1.2f, ax + ux * 2, ay + uy * 2, 1.0f);
        return std::min(d, std::min(stem, nib));
    };
}

Sdf SymbolConfig() {
    return [](float x, float y) {
        const float dx = x - 16, dy = y - 16;
        const float r = sdf::Length(dx, dy);
        const float a = std::atan2(dy, dx);
        // Eight waves around the circle make eight teeth. The jump of atan2 from pi to -pi does
        // not show, because eight full turns separate the two angles.
        const float wave = std::cos(8 * a + kPi / 8);
        // The narrow smooth step turns the wave into flat-topped teeth with steep flanks: radius
        // 6.9 in the gaps and 9.4 on the teeth. Subtracting a circle of radius 2.9 opens the hub.
        const float outer = 6.9f + 2.5f * Smooth(-0.25f, 0.25f, wave);
        return sdf::Subtract(r - outer, r - 2.9f);
    };
}

Sdf SymbolOk() {
    return [](float x, float y) {
        // The two strokes share the point (13.6, 21.6), so their round ends close the corner of
        // the tick.
        return std::min(sdf::Capsule(x, y, 8.5f, 16.5f, 13.6f, 21.6f, 3.8f),
                        sdf::Capsule(x, y, 13.6f, 21.6f, 23.8f, 10.2f, 3.8f));
    };
}

Sdf SymbolInfo() {
    return [](float x, float y) {
        // This symbol and the next two are laid out for a 12 by 12 image with its centre at (6,
        // 6), unlike the 32-pixel ones above. Drawn as a large button they would sit in the top
        // left corner.
        return std::min(sdf::Circle(x, y, 6, 3.3f, 1.15f),
                        sdf::Capsule(x, y, 6, 5.7f, 6, 9.1f, 1.75f));
    };
}

Sdf SymbolMinimize() {
    return [](float x, float y) { return sdf::Capsule(x, y, 3.6f, 8.4f, 8.4f, 8.4f, 1.9f); };
}

Sdf SymbolExit() {
    return [](float x, float y) {
        return std::min(sdf::Capsule(x, y, 3.8f, 3.8f, 8.2f, 8.2f, 1.7f),
                        sdf::Capsule(x, y, 8.2f, 3.8f, 3.8f, 8.2f, 1.7f));
    };
}

// Returns a shape in the button image's own coordinates, with its origin at the top left; DrawSkin
// shifts it to the image's place in the picture. The symbol is the same for all themes and states.
Sdf Symbol(Button b) {
    switch (b) {
        case Button::Info:
            return SymbolInfo();
        case Button::Minimize:
            return SymbolMinimize();
        case Button::Exit:
            return SymbolExit();
        case Button::New:
            return SymbolNew();
        case Button::Prev:
            return SymbolArrow(true);
        case Button::Next:
            return SymbolArrow(false);
        case Button::Copy:
            return SymbolCopy();
        case Button::Find:
            return SymbolFind();
        case Button::Composer:
            return SymbolComposer();
        case Button::Config:
            return SymbolConfig();
        case Button::Ok:
            return SymbolOk();
    }
    // Reached only by a value outside the cases above. Leaving out a default case lets compilers
    // warn when a new button has no symbol.
    return SymbolOk();
}

// --- The program's name, drawn with strokes -------------------------------------------------

// "Quiplark" with its baseline at (x0, baseline); `scale` 1 gives an x-height of 7 pixels.
Sdf TitleShape(float x0, float baseline, float scale, float stroke) {
    // Letters are built from strokes in units where y = 0 is the baseline and negative y is up.
    // Each helper turns these into picture pixels with the current pen position, so the order of
    // strokes and advances matters. `scale` changes positions and radii but not the stroke width,
    // which is given in pixels.
    std::vector<Sdf> parts;
    float pen = x0;
    // Each stroke keeps its own numbers: nothing refers back to this function's locals.
    auto capsule = [&](float ax, float ay, float bx, float by) {
        const float px0 = pen + ax * scale, py0 = baseline + ay * scale;
        const float px1 = pen + bx * scale, py1 = baseline + by * scale, w = stroke;
        parts.push_back(
            [=](float x, float y) { return sdf::Capsule(x, y, px0, py0, px1, py1, w); });
    };
    auto ring = [&](float cx, float cy, float r) {
        const float px = pen + cx * scale, py = baseline + cy * scale, rr = r * scale, w = stroke;
        parts.push_back([=](float x, float y) { return sdf::Ring(x, y, px, py, rr, w); });
    };
    auto arc = [&](float cx, float cy, float r, float a0, float a1) {
        const float px = pen + cx * scale, py = baseline + cy * scale, rr = r * scale, w = stroke;
        parts.push_back([=](float x, float y) { return sdf::Arc(x, y, px, py, rr, a0, a1, w); });
    };
    auto dot = [&](float cx, float cy, float r) {
        const float px = pen + cx * scale, py = baseline + cy * scale,
                    rr = r * scale + stroke * 0.1f;
        parts.push_back([=](float x, float y) { return sdf::Circle(x, y, px, py, rr); });
    };
    // Moves the pen to the next letter, in unscaled units. The seven advances add up to 52.2 and
    // the k reaches 5.8 further, so the name is about 58 * scale wide; the themes need that much
    // room to the right of x0.
    auto advance = [&](float by) { pen += by * scale; };
    // Q
    ring(5.2f, -5.1f, 4.6f);
    capsule(5.6f, -2.2f, 9.6f, 1.4f);
    advance(11.8f);
    // u
    capsule(0.8f, -7, 0.8f, -2.6f);
    // With y downwards, the angles 0 to pi cover the lower half of the circle. The centre at 3.3
    // and radius 2.5 make the bowl end at x = 0.8 and 5.8, exactly on the two stems.
    arc(3.3f, -2.6f, 2.5f, 0, kPi);
    capsule(5.8f, -7, 5.8f, 0);
    advance(8.6f);
    // i
    capsule(0.8f, -7, 0.8f, 0);
    dot(0.8f, -9.6f, 0.95f);
    advance(3.7f);
    // p
    capsule(0.8f, -7, 0.8f, 3.4f);
    ring(3.9f, -3.5f, 2.95f);
    advance(8.9f);
    // l
    capsule(0.8f, -10.6f, 0.8f, 0);
    advance(3.7f);
    // a
    ring(3.2f, -3.5f, 2.95f);
    capsule(6.3f, -6.8f, 6.3f, 0);
    advance(9.1f);
    // r
    capsule(0.8f, -7, 0.8f, 0);
    // From just past the left side, over the top, to about 22 degrees right of it: the short
    // shoulder that grows out of the stem.
    arc(4.1f, -3.6f, 3.2f, kPi * 1.02f, kPi * 1.62f);
    advance(6.4f);
    // k
    capsule(0.8f, -10.6f, 0.8f, 0);
    capsule(5.4f, -7, 1.1f, -3.1f);
    // The leg starts at (2.7, -4.3), close to the line of the arm above, so it branches off the
    // arm rather than from the stem.
    capsule(2.7f, -4.3f, 5.8f, 0);
    return Join(std::move(parts));
}

// --- Skins -------------------------------------------------------------------------------

enum Side { kLeft, kTop, kRight, kBottom };
// Frame thicknesses in pixels. FramePixel picks the side with them, and each theme's Frame spells
// out its bands to the same depth, so a change here needs matching changes in all the themes.
constexpr float kTopThickness = 22, kSideThickness = 8, kBottomThickness = 6;

// The look of one skin, free of layout. DrawSkin asks for the background, then the frame pixel by
// pixel, then the top bar decoration, then each button in each state, always through const
// methods. An implementation returns colours or paints at the offsets it is given and keeps no
// state between calls.
class Theme {
public:
    virtual ~Theme() = default;
    virtual std::string Folder() const = 0;
    virtual std::string ColorFile() const = 0;
    virtual Color MainBackground() const = 0;
    // The frame at distance d (pixels) from the window's outer edge on `side`; (x, y) is the
    // point in a large virtual window, for textures (constant along stretched pieces).
    virtual Color Frame(Side side, float d, float x, float y) const = 0;
    // Extra drawing on the top bar, whose top-left corner is at (ox, oy) in the picture.
    virtual void DecorateTopBar(Canvas& canvas, float ox, float oy) const = 0;
    // A button image at (ox, oy), its background already painted.
    virtual void LargeButton(Canvas& canvas, float ox, float oy, ButtonState state, Button b,
                             const Sdf& symbol) const = 0;
    // As LargeButton, but for a 12 by 12 image lying on the top bar strip, which the themes let
    // show through around the disc.
    virtual void SmallButton(Canvas& canvas, float ox, float oy, ButtonState state, Button b,
                             const Sdf& symbol) const = 0;
};

// The frame's colour at (x, y) of a virtual window of w by h pixels ('s layout): a
// 22-pixel top bar, 8-pixel sides, a 6-pixel bottom. In the top bar's rows only the sides'
// two outer pixels continue upwards, so the bar runs through to the window's edges and the
// small buttons sit on one even strip; the bottom corners are mitred.
Color FramePixel(const Theme& theme, float x, float y, float w, float h) {
    // Distances to the left, right, top and bottom edges. Frame receives the one belonging to its
    // side, so for a theme d always grows from the outer edge inwards, whichever side is drawn.
    const float dl = x, dr = w - x, dt = y, db = h - y;
    if (dt < kTopThickness) {
        // The extra test against dt cuts the corner diagonally: at (0.5, 0.3) the top edge is
        // nearer and wins, at (0.5, 1.5) the left side does.
        if (dl < 2 && dl < dt) return theme.Frame(kLeft, dl, x, y);
        if (dr < 2 && dr < dt) return theme.Frame(kRight, dr, x, y);
        return theme.Frame(kTop, dt, x, y);
    }
    if (db < kBottomThickness) {
        // Dividing by the thicknesses compares fractions of an 8 by 6 corner, so the seam runs
        // from the outer corner to the inner one. With dl = 4, db = 2 gives 0.5 against 0.33 and
        // the bottom wins; db = 4 gives 0.5 against 0.67 and the left side wins.
        if (dl < kSideThickness && dl / kSideThickness < db / kBottomThickness)
            return theme.Frame(kLeft, dl, x, y);
        if (dr < kSideThickness && dr / kSideThickness < db / kBottomThickness)
            return theme.Frame(kRight, dr, x, y);
        return theme.Frame(kBottom, db, x, y);
    }
    if (dl < kSideThickness) return theme.Frame(kLeft, dl, x, y);
    if (dr < kSideThickness) return theme.Frame(kRight, dr, x, y);
    return theme.MainBackground();
}

Box ToBox(const skin::Rect& r) {
    return Box{r.x, r.y, r.w, r.h};
}

// The whole picture of a skin.
std::vector<Color> DrawSkin(const Theme& theme) {
    // All drawing below is in picture pixels. The order is that of layers: background first
    // because it covers everything, then frame pieces, then decoration and buttons on top.
    Canvas canvas(skin::kPictureWidth, skin::kPictureHeight);
    const Color bg = theme.MainBackground();
    canvas.Cover(Box{0, 0, skin::kPictureWidth, skin::kPictureHeight},
                 [bg](float, float) { return bg; });

    // Frame pieces: each drawn from the virtual window at the place copies it to;
    // a stretched piece keeps the coordinate along its stretch constant.
    constexpr float kW = 2000, kH = 400, kMidX = 1000, kMidY = 200;
    // Ties a piece of the picture to the part of the virtual window it shows. fixX marks pieces
    // stretched sideways and fixY those stretched downwards; with neither, the piece is taken over
    // point by point, so corner and end pieces keep their shape.
    struct Placement {
        FramePiece piece;
        float vx, vy;  // virtual position of the piece's top-left corner
        bool fixX, fixY;
    } placements[] = {
        {FramePiece::TopBar, 0, 0, false, false},
        {FramePiece::LeftEdge, 0, kMidY, false, true},
        {FramePiece::RightEdge, kW - 8, kMidY, false, true},
        {FramePiece::BottomLeft, 0, kH - 6, false, false},
        {FramePiece::BottomEdge, kMidX, kH - 6, true, false},
        {FramePiece::BottomRight, kW - 8, kH - 6, false, false},
        {FramePiece::TopBarFiller, kMidX, 0, true, false},
        {FramePiece::TopBarRightEnd, kW - 9, 0, false, false},
    };
    for (const Placement& p : placements) {
        const skin::Rect r = skin::FramePieceRect(p.piece);
        canvas.Cover(ToBox(r), [&](float x, float y) {
            // For a fixed axis the whole piece samples one line through a pixel's centre, for
            // instance x = 1000.5 for the filler. All its columns are then equal, and stretching
            // it cannot smear a texture.
            const float vx = p.fixX ? p.vx + 0.5f : p.vx + (x - static_cast<float>(r.x));
            const float vy = p.fixY ? p.vy + 0.5f : p.vy + (y - static_cast<float>(r.y));
            return FramePixel(theme, vx, vy, kW, kH);
        });
    }
    const skin::Rect bar = skin::FramePieceRect(FramePiece::TopBar);
    // Must follow the frame pieces, which would otherwise paint over the badge and the name.
    theme.DecorateTopBar(canvas, static_cast<float>(bar.x), static_cast<float>(bar.y));

    // Button images.
    for (const skin::ButtonSlot& slot : skin::kButtonSlots) {
        // Relies on the states being numbered from 0 to kStateCount - 1.
        for (int s = 0; s < skin::kStateCount; ++s) {
            const auto state = static_cast<ButtonState>(s);
            const skin::Rect r = skin::ButtonImageRect(slot.button, state);
            const auto ox = static_cast<float>(r.x), oy = static_cast<float>(r.y);
            if (slot.small) {
                // On the top bar strip, rows 5 to 16 of the window.
                canvas.Cover(ToBox(r), [&](float, float y) {
                    // Repaints the strip of the bar that lies behind the button in the window:
                    // image row 0 shows window row windowY. The fixed kMidX gives the same colours
                    // as the stretched filler, so the image blends into the bar without a visible
                    // square.
                    return FramePixel(theme, kMidX, y - oy + static_cast<float>(slot.windowY), kW,
                                      kH);
                });
                // The symbol is moved to the image's place here, so themes use it as it is and add
                // only small offsets for shadows and for the pressed state.
                theme.SmallButton(canvas, ox, oy, state, slot.button,
                                  Shift(Symbol(slot.button), ox, oy));
            } else {
                theme.LargeButton(canvas, ox, oy, state, slot.button,
                                  Shift(Symbol(slot.button), ox, oy));
            }
        }
    }
    // Averages the enlarged drawing down to the final picture size, which is where the shapes get
    // their soft edges.
    return canvas.Downsample();
}

// Fills a disc with a light from the top left: `light` where the surface faces it.
Paint Dome(float cx, float cy, float r, Color light, Color mid, Color dark) {
    // The colour depends on the position relative to the centre, weighted twice as much downwards
    // as to the right. The centre gives t = 0.5, exactly `mid`; the top edge gives about 0.005 and
    // the bottom edge about 0.995. Passing light and dark swapped makes the disc look pressed in.
    // r must not be zero.
    return [=](float x, float y) {
        const float nx = (x - cx) / r, ny = (y - cy) / r;
        const float t = Clamp01(0.5f + 0.55f * (nx * 0.45f + ny * 0.9f));
        return t < 0.5f ? Mix(light, mid, t * 2) : Mix(mid, dark, (t - 0.5f) * 2);
    };
}

// ---- -Default-: a clear sky-blue look -----------------------------------------------------

class SkyTheme : public Theme {
public:
    std::string Folder() const override { return "-Default-"; }
    // The text is written byte for byte, so the line ends are spelled out here. The MainBackground
    // entry repeats the numbers of MainBackground() below; change both together, or the picture's
    // background and the window's colour will differ.
    std::string ColorFile() const override {
        return "# Quiplark -Default- skin: sky blue\r\n"
               "MainBackground 216 226 240\r\n"
               "TextBackground 255 255 255\r\n"
               "TextForeground 24 36 64\r\n"
               "3dHiColor 255 255 255\r\n"
               "3dLoColor 124 146 182\r\n";
    }
    Color MainBackground() const override { return Rgb8(216, 226, 240); }

    // Ignores x and y: without a texture the colour depends only on the side and the distance, so
    // stretched and unstretched pieces meet without a seam.
    Color Frame(Side side, float d, float, float) const override {
        const Color outline = Rgb8(20, 46, 94);
        if (d < 1) return outline;
        if (side == kTop) {
            if (d < 2) return Rgb8(156, 196, 246);
            if (d < 11) return Mix(Rgb8(104, 158, 232), Rgb8(74, 128, 212), (d - 2) / 9);
            // The colour drops sharply at d = 11, from (74, 128, 212) to (50, 100, 190). This step
            // is what gives the bar its glassy, two-part look; the next two rows close the bar
            // with dark lines.
            if (d < 20) return Mix(Rgb8(50, 100, 190), Rgb8(38, 84, 170), (d - 11) / 9);
            if (d < 21) return Rgb8(30, 70, 150);
            return Rgb8(22, 50, 104);
        }
        if (side == kBottom) {
            if (d < 2) return Rgb8(30, 66, 136);
            if (d < 5) return Mix(Rgb8(44, 92, 178), Rgb8(66, 118, 202), (d - 2) / 3);
            return Rgb8(150, 188, 238);
        }
        // Sides: a rounded rail, lit from the left.
        const bool left = side == kLeft;
        if (d < 2) return left ? Rgb8(146, 188, 242) : Rgb8(32, 70, 140);
        if (d < 7) {
            // d runs inwards from both edges, so the right rail needs the gradient the other way
            // round to have its brighter part on its left too.
            const float t = (d - 2) / 5;
            return left ? Mix(Rgb8(90, 144, 224), Rgb8(50, 100, 188), t)
                        : Mix(Rgb8(46, 94, 180), Rgb8(84, 136, 216), t);
        }
        return left ? Rgb8(26, 58, 118) : Rgb8(156, 192, 240);
    }

    void DecorateTopBar(Canvas& c, float ox, float oy) const override {
        const Box bar{static_cast<int>(ox), static_cast<int>(oy), 475, 22};
        // A glossy sheen over the upper half, fading out towards the bar's right end so that
        // it meets the filler evenly.
        c.Cover(bar, [=](float x, float y) {
            const float ly = y - oy, lx = x - ox;
            // Strongest at the top and gone by row 10.5. The test against 1.5 keeps it off the
            // outline and most of the highlight row below it.
            const float sheen = (1 - Smooth(2, 10.5f, ly)) * (ly > 1.5f ? 1.f : 0.f);
            // Zero from column 430 on, well before the bar's end at 475. The filler beside it
            // carries no sheen, so any remainder here would show as a step.
            const float fade = 1 - Smooth(300, 430, lx);
            return WithAlpha(Rgb8(255, 255, 255), 0.12f * sheen * fade);
        });
        // The cookie badge and the name.
        const float bx = ox + 19, by = oy + 11;
        Sdf badge = [=](float x, float y) { return sdf::Circle(x, y, bx, by, 7.2f); };
        // The halo goes first so that the badge covers its middle and only the soft border
        // remains. The other glows under solid shapes follow the same order.
        c.Glow(bar, badge, Rgb8(10, 30, 70), 1.2f, 0.35f);
        c.Fill(bar, badge,
               Dome(bx, by, 7.2f, Rgb8(255, 226, 140), Rgb8(240, 178, 70), Rgb8(196, 122, 34)));
        Sdf star = Grow(StarShape(bx, by + 0.4f, 4.6f, 2.0f, 5, -kPi / 2), 0.25f);
        c.Fill(bar, star, Rgb8(255, 252, 236));
        Sdf title = TitleShape(ox + 32, oy + 15.2f, 1.02f, 1.75f);
        // A copy of the name, shifted down and right, is painted first as a shadow; it keeps the
        // light letters readable on the bright bar.
        c.Fill(bar, Shift(title, 0.6f, 0.8f), WithAlpha(Rgb8(12, 30, 70), 0.55f));
        c.Fill(bar, title, [=](float, float y) {
            return Mix(Rgb8(255, 255, 255), Rgb8(206, 226, 252), Clamp01((y - oy - 4) / 12));
        });
    }

    void LargeButton(Canvas& c, float ox, float oy, ButtonState state, Button b,
                     const Sdf& symbol) const override {
        const Box box{static_cast<int>(ox), static_cast<int>(oy), 32, 32};
        // The radius leaves 1.6 pixels between the disc and the edge of the 32-pixel image, the
        // only room there is for the shadow and the hover glow.
        const float cx = ox + 16, cy = oy + 16, r = 14.4f;
        Sdf disc = [=](float x, float y) { return sdf::Circle(x, y, cx, cy, r); };
        const bool pressed = state == ButtonState::Pressed, hover = state == ButtonState::Hover;
        const bool ok = b == Button::Ok;
        Color light = ok ? Rgb8(150, 226, 140) : Rgb8(136, 190, 250);
        Color mid = ok ? Rgb8(64, 170, 72) : Rgb8(62, 128, 222);
        Color dark = ok ? Rgb8(26, 110, 40) : Rgb8(24, 74, 170);
        // Hover lightens the bright end of the gradient more than the dark end, so the disc seems
        // lit and still keeps its depth.
        if (hover)
            light = Mix(light, Rgb8(255, 255, 255), 0.35f),
            mid = Mix(mid, Rgb8(255, 255, 255), 0.22f), dark = Mix(dark, Rgb8(255, 255, 255), 0.1f);
        if (pressed) light = Scale(dark, 0.8f), mid = Scale(mid, 0.78f), dark = Scale(light, 1.0f);
        // Soft shadow under the disc, then the disc, its rim and its gloss.
        c.Glow(box, Shift(disc, 0.3f, 0.9f), Rgb8(40, 60, 100), 1.0f, pressed ? 0.25f : 0.45f,
               1.2f);
        if (hover)
            c.Glow(box, disc, ok ? Rgb8(190, 255, 170) : Rgb8(170, 230, 255), 1.0f, 0.9f, 1.0f);
        c.Fill(box, disc, Dome(cx, cy, r, light, mid, dark));
        c.Fill(
            box, [=](float x, float y) { return sdf::Ring(x, y, cx, cy, r - 0.5f, 1.0f); },
            hover ? WithAlpha(Rgb8(255, 255, 255), 0.75f) : WithAlpha(Scale(dark, 0.7f), 0.85f));
        if (!pressed) {
            Sdf gloss = [=](float x, float y) {
                // The ellipse reaches from cy - 12.6 to cy + 0.2. Its paint starts at the same top
                // with half opacity and is fully clear 11.5 pixels lower, at cy - 1.1, so the
                // lower edge of the ellipse never shows.
                return sdf::Ellipse(x, y, cx, cy - 6.2f, 10.2f, 6.4f);
            };
            c.Fill(box, gloss, [=](float, float y) {
                return WithAlpha(Rgb8(255, 255, 255),
                                 0.5f * (1 - Clamp01((y - (cy - 12.6f)) / 11.5f)));
            });
        } else {
            // Pressed in: a shadow along the inside of the top edge.
            c.Fill(box, disc, [=](float x, float y) {
                // Depth inside a copy of the disc lowered by 1.6. At the top rim it is -1.6, which
                // gives the full 0.45 shadow; 4.6 pixels further down it is 3 and the shadow is
                // gone. The test y < cy is needed because the depth is small again near the lower
                // rim.
                const float inner = -sdf::Circle(x, y, cx, cy + 1.6f, r);
                return WithAlpha(Rgb8(0, 20, 60),
                                 0.45f * (1 - Clamp01(inner / 3)) * (y < cy ? 1.f : 0.f));
            });
        }
        // A pressed symbol moves one pixel right and down, together with its shadow, as if pushed
        // in.
        const float shift = pressed ? 1 : 0;
        Sdf sym = Shift(symbol, shift, shift);
        c.Fill(box, Shift(sym, 0.6f, 0.9f), WithAlpha(Scale(dark, 0.5f), 0.6f));
        c.Fill(box, sym, pressed ? Rgb8(226, 236, 252) : Rgb8(255, 255, 255));
    }

    void SmallButton(Canvas& c, float ox, float oy, ButtonState state, Button b,
                     const Sdf& symbol) const override {
        const Box box{static_cast<int>(ox), static_cast<int>(oy), 12, 12};
        const float cx = ox + 6, cy = oy + 6;
        Sdf disc = [=](float x, float y) { return sdf::Circle(x, y, cx, cy, 5.6f); };
        const bool pressed = state == ButtonState::Pressed, hover = state == ButtonState::Hover;
        const bool exit = b == Button::Exit;
        Color face = exit ? Rgb8(214, 72, 64) : Rgb8(255, 255, 255);
        // The face is partly transparent, so the bar painted behind it shows through; hover makes
        // it denser. The exit button stays nearly solid, which lets its red stand out on the blue
        // bar.
        float alpha = exit ? (hover ? 1.f : 0.78f) : (hover ? 0.36f : 0.2f);
        if (pressed) face = exit ? Rgb8(150, 40, 36) : Rgb8(10, 30, 80), alpha = exit ? 1.f : 0.35f;
        if (exit && hover) face = Rgb8(240, 96, 84);
        c.Fill(box, disc, WithAlpha(face, alpha));
        c.Fill(
            box, [=](float x, float y) { return sdf::Ring(x, y, cx, cy, 5.2f, 0.8f); },
            WithAlpha(hover ? Rgb8(255, 255, 255) : Rgb8(200, 224, 255), exit ? 0.5f : 0.55f));
        // Less than the full pixel of the large buttons, because the 12-pixel image has little
        // room to spare.
        const float s = pressed ? 0.7f : 0;
        c.Fill(box, Shift(symbol, s + 0.4f, s + 0.5f), WithAlpha(Rgb8(10, 30, 70), 0.45f));
        c.Fill(box, Shift(symbol, s, s), Rgb8(255, 255, 255));
    }
};

// ---- Walnut: dark wood with brass ---------------------------------------------------------

class WalnutTheme : public Theme {
public:
    std::string Folder() const override { return "Walnut"; }
    // Here too the MainBackground entry must stay equal to MainBackground() below.
    std::string ColorFile() const override {
        return "# Quiplark skin \"Walnut\": polished walnut and brass\r\n"
               "MainBackground 70 43 26\r\n"
               "TextBackground 246 234 206\r\n"
               "TextForeground 56 34 16\r\n"
               "3dHiColor 214 176 110\r\n"
               "3dLoColor 30 17 8\r\n";
    }
    Color MainBackground() const override { return Rgb8(70, 43, 26); }

    // Walnut across its grain: u runs across the streaks.
    static Color Wood(float u, float v) {
        // Nested sines bend the streaks so that they do not repeat evenly. The factors on v are
        // tiny, which makes the grain run long along v. g stays within 0 to 1 and blends light and
        // dark wood.
        const float g = 0.5f + 0.5f * std::sin(u * 1.9f + 2.2f * std::sin(u * 0.31f + v * 0.004f) +
                                               v * 0.0035f);
        const float fine = 0.5f + 0.5f * std::sin(u * 7.3f + 1.7f * std::sin(u * 0.9f));
        Color c = Mix(Rgb8(150, 98, 58), Rgb8(102, 62, 34), g);
        // Only the peaks of the fine wave, above 0.7, add thin darker lines, at most 28 percent
        // strong.
        c = Mix(c, Rgb8(84, 50, 26), 0.28f * Smooth(0.7f, 1.f, fine));
        return c;
    }
    static Color Brass(float t) {  // t = 0 bright .. 1 dark
        return t < 0.5f ? Mix(Rgb8(252, 228, 150), Rgb8(206, 158, 72), t * 2)
                        : Mix(Rgb8(206, 158, 72), Rgb8(120, 80, 30), (t - 0.5f) * 2);
    }

    Color Frame(Side side, float d, float x, float y) const override {
        const Color outline = Rgb8(34, 19, 9);
        if (d < 1) return outline;
        if (side == kTop) {
            // The grain wanders a little along the title bar and runs straight where the bar
            // meets the filler, which is stretched.
            const float wander = (1 - Smooth(330, 440, x)) *
                                 (1.6f * std::sin(x * 0.021f) + 0.8f * std::sin(x * 0.057f + 1));
            if (d < 2) return Brass(0.05f);
            if (d < 3) return Brass(0.55f);
            if (d < 19) {
                // Here d crosses the streaks, so they run along the bar. The added constants, 3
                // here and 11, 5 and 17 below, start each side at a different place in the
                // pattern, so the sides do not look alike.
                Color w = Wood(d * 1.05f + wander + 3, 0);
                const float shade = 1.08f - 0.16f * (d - 3) / 16;  // lighter towards the top
                return Scale(w, shade);
            }
            if (d < 20) return Brass(0.15f);
            if (d < 21) return Brass(0.7f);
            return Rgb8(40, 23, 11);
        }
        if (side == kBottom) {
            if (d < 3) return Scale(Wood(d * 1.3f + 11, 0), 0.85f);
            if (d < 4) return Brass(0.7f);
            if (d < 5) return Brass(0.1f);
            return Rgb8(40, 23, 11);
        }
        const bool left = side == kLeft;
        // The left side is lightened and the right one darkened, which keeps the light coming from
        // the left. y runs along the grain and is constant for the stretched edges.
        if (d < 6) return Scale(Wood(d * 1.2f + (left ? 5.f : 17.f), y), left ? 1.04f : 0.86f);
        if (d < 7) return Brass(left ? 0.25f : 0.6f);
        return left ? Rgb8(40, 23, 11) : Brass(0.2f);
    }

    void DecorateTopBar(Canvas& c, float ox, float oy) const override {
        const Box bar{static_cast<int>(ox), static_cast<int>(oy), 475, 22};
        // A brass name plate, held by two screws, with the name engraved.
        const float px0 = ox + 6, px1 = ox + 104, py0 = oy + 3.5f, py1 = oy + 18.5f;
        Sdf plate = [=](float x, float y) {
            return sdf::RoundRect(x, y, px0, py0, px1, py1, 2.2f);
        };
        c.Glow(bar, Shift(plate, 0.6f, 0.8f), Rgb8(20, 10, 4), 0.9f, 0.7f);
        c.Fill(bar, plate, [=](float x, float y) {
            const float t = Clamp01((y - py0) / (py1 - py0));
            const float brush = 0.5f + 0.5f * std::sin(y * 9.7f + std::sin(x * 0.3f) * 1.5f);
            return Scale(Brass(0.1f + 0.5f * t), 0.96f + 0.06f * brush);
        });
        c.Fill(
            bar, [=](float x, float y) { return std::fabs(plate(x, y) + 0.5f) - 0.5f; },
            [=](float, float y) {
                return y < (py0 + py1) / 2 ? WithAlpha(Rgb8(255, 244, 196), 0.8f)
                                           : WithAlpha(Rgb8(110, 72, 24), 0.9f);
            });
        for (float sx : {px0 + 5.2f, px1 - 5.2f}) {
            const float sy = oy + 11;
            Sdf head = [=](float x, float y) { return sdf::Circle(x, y, sx, sy, 2.6f); };
            c.Fill(bar, Shift(head, 0.3f, 0.4f), WithAlpha(Rgb8(90, 58, 20), 0.8f));
            c.Fill(bar, head,
                   Dome(sx, sy, 2.6f, Rgb8(255, 240, 190), Rgb8(196, 148, 66), Rgb8(120, 80, 30)));
            Sdf slot = [=](float x, float y) {
                return sdf::Capsule(x, y, sx - 1.7f, sy + 1.0f, sx + 1.7f, sy - 1.0f, 0.75f);
            };
            c.Fill(bar, slot, WithAlpha(Rgb8(70, 44, 14), 0.9f));
        }
        Sdf title = TitleShape(ox + 25.5f, oy + 14.6f, 0.97f, 1.6f);
        // The light copy below and to the right comes first and the dark name goes over it. The
        // thin bright edge that stays visible reads as the lit lip of a cut, the reverse of a drop
        // shadow.
        c.Fill(bar, Shift(title, 0.55f, 0.65f), WithAlpha(Rgb8(255, 246, 206), 0.85f));
        c.Fill(bar, title, Rgb8(74, 44, 16));
        // A brass rule from the name towards the right, fading out before the buttons.
        c.Cover(Box{static_cast<int>(ox + 108), static_cast<int>(oy + 10), 300, 3},
                [=](float x, float y) {
                    const float ly = y - oy;
                    // Fades in over columns 108 to 120, next to the plate, and out over 220 to
                    // 320. At column 270 the fade is 0.5, so the opacity is 0.45; beyond 320
                    // nothing shows although the box goes on to 408.
                    const float a = (1 - Smooth(220, 320, x - ox)) * Smooth(108, 120, x - ox);
                    // Only the 1.8 pixels between 10.6 and 12.4 are painted, bright above and dark
                    // below. Full transparency leaves the wood in the rest of the box as it was.
                    if (ly < 10.6f || ly > 12.4f) return WithAlpha(Rgb8(0, 0, 0), 0);
                    return WithAlpha(ly < 11.4f ? Brass(0.2f) : Brass(0.75f), 0.9f * a);
                });
    }

    void LargeButton(Canvas& c, float ox, float oy, ButtonState state, Button,
                     const Sdf& symbol) const override {
        const Box box{static_cast<int>(ox), static_cast<int>(oy), 32, 32};
        const float cx = ox + 16, cy = oy + 16, r = 14.4f;
        Sdf disc = [=](float x, float y) { return sdf::Circle(x, y, cx, cy, r); };
        // Smaller than the disc by 2.3 pixels. The disc is painted first and the face over it, so
        // what stays visible of the disc is the rim.
        Sdf face = [=](float x, float y) { return sdf::Circle(x, y, cx, cy, r - 2.3f); };
        const bool pressed = state == ButtonState::Pressed, hover = state == ButtonState::Hover;
        c.Glow(box, Shift(disc, 0.5f, 1.0f), Rgb8(12, 6, 2), 1.0f, 0.6f, 1.2f);
        if (hover) c.Glow(box, disc, Rgb8(255, 196, 100), 1.0f, 0.8f, 1.0f);
        // The rim: lit from the top left (reversed when pressed in).
        c.Fill(box, disc,
               Dome(cx, cy, r, pressed ? Brass(0.8f) : Brass(0.0f), Brass(0.5f),
                    pressed ? Brass(0.1f) : Brass(1.0f)));
        // The face: brushed brass, brighter on hover, darker pressed.
        const float lift = hover ? -0.18f : (pressed ? 0.22f : 0.f);
        c.Fill(box, face, [=](float x, float y) {
            // Divided by the disc's radius, not the face's, so the offsets reach only about 0.84
            // at the edge of the face and the gradient is gentler than the rim's.
            const float nx = (x - cx) / r, ny = (y - cy) / r;
            float t = Clamp01(0.42f + 0.5f * (nx * 0.3f + ny * 0.55f) + lift);
            // The slope has the opposite sign here, so the pressed face is dark at the top and
            // bright at the bottom: t is about 0.83 at its upper edge and 0.41 at its lower one.
            if (pressed) t = Clamp01(0.62f - 0.45f * (nx * 0.3f + ny * 0.55f));
            Color col = Brass(t);
            const float brush =
                0.5f + 0.5f * std::sin((x + y * 0.15f) * 5.1f + std::sin(y * 1.7f) * 2);
            return Scale(col, 0.97f + 0.05f * brush);
        });
        c.Fill(
            box, [=](float x, float y) { return sdf::Ring(x, y, cx, cy, r - 2.3f, 0.7f); },
            WithAlpha(pressed ? Rgb8(255, 230, 160) : Rgb8(110, 72, 26), 0.6f));
        // The engraved symbol: a light lip below right, the dark cut.
        const float s = pressed ? 1 : 0;
        Sdf sym = Shift(symbol, s, s);
        // The same engraving as the name on the plate, light lip first and dark cut over it; both
        // move with the pressed shift.
        c.Fill(box, Shift(sym, 0.6f, 0.7f), WithAlpha(Rgb8(255, 244, 200), hover ? 0.9f : 0.75f));
        c.Fill(box, sym, hover ? Rgb8(88, 44, 12) : Rgb8(72, 42, 16));
    }

    void SmallButton(Canvas& c, float ox, float oy, ButtonState state, Button b,
                     const Sdf& symbol) const override {
        const Box box{static_cast<int>(ox), static_cast<int>(oy), 12, 12};
        const float cx = ox + 6, cy = oy + 6;
        Sdf disc = [=](float x, float y) { return sdf::Circle(x, y, cx, cy, 5.5f); };
        const bool pressed = state == ButtonState::Pressed, hover = state == ButtonState::Hover;
        c.Glow(box, Shift(disc, 0.3f, 0.5f), Rgb8(20, 10, 4), 0.6f, 0.6f, 1.0f);
        if (b == Button::Exit && hover) {
            c.Fill(box, disc,
                   Dome(cx, cy, 5.5f, Rgb8(255, 170, 130), Rgb8(200, 80, 50), Rgb8(120, 36, 20)));
        } else {
            // Brass gets brighter as t falls, so hover lowers it. The bright end is already 0 and
            // is held there by the max below, since Brass expects values from 0 to 1; the middle
            // goes from 0.45 to 0.2.
            const float lift = hover ? -0.25f : 0.f;
            c.Fill(box, disc,
                   pressed ? Dome(cx, cy, 5.5f, Brass(0.85f), Brass(0.55f), Brass(0.2f))
                           : Dome(cx, cy, 5.5f, Brass(std::max(0.f, 0.0f + lift)),
                                  Brass(0.45f + lift), Brass(0.95f)));
        }
        const float s = pressed ? 0.7f : 0;
        c.Fill(box, Shift(symbol, s + 0.45f, s + 0.5f), WithAlpha(Rgb8(255, 244, 200), 0.7f));
        c.Fill(box, Shift(symbol, s, s), Rgb8(62, 34, 12));
    }
};

// ---- Midnight: neon light on a night sky --------------------------------------------------

class MidnightTheme : public Theme {
public:
    std::string Folder() const override { return "Midnight"; }
    // As in the other themes, the MainBackground entry and MainBackground() below hold the same
    // colour twice and must change together.
    std::string ColorFile() const override {
        return "# Quiplark skin \"Midnight\": neon on a night sky\r\n"
               "MainBackground 15 18 34\r\n"
               "TextBackground 9 11 24\r\n"
               "TextForeground 150 232 255\r\n"
               "3dHiColor 58 96 160\r\n"
               "3dLoColor 2 3 8\r\n";
    }
    Color MainBackground() const override { return Rgb8(15, 18, 34); }

    Color Frame(Side side, float d, float, float) const override {
        const Color outline = Rgb8(3, 4, 10);
        const Color neon = Rgb8(40, 220, 255);
        if (d < 1) return outline;
        if (side == kTop) {
            if (d < 2) return Rgb8(64, 74, 126);
            if (d < 17) return Mix(Rgb8(40, 46, 84), Rgb8(20, 23, 46), (d - 2) / 15);
            // The neon line with its glow above and below.
            const float glow = std::exp(-std::fabs(d - 19.0f) * 1.4f);
            return Mix(Rgb8(18, 21, 42), neon, d >= 18.5f && d < 19.5f ? 1.f : 0.55f * glow);
        }
        if (side == kBottom) {
            if (d < 2) return Rgb8(20, 24, 48);
            if (d < 3) return Rgb8(30, 35, 66);
            if (d < 4) return Mix(Rgb8(24, 28, 54), neon, 0.35f);
            if (d < 5) return Mix(Rgb8(26, 30, 58), neon, 0.8f);
            return Rgb8(6, 7, 16);
        }
        const bool left = side == kLeft;
        if (d < 2) return left ? Rgb8(60, 70, 120) : Rgb8(22, 26, 50);
        // Both sides and the bottom end in the same steps, 35 and then 80 percent neon before a
        // dark last pixel, so the light line continues around the mitred corners.
        if (d < 5) return Mix(Rgb8(34, 40, 74), Rgb8(24, 28, 54), (d - 2) / 3);
        if (d < 6) return Mix(Rgb8(24, 28, 54), neon, 0.35f);
        if (d < 7) return Mix(Rgb8(24, 28, 54), neon, 0.8f);
        return Rgb8(6, 7, 16);
    }

    void DecorateTopBar(Canvas& c, float ox, float oy) const override {
        const Box bar{static_cast<int>(ox), static_cast<int>(oy), 475, 22};
        // Stars, fewer towards the bar's right end, never over the neon line.
        for (int i = 0; i < 46; ++i) {
            // The different second arguments give each star unrelated values for place, height and
            // brightness, the same ones in every run. Columns 118 to 418 start to the right of the
            // name, which ends near 87, and rows 3.5 to 15 stay above the neon line at 18.5.
            const float sx = ox + 118 + Hash(static_cast<float>(i), 1.3f) * 300;
            const float sy = oy + 3.5f + Hash(static_cast<float>(i), 7.9f) * 11.5f;
            const float b = 0.35f + 0.65f * Hash(static_cast<float>(i), 4.4f);
            const float fade = 1 - Smooth(330, 425, sx - ox);
            if (fade <= 0) continue;
            Sdf dot = [=](float x, float y) {
                return sdf::Circle(x, y, sx, sy, 0.45f + 0.35f * b);
            };
            c.Glow(bar, dot, Rgb8(150, 200, 255), 0.9f, 0.35f * b * fade);
            c.Fill(bar, dot, WithAlpha(Rgb8(230, 240, 255), b * fade));
            // Stars 0, 9, 18, 27, 36 and 45 get a small cross of rays. The arms reach 2.6 pixels,
            // so even the lowest star's rays end above the neon line.
            if (i % 9 == 0) {
                Sdf twinkle = [=](float x, float y) {
                    return std::min(sdf::Capsule(x, y, sx - 2.6f, sy, sx + 2.6f, sy, 0.35f),
                                    sdf::Capsule(x, y, sx, sy - 2.6f, sx, sy + 2.6f, 0.35f));
                };
                c.Fill(bar, twinkle, WithAlpha(Rgb8(200, 220, 255), 0.6f * fade));
            }
        }
        // A crescent moon and the name in neon tubes.
        const float mx = ox + 16, my = oy + 10;
        Sdf moon = [=](float x, float y) {
            // A disc with a slightly smaller one cut out, shifted up and to the right, which
            // leaves a crescent whose thick side is at the lower left.
            return sdf::Subtract(sdf::Circle(x, y, mx, my, 6.2f),
                                 sdf::Circle(x, y, mx + 3.2f, my - 2.2f, 5.4f));
        };
        c.Glow(bar, moon, Rgb8(255, 210, 120), 1.6f, 0.45f);
        c.Fill(bar, moon,
               Dome(mx, my, 6.2f, Rgb8(255, 246, 206), Rgb8(255, 220, 140), Rgb8(230, 170, 80)));
        Sdf title = TitleShape(ox + 29, oy + 14.8f, 1.0f, 1.5f);
        // Three layers make the tube: a wide halo, the coloured glass a little fatter than the
        // stroke, and a nearly white core made by shrinking the same shape. Each covers the middle
        // of the one before, so their order matters.
        c.Glow(bar, title, Rgb8(20, 200, 255), 1.8f, 0.55f);
        c.Fill(bar, Grow(title, 0.15f), Rgb8(80, 226, 255));
        c.Fill(bar, Grow(title, -0.45f), Rgb8(214, 250, 255));
    }

    // The neon colour of a button at rest: green for Ok, pink for Exit and cyan for the others.
    // LargeButton replaces it while pressed and lightens it on hover.
    static Color Accent(Button b) {
        switch (b) {
            case Button::Ok:
                return Rgb8(70, 255, 150);
            case Button::Exit:
                return Rgb8(255, 80, 170);
            default:
                return Rgb8(40, 210, 255);
        }
    }

    void LargeButton(Canvas& c, float ox, float oy, ButtonState state, Button b,
                     const Sdf& symbol) const override {
        const Box box{static_cast<int>(ox), static_cast<int>(oy), 32, 32};
        const float cx = ox + 16, cy = oy + 16, r = 13.1f;
        const bool pressed = state == ButtonState::Pressed, hover = state == ButtonState::Hover;
        Color accent = pressed ? Rgb8(255, 70, 200) : Accent(b);
        if (hover) accent = Mix(accent, Rgb8(255, 255, 255), 0.3f);
        Sdf disc = [=](float x, float y) { return sdf::Circle(x, y, cx, cy, r); };
        Sdf ring = [=](float x, float y) {
            return sdf::Ring(x, y, cx, cy, r - 0.2f, hover ? 1.5f : 1.2f);
        };
        // Dark glass, the neon ring and its glow.
        c.Fill(box, disc, [=](float, float y) {
            const float t = Clamp01((y - oy - 2) / 28);
            return pressed ? Mix(Rgb8(10, 10, 24), Rgb8(22, 18, 44), t)
                           : Mix(Rgb8(34, 40, 76), Rgb8(14, 16, 34), t);
        });
        // Painted over the glass, so the light also falls inwards onto it, and before the ring,
        // which would otherwise lose its sharp edge.
        c.Glow(box, ring, accent, hover ? 1.3f : 1.0f, hover ? 0.8f : (pressed ? 0.45f : 0.5f),
               2.0f);
        c.Fill(box, ring, Mix(accent, Rgb8(255, 255, 255), hover ? 0.35f : 0.1f));
        if (!pressed) {
            Sdf gloss = [=](float x, float y) {
                return sdf::Ellipse(x, y, cx, cy - 6.5f, 9.5f, 5.4f);
            };
            c.Fill(box, gloss, [=](float, float y) {
                return WithAlpha(Rgb8(170, 200, 255), 0.16f * (1 - Clamp01((y - (cy - 12)) / 10)));
            });
        }
        // The symbol as a neon tube: halo, colour, white-hot core.
        const float s = pressed ? 1 : 0;
        Sdf sym = Shift(symbol, s, s);
        // Two pixels smaller on each side than the image, so the symbol's wide halo does not spill
        // onto the image's border.
        const Box inner{static_cast<int>(ox) + 2, static_cast<int>(oy) + 2, 28, 28};
        c.Glow(inner, sym, accent, hover ? 1.8f : 1.3f, hover ? 0.85f : (pressed ? 0.45f : 0.55f),
               3.0f);
        c.Fill(box, sym, Mix(accent, Rgb8(255, 255, 255), pressed ? 0.15f : 0.35f));
        // Shrinking by 0.9 leaves only the middle of each stroke for the bright core; strokes
        // thinner than twice that get none.
        c.Fill(box, Grow(sym, -0.9f),
               Mix(accent, Rgb8(255, 255, 255), hover ? 0.9f : (pressed ? 0.45f : 0.72f)));
    }

    void SmallButton(Canvas& c, float ox, float oy, ButtonState state, Button b,
                     const Sdf& symbol) const override {
        const Box box{static_cast<int>(ox), static_cast<int>(oy), 12, 12};
        const float cx = ox + 6, cy = oy + 6;
        const bool pressed = state == ButtonState::Pressed, hover = state == ButtonState::Hover;
        // The same colours as Accent gives for these buttons, written out again, so a change of
        // the neon colours has to be made in both places.
        Color accent = b == Button::Exit ? Rgb8(255, 80, 170) : Rgb8(40, 210, 255);
        if (pressed) accent = Rgb8(255, 70, 200);
        if (hover) accent = Mix(accent, Rgb8(255, 255, 255), 0.3f);
        Sdf disc = [=](float x, float y) { return sdf::Circle(x, y, cx, cy, 5.4f); };
        c.Fill(box, disc, pressed ? Rgb8(8, 8, 20) : Rgb8(22, 26, 52));
        Sdf ring = [=](float x, float y) { return sdf::Ring(x, y, cx, cy, 5.0f, 0.8f); };
        // Glows are weaker and narrower than on the large buttons, so that ring and symbol do not
        // run together within 12 pixels.
        c.Glow(box, ring, accent, 0.8f, hover ? 0.7f : 0.4f, 1.0f);
        c.Fill(box, ring, accent);
        const float s = pressed ? 0.7f : 0;
        Sdf sym = Shift(symbol, s, s);
        c.Glow(box, sym, accent, 0.9f, hover ? 0.8f : 0.45f, 1.0f);
        c.Fill(box, sym, Mix(accent, Rgb8(255, 255, 255), hover ? 0.7f : 0.45f));
    }
};

bool WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps the carriage returns of the text as they are; text mode on Windows would
    // add another one to each line.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts because buffered data may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

bool MakeSkin(const Theme& theme, const std::string& skinsFolder) {
    const std::string folder = skinsFolder + "/" + theme.Folder();
    std::error_code ec;
    // The error_code overload reports instead of throwing. The code is not examined, because a
    // folder that could not be made causes the writes below to fail, and those are reported.
    std::filesystem::create_directories(folder, ec);
    const std::vector<Color> pixels = DrawSkin(theme);
    const Indexed indexed = Quantize(pixels, {ToRgb24(theme.MainBackground())});
    // The text is written only if the bitmap succeeded. After a failure the folder may therefore
    // exist with one file or none; nothing is removed.
    if (!WriteBmp8(folder + "/PlayfieldA.bmp", skin::kPictureWidth, skin::kPictureHeight,
                   indexed.palette, indexed.pixels) ||
        !WriteText(folder + "/ColorA.txt", theme.ColorFile())) {
        std::fprintf(stderr, "make_skins: cannot write the skin in %s\n", folder.c_str());
        return false;
    }
    return true;
}

}  // namespace
}  // namespace qp::tools

int main(int argc, char** argv) {
    using namespace qp::tools;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skins <Skins folder>\n");
        // Exit codes: 2 for wrong usage, 1 when a skin could not be written, 0 when all were.
        return 2;
    }
    const SkyTheme sky;
    const WalnutTheme walnut;
    const MidnightTheme midnight;
    // Stops at the first skin that fails; those written before it stay on disk. A new theme has to
    // be added to this list to be written.
    for (const Theme* theme : std::initializer_list<const Theme*>{&sky, &walnut, &midnight})
        if (!MakeSkin(*theme, argv[1])) return 1;
    return 0;
}
