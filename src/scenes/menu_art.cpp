#include "scenes/menu_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/circuit_catalogue.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/render/sprite_registry.h"
#include "scenes/art_canvas.h"
#include "scenes/circuits/centreline.h"
#include "scenes/circuits/circuit_file.h"
#include "scenes/circuits/circuit_scenes.h"
#include "scenes/circuits/venue.h"

namespace torvex::menu_art {
namespace {

using art::Canvas;
using art::Mix;
using art::Point;
using art::Scaled;
using art::StrokeField;
using art::TextStyle;
using art::WithAlpha;

constexpr Color kInk{0.06f, 0.07f, 0.1f, 1};
constexpr Color kWhite{0.98f, 0.98f, 0.97f, 1};
constexpr Color kShadow{0, 0, 0, 0.45f};
constexpr Color kGold{1.0f, 0.76f, 0.18f, 1};
constexpr Color kGoldDeep{0.8f, 0.5f, 0.06f, 1};
constexpr Color kGoldLight{1.0f, 0.93f, 0.58f, 1};
constexpr Color kGoldEdge{0.42f, 0.24f, 0.02f, 1};
constexpr Color kAmber{1.0f, 0.74f, 0.1f, 1};

/// Registers `draw()` under `name` unless a picture has that name already.
template <class Draw>
void Ensure(std::string_view name, Draw&& draw) {
    if (!Sprites().Has(name)) Sprites().Register(std::string(name), draw());
}

float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

/// Colour along stops at 0, 0.5 and 1.
Color Ramp(const Color& a, const Color& b, const Color& c, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t < 0.5f ? Mix(a, b, t * 2) : Mix(b, c, t * 2 - 1);
}

struct Ink {
    float outline = 0;  ///< (px) dark edge around the letters
    Color edge = kInk;
    float shadow = 0;   ///< (px) drop below and right
    float keyline = 0;  ///< (px) a light line between the letters and their edge
};

/// Text centred on `centre`, filled by `fill` (a colour or a function of the pixel).
template <class Fill>
void Label(Canvas& cv, std::string_view text, const TextStyle& style, Point centre, Fill&& fill, const Ink& ink = {}) {
    const float reach = ink.outline + ink.shadow / 2 + 1;  // the farthest any layer paints
    StrokeField f(cv.width(), cv.height(), reach);
    art::CentredText(f, text, style, centre);
    if (ink.shadow > 0)
        cv.FillField(f, ink.outline, kShadow, ink.shadow, static_cast<int>(ink.shadow * 0.5f), static_cast<int>(ink.shadow));
    if (ink.outline > 0) cv.FillField(f, ink.outline, ink.edge);
    if (ink.keyline > 0) cv.FillField(f, ink.keyline, kWhite);
    cv.FillField(f, 0, fill);
}

std::vector<Point> Star(Point c, float outer, float inner) {
    std::vector<Point> v;
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5, r = i % 2 ? inner : outer;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return v;
}

/// A field holding one shape's signed distance within `box`, for painting it several times.
template <class Sdf>
StrokeField ShapeField(const Canvas& cv, Sdf&& sdf, art::PixelBox box = {}) {
    StrokeField f(cv.width(), cv.height(), 64);  // outside `box` it reads as far
    f.Shape(std::forward<Sdf>(sdf), box);
    return f;
}

/// A gold coin with a star, `radius` px.
void DrawCoin(Canvas& cv, Point c, float radius) {
    const float k = radius / 120;
    const art::PixelBox box = art::Around(c, radius + 2, radius + 2);
    const StrokeField disc = ShapeField(cv, [&](float x, float y) { return art::CircleSdf({x, y}, c, radius); }, box);
    cv.FillField(disc, 0, kGoldEdge);
    cv.FillField(disc, -5 * k, [&](float, float y) { return Mix(kGold, kGoldDeep, Smooth((y - c.y + radius) / (2 * radius))); });
    cv.FillField(disc, -17 * k, [&](float x, float y) {
        return Mix(kGoldLight, kGold, Smooth(((x - c.x) + (y - c.y)) / (2.2f * radius) + 0.5f));
    });
    cv.Fill([&](float x, float y) { return std::abs(disc.At(x, y) + 30 * k) - 3.5f * k; }, WithAlpha(kGoldDeep, 0.85f), box);
    const std::vector<Point> star = Star(c, 58 * k, 25 * k);
    const StrokeField starField =
        ShapeField(cv, [&](float x, float y) { return art::PolygonSdf({x, y}, star); }, art::Around(c, 60 * k, 60 * k));
    cv.FillField(starField, 0, WithAlpha(kGoldEdge, 0.75f), 1, static_cast<int>(3 * k + 0.5f), static_cast<int>(5 * k + 0.5f));
    cv.FillField(starField, 0, [&](float, float y) { return Mix(Color{1, 0.97f, 0.8f, 1}, kGold, Smooth((y - c.y + 58 * k) / (116 * k))); });
    // A shine on the upper left of the face.
    cv.Fill([&](float x, float y) {
        return std::max(disc.At(x, y) + 22 * k, -art::CircleSdf({x, y}, {c.x + 16 * k, c.y + 18 * k}, radius - 22 * k));
    }, Color{1, 1, 1, 0.45f}, box);
}

RgbaImage Coin() {
    Canvas cv(256, 256);
    DrawCoin(cv, {128, 128}, 122);
    return cv.ToImage();
}

RgbaImage Padlock() {
    Canvas cv(256, 256);
    const Color steelDark{0.42f, 0.45f, 0.5f, 1}, steelLight{0.9f, 0.92f, 0.95f, 1};
    // The shackle, a tube bent into an arch.
    std::vector<Point> arch{{78, 150}};
    for (int i = 0; i <= 24; ++i) {
        const float a = kPi + kPi * static_cast<float>(i) / 24;
        arch.push_back({128 + 50 * std::cos(a), 104 + 50 * std::sin(a)});
    }
    arch.push_back({178, 150});
    const float tube = 15;
    StrokeField shackle(256, 256, 6);
    shackle.Polyline(arch, tube, false);
    cv.FillField(shackle, 4, kInk);
    cv.FillField(shackle, 0, [&](float x, float y) {
        return Mix(steelDark, steelLight, std::sqrt(std::clamp(-shackle.At(x, y) / tube, 0.0f, 1.0f)));
    });
    // The body, gold, with a bevel and a keyhole.
    const Point bc{128, 176};
    const StrokeField body =
        ShapeField(cv, [&](float x, float y) { return art::BoxSdf({x, y}, bc, {90, 64}, 22); }, art::Around(bc, 96, 70));
    cv.FillField(body, 4, kInk);
    cv.FillField(body, 0, [&](float, float y) { return Mix(kGoldLight, kGoldDeep, Smooth((y - 112) / 128)); });
    cv.FillField(body, -9, [&](float, float y) { return Mix(kGold, kGoldDeep, Smooth((y - 120) / 110)); });
    cv.Fill([&](float x, float y) { return std::max(body.At(x, y) + 10, y - 140); }, Color{1, 1, 1, 0.22f}, art::Around(bc, 96, 70));
    const std::array<Point, 4> slot{{{120, 168}, {136, 168}, {141, 208}, {115, 208}}};
    const StrokeField keyhole = ShapeField(cv, [&](float x, float y) {
        return std::min(art::CircleSdf({x, y}, {128, 164}, 16), art::PolygonSdf({x, y}, slot));
    }, art::Around({128, 182}, 24, 34));
    cv.FillField(keyhole, 0, WithAlpha(kGoldLight, 0.8f), 1, 0, 2);
    cv.FillField(keyhole, 0, Color{0.22f, 0.12f, 0.02f, 1});
    return cv.ToImage();
}

/// A plaque shaped like a tag, with a coin and the amount.
RgbaImage PriceTag(int amount) {
    Canvas cv(384, 160);
    const std::array<Point, 5> outline{{{18, 80}, {84, 18}, {366, 18}, {366, 142}, {84, 142}}};
    const StrokeField tag = ShapeField(cv, [&](float x, float y) { return art::PolygonSdf({x, y}, outline) - 8; });
    cv.FillField(tag, 3, kInk);
    cv.FillField(tag, 0, [&](float, float y) { return Mix(kGoldLight, kGoldDeep, Smooth((y - 10) / 140)); });
    const Color navy{0.14f, 0.2f, 0.38f, 1}, navyDeep{0.05f, 0.07f, 0.16f, 1};
    cv.FillField(tag, -8, [&](float, float y) { return Mix(navy, navyDeep, Smooth((y - 18) / 124)); });
    cv.Fill([&](float x, float y) { return std::max(tag.At(x, y) + 9, y - 80); }, Color{1, 1, 1, 0.07f}, {0, 0, 383, 81});
    // The string hole, rimmed in gold.
    const Point hole{44, 80};
    const art::PixelBox around = art::Around(hole, 16, 16);
    cv.Fill([&](float x, float y) { return art::CircleSdf({x, y}, hole, 14); }, kGold, around);
    cv.Cut([&](float x, float y) { return 1 - art::Cover(art::CircleSdf({x, y}, hole, 9)); });
    DrawCoin(cv, {118, 80}, 46);
    const std::string text = std::to_string(amount);
    Label(cv, text, art::FitText(text, {84, 0.22f, 0.08f}, 200), {266, 82}, kWhite, {3, kInk, 4});
    return cv.ToImage();
}

/// A season's badge: a leaning plate in its colour with the year.
RgbaImage YearBadge(int year, Color colour) {
    Canvas cv(320, 128);
    const std::array<Point, 4> outline{{{46, 16}, {306, 16}, {274, 112}, {14, 112}}};
    const StrokeField plate = ShapeField(cv, [&](float x, float y) { return art::PolygonSdf({x, y}, outline) - 6; });
    cv.FillField(plate, 3, kInk);
    cv.FillField(plate, 0, kWhite);
    cv.FillField(plate, -6, [&](float, float y) { return Ramp(Mix(colour, kWhite, 0.35f), colour, Scaled(colour, 0.55f), (y - 16) / 96); });
    // Two light stripes at the back, leaning with the plate.
    for (float x0 : {238.0f, 258.0f}) {
        const std::array<Point, 4> stripe{{{x0 + 32, 16}, {x0 + 42, 16}, {x0 + 10, 112}, {x0, 112}}};
        cv.Fill([&](float x, float y) { return std::max(art::PolygonSdf({x, y}, stripe), plate.At(x, y) + 6); }, Color{1, 1, 1, 0.3f},
                {static_cast<int>(x0) - 2, 10, static_cast<int>(x0) + 46, 118});
    }
    cv.Fill([&](float x, float y) { return std::max(plate.At(x, y) + 6, y - 58); }, Color{1, 1, 1, 0.12f}, {0, 0, 319, 59});
    Label(cv, std::to_string(year), {70, 0.22f, 0.18f}, {152, 64}, kWhite, {3, kInk, 4});
    return cv.ToImage();
}

/// The rounded square the circuit-selection badges share: a dark edge, a rim and its face.
/// Gives the face's field (0 on its edge).
template <class Face>
StrokeField Tile(Canvas& cv, Color rim, Face&& face) {
    StrokeField tile = ShapeField(cv, [](float x, float y) { return art::BoxSdf({x, y}, {128, 128}, {118, 118}, 36) + 7; });
    cv.FillField(tile, 10, kInk);
    cv.FillField(tile, 7, rim);
    cv.FillField(tile, 0, face);
    cv.Fill([&](float x, float y) { return std::max(tile.At(x, y) + 1, y - 96); }, Color{1, 1, 1, 0.08f}, {0, 0, 255, 97});
    return tile;
}

RgbaImage LapBadge(int laps, Color accent) {
    Canvas cv(256, 256);
    const Color top{0.22f, 0.23f, 0.27f, 1}, bottom{0.07f, 0.08f, 0.1f, 1};
    const StrokeField face = Tile(cv, kWhite, [&](float, float y) { return Mix(top, bottom, Smooth((y - 10) / 236)); });
    // A chequered band across the top.
    constexpr float cell = 16, y0 = 22, y1 = 54;
    cv.Fill([&](float x, float y) { return std::max(face.At(x, y), std::max(y0 - y, y - y1)); }, [&](float x, float y) {
        const int i = static_cast<int>(std::floor((x - 128) / cell)), j = static_cast<int>(std::floor((y - y0) / cell));
        return (i + j) % 2 == 0 ? Color{0.96f, 0.96f, 0.96f, 1} : Color{0.05f, 0.05f, 0.06f, 1};
    }, {0, static_cast<int>(y0) - 1, 255, static_cast<int>(y1) + 1});
    cv.Fill([&](float x, float y) { return std::max(face.At(x, y), std::abs(y - y1 - 3) - 3); }, accent,
            {0, static_cast<int>(y1) - 1, 255, static_cast<int>(y1) + 8});
    const std::string n = std::to_string(laps);
    Label(cv, n, art::FitText(n, {100, 0.23f, 0.1f}, 190), {128, 134}, kWhite, {0, kInk, 4});
    Label(cv, laps == 1 ? "LAP" : "LAPS", {34, 0.22f, 0.1f}, {128, 210}, accent, {0, kInk, 3});
    return cv.ToImage();
}

RgbaImage DifficultyBadge(int level, std::string_view word, Color colour) {
    Canvas cv(256, 256);
    (void)Tile(cv, kWhite, [&](float, float y) { return Ramp(Mix(colour, kWhite, 0.25f), colour, Scaled(colour, 0.5f), (y - 10) / 236); });
    // One chevron a level, stacked and pointing up.
    StrokeField chevrons(256, 256, 6);
    for (int i = 0; i < level; ++i) {
        const float cy = 96 + (static_cast<float>(i) - static_cast<float>(level - 1) / 2) * 34;
        const std::array<Point, 3> v{{{84, cy + 20}, {128, cy - 20}, {172, cy + 20}}};
        chevrons.Polyline(v, 10, false);
    }
    cv.FillField(chevrons, 3, kShadow, 4, 2, 4);
    cv.FillField(chevrons, 3, kInk);
    cv.FillField(chevrons, 0, kWhite);
    Label(cv, word, art::FitText(word, {38, 0.22f, 0.1f}, 196), {128, 202}, kWhite, {3, kInk, 3});
    return cv.ToImage();
}

RgbaImage Gift() {
    Canvas cv(256, 256);
    const Color red{0.9f, 0.16f, 0.2f, 1}, redDeep{0.55f, 0.06f, 0.1f, 1}, redLight{1.0f, 0.42f, 0.42f, 1};
    const StrokeField box = ShapeField(cv, [](float x, float y) { return art::BoxSdf({x, y}, {128, 172}, {86, 66}, 8); },
                                       art::Around({128, 172}, 96, 76));
    const StrokeField lid = ShapeField(cv, [](float x, float y) { return art::BoxSdf({x, y}, {128, 104}, {100, 22}, 8); },
                                       art::Around({128, 104}, 110, 32));
    // The bow: two loops and a knot.
    StrokeField bow(256, 256, 6);
    std::vector<Point> left, right;
    for (int i = 0; i <= 32; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 32;
        left.push_back({100 + 26 * std::cos(a) * std::cos(0.5f) - 15 * std::sin(a) * std::sin(0.5f),
                        62 + 26 * std::cos(a) * std::sin(0.5f) + 15 * std::sin(a) * std::cos(0.5f)});
        right.push_back({256 - left.back().x, left.back().y});
    }
    bow.Polyline(left, 7, true);
    bow.Polyline(right, 7, true);
    const std::array<Point, 3> tailL{{{120, 82}, {92, 118}, {110, 118}}}, tailR{{{136, 82}, {164, 118}, {146, 118}}};
    const StrokeField tails = ShapeField(cv, [&](float x, float y) {
        return std::min(art::PolygonSdf({x, y}, tailL), art::PolygonSdf({x, y}, tailR));
    }, art::Around({128, 100}, 42, 24));
    const StrokeField all = ShapeField(cv, [&](float x, float y) { return std::min({box.At(x, y), lid.At(x, y), bow.At(x, y)}); });
    cv.FillField(all, 2, kShadow, 6, 0, 5);
    cv.FillField(all, 4, kInk);
    cv.FillField(box, 0, [&](float, float y) { return Mix(red, redDeep, Smooth((y - 106) / 132)); });
    cv.Fill([&](float x, float y) { return std::max(box.At(x, y), std::abs(x - 128) - 17); },
            [&](float, float y) { return Mix(kGold, kGoldDeep, Smooth((y - 106) / 132)); }, {100, 100, 156, 245});
    cv.Fill([&](float x, float y) { return std::max(box.At(x, y), y - 124); }, Color{0, 0, 0, 0.25f}, {30, 100, 226, 126});  // under the lid
    cv.FillField(lid, 4, kInk);
    cv.FillField(lid, 0, [&](float, float y) { return Mix(redLight, red, Smooth((y - 82) / 44)); });
    cv.Fill([&](float x, float y) { return std::max(lid.At(x, y), std::abs(x - 128) - 18); },
            [&](float, float y) { return Mix(kGoldLight, kGold, Smooth((y - 82) / 44)); }, {100, 78, 156, 130});
    cv.FillField(bow, 3, kInk);
    cv.FillField(bow, 0, kGold);
    cv.FillField(tails, 3, kInk);
    cv.FillField(tails, 0, kGoldDeep);
    const StrokeField knot = ShapeField(cv, [](float x, float y) { return art::CircleSdf({x, y}, {128, 76}, 13); },
                                        art::Around({128, 76}, 20, 20));
    cv.FillField(knot, 4, kInk);
    cv.FillField(knot, 0, kGoldLight);
    DrawCoin(cv, {128, 176}, 36);
    return cv.ToImage();
}

RgbaImage Wordmark() {
    Canvas cv(1024, 256);
    const TextStyle style{152, 0.24f, 0.2f};
    const Point c{560, 112};
    const float top = c.y - style.height / 2;
    // Speed streaks trailing the word.
    StrokeField streaks(1024, 256, 5);
    const float left = c.x - art::TextWidth("TORVEX", style) / 2;
    for (auto [y, len] : {std::pair{80.0f, 70.0f}, {112.0f, 110.0f}, {144.0f, 84.0f}}) {
        const std::array<Point, 2> s{{{left - 22 - len, y}, {left - 22, y}}};
        streaks.Polyline(s, 7, false);
    }
    cv.FillField(streaks, 4, [&](float x, float) { return WithAlpha(kInk, Smooth((x - (left - 170)) / 110)); });
    cv.FillField(streaks, 0, [&](float x, float) { return WithAlpha(kWhite, Smooth((x - (left - 150)) / 130)); });
    // A chequered strip under it.
    const float y0 = 206, y1 = 230, x0 = left + 40, x1 = left + art::TextWidth("TORVEX", style) - 30, lean = 0.2f;
    auto strip = [&](float x, float y) {
        const float u = x - (y1 - y) * lean;
        return std::max(std::max(y0 - y, y - y1), std::max(x0 - u, u - x1));
    };
    const art::PixelBox stripBox{static_cast<int>(x0) - 6, static_cast<int>(y0) - 5, static_cast<int>(x1 + (y1 - y0) * lean) + 6,
                                 static_cast<int>(y1) + 5};
    cv.Fill([&](float x, float y) { return strip(x, y) - 3; }, kInk, stripBox);
    cv.Fill(strip, [&](float x, float y) {
        const float u = x - (y1 - y) * lean;
        const int i = static_cast<int>(std::floor((u - x0) / 13)), j = static_cast<int>(std::floor((y - y0) / 13));
        return (i + j) % 2 == 0 ? kWhite : Color{0.08f, 0.08f, 0.1f, 1};
    }, stripBox);
    const Color hot{1.0f, 0.9f, 0.36f, 1}, mid{1.0f, 0.5f, 0.08f, 1}, deep{0.78f, 0.08f, 0.06f, 1};
    Label(cv, "TORVEX", style, c, [&](float, float y) { return Ramp(hot, mid, deep, (y - top) / style.height); },
          {12, kInk, 10, 6});
    // A gloss on the letters' top half.
    StrokeField word(1024, 256, 2);
    art::CentredText(word, "TORVEX", style, c);
    const float gloss = top + style.height * 0.42f;
    cv.Fill([&](float x, float y) { return std::max(word.At(x, y) + 6, y - gloss); }, Color{1, 1, 1, 0.28f},
            {0, 0, 1023, static_cast<int>(gloss) + 1});
    return cv.ToImage();
}

// --- Circuits ---------------------------------------------------------------------------------

struct Extent {
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
};

Extent Measure(const circuits::Centreline& line) {
    Extent e;
    const double step = std::max(1.0, line.length() / 3000);
    for (double s = 0; s < line.length(); s += step) {
        const Vector3 p = line.Position(s);
        e.minX = std::min(e.minX, p.x), e.maxX = std::max(e.maxX, p.x);
        e.minZ = std::min(e.minZ, p.z), e.maxZ = std::max(e.maxZ, p.z);
    }
    return e;
}

PictureFrame Frame(const Extent& e, float width, float height, float margin) {
    PictureFrame f;
    f.scale = std::min((width - 2 * margin) / std::max(e.maxX - e.minX, 1.0f), (height - 2 * margin) / std::max(e.maxZ - e.minZ, 1.0f));
    f.left = (e.minX + e.maxX) / 2 - width / 2 / f.scale;
    f.top = (e.minZ + e.maxZ) / 2 + height / 2 / f.scale;
    return f;
}

constexpr float kPictureMargin = 46;  // (px) room for the arrow beside the track

Point At(const PictureFrame& f, const Vector3& p) { return {f.X(p), f.Y(p)}; }

constexpr Color kCasing{0.07f, 0.08f, 0.11f, 1};
constexpr Color kRoad{0.8f, 0.82f, 0.86f, 1};
constexpr Color kCheckWhite{1, 1, 1, 1};
constexpr Color kCheckBlack{0.02f, 0.02f, 0.02f, 1};

/// A point of the centreline in a picture: where it falls, how far round the lap (px) and how
/// high (m).
struct TracePoint {
    Point p;
    float lap = 0, height = 0;
};

/// The centreline in the picture: points close enough that no chord strays more than a
/// fifth of a pixel from the curve, so straights cost one segment and bends stay round.
std::vector<TracePoint> Trace(const circuits::Centreline& line, const PictureFrame& f) {
    constexpr double tolerance = 0.2, longest = 40;  // (px)
    auto step = [&](double s) {
        const double radius = f.scale / std::max(std::abs(line.Curvature(s)), 1e-9);  // (px)
        return std::min(longest, std::sqrt(8 * tolerance * radius)) / f.scale;      // (m) chord of that sag
    };
    std::vector<TracePoint> out;
    for (double s = 0; s < line.length();) {
        const Vector3 p = line.Position(s);
        out.push_back({At(f, p), static_cast<float>(s) * f.scale, p.y});
        double ds = step(s);
        ds = std::min(ds, step(s + ds));  // a bend just ahead shortens the step
        s += std::max(ds, 0.25 / f.scale);
    }
    return out;
}

std::vector<Point> Points(const std::vector<TracePoint>& trace) {
    std::vector<Point> out;
    out.reserve(trace.size());
    for (const TracePoint& t : trace) out.push_back(t.p);
    return out;
}

/// Distances to a circuit's outline that know which part of the lap is nearest, and how far
/// the nearest other part is: where two parts of the lap run close or cross, each keeps its own
/// road with a dark seam between, and at a crossing the higher runs on whole over the lower.
class LapField {
public:
    LapField(int width, int height, float reach)
        : w_(width), h_(height), reach_(reach), near_(art::Borrow(Count(), reach)), other_(art::Borrow(Count(), reach)),
          nearPart_(Count(), -1), otherPart_(Count(), -1) {}
    ~LapField() {
        art::GiveBack(std::move(near_));
        art::GiveBack(std::move(other_));
    }
    LapField(const LapField&) = delete;
    LapField& operator=(const LapField&) = delete;

