#include "scenes/house_ad.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frontend/ads_controller.h"
#include "platform/engine/assert.h"
#include "platform/engine/scene.h"
#include "platform/render/sprite_registry.h"

namespace torvex {
namespace {

struct P {
    float x = 0, y = 0;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y; }

/// Distance from p to the segment a-b.
float Segment(P p, P a, P b) {
    const P pa = p - a, ba = b - a;
    const float t = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-6f), 0.0f, 1.0f);
    return std::hypot(pa.x - ba.x * t, pa.y - ba.y * t);
}

/// Signed distance to a closed polygon (negative inside).
float Polygon(P p, const std::vector<P>& v) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        d = std::min(d, Segment(p, v[i], v[j]));
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

/// Signed distance to a rectangle with rounded corners.
float RoundBox(P p, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float qx = std::abs(p.x - cx) - ((x1 - x0) / 2 - radius), qy = std::abs(p.y - cy) - ((y1 - y0) / 2 - radius);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

/// A picture in floats, painted in design units (a 1600 × 900 card) scaled to its pixels.
class Canvas {
public:
    Canvas(int width, int height) : w_(width), h_(height), scale_(static_cast<float>(width) / 1600.0f), px_(static_cast<size_t>(width * height)) {}

    /// Every pixel from `shade(p)`, p in design units.
    template <class F>
    void Shade(F&& shade) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) px_[Index(x, y)] = shade(Design(x, y));
    }

    /// `c` where the signed distance `d(p)` (design units, negative inside) is below zero, inside
    /// the box (design units); `soft` widens the edge (design units) for shadows and glows.
    template <class D>
    void Fill(float x0, float y0, float x1, float y1, Color c, D&& d, float soft = 0) {
        const float edge = std::max(soft * scale_, 1.0f);  // (px)
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0 * scale_)) - 1);
        const int iy0 = std::max(0, static_cast<int>(std::floor(y0 * scale_)) - 1);
        const int ix1 = std::min(w_, static_cast<int>(std::ceil(x1 * scale_)) + 1);
        const int iy1 = std::min(h_, static_cast<int>(std::ceil(y1 * scale_)) + 1);
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                const float a = std::clamp(0.5f - d(Design(x, y)) * scale_ / edge, 0.0f, 1.0f) * c.a;
                if (a <= 0) continue;
                Color& dst = px_[Index(x, y)];
                dst = {dst.r + (c.r - dst.r) * a, dst.g + (c.g - dst.g) * a, dst.b + (c.b - dst.b) * a, a + dst.a * (1 - a)};
            }
    }

    void Polygon(const std::vector<P>& v, Color c, float soft = 0) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (P q : v) x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        const float m = soft + 2;
        Fill(x0 - m, y0 - m, x1 + m, y1 + m, c, [&v](P p) { return torvex::Polygon(p, v); }, soft);
    }
    void Circle(P c, float r, Color col, float soft = 0) {
        const float m = r + soft + 2;
        Fill(c.x - m, c.y - m, c.x + m, c.y + m, col, [c, r](P p) { return std::hypot(p.x - c.x, p.y - c.y) - r; }, soft);
    }
    void Ring(P c, float r, float width, Color col) {
        const float m = r + width + 2;
        Fill(c.x - m, c.y - m, c.x + m, c.y + m, col,
             [c, r, width](P p) { return std::abs(std::hypot(p.x - c.x, p.y - c.y) - r) - width / 2; });
    }
    /// A line through `pts` of `width`, with round ends and joints.
    void Stroke(const std::vector<P>& pts, float width, Color c, float soft = 0) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (P q : pts) x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        const float m = width + soft + 2;
        Fill(x0 - m, y0 - m, x1 + m, y1 + m, c, [&pts, width](P p) {
            float d = 1e9f;
            for (size_t i = 1; i < pts.size(); ++i) d = std::min(d, Segment(p, pts[i - 1], pts[i]));
            return d - width / 2;
        }, soft);
    }

    /// Straight alpha, cut to the card's rounded corners.
    RgbaImage Image(float cornerRadius) const {
        RgbaImage img(w_, h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                Color c = px_[Index(x, y)];
                c.a *= std::clamp(0.5f - RoundBox(Design(x, y), 0, 0, 1600, 900, cornerRadius) * scale_, 0.0f, 1.0f);
                img.Set(x, y, c);
            }
        return img;
    }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); }
    P Design(int x, int y) const { return {(static_cast<float>(x) + 0.5f) / scale_, (static_cast<float>(y) + 0.5f) / scale_}; }

    int w_, h_;
    float scale_;  // px per design unit
    std::vector<Color> px_;
};

