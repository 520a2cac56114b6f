/*
 * Three numbers hold the screen's state: the circuit, an index into `kLaps` and the difficulty.
 * Start loads them from the preferences, and the browsing buttons change one, wrap it into range
 * and redraw what depends on it. Nothing is stored until Next, so Back drops the changes. Outside
 * a single race the laps and difficulty controls are hidden and the lap index is fixed.
 */
#include "frontend/select_circuit.h"

#include "core/circuit_catalogue.h"
#include "core/names.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "frontend/music.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"
#include "race/lap_time_text.h"
#include "race/times_timetrial.h"

namespace torvex {

void SelectCircuit::Start() {
    TORVEX_ASSERT(circuitImage && background && lapsImage && difficultyImage && buttonAsc && buttonDes,
                  "circuit selection has its pictures, badges and laps buttons");
    TORVEX_ASSERT(pictures.size() == CircuitCatalogue::kCount && backgrounds.size() == CircuitCatalogue::kCount,
                  "a picture and a background for every circuit");
    auto& prefs = PlayerPrefs();
    selectCircuit = prefs.HasKey(prefkeys::kCircuit) ? prefs.GetInt(prefkeys::kCircuit) : 1;
    intDiff = prefs.HasKey(prefkeys::kDifficulty) ? prefs.GetInt(prefkeys::kDifficulty) : 1;
    // An index, not a number of laps: with nothing stored, 1 stands for three laps.
    i = prefs.HasKey(prefkeys::kLapsInt) ? prefs.GetInt(prefkeys::kLapsInt) : 1;
    // A stored circuit no row has opens on one that exists, as browsing past the ends does.
    if (selectCircuit < 1 || selectCircuit > CircuitCatalogue::kCount) {
        Log::Write("Circuit selection: the stored circuit " + std::to_string(selectCircuit) + " does not exist");
        ControlCircuit();
    }
    // The circuit must be in range by now: SelecCircuit returns without drawing for a number
    // outside it, and no preview would match.
    ControlCircuit3D();
    SelecCircuit();
    SelectDifficulty();
    if (prefs.GetInt(prefkeys::kTipoCarrera) == RaceType::Race) {
        // Also repairs the index: a 4 stored by another race type becomes 0 here, one lap, because
        // that entry has no badge.
        SelectLaps();
    } else {
        ControlLaps();
    }
    if (Music* music = Music::Find(*this); music && !music->GetIsPlaying()) music->Play();
}

void SelectCircuit::WatchBest() {
    // The catalogue row is used below without a null check, so a number outside the catalogue has
    // to stop here.
    if (selectCircuit < 1 || selectCircuit > CircuitCatalogue::kCount) return;
    onWatchBest.Invoke(std::string(CircuitCatalogue::BySelection(selectCircuit)->scene));
}

void SelectCircuit::SelecCircuit() {
    if (selectCircuit < 1 || selectCircuit > CircuitCatalogue::kCount) return;
    const size_t k = static_cast<size_t>(selectCircuit - 1);
    circuitImage->sprite = pictures[k];
    background->sprite = backgrounds[k];
    const std::string_view scene = CircuitCatalogue::BySelection(selectCircuit)->scene;
    if (circuitName) circuitName->text = std::string(scene);
    const PreferenceStore& prefs = PlayerPrefs();
    const bool timeTrial = prefs.GetInt(prefkeys::kTipoCarrera) == RaceType::TimeTrial;
    // Zero or less counts as no lap. The caption is empty outside time trial, and the watch button
    // needs both time trial and a lap.
    const float best = TimesTimetrial::StoredBest(prefs, scene);
    if (bestTime) bestTime->text = !timeTrial ? "" : best > 0 ? "Best lap " + LapTimeText(best) : "No lap yet";
    if (watchBest) watchBest->SetActive(timeTrial && best > 0);
}

void SelectCircuit::ControlCircuit3D() {
    // Entry k previews circuit k + 1, so at most one stays active. Unset entries are skipped, and
    // the list may be shorter than the catalogue.
    for (size_t k = 0; k < circuits3D.size(); ++k)
        if (circuits3D[k]) circuits3D[k]->SetActive(static_cast<int>(k) + 1 == selectCircuit);
}

void SelectCircuit::NextCircuit() {
    selectCircuit = selectCircuit >= CircuitCatalogue::kCount ? 1 : selectCircuit + 1;
    SelecCircuit();
    ControlCircuit3D();
}

void SelectCircuit::BackCircuit() {
    selectCircuit = selectCircuit <= 1 ? CircuitCatalogue::kCount : selectCircuit - 1;
    SelecCircuit();
    ControlCircuit3D();
}

// Any number past the end becomes 1 and any below 1 becomes the last: of 29 circuits, a stored 40
// opens on 1 and a stored -3 on 29.
void SelectCircuit::ControlCircuit() {
    if (selectCircuit >= CircuitCatalogue::kCount + 1) selectCircuit = 1;
    if (selectCircuit <= 0) selectCircuit = CircuitCatalogue::kCount;
}

void SelectCircuit::AscLaps() {
    ++i;
    SelectLaps();
}

void SelectCircuit::DescLaps() {
    --i;
    SelectLaps();
}

void SelectCircuit::SelectLaps() {
    // Stepping down from 0 gives -1, which wraps to 5 - 2 = 3, ten laps. The last entry of
    // `kLaps`, 999, is left out in both directions.
    if (i < 0) i = static_cast<int>(kLaps.size()) - 2;
    if (i > 3) i = 0;
    const Sprite* badge[] = {&lap1, &lap3, &lap5, &lap10};
    lapsImage->sprite = *badge[i];
}

void SelectCircuit::ChangeDiff() {
    ++intDiff;
    SelectDifficulty();
}

// Keeps the difficulty at 1..3, which the badge lookup relies on: a press at 3 gives 4 and wraps
// to 1, badge 0.
void SelectCircuit::SelectDifficulty() {
    if (intDiff > 3) intDiff = 1;
    if (intDiff <= 0) intDiff = 3;
    const Sprite* badge[] = {&diffEasy, &diffMedium, &diffHard};
    difficultyImage->sprite = *badge[intDiff - 1];
}

void SelectCircuit::ControlLaps() {
    if (PlayerPrefs().GetInt(prefkeys::kTipoCarrera) == RaceType::Race) return;
    lapsImage->gameObject().SetActive(false);
    difficultyImage->gameObject().SetActive(false);
    buttonAsc->SetActive(false);
    buttonDes->SetActive(false);
    // Picks the 999 entry, which Next stores as the lap count.
    i = 4;
}

void SelectCircuit::Next() {
    if (Music* music = Music::Find(*this)) music->Pause();
    auto& prefs = PlayerPrefs();
    prefs.SetInt(prefkeys::kDifficulty, intDiff);
    // The index is within 0..4 here, since SelectLaps leaves 0..3 and ControlLaps leaves 4. Both
    // the count and the index are stored: Start reads the index back to restore the choice.
    prefs.SetInt(prefkeys::kLaps, kLaps[static_cast<size_t>(i)]);
    prefs.SetInt(prefkeys::kLapsInt, i);
    prefs.SetInt(prefkeys::kCircuit, selectCircuit);
    if (const Circuit* c = CircuitCatalogue::BySelection(selectCircuit)) runtime().scenes().LoadScene(c->scene);
}

void SelectCircuit::Back() { runtime().scenes().LoadScene(scene_names::kSelectCar); }

}  // namespace torvex
