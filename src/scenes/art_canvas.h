#pragma once
// A small drawing kit for the pictures the program draws itself (the menus' art): a canvas
// that paints shapes given by signed distance (px, negative inside) with antialiased edges,
// a field of distances to strokes (lines and text), and a stroked font of capitals and digits.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assert.h"
#include "platform/render/image.h"

namespace torvex::art {

struct Point {
    float x = 0, y = 0;  ///< (px) x right, y down
};

/// Share of a pixel covered by a shape whose edge lies `d` px from its centre (negative
/// inside); `soft` px widens the edge (a shadow, a glow).
inline float Cover(float d, float soft = 1.0f) { return std::clamp(0.5f - d / soft, 0.0f, 1.0f); }

/// (px) length of (x, y); plain, since the pictures need no guard against overflow.
inline float Length(float x, float y) { return std::sqrt(x * x + y * y); }

/// Calls `row(y, x0, x1)` for each pixel row of a width × height image that lies within `r` px
/// of segment ab, with the columns x0..x1 of that row the reach can meet: row by row, only
/// across the stretch the segment's reach meets, so a long diagonal stays cheap.
template <class Row>
void SegmentRows(Point a, Point b, float r, int width, int height, Row&& row) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - r)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + r)));
    for (int y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        float t0 = 0, t1 = 1;
        if (std::abs(dy) > 1e-6f) {
            t0 = std::clamp((py - r - a.y) / dy, 0.0f, 1.0f), t1 = std::clamp((py + r - a.y) / dy, 0.0f, 1.0f);
            if (t0 > t1) std::swap(t0, t1);
        }
        const float xa = a.x + dx * t0, xb = a.x + dx * t1;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(xa, xb) - r)));
        const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max(xa, xb) + r)));
        row(y, x0, x1);
    }
}

Color Mix(const Color& a, const Color& b, float t);
/// `c` with its red, green and blue times `k` (alpha kept).
Color Scaled(const Color& c, float k);
Color WithAlpha(Color c, float a);

// Signed distances (px).
float CircleSdf(Point p, Point centre, float radius);
/// An axis-aligned box of half sizes `half`, corners rounded by `radius`.
float BoxSdf(Point p, Point centre, Point half, float radius = 0);
float SegmentDistance(Point p, Point a, Point b);
/// A closed polygon (either winding).
float PolygonSdf(Point p, std::span<const Point> v);

/// An inclusive pixel rectangle; the default covers any picture.
struct PixelBox {
    int x0 = -(1 << 20), y0 = -(1 << 20), x1 = 1 << 20, y1 = 1 << 20;
};
PixelBox Around(Point centre, float halfW, float halfH);

class StrokeField;

/// Working memory for fields, kept by each thread between pictures: drawing many
/// in a row then touches no fresh pages.
std::vector<float> Borrow(size_t count, float fill);
void GiveBack(std::vector<float>&& buffer);
/// Frees what this thread keeps.
void ReleaseSpares();

class Canvas {
public:
    Canvas(int width, int height, Color fill = {0, 0, 0, 0});
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    int width() const { return width_; }
    int height() const { return height_; }