// Lettering: each glyph is strokes on a grid 6 high (0 at the top) and `width` wide, drawn
// with round ends; the corners are cut at 45 degrees, the game's squared racing type.
struct Glyph {
    char c;
    float width;
    const char* strokes;  // polylines split by '|', points by ' ', "x,y"
};

constexpr Glyph kGlyphs[] = {
    {'A', 4, "0,6 0,1 1,0 3,0 4,1 4,6|0,3.4 4,3.4"},
    {'B', 4, "0,0 3,0 4,1 4,2 3,3 4,4 4,5 3,6 0,6 0,0|0,3 3,3"},
    {'C', 4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', 4, "0,0 3,0 4,1 4,5 3,6 0,6 0,0"},
    {'E', 4, "4,0 0,0 0,6 4,6|0,3 3,3"},
    {'F', 4, "4,0 0,0 0,6|0,3 3,3"},
    {'G', 4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.2 2.2,3.2"},
    {'H', 4, "0,0 0,6|4,0 4,6|0,3 4,3"},
    {'I', 0, "0,0 0,6"},
    {'K', 4, "0,0 0,6|4,0 1.2,3 4,6|0,3 1.2,3"},
    {'L', 4, "0,0 0,6 4,6"},
    {'M', 5, "0,6 0,0 2.5,3.2 5,0 5,6"},
    {'N', 4, "0,6 0,0 4,6 4,0"},
    {'O', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', 4, "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {'R', 4, "0,6 0,0 3,0 4,1 4,2 3,3 0,3|2,3 4,6"},
    {'S', 4, "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', 4, "0,0 4,0|2,0 2,6"},
    {'U', 4, "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', 4, "0,0 2,6 4,0"},
    {'W', 5, "0,0 1.2,6 2.5,2.6 3.8,6 5,0"},
    {'X', 4, "0,0 4,6|4,0 0,6"},
    {'Y', 4, "0,0 2,3 4,0|2,3 2,6"},
    {'0', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'1', 2, "0,1 1.2,0 1.2,6"},
    {'2', 4, "0,1 1,0 3,0 4,1 4,2.4 0,6 4,6"},
    {'3', 4, "0,1 1,0 3,0 4,1 4,2 3,3 4,4 4,5 3,6 1,6 0,5|1.5,3 3,3"},
    {'4', 4, "3,6 3,0 0,4 4,4"},
    {'5', 4, "4,0 0,0 0,3 3,3 4,4 4,5 3,6 0,6"},
    {'6', 4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', 4, "0,0 4,0 1.5,6"},
    {'8', 4, "1,0 3,0 4,1 4,2 3,3 4,4 4,5 3,6 1,6 0,5 0,4 1,3 0,2 0,1 1,0|1,3 3,3"},
    {'9', 4, "0,5 1,6 3,6 4,5 4,1 3,0 1,0 0,1 0,2 1,3 4,3"},
};

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

std::vector<std::vector<P>> Strokes(const Glyph& g) {
    std::vector<std::vector<P>> lines(1);
    const std::string s = g.strokes;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '|') {
            lines.emplace_back();
            ++i;
        } else if (s[i] == ' ') {
            ++i;
        } else {
            size_t used = 0;
            const float x = std::stof(s.substr(i), &used);
            i += used + 1;  // and the comma
            const float y = std::stof(s.substr(i), &used);
            i += used;
            lines.back().push_back({x, y});
        }
    }
    return lines;
}

struct Type {
    float height;         ///< (design units) of a capital
    float weight;         ///< (design units) stroke width
    float slant = 0.22f;  ///< sideways lean per unit of height
    float tracking = 1.7f;  ///< (grid units) between letters
    Color color{1, 1, 1, 1};
};

float Advance(char c, const Type& t) {
    const float u = t.height / 6;
    if (c == ' ') return 2.6f * u;
    const Glyph* g = FindGlyph(c);
    return g ? (g->width + t.tracking) * u : 0;
}

float Measure(const std::string& text, const Type& t) {
    float w = 0;
    for (char c : text) w += Advance(c, t);
    return text.empty() ? 0 : w - t.tracking * t.height / 6;
}

/// `text` (capitals, digits, spaces) with its top left at x, y; the shadow first when asked.
float Write(Canvas& canvas, const std::string& text, float x, float y, const Type& t, float shadow = 0) {
    const float u = t.height / 6;
    for (char c : text) {
        const Glyph* g = FindGlyph(c);
        TORVEX_ASSERT(g || c == ' ', "the card's lettering has every character it writes");
        if (g) {
            for (auto line : Strokes(*g)) {
                for (P& q : line) q = {x + q.x * u + (6 - q.y) * u * t.slant, y + q.y * u};
                if (shadow > 0) {
                    std::vector<P> under = line;
                    for (P& q : under) q = {q.x + shadow * 0.5f, q.y + shadow};
                    canvas.Stroke(under, t.weight, {0, 0, 0, 0.45f}, shadow);
                }
                canvas.Stroke(line, t.weight, t.color);
            }
        }
        x += Advance(c, t);
    }
    return x;
}

// The palette: the widgets' dark glass and racing red-orange, with gold for the prize.
constexpr Color kNight{0.035f, 0.045f, 0.085f, 1};
constexpr Color kDusk{0.13f, 0.05f, 0.08f, 1};
constexpr Color kAccent{0.93f, 0.30f, 0.16f, 1};
constexpr Color kGold{1.0f, 0.78f, 0.22f, 1};
constexpr Color kInk{1, 1, 1, 1};
constexpr Color kCarbon{0.025f, 0.028f, 0.04f, 1};

/// An open-wheel car seen from the side, nose to the left, its wheels on `groundY`; `s` design
/// units per metre.
void Car(Canvas& c, float noseX, float groundY, float s) {
    auto at = [&](std::vector<P> v) {
        for (P& q : v) q = {noseX + q.x * s, groundY - q.y * s};
        return v;
    };
    auto point = [&](float x, float y) { return P{noseX + x * s, groundY - y * s}; };
    // A soft shadow on the road, then the body and wings in carbon.
    c.Fill(noseX - 0.3f * s, groundY - 0.2f * s, noseX + 5.3f * s, groundY + 0.3f * s, {0, 0, 0, 0.55f},
           [&](P p) { return RoundBox(p, noseX, groundY - 0.06f * s, noseX + 5.0f * s, groundY + 0.08f * s, 0.07f * s); },
           0.25f * s);
    const std::vector<P> body = at({{0.18f, 0.22f}, {0.24f, 0.31f}, {1.00f, 0.43f}, {1.70f, 0.55f}, {2.08f, 0.60f},
                                    {2.16f, 0.67f}, {2.72f, 0.69f}, {2.82f, 0.96f}, {2.97f, 1.06f}, {3.17f, 1.03f},
                                    {3.42f, 0.87f}, {4.32f, 0.63f}, {4.47f, 0.50f}, {4.50f, 0.20f}, {4.30f, 0.11f},
                                    {1.80f, 0.09f}, {1.40f, 0.15f}, {0.90f, 0.19f}});
    const std::vector<P> sidepod = at({{2.25f, 0.12f}, {2.42f, 0.50f}, {2.75f, 0.57f}, {3.60f, 0.52f}, {4.20f, 0.30f}, {4.22f, 0.12f}});
    const std::vector<P> frontWing = at({{0.0f, 0.05f}, {0.95f, 0.05f}, {0.95f, 0.12f}, {0.30f, 0.17f}, {0.12f, 0.36f}, {0.0f, 0.36f}});
    const std::vector<P> rearWing = at({{4.38f, 0.34f}, {4.86f, 0.34f}, {4.93f, 1.06f}, {4.43f, 1.06f}});
    for (const auto* part : {&frontWing, &sidepod, &body, &rearWing}) c.Polygon(*part, kCarbon);
    // Light along the top edges, as from a low sun ahead.
    c.Stroke(at({{0.24f, 0.31f}, {1.00f, 0.43f}, {1.70f, 0.55f}, {2.08f, 0.60f}}), 0.028f * s, {1, 1, 1, 0.75f});
    c.Stroke(at({{2.82f, 0.96f}, {2.97f, 1.06f}, {3.17f, 1.03f}, {3.42f, 0.87f}, {4.32f, 0.63f}}), 0.028f * s, {1, 1, 1, 0.6f});
    c.Stroke(at({{4.43f, 1.06f}, {4.93f, 1.06f}}), 0.05f * s, {1, 1, 1, 0.7f});
    c.Stroke(at({{0.0f, 0.36f}, {0.12f, 0.36f}}), 0.04f * s, {1, 1, 1, 0.6f});
    // A stripe of the livery along the side.
    c.Stroke(at({{0.7f, 0.30f}, {1.7f, 0.42f}, {2.5f, 0.45f}, {3.9f, 0.40f}}), 0.06f * s, kAccent);
    // The driver: helmet, visor, and the halo over him.
    c.Circle(point(2.44f, 0.78f), 0.15f * s, kGold);
    c.Polygon(at({{2.32f, 0.80f}, {2.52f, 0.80f}, {2.50f, 0.73f}, {2.32f, 0.73f}}), kCarbon);
    c.Stroke(at({{2.12f, 0.68f}, {2.30f, 0.88f}, {2.62f, 0.92f}, {2.80f, 0.80f}}), 0.07f * s, kCarbon);
    // The wheels: tyre, a coloured band on the sidewall, the rim.
    for (auto [x, r] : {std::pair{0.98f, 0.33f}, std::pair{3.98f, 0.36f}}) {
        const P hub = point(x, r);
        c.Circle(hub, r * s, {0.01f, 0.01f, 0.015f, 1});
        c.Ring(hub, r * 0.8f * s, 0.035f * s, kGold);
        c.Circle(hub, r * 0.58f * s, {0.18f, 0.19f, 0.22f, 1});
        c.Ring(hub, r * 0.58f * s, 0.02f * s, {0.55f, 0.57f, 0.62f, 1});
        c.Circle(hub, r * 0.16f * s, {0.6f, 0.62f, 0.66f, 1});
    }
}

void Paint(Canvas& c) {
    // Night sky to a warm horizon, and a glow behind the car.
    c.Shade([](P p) {
        const float t = std::clamp(p.y / 900.0f, 0.0f, 1.0f);
        Color base = Mix(kNight, kDusk, t * t);
        const float glow = std::exp(-std::hypot((p.x - 1150) / 520, (p.y - 700) / 260));
        return Mix(base, kAccent, 0.55f * glow);
    });
    // The accent band the car races along, and thin pinstripes above it.
    c.Polygon({{520, 900}, {1600, 900}, {1600, 610}, {760, 760}}, {kAccent.r, kAccent.g, kAccent.b, 0.92f});
    c.Stroke({{700, 742}, {1620, 578}}, 6, {1, 1, 1, 0.85f});
    c.Stroke({{660, 712}, {1620, 541}}, 3, {1, 1, 1, 0.45f});
    // A chequered strip along the bottom, fading from the right.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 40; ++col) {
            if ((row + col) % 2) continue;
            const float x = static_cast<float>(col) * 40, y = 860 - static_cast<float>(row) * 40 + 40;
            const float fade = std::clamp((x - 300) / 1000, 0.0f, 1.0f);
            if (fade <= 0) continue;
            c.Fill(x, y - 40, x + 40, y, {1, 1, 1, 0.9f * fade}, [x, y](P p) { return RoundBox(p, x, y - 40, x + 40, y, 0); });
        }
    // Speed streaks trailing the car.
    const float streaks[][3] = {{688, 1372, 1600}, {718, 1390, 1560}, {748, 1380, 1600}, {776, 1400, 1540}};
    for (const auto& s : streaks)
        c.Fill(s[1], s[0] - 4, s[2], s[0] + 4, {1, 1, 1, 0.55f}, [&s](P p) {
            const float along = std::clamp((p.x - s[1]) / (s[2] - s[1]), 0.0f, 1.0f);
            return Segment(p, {s[1], s[0]}, {s[2], s[0]}) - 3.0f * (1 - along) + along * 1.5f;
        });
    Car(c, 640, 805, 140);

    // The words, top left.
    const float left = 90;
    Write(c, "TORVEX", left, 70, {150, 26, 0.22f, 1.5f, kInk}, 8);
    c.Polygon({{left + 8, 258}, {left + 560, 258}, {left + 552, 270}, {left, 270}}, kAccent);
    Write(c, "THE CHAMPIONSHIP", left + 4, 300, {34, 6.5f, 0.22f, 2.6f, kAccent}, 3);
    Write(c, "21 ROUNDS", left, 378, {104, 17, 0.22f, 1.6f, kInk}, 6);
    const Type prize{48, 8.5f, 0.22f, 1.8f, kGold};
    const float x = Write(c, "1000 COINS ", left, 530, prize, 4);
    Write(c, "FOR THE CHAMPION", x, 530, {48, 8.5f, 0.22f, 1.8f, kInk}, 4);

    // The call to play, bottom left: white type on the accent, in a slanted tag.
    const Type call{40, 8, 0.22f, 2.2f, kInk};
    const float w = Measure("RACE NOW", call);
    c.Polygon({{left + 18, 652}, {left + w + 76, 652}, {left + w + 58, 742}, {left, 742}}, {0, 0, 0, 0.5f}, 10);
    c.Polygon({{left + 14, 640}, {left + w + 72, 640}, {left + w + 54, 730}, {left - 4, 730}}, kAccent);
    Write(c, "RACE NOW", left + 30, 665, call);
}

}  // namespace

namespace house_ad {

RgbaImage DrawCard(int width) {
    Canvas canvas(width, width * 9 / 16);
    Paint(canvas);
    return canvas.Image(36);
}

void RegisterCardArt() {
    if (!Sprites().Has(kCardSprite)) Sprites().Register(std::string(kCardSprite), DrawCard(1600));
}

}  // namespace house_ad

void AddHouseAdvert(Scene& scene) {
    scene.CreateObject("Ads").AddComponent<AdsController>();
    scene.AddVisuals(house_ad::RegisterCardArt);
}

}  // namespace torvex
