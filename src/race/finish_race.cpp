#include "race/finish_race.h"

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
#include "standings/positions_controller.h"

namespace torvex {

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
        }
    }
    if (auto* audio = carUser->GetComponent<AudioSource>()) audio->enabled = false;
    time().timeScale = 0;
    shown_ = true;
}

void FinishRace::CalculatePositions() { positions().CalculatePositionChampion(); }

void FinishRace::NextRace() {
    CalculatePositions();
    runtime().scenes().LoadScene(scene_names::kChampionship);
}

void FinishRace::Restart() { runtime().scenes().LoadScene(scene().name()); }

void FinishRace::MainMenu() { runtime().scenes().LoadScene(scene_names::kMenuRaces); }

}  // namespace torvex
