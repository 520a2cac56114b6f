#pragma once
// An RGBA picture in memory, 8 bits a channel, rows from the top. Sprites the game draws and
// screenshots the renderer reads back are both one of these.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/widgets.h"

namespace torvex {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  ///< width × height × 4, row 0 at the top

    RgbaImage() = default;
    RgbaImage(int w, int h, Color fill = {0, 0, 0, 0});
    bool empty() const { return width <= 0 || height <= 0; }

    /// Channel values 0..255 of one pixel; out of range reads zero and writes nothing.
    const uint8_t* at(int x, int y) const;
    void Set(int x, int y, Color c);
};

/// Writes `image` as a PNG file. False (and one log line) when it cannot.
bool WritePng(const std::string& path, const RgbaImage& image);

}  // namespace torvex
