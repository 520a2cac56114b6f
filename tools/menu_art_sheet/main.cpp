// torvex-menu-art-sheet: lays every menu picture, circuit picture and circuit background out
// on one contact sheet, to judge them by eye. No window: the pictures are RGBA images.
//
//   torvex-menu-art-sheet OUT.png [--dump DIR]
//   torvex-menu-art-sheet --time
//
// Each circuit shows its background with its picture over it, as circuit selection stacks
// them, and its number and name. --dump also writes every sprite at full size as DIR/NAME.png.
// Prints how long drawing took; --time only draws and prints that.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/circuit_catalogue.h"
#include "platform/render/sprite_registry.h"
#include "scenes/art_canvas.h"
#include "scenes/menu_art.h"

namespace {

using namespace torvex;

// Also the outer margin: each row starts one gap in and adds one after every picture.
constexpr int kGap = 12;  // (px) between pictures

struct Sheet {
    // Both the target and the backdrop: Put blends with whatever is already here, so what lies
    // underneath must be drawn first.
    RgbaImage image;

    /// Lays `src` over the sheet at (x0, y0), shrunk by a whole `factor` (box filter).
    void Put(const RgbaImage& src, int x0, int y0, int factor = 1) {
        // Whole division drops leftover pixels, so a box never reads past the source: 100 px at
        // factor 3 gives 33, and the last column is unused. The factor must be at least 1.
        for (int y = 0; y < src.height / factor; ++y)
            for (int x = 0; x < src.width / factor; ++x) {
                float c[4] = {};
                for (int j = 0; j < factor; ++j)
                    for (int i = 0; i < factor; ++i) {
                        const uint8_t* p = src.at(x * factor + i, y * factor + j);
                        const float a = p[3] / 255.0f;
                        // Colour is weighted by alpha, so the hidden colour of transparent pixels
                        // cannot tint the edges. One opaque white pixel among three clear ones
                        // sums to 1 per channel, and over 4 gives 0.25 at alpha 0.25.
                        for (int k = 0; k < 3; ++k) c[k] += p[k] / 255.0f * a;
                        c[3] += a;
                    }
                const float n = static_cast<float>(factor * factor), a = c[3] / n;
                // A fully clear box leaves the sheet as it was, which lets the checks show
                // through.
                if (a <= 0) continue;
                const uint8_t* d = image.at(x0 + x, y0 + y);
                Color out;
                // The averaged colour already carries its alpha, so only the backdrop is scaled,
                // by 1 - a.
                out.r = c[0] / n + d[0] / 255.0f * (1 - a);
                out.g = c[1] / n + d[1] / 255.0f * (1 - a);
                out.b = c[2] / n + d[2] / 255.0f * (1 - a);
                out.a = 1;
                image.Set(x0 + x, y0 + y, out);
            }
    }
};

/// Grey checks where a picture is transparent, so its edges show.
void Checks(RgbaImage& img, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squares are 16 px, counted from the picture's own corner, so the top left one is
            // dark wherever the picture sits.
            const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            img.Set(x0 + x, y0 + y, dark ? Color{0.2f, 0.21f, 0.24f, 1} : Color{0.27f, 0.28f, 0.31f, 1});
        }
}