    /// Paints `paint(x, y)` over the picture where `sdf(x, y)` is inside, both at pixel
    /// centres, within `box`.
    template <class Sdf, class Paint>
        requires std::invocable<Paint, float, float>
    void Fill(Sdf&& sdf, Paint&& paint, PixelBox box = {}, float soft = 1.0f) {
        box.x0 = std::max(box.x0, 0), box.y0 = std::max(box.y0, 0);
        box.x1 = std::min(box.x1, width_ - 1), box.y1 = std::min(box.y1, height_ - 1);
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                const float c = Cover(sdf(px, py), soft);
                if (c > 0) Over(x, y, paint(px, py), c);
            }
    }
    template <class Sdf>
    void Fill(Sdf&& sdf, const Color& color, PixelBox box = {}, float soft = 1.0f) {
        Fill(std::forward<Sdf>(sdf), [&color](float, float) { return color; }, box, soft);
    }

    /// Paints `paint` (a colour, or one a pixel) where `field` less `grow` px is inside, the
    /// field moved by (dx, dy) px (a shadow).
    template <class Paint>
    void FillField(const StrokeField& field, float grow, Paint&& paint, float soft = 1.0f, int dx = 0, int dy = 0);
    /// Lays `c` over pixel (x, y) with `coverage` times its alpha.
    void Over(int x, int y, const Color& c, float coverage);
    /// Alpha of the picture multiplied by `mask(x, y)` (0..1): cuts shapes out of it.
    template <class Mask>
    void Cut(Mask&& mask) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const float m = mask(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                uint8_t* p = &image_.pixels[Index(x, y)];
                p[3] = Byte(static_cast<float>(p[3]) / 255.0f * m);
            }
    }
    /// Row `y` of the picture: straight RGBA bytes, to be written directly by code that paints
    /// every pixel anyway (a backdrop's gradient).
    uint8_t* Row(int y) { return &image_.pixels[Index(0, y)]; }
    /// The picture; the canvas is left empty.
    RgbaImage ToImage() { return std::move(image_); }

    static uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

private:
    size_t Index(int x, int y) const { return (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4; }
    int width_, height_;
    RgbaImage image_;  // drawn straight into: no second copy to convert
};

/// Distances (px) from each pixel centre to the nearest of the strokes drawn into it, less
/// their half widths: a signed distance to their union. Only pixels within `reach` px of a
/// stroke are worked out; the rest read `reach`.
class StrokeField {
public:
    StrokeField(int width, int height, float reach);
    ~StrokeField() { GiveBack(std::move(d_)); }
    StrokeField(StrokeField&&) = default;
    StrokeField& operator=(StrokeField&&) = delete;
    int width() const { return width_; }
    int height() const { return height_; }

    /// A segment with round ends, `halfWidth` px either side.
    void Segment(Point a, Point b, float halfWidth);
    /// Segments through `points` (joined round), back to the first when `closed`.
    void Polyline(std::span<const Point> points, float halfWidth, bool closed);
    /// Any shape, by its signed distance at each pixel centre within `box`: worked out once,
    /// then painted at several widths (an edge, a rim, a face).
    template <class Sdf>
    void Shape(Sdf&& sdf, PixelBox box) {
        box.x0 = std::max(box.x0, 0), box.y0 = std::max(box.y0, 0);
        box.x1 = std::min(box.x1, width_ - 1), box.y1 = std::min(box.y1, height_ - 1);
        Touch(box.x0, box.y0, box.x1, box.y1);
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                float& d = d_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
                d = std::min(d, sdf(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
            }
    }
    /// Text, `height` px tall (capitals, stroke included) with its top left at `origin`.
    void Text(std::string_view text, Point origin, float height, float weight, float slant);

    /// The field at a pixel centre (px); outside the picture, `reach`.
    float At(float x, float y) const;
    float AtPixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return reach_;
        return d_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    }
    float reach() const { return reach_; }
    static constexpr int kTile = 16;  ///< (px) side of the squares whose touch is recorded
    bool TileTouched(int tx, int ty) const {
        return tx >= 0 && ty >= 0 && tx < tilesX_ && ty < tilesY_ && tiles_[static_cast<size_t>(ty * tilesX_ + tx)];
    }
    /// Row `y` of the field (0 <= y < height).
    const float* Row(int y) const { return &d_[static_cast<size_t>(y) * static_cast<size_t>(width_)]; }
    /// The pixels any stroke has reached; elsewhere the field reads `reach`.
    const PixelBox& touched() const { return touched_; }

private:
    void Touch(int x0, int y0, int x1, int y1);
    template <class Dist>
    void Stamp(float x0, float y0, float x1, float y1, Dist&& dist);
    int width_, height_;
    float reach_;
    std::vector<float> d_;
    PixelBox touched_{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    int tilesX_, tilesY_;
    std::vector<uint8_t> tiles_;
};

template <class Paint>
void Canvas::FillField(const StrokeField& field, float grow, Paint&& paint, float soft, int dx, int dy) {
    // Tile by tile, only where a stroke reached: an outline across a picture is a thin share of it.
    const float limit = grow + 0.5f * soft;
    TORVEX_ASSERT(limit < field.reach(), "a field is worked out as far out as it is painted");
    const PixelBox& t = field.touched();
    constexpr int n = StrokeField::kTile;
    for (int ty = std::max(t.y0, 0) / n; ty <= t.y1 / n; ++ty)
        for (int tx = std::max(t.x0, 0) / n; tx <= t.x1 / n; ++tx) {
            if (!field.TileTouched(tx, ty)) continue;
            const int fx0 = std::max(tx * n, -dx), fx1 = std::min({tx * n + n - 1, field.width() - 1, width_ - 1 - dx});
            const int fy0 = std::max(ty * n, -dy), fy1 = std::min({ty * n + n - 1, field.height() - 1, height_ - 1 - dy});
            for (int fy = fy0; fy <= fy1; ++fy) {
                const float* row = field.Row(fy);
                for (int fx = fx0; fx <= fx1; ++fx) {
                    const float d = row[fx];
                    if (d >= limit) continue;
                    const int x = fx + dx, y = fy + dy;
                    const float c = Cover(d - grow, soft);
                    if constexpr (std::invocable<Paint, float, float>)
                        Over(x, y, paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), c);
                    else
                        Over(x, y, paint, c);
                }
            }
        }
}

