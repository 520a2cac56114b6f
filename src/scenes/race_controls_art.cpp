/*
 * Paints icons pixel by pixel and puts them in the sprite registry under fixed names. Each drawing
 * function starts from a transparent Picture, lays shapes on it from back to front and takes the
 * result out with Done. A shape is a function that returns a point's signed distance from its
 * edge, so rings and borders are plain arithmetic on other distances, and Fill turns the distance
 * into a smooth edge. RegisterRaceControlArt pairs the names with the functions, and Add runs a
 * function only when the registry lacks its name. Coordinates are in pixels with y running down.
 */
#include "scenes/race_controls_art.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/render/sprite_registry.h"

namespace torvex::race_art {
namespace {

constexpr float kPi = 3.14159265f;
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGlass{0.02f, 0.03f, 0.05f, 0.55f};  // the dark see-through ground of a control

/// A picture painted in layers of shapes given by their signed distance (px, negative inside).
class Picture {
public:
    Picture(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), Color{0, 0, 0, 0}) {}

    /// Paints `color(x, y)` over what is there, edges smoothed over `soft` px.
    template <class Shape, class Paint>
    void Fill(Shape shape, Paint color, float soft = 1) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                // Shapes are sampled at pixel centres, so a box edge on a whole coordinate falls
                // between two pixels and stays crisp.
                const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
                // Half covered on the edge itself. With `soft` 1 a pixel is full from 0.5 px
                // inside and empty from 0.5 px outside; with `soft` 8 the fade runs from 4 px
                // inside to 4 px outside.
                const float cover = std::clamp(0.5f - shape(fx, fy) / soft, 0.0f, 1.0f);
                if (cover <= 0) continue;
                Color c = color(fx, fy);
                Over(px_[static_cast<size_t>(y * w_ + x)], c, c.a * cover);
            }
    }
    // This overload also takes the braced colours used below: a braced list cannot be deduced as
    // `Paint`, but it can initialise a Color.
    template <class Shape>
    void Fill(Shape shape, Color c, float soft = 1) {
        Fill(shape, [c](float, float) { return c; }, soft);
    }
    RgbaImage Done() const {
        RgbaImage img(w_, h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) img.Set(x, y, px_[static_cast<size_t>(y * w_ + x)]);
        return img;
    }

private:
    static void Over(Color& dst, const Color& src, float a) {
        // Colours are stored without their alpha multiplied in, so the mix is divided by the
        // resulting alpha. White at 0.5 over black at 0.5 gives alpha 0.75 and a grey of 0.5 /
        // 0.75 = 0.67.
        const float out = a + dst.a * (1 - a);
        // Two fully transparent layers would make `mix` divide by zero.
        if (out <= 0) return;
        auto mix = [&](float s, float d) { return (s * a + d * dst.a * (1 - a)) / out; };
        dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), out};
    }
    int w_, h_;
    std::vector<Color> px_;
};

// Signed distances.
auto Circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
auto Ring(float cx, float cy, float r, float halfWidth) {
    // `r` is the middle of the band: radius 30 with half width 7 covers radii 23 to 37.
    return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - halfWidth; };
}
auto Box(float cx, float cy, float hw, float hh, float round) {
    return [=](float x, float y) {
        // `hw` and `hh` are half sizes that already include the rounding, so a larger `round` cuts
        // the corners without growing the box.
        const float qx = std::abs(x - cx) - hw + round, qy = std::abs(y - cy) - hh + round;
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - round;
    };
}
/// The band `width` wide just inside a shape's edge.
template <class Shape>
auto Border(Shape shape, float width) {
    // For a width of 4, a distance of -2 becomes -2 (the middle of the band), 0 and -4 both become
    // 0 (its two edges), and -5 becomes 1, which is outside again.
    return [=](float x, float y) { return std::abs(shape(x, y) + width / 2) - width / 2; };
}
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // The nearest point's place along the segment, held to its ends, which is what rounds a
    // stroke's ends. The two ends must differ, as their squared distance is the divisor.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}