    /// The closed centreline `trace`, a lap `lapPx` long, its road `width` px across.
    void Draw(const std::vector<TracePoint>& trace, float lapPx, float width) {
        const int n = static_cast<int>(trace.size());
        lap_ = lapPx, width_ = width;
        // Another part of the lap: farther round it than across (a road's width at least), so a
        // bend's two sides, or the next stretch of the same road, are not.
        auto far = [&](int i, int j, float across) { return Gap(trace, i, j) > kOther * std::max(across, width_); };
        for (int j = 0; j < n; ++j) {
            const Point a = trace[static_cast<size_t>(j)].p, b = trace[static_cast<size_t>((j + 1) % n)].p;
            const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            art::SegmentRows(a, b, reach_, w_, h_, [&](int y, int x0, int x1) {
                const float py = static_cast<float>(y) + 0.5f;
                for (int x = x0; x <= x1; ++x) {
                    const float px = static_cast<float>(x) + 0.5f;
                    const float t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
                    const float d = art::Length(px - (a.x + t * dx), py - (a.y + t * dy));
                    const size_t i = Index(x, y);
                    if (d < near_[i]) {
                        if (nearPart_[i] >= 0 && far(j, nearPart_[i], d + near_[i]))
                            other_[i] = near_[i], otherPart_[i] = nearPart_[i];
                        near_[i] = d, nearPart_[i] = j;
                    } else if (d < other_[i] && far(j, nearPart_[i], d + near_[i])) {
                        other_[i] = d, otherPart_[i] = j;
                    }
                }
            });
        }
    }

