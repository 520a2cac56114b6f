/*
 * Turns a button press into a stored race type and a scene request, both made in Begin, with the
 * type written first so that the next scene can read it. The back handlers load their scene
 * directly and leave the stored type alone.
 */
#include "frontend/menu_multiplayer.h"

#include "core/names.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "frontend/music.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {

namespace {
// Passed by modes without a type of their own; the store then keeps the type written earlier.
constexpr int kNoRaceType = 0;
}

void MenuMultiplayer::Start() {
    if (loadingScreen) loadingScreen->SetActive(false);
    if (Music* music = Music::Find(*this); music && music->GetIsPlaying()) music->Pause();
}

void MenuMultiplayer::Begin(int raceType, std::string_view scene) {
    if (raceType != kNoRaceType) PlayerPrefs().SetInt(prefkeys::kTipoCarrera, raceType);
    // The screen is covered only when LoadScene returns true, so a refused load leaves the menu
    // usable.
    if (runtime().scenes().LoadScene(scene) && loadingScreen) loadingScreen->SetActive(true);
}

void MenuMultiplayer::TimeTrialMulti() { Begin(RaceType::TimeTrialMulti, scene_names::kSelectCar); }
void MenuMultiplayer::RaceMulti() { Begin(RaceType::RaceMulti, scene_names::kTestOnline); }
void MenuMultiplayer::ChallengeMode() { Begin(RaceType::Challenge, scene_names::kChallenge); }
void MenuMultiplayer::NewTestOnline() { Begin(RaceType::Challenge, scene_names::kSelectCar); }
void MenuMultiplayer::LoadOnlineV3() { Begin(kNoRaceType, scene_names::kArgOnline); }
void MenuMultiplayer::TestPubli() { Begin(kNoRaceType, scene_names::kYodo1Test); }
void MenuMultiplayer::Back() { runtime().scenes().LoadScene(scene_names::kMenuRaces); }

void Multiplayer::BackRaces() { runtime().scenes().LoadScene(scene_names::kMenuMulti); }

}  // namespace torvex
