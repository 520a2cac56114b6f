#include "race/finish_race.h"

#include <algorithm>

#include "core/names.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/widgets.h"
#include "race/dot_truck_controller.h"
#include "race/lap_time_text.h"
#include "standings/positions_controller.h"
#include "standings/race_rules.h"

namespace torvex {

namespace {
constexpr Color kPlayerRow{1.0f, 0.84f, 0.30f, 1};
constexpr Color kOtherRow{1, 1, 1, 1};
constexpr float kDigitWidth = 0.56f;  ///< (of the font size) a digit of the display font
constexpr float kCoinGap = 18;        ///< (reference px) between the icon and the number
}  // namespace

PositionsController& FinishRace::positions() const {
    GameObject* gc = FindObject(objects::kGameController);
    auto* pc = gc ? gc->GetComponent<PositionsController>() : nullptr;
    TORVEX_ASSERT(pc, "a race scene's finish screen has its positions controller");
    return *pc;
}

void FinishRace::Start() {
    TORVEX_ASSERT(carUser && carUser->GetComponent<Dot_Truck_Controller>(), "the finish screen knows the player's car");
    tipoCarrera = PlayerPrefs().GetInt(prefkeys::kTipoCarrera);
    Log::Write(std::to_string(tipoCarrera));
    time().timeScale = 1;
}

void FinishRace::Update() {
    if (tipoCarrera != RaceType::Race && tipoCarrera != RaceType::Championship) return;
    // The positions controller decides when the race is over (it stops the cars then).
    PositionsController& pc = positions();
    if (!pc.finished()) return;
    delay += time().deltaTime;
    if (delay <= kDelay) return;

    auto* car = carUser->GetComponent<Dot_Truck_Controller>();
    if (tipoCarrera == RaceType::Championship) {
        if (finishMenuChamp) finishMenuChamp->SetActive(true);
        if (textPositionChamp) {
            pc.CalculatePositionTime();
            pc.CalculateFinishPosition();
            textPositionChamp->text = "#" + std::to_string(car->getPosition());
        }
    } else {
        if (finishMenu) finishMenu->SetActive(true);
        if (textPositionRace) {
            pc.CalculatePositionTime();
            pc.CalculateCoins();
            textPositionRace->text = "#" + std::to_string(car->getPosition()) + "\n\n" + std::to_string(car->GetCoins());
            PlaceCoinIcon(car->GetCoins());
            if (!results.empty() && resultsFor_ != car->getPosition()) ShowResults(pc);
        }
    }
    if (auto* audio = carUser->GetComponent<AudioSource>()) audio->enabled = false;
    time().timeScale = 0;
    shown_ = true;
}

void FinishRace::ShowResults(PositionsController& pc) {
    // The opponents' places as the championship has them; asked again only when the player's
    // place moves (from the sector-time place of the first frame to the live one).
    pc.CalculateFinishPosition();
    struct Entry {
        int place;
        size_t car;  // index into pc.cars: the opponents, then the player
        const RaceCar* race;
    };
    std::vector<Entry> entries;
    for (size_t i = 0; i < pc.cars.size(); ++i)
        if (const RaceCar* c = pc.cars[i] ? pc.cars[i]->GetComponent<RaceCar>() : nullptr)
            entries.push_back({c->RacePosition(), i, c});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.place < b.place; });
    const size_t player = pc.cars.size() - 1;
    for (size_t row = 0; row < results.size(); ++row) {
        ResultRow& r = results[row];
        if (row >= entries.size()) {
            for (Text* t : {r.place, r.driver, r.laps, r.best}) t->text.clear();
            continue;
        }
        const Entry& e = entries[row];
        // The championship's names: the player first, then the opponents in car order.
        const size_t name = e.car == player ? 0 : e.car + 1;
        const float best = e.race->RaceBestLap();
        r.place->text = std::to_string(e.place);
        r.driver->text = name < kChampionshipDrivers.size() ? std::string(kChampionshipDrivers[name]) : "";
        r.laps->text = std::to_string(e.race->RaceProgress().laps);
        r.best->text = best > 0 ? LapTimeText(best) : "-";
        for (Text* t : {r.place, r.driver, r.laps, r.best}) t->color = e.car == player ? kPlayerRow : kOtherRow;
    }
    resultsFor_ = carUser->GetComponent<Dot_Truck_Controller>()->getPosition();
}

void FinishRace::PlaceCoinIcon(int coins) {
    if (!coinIcon || !textPositionRace) return;
    // Left of the centred number, by its width: digits are a little over half the font size wide.
    const float digits = static_cast<float>(std::to_string(coins).size());
    coinIcon->rect.x = textPositionRace->rect.x - digits * kDigitWidth * textPositionRace->fontSize / 2 -
                       coinIcon->rect.width / 2 - kCoinGap;
}

void FinishRace::CalculatePositions() { positions().CalculatePositionChampion(); }

void FinishRace::NextRace() {
    CalculatePositions();
    runtime().scenes().LoadScene(scene_names::kChampionship);
}

void FinishRace::Restart() { runtime().scenes().LoadScene(scene().name()); }

void FinishRace::MainMenu() { runtime().scenes().LoadScene(scene_names::kMenuRaces); }

}  // namespace torvex