RgbaImage Caption(const std::string& text, int w, int h) {
    art::Canvas cv(w, h);
    art::StrokeField f(w, h, 2);
    // Asks for 70% of the strip's height, 18.2 px of 26, and for a width that leaves 4 px free at
    // each side.
    const art::TextStyle style = art::FitText(text, {static_cast<float>(h) * 0.7f, 0.18f, 0}, static_cast<float>(w) - 8);
    f.Text(text, {4, (static_cast<float>(h) - style.height) / 2}, style.height, style.weight, 0);
    cv.Fill([&](float x, float y) { return f.At(x, y); }, Color{0.85f, 0.86f, 0.88f, 1});
    return cv.ToImage();
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, dump;
    bool timeOnly = false;
    for (int i = 1; i < argc; ++i) {
        // A trailing --dump with no directory fails this test, then the plain name test because of
        // its dash, and ends in the usage message.
        if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) dump = argv[++i];
        else if (std::strcmp(argv[i], "--time") == 0) timeOnly = true;
        else if (out.empty() && argv[i][0] != '-') out = argv[i];
        else {
            std::cerr << "usage: torvex-menu-art-sheet OUT.png [--dump DIR]\n";
            return 2;
        }
    }
    // True when both or neither of OUT.png and --time are given; exactly one is required.
    if (out.empty() == !timeOnly) {
        std::cerr << "usage: torvex-menu-art-sheet OUT.png [--dump DIR] | --time\n";
        return 2;
    }
    // Circuit pictures are drawn when first looked up: time each circuit's pair.
    using Clock = std::chrono::steady_clock;
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    const auto t0 = Clock::now();
    menu_art::RegisterMenuArt();
    const auto t1 = Clock::now();
    // Falls after t1 and before the per-circuit clocks, so its own cost is in none of the printed
    // figures.
    menu_art::RegisterCircuitArt();
    double total = 0, slowest = 0;
    for (const Circuit& c : CircuitCatalogue::All()) {
        const auto a = Clock::now();
        (void)Sprites().Find(c.selectionSprite);
        (void)Sprites().Find(c.selectionBackground);
        const double one = ms(a, Clock::now());
        total += one, slowest = std::max(slowest, one);
    }
    const auto t2 = Clock::now();
    // Repeats the lookups of the selection pictures alone, now already drawn, to show what a later
    // lookup costs.
    for (const Circuit& c : CircuitCatalogue::All()) (void)Sprites().Find(c.selectionSprite);
    const auto t3 = Clock::now();
    std::cout << "menu art " << ms(t0, t1) << " ms\ncircuit art " << total << " ms for " << CircuitCatalogue::kCount
              << " circuits, the slowest " << slowest << " ms\nagain, all there: " << ms(t2, t3) << " ms\n";
    if (timeOnly) return 0;

    // These rows drive the measuring, the drawing and the dump alike, so a picture added here
    // reaches all three.
    const std::vector<std::vector<std::string_view>> rows = {
        {menu_art::kLogo, menu_art::kPadlock, menu_art::kCoin, menu_art::kGift},
        {menu_art::kPrice500, menu_art::kPrice750, menu_art::kPrice1000, menu_art::kYear2018, menu_art::kYear2019},
        {menu_art::kYear2020, menu_art::kYear2021, menu_art::kYear2022, menu_art::kLap1, menu_art::kLap3},
        {menu_art::kLap5, menu_art::kLap10, menu_art::kDiffEasy, menu_art::kDiffMedium, menu_art::kDiffHard},
    };
    constexpr int columns = 6, cellW = 320, cellH = 180, captionH = 26;
    // Starts from the circuit grid, 6 * 332 + 12 = 2004 px; a wider menu row can still stretch it.
    int width = columns * (cellW + kGap) + kGap, height = kGap;
    for (const auto& row : rows) {
        int w = kGap, h = 0;
        // Must add up widths and heights just as the drawing loop below does, or pictures and
        // sheet size would disagree.
        for (auto name : row) w += Sprites().Find(name)->image.width + kGap, h = std::max(h, Sprites().Find(name)->image.height);
        width = std::max(width, w);
        height += h + kGap;
    }
    // Rounds up so a part-filled last row gets its space: 29 circuits would need 34 / 6 = 5 rows.
    const int circuitRows = (CircuitCatalogue::kCount + columns - 1) / columns;
    height += circuitRows * (cellH + captionH + kGap);

    Sheet sheet{RgbaImage(width, height, {0.1f, 0.1f, 0.11f, 1})};
    int y = kGap;
    for (const auto& row : rows) {
        int x = kGap, h = 0;
        for (auto name : row) {
            const RgbaImage& img = Sprites().Find(name)->image;
            // Checks go down before the picture, since Put blends over them.
            Checks(sheet.image, x, y, img.width, img.height);
            sheet.Put(img, x, y);
            x += img.width + kGap;
            h = std::max(h, img.height);
        }
        // After the last menu row, y is the top of the circuit grid.
        y += h + kGap;
    }
    for (const Circuit& c : CircuitCatalogue::All()) {
        // The catalogue number, counted from 1, picks the cell. Number 8 gives index 7, so column
        // 1 and row 1: x = 12 + 332 = 344, and cy is 218 px below y.
        const int i = c.number - 1, x = kGap + (i % columns) * (cellW + kGap), cy = y + (i / columns) * (cellH + captionH + kGap);
        const RgbaImage& bg = Sprites().Find(c.selectionBackground)->image;
        const RgbaImage& pic = Sprites().Find(c.selectionSprite)->image;
        sheet.Put(bg, x, cy, bg.width / cellW);
        // Rounds up so the picture never stands taller than its cell: 400 px gives factor 3 and
        // 133 px, where rounding down would give 200.
        const int shrink = (pic.height + cellH - 1) / cellH;
        // Centres the shrunk picture; it comes after the background so that it lies on top.
        sheet.Put(pic, x + (cellW - pic.width / shrink) / 2, cy + (cellH - pic.height / shrink) / 2, shrink);
        sheet.Put(Caption(std::to_string(c.number) + " " + art::DisplayName(c.scene), cellW, captionH), x, cy + cellH);
    }
    if (!WritePng(out, sheet.image)) {
        std::cerr << "torvex-menu-art-sheet: cannot write " << out << "\n";
        return 1;
    }
    if (!dump.empty()) {
        std::vector<std::string_view> names;
        // Taken from the sheet's own rows, so the dump cannot miss a menu picture shown there.
        for (const auto& row : rows) names.insert(names.end(), row.begin(), row.end());
        for (const Circuit& c : CircuitCatalogue::All()) names.insert(names.end(), {c.selectionSprite, c.selectionBackground});
        for (auto name : names) (void)WritePng(dump + "/" + std::string(name) + ".png", Sprites().Find(name)->image);
    }
    std::cout << out << ": " << sheet.image.width << "x" << sheet.image.height << "\n";
    return 0;
}