    /// Paints the shadow, the casing out to `outer` px, the road out to `road` px, and the seams.
    void Paint(Canvas& cv, const std::vector<TracePoint>& trace, float road, float outer) const {
        constexpr int sx = 3, sy = 5;  // (px) the shadow's drop
        constexpr float soft = 7, seam = 1.2f, higher = 3;  // (px, px, m)
        auto layer = [&](int x, int y, float d) {
            cv.Over(x, y, kCasing, art::Cover(d - outer));
            cv.Over(x, y, kRoad, art::Cover(d - road));
        };
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const int ux = x - sx, uy = y - sy;
                if (ux >= 0 && uy >= 0 && near_[Index(ux, uy)] < outer + soft / 2)
                    cv.Over(x, y, kShadow, art::Cover(near_[Index(ux, uy)] - outer, soft));
                const size_t i = Index(x, y);
                if (near_[i] >= outer + 0.5f) continue;
                const int a = nearPart_[i], b = otherPart_[i];
                if (b < 0) {
                    layer(x, y, near_[i]);
                    continue;
                }
                // How plainly another part: it grows in as the parts draw apart round the lap.
                const float plain = Smooth((Gap(trace, a, b) / std::max(near_[i] + other_[i], width_) - kOther) / kOther);
                const float ha = trace[static_cast<size_t>(a)].height, hb = trace[static_cast<size_t>(b)].height;
                if (plain > 0.5f && std::abs(Cross(trace, a, b)) > 0.5f && std::abs(ha - hb) > higher) {
                    // A bridge: the lower part, then the higher whole over it.
                    layer(x, y, ha < hb ? near_[i] : other_[i]);
                    layer(x, y, ha < hb ? other_[i] : near_[i]);
                    continue;
                }
                // Side by side: each owns its side of the line halfway between, drawn as a seam.
                layer(x, y, near_[i]);
                cv.Over(x, y, kCasing, plain * art::Cover((other_[i] - near_[i]) / 2 - seam) * art::Cover(near_[i] - outer));
            }
    }

