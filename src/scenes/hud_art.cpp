#include "scenes/hud_art.h"

#include <algorithm>
#include <cmath>

#include "platform/render/sprite_registry.h"

namespace torvex {
namespace {

constexpr int kSize = 128;  // (px)

/// Coverage of a pixel by a shape whose signed distance (px, negative inside) is `d`.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

/// Distance from p to the segment a-b.
float Segment(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

RgbaImage Wheel(Color rim, Color grip) {
    RgbaImage img(kSize, kSize);
    const float c = kSize / 2.0f;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float r = std::hypot(px - c, py - c);
            // The rim, a ring; the grips, its two thicker sides; the hub and three spokes.
            float ring = std::abs(r - 48.0f) - 7.0f;
            bool side = std::abs(px - c) > 36.0f;
            float grips = side ? std::abs(r - 48.0f) - 10.0f : 1e9f;
            float hub = r - 13.0f;
            float spokes = std::min({Segment(px, py, c - 46, c - 4, c + 46, c - 4), Segment(px, py, c, c, c, c + 46)}) - 5.0f;
            float body = std::min({ring, hub, spokes});
            float a = std::max(Cover(body), Cover(grips));
            if (a <= 0) continue;
            Color col = Cover(grips) > Cover(body) ? grip : rim;
            col.a = a;
            img.Set(x, y, col);
        }
    }
    return img;
}

}  // namespace

void RegisterHudIcons() {
    if (Sprites().Has("volante") && Sprites().Has("volante_accelerate") && Sprites().Has("volante_brake")) return;
    const Color rim{0.95f, 0.95f, 0.95f, 1};
    Sprites().Register("volante", Wheel(rim, {0.75f, 0.75f, 0.78f, 1}));
    Sprites().Register("volante_accelerate", Wheel(rim, {0.2f, 0.85f, 0.3f, 1}));
    Sprites().Register("volante_brake", Wheel(rim, {0.95f, 0.2f, 0.15f, 1}));
}

}  // namespace torvex
