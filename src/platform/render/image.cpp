/*
 * Holds a picture as tightly packed RGBA bytes and saves it as a PNG through stb. Colours come in
 * as floats and turn into bytes on their way into the buffer, in the filling constructor and in
 * Set; WritePng hands those bytes to the encoder as they lie. Pixel (x, y) starts at byte (y *
 * width + x) * 4, so in a picture 10 wide, (3, 2) starts at byte 92.
 */
#include "platform/render/image.h"

#include <algorithm>

#include "platform/engine/log.h"

// stb's implementation lives in this file only; its code is not ours to keep warning-free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wcast-align"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace torvex {

namespace {
// The cast truncates, so adding 0.5 first rounds to nearest: 0.5 gives 128 and 1.0 gives 255.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

RgbaImage::RgbaImage(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = Byte(fill.r);
        pixels[i + 1] = Byte(fill.g);
        pixels[i + 2] = Byte(fill.b);
        pixels[i + 3] = Byte(fill.a);
    }
}

const uint8_t* RgbaImage::at(int x, int y) const {
    static const uint8_t zero[4] = {};
    if (x < 0 || y < 0 || x >= width || y >= height) return zero;
    return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
}

void RgbaImage::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    p[0] = Byte(c.r);
    p[1] = Byte(c.g);
    p[2] = Byte(c.b);
    p[3] = Byte(c.a);
}

bool WritePng(const std::string& path, const RgbaImage& image) {
    // The fields are public, so the buffer can be shorter than width and height say; the encoder
    // would then read past its end.
    if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        Log::Write("Screenshot: no picture to write to " + path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        Log::Write("Screenshot: cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace torvex