    /// (px) from a point to the nearest centreline, `reach` when farther.
    float Near(float x, float y) const {
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        if (ix < 0 || iy < 0 || ix >= w_ || iy >= h_) return reach_;
        return near_[Index(ix, iy)];
    }
    float reach() const { return reach_; }

private:
    static constexpr float kOther = 2;  // round the lap over across it, past which parts are other parts
    float Gap(const std::vector<TracePoint>& trace, int i, int j) const {  // (px) round the lap
        const float d = std::abs(trace[static_cast<size_t>(i)].lap - trace[static_cast<size_t>(j)].lap);
        return std::min(d, lap_ - d);
    }
    static float Cross(const std::vector<TracePoint>& trace, int i, int j) {  // sine of the angle between two parts
        auto dir = [&](int k) {
            const Point a = trace[static_cast<size_t>(k)].p, b = trace[(static_cast<size_t>(k) + 1) % trace.size()].p;
            const float len = std::max(art::Length(b.x - a.x, b.y - a.y), 1e-6f);
            return Point{(b.x - a.x) / len, (b.y - a.y) / len};
        };
        const Point u = dir(i), v = dir(j);
        return u.x * v.y - u.y * v.x;
    }
    size_t Count() const { return static_cast<size_t>(w_) * static_cast<size_t>(h_); }
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); }
    int w_, h_;
    float reach_, lap_ = 0, width_ = 1;
    std::vector<float> near_, other_;
    std::vector<int> nearPart_, otherPart_;
};

