// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// A small anti-aliasing rasteriser for the build-time picture generators: shapes are signed
// distance functions (negative inside) in pixel coordinates, sampled 4 x 4 times per pixel
// and averaged down; colours are sRGB components from 0 to 1 with an alpha.

namespace qp::tools {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

constexpr Color Rgb8(int r, int g, int b, float a = 1) {
    return Color{static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f,
                 static_cast<float>(b) / 255.f, a};
}
Color Mix(const Color& a, const Color& b, float t);  // a at t = 0, b at t = 1
Color Scale(const Color& c, float f);                // brightness, alpha kept
Color WithAlpha(const Color& c, float a);

// Shapes and paints take pixel coordinates (x to the right, y downwards).
using Sdf = std::function<float(float, float)>;
using Paint = std::function<Color(float, float)>;

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

class Canvas {
public:
    static constexpr int kSamples = 4;  // per pixel and axis
    Canvas(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Blends `paint` (its alpha times `opacity`) over every sample inside `shape` within
    // the pixels of `clip`.
    void Fill(const Box& clip, const Sdf& shape, const Paint& paint, float opacity = 1);
    void Fill(const Box& clip, const Sdf& shape, Color color);
    // Blends `paint` over every sample of `clip`.
    void Cover(const Box& clip, const Paint& paint);
    // A soft halo around `shape`: colour alpha x strength, falling off with the distance
    // outside the shape over `radius` pixels (full inside). With `edgeFade` the halo also
    // fades out over that many pixels towards the border of `clip`, so that a halo cut off
    // by a button image's border shows no square edge.
    void Glow(const Box& clip, const Sdf& shape, Color color, float radius, float strength,
              float edgeFade = 0);

    // The pixels, each the average of its samples, row by row.
    std::vector<Color> Downsample() const;

private:
    Color& At(int sx, int sy) {
        return samples_[static_cast<std::size_t>(sy) * width_ * kSamples + sx];
    }
    template <typename F>
    void ForSamples(const Box& clip, F&& f);

    int width_, height_;
    std::vector<Color> samples_;
};

// --- Signed distance functions -----------------------------------------------------------------

namespace sdf {

inline float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}
inline float Circle(float x, float y, float cx, float cy, float r) {
    return Length(x - cx, y - cy) - r;
}
inline float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Approximate: exact on the axes, close enough elsewhere for coverage.
    const float k = Length((x - cx) / rx, (y - cy) / ry);
    return (k - 1) * std::min(rx, ry);
}
float Segment(float x, float y, float ax, float ay, float bx, float by);  // distance, >= 0
inline float Capsule(float x, float y, float ax, float ay, float bx, float by, float w) {
    return Segment(x, y, ax, ay, bx, by) - w / 2;
}
float RoundRect(float x, float y, float x0, float y0, float x1, float y1, float r);
// Polygon (either winding); exact distance with the sign by the even-odd rule.
float Polygon(float x, float y, const std::vector<std::pair<float, float>>& points);
// A stroke of width w along the circle arc from angle a0 to a1 (radians, a0 < a1, angles
// measured from +x towards +y, i.e. clockwise on screen), with round ends.
float Arc(float x, float y, float cx, float cy, float r, float a0, float a1, float w);
inline float Ring(float x, float y, float cx, float cy, float r, float w) {
    return std::fabs(Length(x - cx, y - cy) - r) - w / 2;
}
inline float Union(float a, float b) {
    return std::min(a, b);
}
inline float Subtract(float a, float b) {
    return std::max(a, -b);
}
inline float Intersect(float a, float b) {
    return std::max(a, b);
}

}  // namespace sdf

// --- Palette -------------------------------------------------------------------------------

struct Rgb24 {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb24&) const = default;
};
Rgb24 ToRgb24(const Color& c);  // rounded, clamped; alpha ignored

struct Indexed {
    std::array<Rgb24, 256> palette{};
    std::vector<std::uint8_t> pixels;  // one index per pixel, row by row, top row first
};

// Reduces `pixels` to 256 colours: the `reserved` colours first (kept exact, so flat areas
// of those colours match them to the bit), then the rest chosen by median cut on the
// picture's colours, refined by a few rounds of k-means, and sorted by lightness so that
// the palette is ordered; every pixel takes its nearest entry.
Indexed Quantize(const std::vector<Color>& pixels, const std::vector<Rgb24>& reserved);

}  // namespace qp::tools
