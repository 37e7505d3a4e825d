// SPDX-License-Identifier: MIT
#include "tools/Raster.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace qp::tools {

// Draws shapes on a canvas with kSamples by kSamples samples per pixel and reduces the result to a
// 256-colour picture. Shapes are signed distances in pixel units, negative inside, and each
// drawing call blends into the samples in place, so later calls lie over earlier ones. Downsample
// averages the samples into one colour per pixel, which is where edges become smooth. Quantize
// then picks a palette and gives each pixel its index.
Color Mix(const Color& a, const Color& b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t};
}

// Alpha is left alone, and channels may exceed 1; ToRgb24 clamps them at the end.
Color Scale(const Color& c, float f) {
    return Color{c.r * f, c.g * f, c.b * f, c.a};
}

Color WithAlpha(const Color& c, float a) {
    return Color{c.r, c.g, c.b, a};
}

// Starts as opaque black. The cast comes first so that the product is computed in size_t and not
// in int.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      samples_(static_cast<std::size_t>(width) * height * kSamples * kSamples, Color{0, 0, 0, 1}) {}

// Calls f with each sample inside the clip box and the position of its centre in pixels; with 4
// samples per pixel side, sample 5 would lie at 1.375. The box is cut to the canvas, so it may
// stick out, and one wholly outside gives empty loops.
template <typename F>
void Canvas::ForSamples(const Box& clip, F&& f) {
    const int x0 = std::max(clip.x, 0) * kSamples,
              x1 = std::min(clip.x + clip.w, width_) * kSamples;
    const int y0 = std::max(clip.y, 0) * kSamples,
              y1 = std::min(clip.y + clip.h, height_) * kSamples;
    constexpr float step = 1.f / kSamples;
    for (int sy = y0; sy < y1; ++sy) {
        const float y = (static_cast<float>(sy) + 0.5f) * step;
        for (int sx = x0; sx < x1; ++sx) f(At(sx, sy), (static_cast<float>(sx) + 0.5f) * step, y);
    }
}

namespace {

// Moves dst towards src by alpha: 0.2 towards 1 at 0.5 gives 0.6. Clamping keeps a strength above
// 1 from overshooting, and dst's own alpha stays as it was.
void Blend(Color& dst, const Color& src, float alpha) {
    const float a = std::clamp(alpha, 0.f, 1.f);
    dst.r += (src.r - dst.r) * a;
    dst.g += (src.g - dst.g) * a;
    dst.b += (src.b - dst.b) * a;
}

}  // namespace

void Canvas::Fill(const Box& clip, const Sdf& shape, const Paint& paint, float opacity) {
    ForSamples(clip, [&](Color& dst, float x, float y) {
        // A sample is either in or out, and one exactly on the edge is out. The paint is asked
        // only for samples inside.
        if (shape(x, y) < 0) {
            const Color c = paint(x, y);
            Blend(dst, c, c.a * opacity);
        }
    });
}

void Canvas::Fill(const Box& clip, const Sdf& shape, Color color) {
    Fill(clip, shape, [color](float, float) { return color; });
}

void Canvas::Cover(const Box& clip, const Paint& paint) {
    ForSamples(clip, [&](Color& dst, float x, float y) {
        const Color c = paint(x, y);
        Blend(dst, c, c.a);
    });
}

// Full strength inside the shape, falling off outside as exp(-d / radius), so about 37 percent is
// left at one radius. The radius must be positive.
void Canvas::Glow(const Box& clip, const Sdf& shape, Color color, float radius, float strength,
                  float edgeFade) {
    ForSamples(clip, [&](Color& dst, float x, float y) {
        const float d = shape(x, y);
        float a = strength * color.a * (d <= 0 ? 1.f : std::exp(-d / radius));
        // Without the fade, a glow reaching the clip box would end in a hard line. The distance is
        // taken to the box as given, not as cut to the canvas, so a glow running off the canvas is
        // not dimmed there.
        if (edgeFade > 0) {
            const float border = std::min(
                std::min(x - static_cast<float>(clip.x), static_cast<float>(clip.x + clip.w) - x),
                std::min(y - static_cast<float>(clip.y), static_cast<float>(clip.y + clip.h) - y));
            const float t = std::clamp(border / edgeFade, 0.f, 1.f);
            // Smooth step with level ends: t = 0.25 gives 0.0625 * 2.5, about 0.16, and t = 0.5
            // gives 0.5.
            a *= t * t * (3 - 2 * t);
        }
        // 0.002 of full range is about half an 8-bit step, so weaker traces are skipped.
        if (a > 0.002f) Blend(dst, color, a);
    });
}