RgbaImage CircuitPicture(const circuits::CircuitData& data, const circuits::Centreline& line) {
    constexpr int size = kCircuitPicturePx;
    const PictureFrame f = Frame(Measure(line), size, size, kPictureMargin);
    Canvas cv(size, size);
    constexpr float road = 5.5f, casing = 3, outer = road + casing;
    const std::vector<TracePoint> trace = Trace(line, f);
    LapField track(size, size, outer + 6);
    track.Draw(trace, static_cast<float>(line.length()) * f.scale, 2 * outer);
    track.Paint(cv, trace, road, outer);

    // The direction: an arrow beside the track by the line, pointing the way round. Of the
    // places tried (just after the line first, then further back beside it, the side away from
    // the middle first), the first where it clears the track (other parts, and its own road on
    // the inside of a bend) by its own width.
    const double span = 64 / f.scale, gap = (outer + 12) / f.scale;
    struct Arrow {
        std::vector<Point> shaft;
        std::array<Point, 3> head;
    };
    auto place = [&](double from, double side) {
        Arrow a;
        for (double s = 0; s <= span; s += 2 / f.scale) a.shaft.push_back(At(f, line.Offset(data.finish + from + s, side * gap)));
        const Vector3 t = line.Tangent(data.finish + from + span);
        const Point dir{t.x, -t.z}, nrm{-dir.y, dir.x}, end = a.shaft.back();
        a.head = {{{end.x + dir.x * 15, end.y + dir.y * 15}, {end.x + nrm.x * 9, end.y + nrm.y * 9},
                   {end.x - nrm.x * 9, end.y - nrm.y * 9}}};
        return a;
    };
    const Vector3 centre = line.Position(data.finish);
    const Vector3 middle{f.left + size / f.scale / 2, 0, f.top - size / f.scale / 2};
    const double away = Dot(line.Right(data.finish), centre - middle) >= 0 ? 1 : -1;
    Arrow best;
    float bestRoom = -1e9f;
    for (double from : {18.0, 6.0, -6.0, -20.0, -34.0, -48.0}) {
        for (double side : {away, -away}) {
            Arrow a = place(from / f.scale, side);
            // (px) short of the room it needs, nothing when clear: the shaft its width beyond
            // any road's edge (as far as the field reaches), the head's corners a few pixels.
            float room = 0;
            for (const Point& p : a.shaft) room = std::min(room, track.Near(p.x, p.y) - track.reach());
            for (const Point& p : a.head) room = std::min(room, track.Near(p.x, p.y) - (outer + 2));
            if (room > bestRoom) bestRoom = room, best = std::move(a);
        }
        if (bestRoom >= 0) break;
    }
    const std::vector<Point>& shaft = best.shaft;
    const std::array<Point, 3>& head = best.head;
    StrokeField arrow(size, size, 4);
    arrow.Polyline(std::span(shaft).first(shaft.size() - 1), 3.5f, false);
    auto arrowSdf = [&](float x, float y) { return std::min(arrow.At(x, y), art::PolygonSdf({x, y}, head)); };
    const art::PixelBox around = arrow.touched();
    const art::PixelBox box{around.x0 - 20, around.y0 - 20, around.x1 + 20, around.y1 + 20};
    cv.Fill([&](float x, float y) { return arrowSdf(x, y) - 2.5f; }, kCasing, box);
    cv.Fill(arrowSdf, kAmber, box);

    // The start line: a chequered band across the track, two rows of four, each pixel's shade
    // the share of it on white (the checks lie at any angle).
    const Vector3 t3 = line.Tangent(data.finish);
    const Point c = At(f, centre), t{t3.x, -t3.z}, n{-t.y, t.x};
    const float across = outer + 3, cell = 2 * across / 4;
    auto local = [&](float x, float y) { return Point{(x - c.x) * t.x + (y - c.y) * t.y, (x - c.x) * n.x + (y - c.y) * n.y}; };
    auto band = [&](float x, float y) { return art::BoxSdf(local(x, y), {0, 0}, {cell, across}); };
    const art::PixelBox near = art::Around(c, across + 4, across + 4);
    cv.Fill([&](float x, float y) { return band(x, y) - 1.5f; }, kCasing, near);
    cv.Fill(band, [&](float x, float y) {
        int white = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const Point u = local(x + (static_cast<float>(i) - 1.5f) / 4, y + (static_cast<float>(j) - 1.5f) / 4);
                white += (static_cast<int>(std::floor((u.x + cell) / cell)) + static_cast<int>(std::floor((u.y + across) / cell))) % 2 == 0;
            }
        return Mix(kCheckBlack, kCheckWhite, static_cast<float>(white) / 16);
    }, near);
    return cv.ToImage();
}

uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

/// 0..1 from a seed and an index: the same every run.
float Unit(uint32_t seed, uint32_t i) { return static_cast<float>(Hash(seed * 7919U + i) % 10000U) / 10000.0f; }

/// The selection screen's backdrop: a gradient in the venue's ground colours, the circuit's
/// outline large and faint, what lines the track in silhouette and a strip of its kerbs.
RgbaImage Background(const Circuit& circuit, const circuits::Venue& venue, const circuits::Centreline* line) {
    constexpr int w = kBackgroundWidthPx, h = kBackgroundHeightPx;
    const Color night{0.05f, 0.07f, 0.13f, 1};
    const Color top = Mix(Scaled(venue.ground, 0.62f), night, 0.45f), bottom = Mix(Scaled(venue.ground, 0.16f), night, 0.3f);
    const Color glow = Mix(venue.ground, venue.facades.empty() ? kWhite : venue.facades.front(), 0.4f);
    Canvas cv(w, h);
    // The gradient, the glow and the vignette, row by row from what each row and column needs.
    std::array<float, w> glowX{}, darkX{};
    for (int x = 0; x < w; ++x) {
        const float gx = (static_cast<float>(x) + 0.5f - w * 0.5f) / (w * 0.6f), ex = (static_cast<float>(x) + 0.5f) / w - 0.5f;
        glowX[static_cast<size_t>(x)] = 1 - gx * gx, darkX[static_cast<size_t>(x)] = 0.55f * ex * ex;
    }
    std::array<uint32_t, w> packed{};
    for (int y = 0; y < h; ++y) {
        const float py = static_cast<float>(y) + 0.5f, gy = (py - h * 0.42f) / (h * 0.75f), ey = py / h - 0.5f;
        const Color row = Mix(top, bottom, Smooth(py / h));
        const float lit = 1 - 0.55f * ey * ey, gy2 = gy * gy;
        const float r0 = row.r, g0 = row.g, b0 = row.b, dr = glow.r - row.r, dg = glow.g - row.g, db = glow.b - row.b;
        for (size_t x = 0; x < w; ++x) {
            // No branch (d + |d| is twice d or nothing) and a signed conversion: the loop runs
            // several pixels to an instruction.
            const float d = glowX[x] - gy2, g = 0.11f * (d + std::abs(d)), v = (lit - darkX[x]) * 255.0f;
            const int r = static_cast<int>((r0 + dr * g) * v + 0.5f), gr = static_cast<int>((g0 + dg * g) * v + 0.5f),
                      b = static_cast<int>((b0 + db * g) * v + 0.5f);
            packed[x] = static_cast<uint32_t>(r | gr << 8 | b << 16) | 0xFF000000U;
        }
        // Fine pinstripes leaning across, every 14 px: a touch of white.
        for (size_t x = static_cast<size_t>((14 - (y / 2) % 14) % 14); x < w; x += 14) {
            uint32_t& p = packed[x];
            uint32_t out = 0xFF000000U;
            for (int k = 0; k < 3; ++k) {
                const uint32_t c = (p >> (8 * k)) & 0xFF;
                out |= (c + ((255 - c) * 6 + 128) / 256) << (8 * k);
            }
            p = out;
        }
        std::memcpy(cv.Row(y), packed.data(), sizeof packed);  // RGBA bytes, little-endian
    }
    if (line) {
        const PictureFrame f = Frame(Measure(*line), w, h * 1.25f, 0);
        PictureFrame g = f;
        g.top += h * 0.125f / f.scale;  // the outline spills over top and bottom
        StrokeField track(w, h, 3);
        track.Polyline(Points(Trace(*line, g)), 9, true);
        const Color faint = WithAlpha(Mix(glow, kWhite, 0.5f), 0.1f);
        cv.FillField(track, 0, faint);
        cv.FillField(track, -7.5f, faint);
    }
    // What lines the track, in silhouette along the bottom: buildings and trees as one shape,
    // so where they overlap it is no darker.
    const uint32_t seed = static_cast<uint32_t>(circuit.number);
    const Color shade = WithAlpha(Mix(Scaled(venue.ground, 0.08f), night, 0.5f), 0.6f);
    const float ground = h - 18;
    StrokeField skyline(w, h, 64);
    float x = -20;
    for (uint32_t i = 0; x < w + 20; ++i) {
        if (Unit(seed, 3 * i) < std::max(venue.buildingShare, 0.08f)) {
            const float bw = 28 + 60 * Unit(seed, 3 * i + 1);
            const float bh = std::min(150.0f, venue.buildingHeight * 2.6f) * (0.45f + 0.55f * Unit(seed, 3 * i + 2));
            const Point c{x + bw / 2, ground - bh / 2};
            skyline.Shape([&](float px, float py) { return art::BoxSdf({px, py}, c, {bw / 2, bh / 2}, 2); },
                          art::Around(c, bw / 2 + 2, bh / 2 + 2));
            x += bw + 2;
        } else {
            const float r = 12 + 14 * Unit(seed, 3 * i + 1), rise = r * (1.2f + 0.8f * Unit(seed, 3 * i + 2));
            const Point c{x + r, ground - rise};
            skyline.Shape([&](float px, float py) {
                return std::min(art::CircleSdf({px, py}, c, r), art::BoxSdf({px, py}, {c.x, ground - rise / 2}, {3, rise / 2}));
            }, art::Around({c.x, ground - rise / 2}, r + 2, rise / 2 + r + 2));
            x += r * (1.4f + Unit(seed, 3 * i)) + 2;
        }
    }
    cv.FillField(skyline, 0, shade);
    // A strip of the venue's kerbs at the foot.
    const int foot = static_cast<int>(ground) - 3;
    cv.Fill([&](float, float y) { return ground - y; }, [&](float px, float py) {
        const int block = static_cast<int>(std::floor((px + (h - py) * 0.8f) / 36));
        return WithAlpha(block % 2 == 0 ? venue.kerbA : venue.kerbB, 0.75f);
    }, {0, foot, w - 1, h - 1});
    cv.Fill([&](float, float y) { return std::abs(y - ground) - 1.5f; }, WithAlpha(kInk, 0.7f), {0, foot, w - 1, h - 1});
    return cv.ToImage();
}

