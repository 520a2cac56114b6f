#include "race/finish_race.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/keys.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/widgets.h"
#include "race/dot_truck_controller.h"
#include "race/race_type.h"
#include "standings/positions_controller.h"

namespace torvex {

PositionsController* FinishRace::positions() const {
    GameObject* gc = FindObject("GameController");
    return gc ? gc->GetComponent<PositionsController>() : nullptr;
}

void FinishRace::Start() {
    tipoCarrera = PlayerPrefs().GetInt(prefkeys::kTipoCarrera);
    laps = PlayerPrefs().GetInt(prefkeys::kLaps);
    Log::Write(std::to_string(tipoCarrera));
    time().timeScale = 1;
}

void FinishRace::Update() {
    if (tipoCarrera != RaceType::Race && tipoCarrera != RaceType::Championship) return;
    auto* car = carUser ? carUser->GetComponent<Dot_Truck_Controller>() : nullptr;
    if (!car || car->GetLaps() != laps) return;
    delay += time().deltaTime;
    if (delay <= kDelay) return;

    if (tipoCarrera == RaceType::Championship) {
        if (finishMenuChamp) finishMenuChamp->SetActive(true);
        if (textPositionChamp) {
            if (auto* pc = positions()) {
                pc->CalculatePositionTime();
                pc->CalculateFinishPosition();
            }
            textPositionChamp->text = "#" + std::to_string(car->getPosition());
        }
    } else {
        if (finishMenu) finishMenu->SetActive(true);
        if (textPositionRace) {
            if (auto* pc = positions()) {
                pc->CalculatePositionTime();
                pc->CalculateCoins();
            }
            textPositionRace->text = "#" + std::to_string(car->getPosition()) + "\n\n" + std::to_string(car->GetCoins());
        }
    }
    if (auto* audio = carUser->GetComponent<AudioSource>()) audio->enabled = false;
    time().timeScale = 0;
    shown_ = true;
}

void FinishRace::CalculatePositions() {
    if (auto* pc = positions()) pc->CalculatePositionChampion();
}

void FinishRace::NextRace() {
    CalculatePositions();
    runtime().scenes().LoadScene("Championship");
}

void FinishRace::Restart() { runtime().scenes().LoadScene(scene().name()); }

void FinishRace::MainMenu() { runtime().scenes().LoadScene("MenuRaces"); }

}  // namespace torvex
