// torvex-livery-sheet: draws every livery on the stand-in car into one contact sheet.
//
//   torvex-livery-sheet OUT.png [--card WxH] [--columns N]
//
// Cards run in car number order, labelled with the number and field name; each season starts
// a new row. Renders offscreen (SDL's offscreen driver on EGL); where that gives no context,
// run it under xvfb-run.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "apps/game/game_view.h"
#include "apps/sim/args.h"
#include "platform/render/window.h"
#include "vehicles/livery_design.h"

namespace {

using namespace torvex;

constexpr int kGap = 4;  // (px) between cards

void Blit(RgbaImage& sheet, const RgbaImage& card, int x0, int y0) {
    for (int y = 0; y < card.height; ++y)
        std::copy_n(card.at(0, y), card.width * 4,
                    &sheet.pixels[(static_cast<size_t>(y0 + y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(x0)) * 4]);
}

}  // namespace

int main(int argc, char** argv) {
    sim::Args args(std::vector<std::string>(argv + 1, argv + argc));
    auto card = args.TakeOption("--card");
    auto columnsArg = args.TakeInt("--columns", 1, 53);
    if (!args.error().empty() || args.rest().size() != 1) {
        std::cerr << "usage: torvex-livery-sheet OUT.png [--card WxH] [--columns N]\n" << args.error() << "\n";
        return 2;
    }
    const std::string out = args.rest().front();
    int cardW = 384, cardH = 216;
    if (card && std::sscanf(card->c_str(), "%dx%d", &cardW, &cardH) != 2) {
        std::cerr << "torvex-livery-sheet: --card takes WIDTHxHEIGHT in pixels\n";
        return 2;
    }
    const int columns = columnsArg ? static_cast<int>(*columnsArg) : 6;

    // Each season starts a row: where each card goes.
    std::vector<std::pair<int, int>> cells;
    int row = 0, column = 0, season = LiveryDesigns()[0].season;
    for (const LiveryDesign& d : LiveryDesigns()) {
        if (column == columns || d.season != season) row += 1, column = 0;
        season = d.season;
        cells.push_back({column++, row});
    }

    WindowOptions wo;
    wo.offscreen = true;
    wo.width = cardW;
    wo.height = cardH;
    auto window = Window::Open(wo);
    auto view = window ? game::GameView::Create(**window) : Result<std::unique_ptr<game::GameView>>(Fail(window.error()));
    if (!view) {
        std::cerr << "torvex-livery-sheet: cannot draw offscreen (" << view.error() << "); try xvfb-run -a\n";
        return 1;
    }
    RgbaImage sheet(columns * (cardW + kGap) + kGap, (row + 1) * (cardH + kGap) + kGap, {0.1f, 0.1f, 0.11f, 1});
    for (int k = 0; k < kLiveryCount; ++k) {
        const std::string label = std::to_string(k + 1) + "  " + LiveryDesigns()[static_cast<size_t>(k)].name;
        const RgbaImage picture = game::DrawLiveryCard(**view, LiveryMaterial(k), cardW, cardH, label);
        Blit(sheet, picture, kGap + cells[static_cast<size_t>(k)].first * (cardW + kGap),
             kGap + cells[static_cast<size_t>(k)].second * (cardH + kGap));
    }
    if (!WritePng(out, sheet)) {
        std::cerr << "torvex-livery-sheet: cannot write " << out << "\n";
        return 1;
    }
    std::cout << out << ": " << kLiveryCount << " liveries, " << sheet.width << "x" << sheet.height << ", video driver "
              << (*window)->videoDriver() << "\n";
    return 0;
}
