#include "scenes/menus/championship_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/circuit_catalogue.h"
#include "platform/render/image.h"
#include "platform/render/sprite_registry.h"
#include "scenes/menu_art.h"
#include "scenes/menus/menu_kit.h"
#include "standings/championship.h"

namespace torvex::menus {
namespace {

constexpr Color kGold{1.0f, 0.8f, 0.25f, 1};
constexpr Color kLeaderBand{0.85f, 0.62f, 0.12f, 0.35f};

// The trophy, on a 256 px square, y down: a cup with two handles and a star, on a stem and a
// two-step base.
constexpr int kTrophySize = 256;  // (px)

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

bool InStar(float x, float y, float cx, float cy, float outer, float inner) {
    const float r = std::hypot(x - cx, y - cy);
    if (r > outer) return false;
    // Five points, one straight up: the edge's radius at this angle, between the tips and the
    // notches, straight-lined.
    constexpr float kPi = 3.14159265f;
    float a = std::atan2(x - cx, cy - y);
    const float sector = 2 * kPi / 5;
    a = std::fmod(a + 2 * kPi, sector) / sector;  // 0 at a tip, 0.5 at a notch
    const float t = 1 - std::abs(a - 0.5f) * 2;    // 0 at a tip, 1 at a notch
    const float edge = outer * inner / (inner + (outer - inner) * (1 - t));
    return r <= edge;
}

/// The colour of the trophy at (x, y), or transparent outside it.
Color TrophyAt(float x, float y) {
    const float c = kTrophySize / 2.0f;
    const Color gold{0.96f, 0.74f, 0.18f, 1}, light{1.0f, 0.93f, 0.55f, 1}, dark{0.7f, 0.48f, 0.08f, 1};
    const Color plinth{0.22f, 0.16f, 0.12f, 1}, plate{0.85f, 0.85f, 0.88f, 1};
    // Base: a dark plinth with a silver plate, and a gold step above it.
    if (y >= 206 && y <= 236 && std::abs(x - c) <= 62) return std::abs(x - c) <= 34 && y >= 214 && y <= 228 ? plate : plinth;
    if (y >= 192 && y < 206 && std::abs(x - c) <= 44) return dark;
    // Stem with a knot.
    if (InEllipse(x, y, c, 160, 18, 9)) return gold;
    if (y >= 140 && y < 192 && std::abs(x - c) <= 9 + (y - 140) * 0.12f) return gold;
    // Bowl: the lower half of an ellipse, its rim a band across the top.
    if (y >= 36 && InEllipse(x, y, c, 36, 66, 112) && y <= 150) {
        if (y <= 46) return light;
        if (InStar(x, y, c, 92, 28, 12)) return light;
        if (x - c >= -50 && x - c <= -36) return light;  // a gleam down the left
        return x - c > 40 ? dark : gold;
    }
    // Handles: a ring each side, beside the bowl.
    for (float side : {-1.0f, 1.0f}) {
        const float hx = c + side * 66, hy = 74;
        const float r = std::hypot(x - hx, y - hy);
        if ((x - hx) * side >= -2 && r >= 20 && r <= 31) return side > 0 ? dark : gold;
    }
    return {0, 0, 0, 0};
}

RgbaImage Trophy() {
    RgbaImage img(kTrophySize, kTrophySize);
    constexpr int kSub = 4;  // samples a side, for smooth edges
    for (int y = 0; y < kTrophySize; ++y) {
        for (int x = 0; x < kTrophySize; ++x) {
            Color sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    Color s = TrophyAt(static_cast<float>(x) + (sx + 0.5f) / kSub, static_cast<float>(y) + (sy + 0.5f) / kSub);
                    sum.r += s.r * s.a, sum.g += s.g * s.a, sum.b += s.b * s.a, sum.a += s.a;
                }
            if (sum.a <= 0) continue;
            img.Set(x, y, {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / (kSub * kSub)});
        }
    }
    return img;
}

Sprite Named(std::string_view name) { return {std::string(name)}; }

}  // namespace

