/*
 * Measures how far pixels lie from shapes and lettering, negative inside. A StrokeField holds one
 * distance per pixel, starting at its reach, and what is drawn lowers it to the smallest seen, so
 * overlapping strokes merge in any order. Text is decoded from UTF-8, looked up in a font parsed
 * once from the stroke table, and stamped piece by piece; TextWidth repeats that scale and advance
 * and must stay in step with it. Field buffers come from a small per-thread store, while Canvas
 * sets up the RGBA bytes of a picture.
 */
#include "scenes/art_canvas.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/engine/assert.h"
#include "platform/engine/math.h"

namespace torvex::art {

// t is not clamped, so a value outside 0..1 runs past one of the colours; alpha is interpolated
// like the other channels.
Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

float CircleSdf(Point p, Point centre, float radius) { return Length(p.x - centre.x, p.y - centre.y) - radius; }

// Folds the point into one quadrant and measures from the box shrunk by the radius. Outside, the
// positive parts give the length; inside, the larger negative part is the nearest side. With half
// {3, 2} and no radius, a point 5 right and 1 down of the centre has q = (2, -1) and distance 2;
// the centre has (-3, -2) and gives -2.
float BoxSdf(Point p, Point centre, Point half, float radius) {
    const float qx = std::abs(p.x - centre.x) - half.x + radius, qy = std::abs(p.y - centre.y) - half.y + radius;
    return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SegmentDistance(Point p, Point a, Point b) {
    const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // The clamp keeps the nearest point between the two ends; a segment of no length uses a, which
    // avoids dividing by zero.
    const float t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return Length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

float PolygonSdf(Point p, std::span<const Point> v) {
    // Distance to the nearest edge, negative when an odd number of edges cross the ray to the right.
    float d = 1e30f;
    bool inside = false;
    // j starts at the last vertex, so the closing edge is included and the outline need not repeat
    // its first point. An empty outline skips the loop and returns the huge start value.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        d = std::min(d, SegmentDistance(p, v[j], v[i]));
        // A vertex exactly at p.y counts as not below it for both of its edges, so a ray through a
        // vertex is not counted twice. The same test rules out level edges, whose division would
        // be by zero.
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

// Rounds outwards and adds a pixel on each side: centre 10 with half width 2.5 gives 6 to 14. The
// box is not clipped, so it may lie partly outside a picture.
PixelBox Around(Point c, float halfW, float halfH) {
    return {static_cast<int>(std::floor(c.x - halfW)) - 1, static_cast<int>(std::floor(c.y - halfH)) - 1,
            static_cast<int>(std::ceil(c.x + halfW)) + 1, static_cast<int>(std::ceil(c.y + halfH)) + 1};
}

// --- Canvas -----------------------------------------------------------------------------------

namespace {
// One list per thread, so no lock is needed; a buffer joins the list of the thread that gives it
// back.
thread_local std::vector<std::vector<float>> spares;
constexpr size_t kSpares = 4;  // a picture's canvas and fields
}  // namespace

std::vector<float> Borrow(size_t count, float fill) {
    // Best fit: the smallest spare that is large enough is taken, which leaves larger ones for
    // larger requests.
    auto best = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it)
        if (it->capacity() >= count && (best == spares.end() || it->capacity() < best->capacity())) best = it;
    std::vector<float> v;
    if (best != spares.end()) {
        v = std::move(*best);
        spares.erase(best);
    }
    // Overwrites whatever the last user left, and does not allocate when a spare was found, since
    // its capacity covers count.
    v.assign(count, fill);
    return v;
}

void GiveBack(std::vector<float>&& buffer) {
    if (buffer.capacity() == 0) return;
    if (spares.size() >= kSpares) {
        // Keep the larger ones: they are the costly ones to fault in again.
        auto smallest = std::min_element(spares.begin(), spares.end(), [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
        // buffer has not been moved from at this point, so its memory stays with the caller's
        // vector.
        if (smallest->capacity() >= buffer.capacity()) return;
        spares.erase(smallest);
    }
    spares.push_back(std::move(buffer));
}

// Swapping with a temporary frees the list's own storage too, which clear() would keep. Only the
// calling thread's spares go.
void ReleaseSpares() { std::vector<std::vector<float>>().swap(spares); }

Canvas::Canvas(int width, int height, Color fill) : width_(width), height_(height) {
    TORVEX_ASSERT(width > 0 && height > 0, "a picture has pixels");
    image_.width = width, image_.height = height;
    // Zeroes are transparent black, and a fill with zero alpha leaves them so, its colour dropped.
    // The size is multiplied as size_t because the product could overflow an int.
    image_.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    if (fill.a > 0)
        for (size_t i = 0; i < image_.pixels.size(); i += 4) {
            image_.pixels[i] = Byte(fill.r), image_.pixels[i + 1] = Byte(fill.g), image_.pixels[i + 2] = Byte(fill.b);
            image_.pixels[i + 3] = Byte(fill.a);
        }
}

// --- The font ---------------------------------------------------------------------------------
//
// Each glyph is strokes on a grid ten units tall (y down, 0 at the capitals' top), written as
// points "x,y" split by spaces, strokes split by '|'. A point marked 'r' is a corner rounded
// off, 'o' a round joint or end; plain points are square (ends cut square, corners mitred).
// A stroke ending in 'z' closes. Every glyph is cut to its own box, so diagonals end flat.

namespace {

constexpr float kCap = 10;       // (units) capitals' height, between the strokes' centres
constexpr float kFillet = 2.4f;  // (units) radius of a rounded corner
constexpr float kGap = 1.3f;     // (units) between glyphs
constexpr char32_t kEnye = 0xD1;

struct GlyphDef {
    char32_t code;
    const char* strokes;
};

// The array size must match the number of entries: a shortfall would be filled with null strokes,
// which ParseGlyph would dereference.
constexpr std::array<GlyphDef, 40> kGlyphDefs = {{
    {'A', "0,10 r0,0 r6,0 6,10|0,5.6 6,5.6"},
    {'B', "0,0 0,10|0,0 r5.4,0 r5.4,4.8 0,4.8|0,4.8 r6,4.8 r6,10 0,10"},
    {'C', "6,0 r0,0 r0,10 6,10"},
    {'D', "0,0 0,10|0,0 r6,0 r6,10 0,10"},
    {'E', "6,0 0,0 0,10 6,10|0,4.9 5,4.9"},
    {'F', "6,0 0,0 0,10|0,4.9 5,4.9"},
    {'G', "6,0 r0,0 r0,10 r6,10 6,5.2 3.2,5.2"},
    {'H', "0,0 0,10|6,0 6,10|0,5 6,5"},
    {'I', "0,0 0,10"},
    {'J', "6,0 r6,10 r0,10 0,7"},
    {'K', "0,0 0,10|6.2,0 o0,6|o2.2,3.8 6.2,10"},
    {'L', "0,0 0,10 6,10"},
    {'M', "0,10 0,0 o4,6 8,0 8,10"},
    {'N', "0,10 0,0 6,10 6,0"},
    {'O', "r0,0 r6.4,0 r6.4,10 r0,10 z"},
    {'P', "0,10 0,0 r6,0 r6,5.4 0,5.4"},
    {'Q', "r0,0 r6.4,0 r6.4,10 r0,10 z|o3.8,7 6.4,10"},
    {'R', "0,10 0,0 r6,0 r6,5.4 0,5.4|o3,5.4 6,10"},
    {'S', "6,0 r0,0 r0,5 r6,5 r6,10 0,10"},
    {'T', "0,0 6.4,0|3.2,0 3.2,10"},
    {'U', "0,0 r0,10 r6,10 6,0"},
    {'V', "0,0 o3.2,10 6.4,0"},
    {'W', "0,0 o2.1,10 o4,2.5 o5.9,10 8,0"},
    {'X', "0,0 6.4,10|6.4,0 0,10"},
    {'Y', "0,0 o3.2,5.2 6.4,0|3.2,5.2 3.2,10"},
    {'Z', "0,0 6,0 0,10 6,10"},
    {kEnye, "0,10 0,0 6,10 6,0|o0.4,-3.2 o2,-4.4 o4,-3.2 o5.6,-4.4"},
    {'0', "r0,0 r5.8,0 r5.8,10 r0,10 z"},
    {'1', "0,2.6 2.4,0 2.4,10"},
    {'2', "0,0 r6,0 r6,5 r0,5 0,10 6,10"},
    {'3', "0,0 r6,0 r6,10 0,10|1.6,4.9 6,4.9"},
    {'4', "0,0 0,6.4 6.4,6.4|4.6,0 4.6,10"},
    {'5', "6,0 0,0 0,4.7 r6,4.7 r6,10 0,10"},
    {'6', "6,0 r0,0 r0,10 r6,10 r6,4.7 0,4.7"},
    {'7', "0,0 6,0 r6,2.8 2.4,10"},
    {'8', "r0.3,0 r5.7,0 r5.7,4.8 r0.3,4.8 z|r0,4.8 r6,4.8 r6,10 r0,10 z"},
    {'9', "0,10 r6,10 r6,0 r0,0 r0,5.3 6,5.3"},
    {'-', "0.4,5 4.4,5"},
    {'.', "o0,9 o0,10"},
    {' ', ""},
}};

/// One straight piece of a glyph: how far each end runs on past its point, in half stroke
/// widths; negative for a round end.
struct Piece {
    Point a, b;
    float extendA, extendB;
    // A rounded corner instead: the arc from a to b about `centre`, inside the corner's triangle.
    bool arc = false;
    // corner is the vertex the arc replaced. Text adds it to the piece's box, since an arc can
    // bulge out of the box of its two ends.
    Point centre, corner;
    float radius = 0, side = 0;  // side: +1 turning clockwise on the grid (y down)
};

struct Glyph {
    std::vector<Piece> pieces;
    float width = 0;                   // (units) its points' extent
    float boxX0 = 0, boxY0 = 0, boxX1 = 0, boxY1 = 0;  // (units) points' box
};

struct Vertex {
    Point p;
    char kind;  // 's' square, 'r' rounded, 'o' round
    // The way on to the next vertex is an arc (a rounded corner).
    bool arc = false;
    Point centre{}, corner{};
    float radius = 0, side = 0;
};

// The change of direction at p in radians: 0 straight on, a quarter turn pi/2, a full reversal pi.
// A side without length gives 0, and the clamp keeps rounding from pushing acos out of its domain.
float Turn(Point a, Point p, Point b) {
    const float ux = p.x - a.x, uy = p.y - a.y, vx = b.x - p.x, vy = b.y - p.y;
    const float lu = Length(ux, uy), lv = Length(vx, vy);
    if (lu <= 0 || lv <= 0) return 0;
    return std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0f, 1.0f));
}

/// Replaces each rounded corner by an arc tangent to both sides.
std::vector<Vertex> Fillet(const std::vector<Vertex>& in, bool closed) {
    std::vector<Vertex> out;
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        // The end of an open stroke has only one side, so there is nothing to round and an 'r'
        // there becomes square.
        const bool end = !closed && (i == 0 || i + 1 == n);
        if (in[i].kind != 'r' || end) {
            out.push_back({in[i].p, end && in[i].kind == 'r' ? 's' : in[i].kind});
            continue;
        }
        const Point a = in[(i + n - 1) % n].p, p = in[i].p, b = in[(i + 1) % n].p;
        const float theta = Turn(a, p, b);
        // Nearly straight on, the radius below would divide by almost zero. Sides of no length
        // also end here, because Turn gives 0 for them, so la and lb are above zero from here on.
        if (theta < 1e-3f) {
            out.push_back({p, 'o'});
            continue;
        }
        const float la = Length(p.x - a.x, p.y - a.y), lb = Length(b.x - p.x, b.y - p.y);
        // t is how far the corner is cut back along each side. Half a side is the limit, so the
        // arcs at its two ends cannot overlap. The second corner of J has sides of 6 and 3: t =
        // min(2.4, 3, 1.5) = 1.5, and the radius shrinks to 1.5 with it.
        const float t = std::min({kFillet * std::tan(theta / 2), la / 2, lb / 2});
        const float r = t / std::tan(theta / 2);
        const Point d1{(p.x - a.x) / la, (p.y - a.y) / la}, d2{(b.x - p.x) / lb, (b.y - p.y) / lb};
        const Point t1{p.x - d1.x * t, p.y - d1.y * t};
        // The centre lies to the side the path turns to.
        const float side = d1.x * d2.y - d1.y * d2.x > 0 ? 1.0f : -1.0f;
        // Steps from the tangent point at right angles to the incoming side. Going right and then
        // down gives side 1 and a centre r below t1, as y grows downwards.
        const Point c{t1.x - d1.y * r * side, t1.y + d1.x * r * side};
        // Both tangent points are 'o', so the straight pieces beside the arc end round on it and
        // leave no notch.
        out.push_back({t1, 'o', true, c, p, r, side});
        out.push_back({{p.x + d2.x * t, p.y + d2.y * t}, 'o'});
    }
    return out;
}

Glyph ParseGlyph(const char* text) {
    Glyph g;
    g.boxX0 = g.boxY0 = 1e9f;
    g.boxX1 = g.boxY1 = -1e9f;
    const char* c = text;
    while (*c) {
        std::vector<Vertex> stroke;
        bool closed = false;
        while (*c && *c != '|') {
            while (*c == ' ') ++c;
            if (*c == 'z') {
                closed = true;
                ++c;
                continue;
            }
            if (!*c || *c == '|') break;
            char kind = 's';
            if (*c == 'r' || *c == 'o') kind = *c++;
            char* next = nullptr;
            const float x = std::strtof(c, &next);
            TORVEX_ASSERT(next && *next == ',', "a glyph point is x,y");
            const float y = std::strtof(next + 1, &next);
            c = next;
            stroke.push_back({{x, y}, kind});
        }
        if (*c == '|') ++c;
        if (stroke.empty()) continue;
        const std::vector<Vertex> v = Fillet(stroke, closed);
        const size_t n = v.size();
        // How far a piece runs on past vertex i, in half stroke widths. A right angle gives tan(45
        // degrees) = 1; the top right corner of Z turns by about 121 degrees, whose 1.77 is held
        // at 1 so that sharp corners do not grow spikes.
        auto extend = [&](size_t i) {
            if (v[i].kind == 'o') return -1.0f;
            if (!closed && (i == 0 || i + 1 == n)) return 1.0f;
            // A mitred corner: each side runs on to where the outer edges meet.
            return std::min(1.0f, std::tan(Turn(v[(i + n - 1) % n].p, v[i].p, v[(i + 1) % n].p) / 2));
        };
        // A closed stroke gets one more piece, from its last vertex back to the first; an open one
        // stops a piece earlier.
        for (size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
            const size_t j = (i + 1) % n;
            g.pieces.push_back({v[i].p, v[j].p, extend(i), extend(j), v[i].arc, v[i].centre, v[i].corner, v[i].radius, v[i].side});
        }
        // A single point has no neighbour to join, so it becomes a piece of no length, which
        // PieceDistance treats as a round or square dot.
        if (n == 1) g.pieces.push_back({v[0].p, v[0].p, extend(0), extend(0), false, {}, {}, 0, 0});
        // The box is taken after rounding. The tangent points of O still lie on its sides, so it
        // keeps the full 0..6.4 by 0..10.
        for (const Vertex& p : v) {
            g.boxX0 = std::min(g.boxX0, p.p.x), g.boxX1 = std::max(g.boxX1, p.p.x);
            g.boxY0 = std::min(g.boxY0, p.p.y), g.boxY1 = std::max(g.boxY1, p.p.y);
        }
    }
    // Without this the box would keep its inverted start values and the pen would jump far back.
    if (g.pieces.empty()) g.boxX0 = 0, g.boxX1 = 3, g.boxY0 = 0, g.boxY1 = kCap;  // a space
    // Measured from x = 0, not from boxX0, so room left before the first point is kept: '-' runs
    // from 0.4 to 4.4 and has width 4.4.
    g.width = g.boxX1;
    return g;
}

struct Font {
    std::vector<std::pair<char32_t, Glyph>> glyphs;
    const Glyph& Find(char32_t c) const {
        // The table holds capitals only, so small letters, and the small enye after them, are
        // mapped to theirs.
        if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
        if (c == 0xF1) c = kEnye;
        for (const auto& [code, g] : glyphs)
            if (code == c) return g;
        // Unknown characters read as a space. The table must keep its ' ' entry, or this call
        // would recurse without end.
        return Find(' ');
    }
};

const Font& TheFont() {
    // Built on first use; the language makes that initialisation safe across threads, and the font
    // is const afterwards.
    static const Font font = [] {
        Font f;
        for (const GlyphDef& d : kGlyphDefs) f.glyphs.push_back({d.code, ParseGlyph(d.strokes)});
        return f;
    }();
    return font;
}

/// The characters of UTF-8 `text` (Latin-1 range; anything else reads as a space).
std::vector<char32_t> Decode(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
        } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // Joins five bits of the lead byte with six of the next: C3 91 gives 0xC0 | 0x11 =
            // 0xD1, the enye.
            out.push_back(static_cast<char32_t>(((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            ++i;
        } else {
            // One space stands for the whole longer sequence, since its continuation bytes are
            // skipped below.
            out.push_back(' ');
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

/// Half the stroke width (units) for `weight`, the stroke width over the whole height.
float HalfStroke(float weight) { return kCap * weight / (2 * (1 - weight)); }

/// Distance (units) from p to a piece `r` units either side of it.
float PieceDistance(Point p, const Piece& q, float r) {
    if (q.arc) {
        // Within the arc's wedge, the distance to its circle; beyond, to its nearer end.
        const float px = p.x - q.centre.x, py = p.y - q.centre.y;
        const float ax = q.a.x - q.centre.x, ay = q.a.y - q.centre.y, bx = q.b.x - q.centre.x, by = q.b.y - q.centre.y;
        // The cross products test that p lies between the rays to a and b, with side correcting
        // for the direction of travel. This holds because an arc spans less than half a turn.
        if ((ax * py - ay * px) * q.side >= 0 && (px * by - py * bx) * q.side >= 0) return std::abs(Length(px, py) - q.radius) - r;
        return std::min(Length(p.x - q.a.x, p.y - q.a.y), Length(p.x - q.b.x, p.y - q.b.y)) - r;
    }
    const float dx = q.b.x - q.a.x, dy = q.b.y - q.a.y, len = Length(dx, dy);
    if (len < 1e-6f) {
        if (q.extendA < 0) return Length(p.x - q.a.x, p.y - q.a.y) - r;
        return BoxSdf(p, q.a, {r, r});
    }
    const float ux = dx / len, uy = dy / len;
    // u runs along the piece from a, v across it.
    const float u = (p.x - q.a.x) * ux + (p.y - q.a.y) * uy, v = (p.y - q.a.y) * ux - (p.x - q.a.x) * uy;
    if (u < 0 && q.extendA < 0) return Length(u, v) - r;
    if (u > len && q.extendB < 0) return Length(u - len, v) - r;
    // A round end needs no limit here, as points beyond it have returned above. Other ends move
    // out by their extension times r.
    const float lo = q.extendA < 0 ? -1e9f : -q.extendA * r, hi = q.extendB < 0 ? 1e9f : len + q.extendB * r;
    const float qx = std::max(lo - u, u - hi), qy = std::abs(v) - r;
    return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
}

}  // namespace

float TextWidth(std::string_view text, const TextStyle& style) {
    // The height covers the strokes' outer edges, so the grid's 10 units grow by r on both sides.
    // Weight 0.2 gives r = 1.25 and 12.5 units in all, of which the 2.5 wide stroke is 0.2. The
    // weight must stay below 1.
    const float r = HalfStroke(style.weight), scale = style.height / (kCap + 2 * r);
    float units = 0;
    const std::vector<char32_t> chars = Decode(text);
    for (char32_t c : chars) units += TheFont().Find(c).width + 2 * r + kGap;
    // Gaps lie only between glyphs. At weight 0.2 "II" takes 2.5 + 1.3 + 2.5 = 6.3 units.
    if (!chars.empty()) units -= kGap;
    // The lean pushes the top right by slant times the height, and is counted for an empty text
    // too.
    return units * scale + style.slant * style.height;
}

TextStyle FitText(std::string_view text, TextStyle style, float maxWidth) {
    const float w = TextWidth(text, style);
    // One step is enough, because the width is proportional to the height at a fixed weight and
    // slant. Text that already fits is not enlarged.
    if (w > maxWidth && w > 0) style.height *= maxWidth / w;
    return style;
}

void CentredText(StrokeField& field, std::string_view text, const TextStyle& style, Point centre) {
    field.Text(text, {centre.x - TextWidth(text, style) / 2, centre.y - style.height / 2}, style.height, style.weight,
               style.slant);
}

std::string DisplayName(std::string_view name) {
    std::string out;
    bool lower = false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A capital after a small letter starts a new word: "GranBretaña" becomes "GRAN BRETAÑA".
        // Runs of capitals stay together.
        if (c >= 'A' && c <= 'Z' && lower) out += ' ';
        if (c == '\xC3' && i + 1 < name.size() && name[i + 1] == '\xB1') {  // ñ
            out += "\xC3\x91";
            ++i;
            // Counts as a small letter, so a capital after it still gets its space.
            lower = true;
            continue;
        }
        lower = c >= 'a' && c <= 'z';
        out += lower ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

// --- StrokeField ------------------------------------------------------------------------------

StrokeField::StrokeField(int width, int height, float reach)
    : width_(width), height_(height), reach_(reach), d_(Borrow(static_cast<size_t>(width) * static_cast<size_t>(height), reach)),
      tilesX_((width + kTile - 1) / kTile), tilesY_((height + kTile - 1) / kTile),
      tiles_(static_cast<size_t>(tilesX_) * static_cast<size_t>(tilesY_), 0) {
    // d_ starts filled with reach, which stands for nothing nearer, and the tile counts round up
    // so that a partial tile at the right or bottom edge has its own mark.
    TORVEX_ASSERT(width > 0 && height > 0 && reach > 0, "a field has pixels and a reach");
}

float StrokeField::At(float x, float y) const {
    // floor comes before the cast because a cast alone would turn -0.5 into 0 and read a pixel
    // outside as inside. Outside reads as reach, like an untouched pixel.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    if (ix < 0 || iy < 0 || ix >= width_ || iy >= height_) return reach_;
    return d_[static_cast<size_t>(iy) * static_cast<size_t>(width_) + static_cast<size_t>(ix)];
}

void StrokeField::Touch(int x0, int y0, int x1, int y1) {
    // The corners are inclusive and must already lie within the field, as tiles_ is indexed
    // unchecked. A box clipped to nothing arrives inverted and is dropped.
    if (x0 > x1 || y0 > y1) return;
    touched_.x0 = std::min(touched_.x0, x0), touched_.y0 = std::min(touched_.y0, y0);
    touched_.x1 = std::max(touched_.x1, x1), touched_.y1 = std::max(touched_.y1, y1);
    for (int ty = y0 / kTile; ty <= y1 / kTile; ++ty)
        for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx) tiles_[static_cast<size_t>(ty * tilesX_ + tx)] = 1;
}

template <class Dist>
void StrokeField::Stamp(float x0, float y0, float x1, float y1, Dist&& dist) {
    // The shape's box grows by reach because distances change that far out; beyond it none could
    // beat the starting value. The result is clipped to the field.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - reach_)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - reach_)));
    const int ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1 + reach_)));
    const int iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1 + reach_)));
    Touch(ix0, iy0, ix1, iy1);
    for (int y = iy0; y <= iy1; ++y) {
        float* row = &d_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
        for (int x = ix0; x <= ix1; ++x) {
            // Distances are sampled at pixel centres, hence the half.
            const float d = dist(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            if (d < row[x]) row[x] = d;
        }
    }
}

void StrokeField::Segment(Point a, Point b, float halfWidth) {
    const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    SegmentRows(a, b, halfWidth + reach_, width_, height_, [&](int y, int ix0, int ix1) {
        const float py = static_cast<float>(y) + 0.5f;
        // Marks tiles row by row, so a diagonal does not mark its whole bounding box.
        Touch(ix0, y, ix1, y);
        float* row = &d_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
        for (int x = ix0; x <= ix1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            // The projection of SegmentDistance written out, with the direction and squared length
            // worked out once per segment.
            const float t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
            const float d = Length(px - (a.x + t * dx), py - (a.y + t * dy)) - halfWidth;
            if (d < row[x]) row[x] = d;
        }
    });
}

void StrokeField::Polyline(std::span<const Point> points, float halfWidth, bool closed) {
    if (points.empty()) return;
    // A segment from a point to itself is a disc of radius halfWidth; closed makes no difference
    // here.
    if (points.size() == 1) return Segment(points[0], points[0], halfWidth);
    for (size_t i = 0; i + 1 < points.size(); ++i) Segment(points[i], points[i + 1], halfWidth);
    if (closed) Segment(points.back(), points.front(), halfWidth);
}

void StrokeField::Text(std::string_view text, Point origin, float height, float weight, float slant) {
    const float r = HalfStroke(weight), scale = height / (kCap + 2 * r);
    // The outer lower edge of the strokes stays in place under a slant. The top is kCap + 2r units
    // above it, so it shifts by slant times height, as TextWidth counts.
    const float bottom = kCap + r;  // (units) where the lean starts
    // Units (glyph grid, pen at `pen`) to pixels and back.
    float pen = r;
    auto toPx = [&](Point u) {
        return Point{origin.x + scale * (u.x + pen) + slant * scale * (bottom - u.y), origin.y + scale * (u.y + r)};
    };
    for (char32_t c : Decode(text)) {
        const Glyph& g = TheFont().Find(c);
        // The glyph's points' box, out by half a stroke; the pieces are cut to it below.
        const float gx0 = g.boxX0 - r, gy0 = g.boxY0 - r, gx1 = g.boxX1 + r, gy1 = g.boxY1 + r;
        for (const Piece& q : g.pieces) {
            // The piece's box (an arc keeps inside its corner's), out by the stroke and cut to the glyph's.
            const float m = r * (q.extendA > 0 || q.extendB > 0 ? 1.42f : 1.0f);
            float bx0 = std::min(q.a.x, q.b.x), by0 = std::min(q.a.y, q.b.y), bx1 = std::max(q.a.x, q.b.x), by1 = std::max(q.a.y, q.b.y);
            if (q.arc) bx0 = std::min(bx0, q.corner.x), by0 = std::min(by0, q.corner.y), bx1 = std::max(bx1, q.corner.x), by1 = std::max(by1, q.corner.y);
            const Point lo{std::max(bx0 - m, gx0), std::max(by0 - m, gy0)};
            const Point hi{std::min(bx1 + m, gx1), std::min(by1 + m, gy1)};
            // The slant turns the box into a parallelogram, so the x limits need all four corners,
            // while y depends on the row alone.
            const Point c00 = toPx(lo), c11 = toPx(hi), c01 = toPx({lo.x, hi.y}), c10 = toPx({hi.x, lo.y});
            const float penNow = pen;
            Stamp(std::min({c00.x, c11.x, c01.x, c10.x}), std::min(c00.y, c11.y), std::max({c00.x, c11.x, c01.x, c10.x}),
                  std::max(c00.y, c11.y), [&](float x, float y) {
                      // Undoes toPx; uy comes first because the lean to take off x depends on it.
                      const float uy = (y - origin.y) / scale - r;
                      const float ux = (x - origin.x) / scale - penNow - slant * (bottom - uy);
                      const Point u{ux, uy};
                      const float box = BoxSdf(u, {(gx0 + gx1) / 2, (gy0 + gy1) / 2}, {(gx1 - gx0) / 2, (gy1 - gy0) / 2});
                      // The larger distance is the overlap of piece and glyph box, which cuts
                      // diagonals flat. Multiplying by scale turns units back into pixels.
                      return std::max(PieceDistance(u, q, r), box) * scale;
                  });
        }
        // The same advance as in TextWidth; if the two differed, centred and fitted text would be
        // off.
        pen += g.width + 2 * r + kGap;
    }
}

}  // namespace torvex::art