/// A stroke through the points, `halfWidth` each side, with round ends and joins.
auto Stroke(std::vector<float> points, float halfWidth) {
    return [points = std::move(points), halfWidth](float x, float y) {
        float d = 1e9f;
        // The points are a flat list of x, y pairs: six numbers make two segments, starting at 0
        // and 2. With fewer than four numbers the distance stays huge and nothing is painted.
        for (size_t i = 0; i + 3 < points.size(); i += 2)
            d = std::min(d, SegmentDistance(x, y, points[i], points[i + 1], points[i + 2], points[i + 3]));
        return d - halfWidth;
    };
}
/// A triangle, its corners rounded by `round`.
auto Triangle(float ax, float ay, float bx, float by, float cx, float cy, float round) {
    return [=](float x, float y) {
        const float e[3][4] = {{ax, ay, bx, by}, {bx, by, cx, cy}, {cx, cy, ax, ay}};
        float d = 1e9f;
        int inside = 0;
        for (const auto& s : e) {
            d = std::min(d, SegmentDistance(x, y, s[0], s[1], s[2], s[3]));
            const float cross = (s[2] - s[0]) * (y - s[1]) - (s[3] - s[1]) * (x - s[0]);
            inside += cross > 0 ? 1 : -1;
        }
        // A sum of 3 or -3 means the point is on the same side of all three edges, so the corners
        // may be given in either turning direction. Taking off `round` grows the shape outwards by
        // that much.
        return (std::abs(inside) == 3 ? -d : d) - round;
    };
}
template <class A, class B>
auto Union(A a, B b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Color Lerp(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

/// A round control: the dark glass disc with its light rim.
void RoundGround(Picture& p, float size) {
    const float c = size / 2;
    p.Fill(Circle(c, c, c - 3), {0.02f, 0.03f, 0.05f, 0.62f});
    p.Fill(Ring(c, c, c - 5, 1.8f), {1, 1, 1, 0.85f});
}

RgbaImage PauseIcon() {
    Picture p(128, 128);
    RoundGround(p, 128);
    p.Fill(Box(51, 64, 8, 23, 3), kWhite);
    p.Fill(Box(77, 64, 8, 23, 3), kWhite);
    return p.Done();
}

RgbaImage ResetIcon() {
    Picture p(128, 128);
    RoundGround(p, 128);
    // A circle of arrow running round from the head, open where the head points.
    const float c = 64, r = 27;
    // Angles run anticlockwise from the right, so the gap of 70 degrees lies on the right, from
    // 330 through 0 to 40.
    const float from = 40 * kPi / 180, to = 330 * kPi / 180;
    auto at = [&](float a) { return std::pair{c + r * std::cos(a), c - r * std::sin(a)}; };
    auto arc = [=](float x, float y) {
        float a = std::atan2(c - y, x - c);
        // atan2 gives -180 to 180 degrees; the shift makes straight down 270 instead of -90, so it
        // falls within the range tested next.
        if (a < 0) a += 2 * kPi;
        if (a >= from && a <= to) return std::abs(std::hypot(x - c, y - c) - r) - 5.5f;
        // In the gap the nearest arc end counts, which gives the stroke round ends.
        auto [ax, ay] = at(from);
        auto [bx, by] = at(to);
        return std::min(std::hypot(x - ax, y - ay), std::hypot(x - bx, y - by)) - 5.5f;
    };
    p.Fill(arc, kWhite);
    auto [ex, ey] = at(from);
    // The head points on round the circle, clockwise on screen.
    const float tx = std::sin(from), ty = std::cos(from);  // image y runs down
    // The outward direction at the arc's end. The head reaches 16 px ahead along the tangent and
    // 13 px to each side, its base set 3 px back so that it overlaps the stroke.
    const float nx = std::cos(from), ny = -std::sin(from);
    p.Fill(Triangle(ex + tx * 16, ey + ty * 16, ex + nx * 13 - tx * 3, ey + ny * 13 - ty * 3, ex - nx * 13 - tx * 3,
                    ey - ny * 13 - ty * 3, 1.5f),
           kWhite);
    return p.Done();
}

enum class Drs { NotAvailable, Available, On };
RgbaImage DrsBadge(Drs state) {
    Picture p(192, 96);
    auto badge = Box(96, 48, 86, 40, 20);
    switch (state) {
        case Drs::NotAvailable:
            p.Fill(badge, {0.1f, 0.11f, 0.14f, 0.78f});
            p.Fill(Border(badge, 4), {0.5f, 0.52f, 0.58f, 0.9f});
            break;
        case Drs::Available:
            p.Fill(badge, {0.03f, 0.2f, 0.08f, 0.88f});
            p.Fill(Border(badge, 5), {0.3f, 1.0f, 0.45f, 1});
            break;
        case Drs::On:
            // Painted first, so the opaque badge leaves just the halo showing. It spans y 4 to 92
            // and fades 4 px further, which exactly reaches the picture's top and bottom.
            p.Fill(Box(96, 48, 90, 44, 24), {0.3f, 1.0f, 0.5f, 0.45f}, 8);  // the glow
            p.Fill(badge, [](float, float y) {
                // The badge spans y 8 to 88, so the blend runs from 0 at its top to 1 at its
                // bottom.
                return Lerp({0.25f, 0.95f, 0.45f, 1}, {0.04f, 0.55f, 0.2f, 1}, (y - 8) / 80);
            });
            p.Fill(Border(badge, 4), kWhite);
            break;
    }
    return p.Done();
}

// The bar's pictures are 10:1, the fill drawn a little inside the back's rim.
RgbaImage DamageBack() {
    Picture p(320, 32);
    auto bar = Box(160, 16, 158, 14, 10);
    p.Fill(bar, {0.04f, 0.05f, 0.07f, 0.82f});
    p.Fill(Border(bar, 2.5f), {1, 1, 1, 0.55f});
    return p.Done();
}

RgbaImage DamageFill(Color left, Color right) {
    Picture p(320, 32);
    // Spans 6 to 314 across, while the back's rim ends at 4.5, so 1.5 px of the dark ground shows
    // between them. The blend follows the picture's full width.
    p.Fill(Box(160, 16, 154, 10, 7), [=](float x, float) { return Lerp(left, right, x / 320); });
    p.Fill(Box(160, 11, 148, 3, 3), {1, 1, 1, 0.22f});  // a light along the top
    return p.Done();
}

/// A pad-shaped control `w` × `h` with a rim of `rim`.
Picture Pad(int w, int h, Color rim) {
    Picture p(w, h);
    const float cx = static_cast<float>(w) / 2, cy = static_cast<float>(h) / 2;
    // The rounding follows the shorter side: 25.6 px for a 160 × 192 pad, 15.36 px for 192 × 96.
    auto pad = Box(cx, cy, cx - 5, cy - 5, std::min(cx, cy) * 0.32f);
    p.Fill(pad, kGlass);
    p.Fill(Border(pad, 4), rim);
    return p;
}

RgbaImage SteerArrow(bool left) {
    Picture p = Pad(160, 160, {1, 1, 1, 0.8f});
    // The two arrows mirror each other about x = 80: 44 and 116, 106 and 54.
    const float tip = left ? 44 : 116, back = left ? 106 : 54;
    p.Fill(Triangle(tip, 80, back, 44, back, 116, 5), {1, 1, 1, 0.92f});
    return p.Done();
}

RgbaImage Throttle() {
    Picture p = Pad(160, 192, {0.35f, 0.95f, 0.45f, 0.95f});
    // Two chevrons 32 px apart, pointing up because the apex has the smaller y.
    for (float apex : {50.0f, 82.0f}) p.Fill(Stroke({50, apex + 30, 80, apex, 110, apex + 30}, 8), {1, 1, 1, 0.92f});
    return p.Done();
}

RgbaImage Brake() {
    Picture p = Pad(160, 160, {1.0f, 0.38f, 0.32f, 0.95f});
    // A brake disc: the rim and the hub.
    p.Fill(Ring(80, 66, 30, 7), {1, 1, 1, 0.92f});
    p.Fill(Circle(80, 66, 9), {1, 1, 1, 0.92f});
    return p.Done();
}

RgbaImage Reverse() {
    Picture p = Pad(192, 96, {0.55f, 0.75f, 1.0f, 0.95f});
    // A chevron pointing down, kept within the left third of the pad.
    p.Fill(Stroke({22, 40, 38, 57, 54, 40}, 6.5f), {1, 1, 1, 0.92f});
    return p.Done();
}

RgbaImage CheckMark() {
    Picture p(64, 64);
    p.Fill(Circle(32, 32, 29), {0.16f, 0.74f, 0.34f, 1});
    p.Fill(Ring(32, 32, 28, 1.5f), kWhite);
    p.Fill(Stroke({18, 33, 28, 43, 46, 22}, 4.5f), kWhite);
    return p.Done();
}

RgbaImage Coin() {
    Picture p(128, 128);
    p.Fill(Circle(64, 64, 58), [](float x, float y) {
        return Lerp({1.0f, 0.86f, 0.36f, 1}, {0.86f, 0.58f, 0.1f, 1}, (x + y) / 256);
    });
    p.Fill(Ring(64, 64, 47, 3.5f), {0.72f, 0.47f, 0.06f, 1});
    p.Fill(Box(64, 64, 8, 25, 6), {0.76f, 0.5f, 0.07f, 1});
    p.Fill(Circle(46, 42, 20), {1, 1, 1, 0.28f}, 16);  // a shine, top left
    return p.Done();
}

// A picture already registered under the name is kept, and calling again draws nothing new. `draw`
// is a plain function pointer, so the lambdas passed to it cannot capture anything.
void Add(std::string_view name, RgbaImage (*draw)()) {
    if (!Sprites().Has(name)) Sprites().Register(std::string(name), draw());
}

}  // namespace

void RegisterRaceControlArt() {
    Add(kPause, PauseIcon);
    Add(kReset, ResetIcon);
    Add(kDrsNotAvailable, [] { return DrsBadge(Drs::NotAvailable); });
    Add(kDrsAvailable, [] { return DrsBadge(Drs::Available); });
    Add(kDrsOn, [] { return DrsBadge(Drs::On); });
    Add(kDamageBack, DamageBack);
    Add(kDamageLow, [] { return DamageFill({0.12f, 0.62f, 0.28f, 1}, {0.4f, 0.95f, 0.45f, 1}); });
    Add(kDamageMedium, [] { return DamageFill({0.88f, 0.45f, 0.04f, 1}, {1.0f, 0.8f, 0.2f, 1}); });
    Add(kDamageHard, [] { return DamageFill({0.7f, 0.04f, 0.04f, 1}, {1.0f, 0.3f, 0.18f, 1}); });
    Add(kSteerLeft, [] { return SteerArrow(true); });
    Add(kSteerRight, [] { return SteerArrow(false); });
    Add(kThrottle, Throttle);
    Add(kBrake, Brake);
    Add(kReverse, Reverse);
    Add(kCheck, CheckMark);
    Add(kCoin, Coin);
}

}  // namespace torvex::race_art