/// What a circuit whose file cannot be read shows: its name on a plain card.
RgbaImage NameCard(const Circuit& circuit) {
    constexpr int size = kCircuitPicturePx;
    Canvas cv(size, size);
    const Point mid{size / 2.0f, size / 2.0f};
    auto card = [&](float x, float y) { return art::BoxSdf({x, y}, mid, {236, 236}, 30); };
    cv.Fill([&](float x, float y) { return card(x, y) - 3; }, kInk);
    const Color slate{0.24f, 0.27f, 0.34f, 1}, slateDeep{0.1f, 0.12f, 0.16f, 1};
    cv.Fill(card, [&](float, float y) { return Mix(slate, slateDeep, Smooth(y / size)); });
    cv.Fill([&](float x, float y) { return std::abs(card(x, y) + 12) - 1.5f; }, WithAlpha(kWhite, 0.35f));
    const std::string name = art::DisplayName(circuit.scene);
    Label(cv, name, art::FitText(name, {64, 0.2f, 0.08f}, 420), mid, kWhite, {0, kInk, 4});
    return cv.ToImage();
}

}  // namespace

PictureFrame CircuitPictureFrame(const circuits::CircuitData& data) {
    return Frame(Measure(circuits::Centreline(data.controlPoints)), kCircuitPicturePx, kCircuitPicturePx, kPictureMargin);
}

void RegisterMenuArt() {
    Ensure(kPadlock, Padlock);
    Ensure(kPrice500, [] { return PriceTag(500); });
    Ensure(kPrice750, [] { return PriceTag(750); });
    Ensure(kPrice1000, [] { return PriceTag(1000); });
    Ensure(kYear2018, [] { return YearBadge(2018, {0.86f, 0.14f, 0.14f, 1}); });
    Ensure(kYear2019, [] { return YearBadge(2019, {0.14f, 0.42f, 0.9f, 1}); });
    Ensure(kYear2020, [] { return YearBadge(2020, {0.1f, 0.66f, 0.3f, 1}); });
    Ensure(kYear2021, [] { return YearBadge(2021, {0.97f, 0.5f, 0.06f, 1}); });
    Ensure(kYear2022, [] { return YearBadge(2022, {0.56f, 0.24f, 0.84f, 1}); });
    Ensure(kCoin, Coin);
    Ensure(kGift, Gift);
    Ensure(kLap1, [] { return LapBadge(1, {0.3f, 0.85f, 0.95f, 1}); });
    Ensure(kLap3, [] { return LapBadge(3, {0.4f, 0.9f, 0.35f, 1}); });
    Ensure(kLap5, [] { return LapBadge(5, kAmber); });
    Ensure(kLap10, [] { return LapBadge(10, {1.0f, 0.35f, 0.3f, 1}); });
    Ensure(kDiffEasy, [] { return DifficultyBadge(1, "EASY", {0.16f, 0.68f, 0.32f, 1}); });
    Ensure(kDiffMedium, [] { return DifficultyBadge(2, "MEDIUM", {0.98f, 0.6f, 0.08f, 1}); });
    Ensure(kDiffHard, [] { return DifficultyBadge(3, "HARD", {0.86f, 0.14f, 0.14f, 1}); });
    Ensure(kLogo, Wordmark);
    art::ReleaseSpares();
}

