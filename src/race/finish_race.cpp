#include "race/finish_race.h"

#include "core/names.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/ui/widgets.h"
#include "race/dot_truck_controller.h"
#include "race/lap_time_text.h"
#include "standings/positions_controller.h"
#include "standings/race_result.h"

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
    Log::Write(std::to_string(setup.type));
    time().timeScale = 1;
}

void FinishRace::Update() {
    if (!setup.ranked()) return;
    // The positions controller decides when the race is over (it stops the cars and makes the
    // result then).
    PositionsController& pc = positions();
    if (!pc.finished()) return;
    delay += time().deltaTime;
    if (delay <= kDelay) return;
    // Shown once; later frames only keep the race frozen (a resume from the pause menu would
    // set it going).
    TORVEX_ASSERT(pc.result(), "a race over has its result");
    if (!shown_) Show(*pc.result());
    if (auto* audio = carUser->GetComponent<AudioSource>()) audio->enabled = false;
    time().timeScale = 0;
    shown_ = true;
}

void FinishRace::Show(const RaceResult& result) {
    const CarResult& me = result.player();
    // Appended rather than "#" + ...: GCC 12 warns falsely on that with the sanitizers.
    std::string place = "#";
    place += std::to_string(me.place);
    if (setup.type == RaceType::Championship) {
        if (finishMenuChamp) finishMenuChamp->SetActive(true);
        if (textPositionChamp) textPositionChamp->text = place;
        return;
    }
    if (finishMenu) finishMenu->SetActive(true);
    if (!textPositionRace) return;
    textPositionRace->text = place + "\n\n" + std::to_string(me.coins);
    PlaceCoinIcon(me.coins);
    ShowResults(result);
}

void FinishRace::ShowResults(const RaceResult& result) {
    for (size_t row = 0; row < results.size(); ++row) {
        ResultRow& r = results[row];
        if (row >= result.cars.size()) {
            for (Text* t : {r.place, r.driver, r.laps, r.best}) t->text.clear();
            continue;
        }
        const CarResult& e = result.cars[row];
        r.place->text = std::to_string(e.place);
        r.driver->text = e.driver;
        r.laps->text = std::to_string(e.laps);
        r.best->text = e.bestLap > 0 ? LapTimeText(e.bestLap) : "-";
        for (Text* t : {r.place, r.driver, r.laps, r.best}) t->color = e.player() ? kPlayerRow : kOtherRow;
    }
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