std::vector<Color> Canvas::Downsample() const {
    std::vector<Color> out(static_cast<std::size_t>(width_) * height_);
    constexpr float n = kSamples * kSamples;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Color sum{0, 0, 0, 1};
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i) {
                    // Sample rows are width_ * kSamples long, and pixel y owns kSamples of them in
                    // succession.
                    const Color& s =
                        samples_[static_cast<std::size_t>(y * kSamples + j) * width_ * kSamples +
                                 x * kSamples + i];
                    sum.r += s.r;
                    sum.g += s.g;
                    sum.b += s.b;
                }
            out[static_cast<std::size_t>(y) * width_ + x] =
                Color{sum.r / n, sum.g / n, sum.b / n, 1};
        }
    return out;
}

// --- Signed distance functions -----------------------------------------------------------------

namespace sdf {

// Projects the point on the line and clamps to the ends: (3, 4) against (0, 0)-(10, 0) gives t =
// 0.3 and distance 4. A segment without length counts as a point, which avoids dividing by zero.
float Segment(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.f, 1.f) : 0.f;
    return Length(px - dx * t, py - dy * t);
}

// Measures to a box shrunk by r on all sides, then takes r off again, which rounds the corners.
// For a square from 0 to 10 with r = 2, the corner (10, 10) gives sqrt(8) - 2, about 0.83, so it
// is outside. r should not exceed half the shorter side.
float RoundRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return Length(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
}

float Polygon(float x, float y, const std::vector<std::pair<float, float>>& points) {
    float best = std::numeric_limits<float>::max();
    bool inside = false;
    const std::size_t n = points.size();
    // j trails i and starts at the last point, which closes the outline. Without points the loop
    // does not run and the result is a huge distance, meaning outside.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const auto [xi, yi] = points[i];
        const auto [xj, yj] = points[j];
        best = std::min(best, Segment(x, y, xj, yj, xi, yi));
        // Each edge crossed by a ray to the right flips the state. Comparing with > at both ends
        // counts a shared corner consistently, and a level edge never passes the first test, so
        // the division is not by zero.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -best : best;
}

// Expects a0 <= a1, in radians. The point's angle is first brought into the turn that starts at
// a0: with a0 = 3, an angle of -3 becomes about 3.28. Beyond a1 the nearer end point decides,
// which gives round caps.
float Arc(float x, float y, float cx, float cy, float r, float a0, float a1, float w) {
    float a = std::atan2(y - cy, x - cx);
    constexpr float kTau = 6.2831853f;
    while (a < a0) a += kTau;
    while (a > a0 + kTau) a -= kTau;
    if (a <= a1) return std::fabs(Length(x - cx, y - cy) - r) - w / 2;
    const float e0 = Length(x - (cx + r * std::cos(a0)), y - (cy + r * std::sin(a0)));
    const float e1 = Length(x - (cx + r * std::cos(a1)), y - (cy + r * std::sin(a1)));
    return std::min(e0, e1) - w / 2;
}

}  // namespace sdf

// --- Palette -------------------------------------------------------------------------------

Rgb24 ToRgb24(const Color& c) {
    auto q = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
    };
    return Rgb24{q(c.r), q(c.g), q(c.b)};
}

