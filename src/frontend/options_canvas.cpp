/*
 * Start picks one of two groups of driving buttons from the stored steering method, and Update
 * then decides whether `pads`, which holds both groups, is active at all. The group is set only
 * through ComprobeOptions, while the visibility is worked out again on each Update from
 * `alwaysShown` and the input's touch flag. SetAlwaysShown runs Update itself so that a changed
 * option shows at once.
 */
#include "frontend/options_canvas.h"

#include "core/names.h"
#include "core/prefs_keys.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"

namespace torvex {

void OptionsCanvas::Start() {
    auto& prefs = PlayerPrefs();
    if (prefs.HasKey(prefkeys::kControls)) {
        Log::Write("Existe");
        controlOptions = prefs.GetString(prefkeys::kControls);
    }
    Log::Write(controlOptions);
    ComprobeOptions(controlOptions);
    alwaysShown = prefs.GetInt(prefkeys::kTouchButtons) == 1;
    Update();
}

void OptionsCanvas::Update() {
    if (pads) pads->SetActive(alwaysShown || Input().touchScreenSeen());
}

void OptionsCanvas::SetAlwaysShown(bool on) {
    alwaysShown = on;
    Update();
}

void OptionsCanvas::ComprobeOptions(const std::string& method) {
    GameObject* touch[] = {aceleradorNormal, frenoNormal, reversaNormal, izqNormal, derNormal};
    GameObject* tilt[] = {aceleradorGiro, frenoGiro, reversaGiro};
    // Both groups go off before one comes on, so a call with the other method leaves no button of
    // the former one active.
    for (GameObject* g : touch) {
        TORVEX_ASSERT(g, "the race display has its five touch buttons");
        g->SetActive(false);
    }
    for (GameObject* g : tilt) {
        TORVEX_ASSERT(g, "the race display has its three tilt buttons");
        g->SetActive(false);
    }
    if (method == prefkeys::kTouch) {
        for (GameObject* g : touch) g->SetActive(true);
    } else {
        for (GameObject* g : tilt) g->SetActive(true);
    }
}

void OptionsCanvas::SetRestartButton() {
    Log::Write("setRestart");
    if (setup.type == RaceType::RaceMulti) {
        // Stays set until SetRestart(false); the return keeps Crash from being reached.
        restartCar = true;
        return;
    }
    if (GameObject* g = FindObject(objects::kPlayerCar))
        if (auto* car = g->GetComponent<Dot_Truck_Controller>()) car->Crash();
}

}  // namespace torvex
