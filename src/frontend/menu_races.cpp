/*
 * Prepares the store for the chosen mode and then requests the scene that continues it. Type and
 * lap count are written before LoadScene, so the next scene finds them in place. The music started
 * here lives on a persistent object, which is why Back removes it by hand.
 */
#include "frontend/menu_races.h"

#include "core/names.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "frontend/music.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {

namespace {
constexpr int kEndlessLaps = 9999;  // time trials and the online modes run without an end
constexpr int kChampionshipLaps = 3;
}  // namespace

void MenuRaces::Start() {
    if (Music* music = Music::Find(*this); music && !music->GetIsPlaying()) music->Play();
}

void MenuRaces::Race() {
    // No lap count is written here, so the stored one stays as it was.
    PlayerPrefs().SetInt(prefkeys::kTipoCarrera, RaceType::Race);
    runtime().scenes().LoadScene(scene_names::kSelectCar);
}

void MenuRaces::TimeTrial() {
    PlayerPrefs().SetInt(prefkeys::kTipoCarrera, RaceType::TimeTrial);
    PlayerPrefs().SetInt(prefkeys::kLaps, kEndlessLaps);
    runtime().scenes().LoadScene(scene_names::kSelectCar);
}

void MenuRaces::Championship() {
    PlayerPrefs().SetInt(prefkeys::kTipoCarrera, RaceType::Championship);
    PlayerPrefs().SetInt(prefkeys::kLaps, kChampionshipLaps);
    runtime().scenes().LoadScene(scene_names::kChampionship);
}

void MenuRaces::Multiplayer() {
    // Only the laps are set; MenuMultiplayer::Begin stores the type once a mode is picked.
    PlayerPrefs().SetInt(prefkeys::kLaps, kEndlessLaps);
    runtime().scenes().LoadScene(scene_names::kMenuMulti);
}

void MenuRaces::Back() {
    Music::Destroy(*this);
    runtime().scenes().LoadScene(scene_names::kMainMenu);
}

}  // namespace torvex