namespace {

// Packs a colour into 24 bits without loss, so Quantize can unpack its histogram keys again.
std::uint32_t Key(const Rgb24& c) {
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

struct Entry {
    // Channels on the 0 to 255 scale; weight is the number of pixels with this colour.
    float c[3];
    double weight;
};

float Distance2(const float* a, const Rgb24& b) {
    // Weighted towards green as the eye is; enough for picking among near colours.
    const float dr = a[0] - b.r, dg = a[1] - b.g, db = a[2] - b.b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

Rgb24 Round(const double* c) {
    auto q = [](double v) {
        return static_cast<std::uint8_t>(std::clamp<long>(std::lround(v), 0, 255));
    };
    return Rgb24{q(c[0]), q(c[1]), q(c[2])};
}

}  // namespace

// Reserved colours keep their order and take the first indices. There may be at most 255 of them,
// so that an entry is left for the picture's other colours.
Indexed Quantize(const std::vector<Color>& pixels, const std::vector<Rgb24>& reserved) {
    std::vector<Rgb24> rgb(pixels.size());
    std::unordered_map<std::uint32_t, double> histogram;
    std::unordered_map<std::uint32_t, bool> isReserved;
    for (const Rgb24& r : reserved) isReserved[Key(r)] = true;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgb[i] = ToRgb24(pixels[i]);
        // Pixels of a reserved colour need no further entry, so they do not influence the choice
        // of the others.
        if (!isReserved.count(Key(rgb[i]))) histogram[Key(rgb[i])] += 1;
    }
    std::vector<Entry> colors;
    colors.reserve(histogram.size());
    for (const auto& [key, count] : histogram)
        colors.push_back(
            Entry{{static_cast<float>(key >> 16), static_cast<float>((key >> 8) & 0xFF),
                   static_cast<float>(key & 0xFF)},
                  count});

    const std::size_t free = 256 - reserved.size();
    std::vector<Rgb24> chosen;
    // With few enough colours each gets its own entry and is kept exactly.
    if (colors.size() <= free) {
        for (const Entry& e : colors)
            chosen.push_back(Rgb24{static_cast<std::uint8_t>(e.c[0]),
                                   static_cast<std::uint8_t>(e.c[1]),
                                   static_cast<std::uint8_t>(e.c[2])});
    } else {
        // Median cut: split the box with the largest squared error at the weighted median
        // of its widest-spread channel.
        struct Range {
            std::size_t begin, end;
            double error;
            int axis;
        };
        auto measure = [&](std::size_t b, std::size_t e) {
            double w = 0, mean[3] = {0, 0, 0}, var[3] = {0, 0, 0};
            for (std::size_t i = b; i < e; ++i) {
                w += colors[i].weight;
                for (int k = 0; k < 3; ++k) mean[k] += colors[i].c[k] * colors[i].weight;
            }
            for (double& m : mean) m /= w;
            for (std::size_t i = b; i < e; ++i)
                for (int k = 0; k < 3; ++k)
                    var[k] +=
                        colors[i].weight * (colors[i].c[k] - mean[k]) * (colors[i].c[k] - mean[k]);
            const int axis = static_cast<int>(std::max_element(var, var + 3) - var);
            // A range with a single colour reports no error, so it is never chosen for splitting.
            return Range{b, e, e - b > 1 ? var[0] + var[1] + var[2] : 0.0, axis};
        };
        std::vector<Range> boxes{measure(0, colors.size())};
        while (boxes.size() < free) {
            auto it =
                std::max_element(boxes.begin(), boxes.end(),
                                 [](const Range& a, const Range& b) { return a.error < b.error; });
            if (it->error <= 0) break;
            // A copy, because *it is overwritten by the first half before box.end is used for the
            // second.
            Range box = *it;
            const int axis = box.axis;
            // Sorting moves colours only within this range, so the bounds of the other boxes stay
            // valid.
            std::sort(colors.begin() + static_cast<std::ptrdiff_t>(box.begin),
                      colors.begin() + static_cast<std::ptrdiff_t>(box.end),
                      [axis](const Entry& a, const Entry& b) { return a.c[axis] < b.c[axis]; });
            double total = 0;
            for (std::size_t i = box.begin; i < box.end; ++i) total += colors[i].weight;
            double run = 0;
            std::size_t cut = box.begin + 1;
            // Stops one short of the end so that both halves hold a colour. Weights 5, 1, 1, 1
            // total 8, and the first already reaches 4, so the cut falls right after it.
            for (std::size_t i = box.begin; i < box.end - 1; ++i) {
                run += colors[i].weight;
                cut = i + 1;
                if (run >= total / 2) break;
            }
            *it = measure(box.begin, cut);
            // Comes after the write through it, since growing the vector may invalidate the
            // iterator.
            boxes.push_back(measure(cut, box.end));
        }
        // Box means, then k-means rounds over the picture's colours.
        std::vector<Rgb24> centers;
        for (const Range& box : boxes) {
            double sum[3] = {0, 0, 0}, w = 0;
            for (std::size_t i = box.begin; i < box.end; ++i) {
                for (int k = 0; k < 3; ++k) sum[k] += colors[i].c[k] * colors[i].weight;
                w += colors[i].weight;
            }
            for (double& s : sum) s /= w;
            centers.push_back(Round(sum));
        }
        // Each round gives every colour to its nearest centre, then moves the centres to the
        // weighted mean of what they received. A centre that received nothing stays where it was.
        for (int round = 0; round < 4; ++round) {
            std::vector<std::array<double, 4>> acc(centers.size(), {0, 0, 0, 0});
            for (const Entry& e : colors) {
                std::size_t best = 0;
                float bestD = std::numeric_limits<float>::max();
                for (std::size_t j = 0; j < centers.size(); ++j) {
                    const float d = Distance2(e.c, centers[j]);
                    if (d < bestD) bestD = d, best = j;
                }
                for (int k = 0; k < 3; ++k) acc[best][k] += e.c[k] * e.weight;
                acc[best][3] += e.weight;
            }
            for (std::size_t j = 0; j < centers.size(); ++j)
                if (acc[j][3] > 0) {
                    double mean[3] = {acc[j][0] / acc[j][3], acc[j][1] / acc[j][3],
                                      acc[j][2] / acc[j][3]};
                    centers[j] = Round(mean);
                }
        }
        chosen = centers;
    }
    // Ordered palette: reserved entries first, the rest by lightness.
    std::sort(chosen.begin(), chosen.end(), [](const Rgb24& a, const Rgb24& b) {
        // Green counts most: pure green scores 1530, red 765 and blue 255.
        return 3 * a.r + 6 * a.g + a.b < 3 * b.r + 6 * b.g + b.b;
    });
    Indexed out;
    std::size_t n = 0;
    for (const Rgb24& r : reserved) out.palette[n++] = r;
    for (const Rgb24& c : chosen) out.palette[n++] = c;
    // Entries from here on were not filled and must not be matched.
    const std::size_t used = n;
    std::unordered_map<std::uint32_t, std::uint8_t> cache;
    out.pixels.resize(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        const std::uint32_t key = Key(rgb[i]);
        auto hit = cache.find(key);
        // The palette is searched once per distinct colour; further pixels of that colour reuse
        // the index.
        if (hit == cache.end()) {
            const float c[3] = {static_cast<float>(rgb[i].r), static_cast<float>(rgb[i].g),
                                static_cast<float>(rgb[i].b)};
            std::size_t best = 0;
            float bestD = std::numeric_limits<float>::max();
            for (std::size_t j = 0; j < used; ++j) {
                const float d = Distance2(c, out.palette[j]);
                // Strictly less keeps the lowest index on a tie, so an exact reserved colour
                // always finds its own value among the first entries.
                if (d < bestD) bestD = d, best = j;
            }
            hit = cache.emplace(key, static_cast<std::uint8_t>(best)).first;
        }
        out.pixels[i] = hit->second;
    }
    return out;
}

}  // namespace qp::tools