void RegisterTrophy() {
    if (!Sprites().Has(kTrophySprite)) Sprites().Register(std::string(kTrophySprite), Trophy());
}

void BuildChampionship(Scene& scene) {
    scene.AddVisuals([] {
        menu_art::RegisterMenuArt();
        menu_art::RegisterCircuitArt();
        RegisterTrophy();
    });
    BuildMenuBackdrop(scene, false);
    auto& champ = scene.CreateObject("Championship").AddComponent<Championship>();
    scene.System<ChampionshipParts>().screen = &champ;
    GameObject& canvas = BuildCanvas(scene);
    AddTitle(canvas, "Championship");
    champ.roundText = &AddText(canvas, "Round", "", {0.5f, 1, 0.5f, 1, 0, -165, 1200, 70}, 48, Text::Align::Center, kMuted);

    champ.coinsText = &AddWallet(canvas);

    // The standings on the left: a row a driver, the leader's on top in gold.
    const float tableX = -430, top = 170, rowStep = 100;
    AddImage(canvas, "Standings", {}, Centred(tableX, 0, 860, 600), kBackdrop);
    AddText(canvas, "HeaderDriver", "Driver", Centred(tableX - 120, top + 100, 420, 60), 36, Text::Align::Left, kMuted);
    AddText(canvas, "HeaderPoints", "Points", Centred(tableX + 290, top + 100, 200, 60), 36, Text::Align::Right, kMuted);
    AddImage(canvas, "LeaderBand", {}, Centred(tableX, top, 820, 90), kLeaderBand);
    for (int row = 0; row < Championship::kRows; ++row) {
        const float y = top - static_cast<float>(row) * rowStep;
        const Color ink = row == 0 ? kGold : kInk;
        const std::string n = std::to_string(row + 1);
        AddText(canvas, "Place" + n, n, Centred(tableX - 360, y, 80, 80), 52, Text::Align::Center, row == 0 ? kGold : kMuted);
        champ.driver.push_back(&AddText(canvas, "Driver" + n, "", Centred(tableX - 120, y, 420, 80), 56, Text::Align::Left, ink));
        champ.pointsDriver.push_back(
            &AddText(canvas, "Points" + n, "", Centred(tableX + 290, y, 200, 80), 56, Text::Align::Right, ink));
    }

    // The next round on the right: its circuit's picture and name. The season's end hides it
    // and shows the trophy in its place to a champion.
    const float nextX = 500;
    auto& next = scene.CreateObject("NextRound", &canvas.transform());
    AddText(next, "NextLabel", "Next race", Centred(nextX, 290, 600, 60), 40, Text::Align::Center, kMuted);
    champ.circuitImage = &AddImage(next, "CircuitImage", {}, Centred(nextX, 40, 440, 440));
    champ.circuitName = &AddText(next, "CircuitName", "", Centred(nextX, -220, 700, 80), 60);
    champ.imageNext = &next;
    for (int round = 1; round <= CircuitCatalogue::kCalendarRounds; ++round)
        champ.pictures.push_back(Named(CircuitCatalogue::ByCalendar(round)->championshipSprite));

    champ.trophie = &AddImage(canvas, "Trophy", Named(kTrophySprite), Centred(nextX, 90, 400, 400)).gameObject();
    champ.prizeText = &AddText(canvas, "Prize", "", Centred(nextX, -190, 800, 90), 64, Text::Align::Center, kGold);

    champ.buttonNext =
        &AddButton(canvas, "NextRace", "Next race", {1, 0, 1, 0, -60, 60, 440, 100}, champ, &Championship::NextRace)
             .gameObject();
    AddButton(canvas, "Restart", "New championship", {0, 0, 0, 0, 400, 60, 440, 90}, champ, &Championship::Restart)
        .color = kWarning;
    AddButton(canvas, "Back", "Back", {0, 0, 0, 0, 60, 60, 300, 90}, champ, &Championship::Back, true);
}

}  // namespace torvex::menus