void RegisterCircuitArt() {
    // Each picture is drawn when a screen first shows it (about 20 ms a circuit) and let go
    // when the window trims the registry: twenty-nine circuits' worth would hold 90 MB.
    for (const Circuit& c : CircuitCatalogue::All()) {
        const bool picture = !Sprites().Has(c.selectionSprite), background = !Sprites().Has(c.selectionBackground);
        if (!picture && !background) continue;
        struct Source {
            const Circuit* circuit;
            std::string path;  // where the file is as registered, whatever the data root becomes
            bool logged = false;
            Result<circuits::CircuitData> Load() {
                Result<circuits::CircuitData> data = circuits::LoadCircuitFile(path);
                if (!data && !logged) {
                    logged = true;  // one line for the circuit, whichever picture comes first
                    Log::Write("Circuit selection: " + data.error() + "; showing the name instead");
                }
                return data;
            }
        };
        auto source = std::make_shared<Source>(Source{&c, circuits::CircuitFilePath(c.number, c.scene)});
        if (picture)
            Sprites().RegisterMaker(std::string(c.selectionSprite), [source] {
                Result<circuits::CircuitData> data = source->Load();
                RgbaImage image = data ? CircuitPicture(*data, circuits::Centreline(data->controlPoints)) : NameCard(*source->circuit);
                art::ReleaseSpares();
                return image;
            });
        if (background)
            Sprites().RegisterMaker(std::string(c.selectionBackground), [source] {
                const Circuit& circuit = *source->circuit;
                Result<circuits::CircuitData> data = source->Load();
                std::optional<circuits::Centreline> line;
                if (data) line.emplace(data->controlPoints);
                RgbaImage image = Background(circuit, circuits::VenueFor(circuit.scene), line ? &*line : nullptr);
                art::ReleaseSpares();
                return image;
            });
    }
}

Mesh CircuitPreviewMesh(const circuits::CircuitData& data, float size) {
    TORVEX_ASSERT(size > 0, "a preview has a size");
    TORVEX_ASSERT(data.controlPoints.size() >= 4, "a checked circuit has its control points");
    const circuits::Centreline line(data.controlPoints);
    const Extent e = Measure(line);
    const float longest = std::max(e.maxX - e.minX, e.maxZ - e.minZ);
    const float half = kPreviewRoadShare * longest / 2;  // (m) before scaling
    const float scale = size / (longest + 2 * half);
    const Vector3 middle{(e.minX + e.maxX) / 2, 0, (e.minZ + e.maxZ) / 2};
    float lowest = 1e30f;
    for (const Vector3& p : data.controlPoints) lowest = std::min(lowest, p.y);
    auto place = [&](const Vector3& p, float lift) {
        return Vector3{(p.x - middle.x) * scale, (p.y - lowest) * scale + lift, (p.z - middle.z) * scale};
    };

    Mesh m;
    auto vertex = [&](const Vector3& p, const Color& c) {
        m.positions.push_back(p);
        m.normals.push_back(Vector3::up());
        m.colors.push_back(c);
        return static_cast<uint32_t>(m.positions.size() - 1);
    };
    // Clockwise from above: (left, next left, right), (right, next left, next right).
    auto quad = [&](uint32_t l0, uint32_t l1, uint32_t r0, uint32_t r1) {
        m.indices.insert(m.indices.end(), {l0, l1, r0, r0, l1, r1});
    };

    // The road, with white edges. On the inside of a bend tighter than the ribbon is wide the
    // edge keeps to the bend's centre, so the ribbon never folds over.
    const Color asphalt{0.2f, 0.21f, 0.24f, 1}, edge{0.95f, 0.95f, 0.95f, 1};
    const int n = std::clamp(static_cast<int>(line.length() / 4), 200, 1200);
    const std::array<float, 4> across{-1, -0.78f, 0.78f, 1};
    std::vector<std::array<Vector3, 4>> rows;
    for (int i = 0; i < n; ++i) {
        const double s = line.length() * i / n;
        const double k = line.Curvature(s), inner = k != 0 ? 0.9 / std::abs(k) : 1e9;
        std::array<Vector3, 4> row;
        for (size_t j = 0; j < across.size(); ++j) {
            double d = across[j] * half;
            // Curvature positive turns right: the right edge is the inside.
            if ((d > 0) == (k > 0)) d = std::clamp(d, -inner, inner);
            row[j] = place(line.Offset(s, d), 0);
        }
        rows.push_back(row);
    }
    for (size_t strip = 0; strip < 3; ++strip) {
        const Color c = strip == 1 ? asphalt : edge;
        std::vector<std::array<uint32_t, 2>> ids;
        for (const auto& row : rows) ids.push_back({vertex(row[strip], c), vertex(row[strip + 1], c)});
        for (size_t i = 0; i < ids.size(); ++i) {
            const auto& a = ids[i];
            const auto& b = ids[(i + 1) % ids.size()];
            quad(a[0], b[0], a[1], b[1]);
        }
    }

    // The start line: two rows of checks across the road, a little above it.
    const Vector3 t = line.Tangent(data.finish), r = line.Right(data.finish);
    const Vector3 o = line.Position(data.finish);
    constexpr int cells = 4;
    const float cell = 2 * half / cells, lift = 0.004f * size;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < cells; ++col) {
            const Color c = (row + col) % 2 == 0 ? Color{1, 1, 1, 1} : Color{0.03f, 0.03f, 0.03f, 1};
            auto corner = [&](int a, int b) {
                const float along = (static_cast<float>(row + a) - 1) * cell, side = -half + static_cast<float>(col + b) * cell;
                return vertex(place(o + t * along + r * side, lift), c);
            };
            quad(corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1));
        }

    // Centred on the origin, height and all.
    const Bounds b = m.bounds();
    const Vector3 shift = b.center();
    for (Vector3& p : m.positions) p -= shift;
    return m;
}

}  // namespace torvex::menu_art
