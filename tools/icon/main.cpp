// torvex-icon: draws the game's desktop icon, a "T" in the wordmark's colours on a dark tile
// over a chequered strip, at each size asked for. Run by the build for the installed icons.
//
//   torvex-icon OUT_DIR SIZE...     writes OUT_DIR/SIZExSIZE/torvex.png for each SIZE

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/render/image.h"
#include "scenes/art_canvas.h"

namespace {

using namespace torvex;
using art::Point;

// Drawn on a 256 px grid and scaled, so each size is drawn sharp rather than shrunk.
RgbaImage Icon(int size) {
    const float k = static_cast<float>(size) / 256;
    art::Canvas cv(size, size);
    const Point c{128 * k, 128 * k};
    const Color ink{0.07f, 0.08f, 0.11f, 1}, edge{0.95f, 0.45f, 0.08f, 1};
    cv.Fill([&](float x, float y) { return art::BoxSdf({x, y}, c, {120 * k, 120 * k}, 40 * k); }, edge);
    cv.Fill([&](float x, float y) { return art::BoxSdf({x, y}, c, {112 * k, 112 * k}, 33 * k); }, ink);
    // The chequered strip across the foot of the tile.
    const float y0 = 182 * k, y1 = 214 * k, x0 = 44 * k, x1 = 212 * k, cell = 16 * k;
    cv.Fill([&](float x, float y) { return std::max(std::max(y0 - y, y - y1), std::max(x0 - x, x - x1)); },
            [&](float x, float y) {
                const int i = static_cast<int>(std::floor((x - x0) / cell)), j = static_cast<int>(std::floor((y - y0) / cell));
                return (i + j) % 2 == 0 ? Color{0.95f, 0.95f, 0.95f, 1} : Color{0.2f, 0.21f, 0.24f, 1};
            });
    // The letter, leaning like the wordmark, hot at the top and deep at the foot.
    const art::TextStyle style{150 * k, 0.26f, 0.2f};
    art::StrokeField letter(size, size, std::max(4.0f, 12 * k));
    art::CentredText(letter, "T", style, {c.x, 100 * k});
    const Color hot{1.0f, 0.9f, 0.36f, 1}, deep{0.78f, 0.08f, 0.06f, 1};
    cv.FillField(letter, 5 * k, ink);
    cv.FillField(letter, 0, [&](float, float y) { return art::Mix(hot, deep, std::clamp((y - 25 * k) / (150 * k), 0.0f, 1.0f)); });
    return cv.ToImage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: torvex-icon OUT_DIR SIZE...\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::cerr << "torvex-icon: a size is 16..1024 px, not '" << argv[i] << "'\n";
            return 2;
        }
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::error_code ec;
        std::filesystem::create_directories(out / name, ec);
        if (ec || !WritePng((out / name / "torvex.png").string(), Icon(size))) {
            std::cerr << "torvex-icon: cannot write " << (out / name).string() << "/torvex.png\n";
            return 1;
        }
    }
    return 0;
}
