/*
 * Counts scaled time and darkens the lamps past the hold; time trials begin with them dark.
 */
#include "race/semaforo.h"

#include "platform/engine/time.h"
#include "core/prefs_keys.h"
#include "platform/prefs/player_prefs.h"
#include "core/race_type.h"

namespace torvex {

void Semaforo::Start() {
    int type = PlayerPrefs().GetInt(prefkeys::kTipoCarrera);
    if (type == RaceType::TimeTrial || type == RaceType::TimeTrialMulti) SetAll(false);
}

void Semaforo::Update() {
    time_ += time().deltaTime;
    // Repeats each frame after the hold, so a lamp relit elsewhere goes dark at the next update.
    if (time_ > kHoldSeconds) {
        SetAll(false);
        if (restart) goMulti = true;
    }
}

void Semaforo::RestartSemaforo() {
    restart = true;
    time_ = 0;
    SetAll(true);
}

void Semaforo::SetAll(bool on) {
    for (Light* l : lamps())
        if (l) l->enabled = on;
}

}  // namespace torvex