inline void Canvas::Over(int x, int y, const Color& c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    uint8_t* p = &image_.pixels[Index(x, y)];
    if (a >= 1 || p[3] == 0) {
        p[0] = Byte(c.r), p[1] = Byte(c.g), p[2] = Byte(c.b), p[3] = Byte(a);
        return;
    }
    if (p[3] == 255) {
        const float keep = (1 - a) / 255.0f;
        p[0] = Byte(c.r * a + static_cast<float>(p[0]) * keep);
        p[1] = Byte(c.g * a + static_cast<float>(p[1]) * keep);
        p[2] = Byte(c.b * a + static_cast<float>(p[2]) * keep);
        return;
    }
    // Straight alpha: the colour under weighs by its own alpha times what shows through.
    const float under = static_cast<float>(p[3]) / 255.0f * (1 - a), out = a + under;
    const float kc = a / out, ku = under / out / 255.0f;
    p[0] = Byte(c.r * kc + static_cast<float>(p[0]) * ku);
    p[1] = Byte(c.g * kc + static_cast<float>(p[1]) * ku);
    p[2] = Byte(c.b * kc + static_cast<float>(p[2]) * ku);
    p[3] = Byte(out);
}

/// How text is drawn: `weight` is the stroke width over the height, `slant` the sideways lean
/// (px right per px up).
struct TextStyle {
    float height = 40;  ///< (px) capitals, stroke included
    float weight = 0.2f;
    float slant = 0;
};
/// (px) how wide `text` comes out in `style`. Capitals, digits, space, '-', 'Ñ'; other
/// characters are drawn as a space.
float TextWidth(std::string_view text, const TextStyle& style);
/// The height at which `text` is `maxWidth` px wide, capped at `style.height`.
TextStyle FitText(std::string_view text, TextStyle style, float maxWidth);
/// Adds `text` centred on `centre` to `field`.
void CentredText(StrokeField& field, std::string_view text, const TextStyle& style, Point centre);

/// `text` in upper case, with a space where a lower-case letter meets a capital
/// ("GranBretaña" reads "GRAN BRETAÑA").
std::string DisplayName(std::string_view name);

}  // namespace torvex::art
