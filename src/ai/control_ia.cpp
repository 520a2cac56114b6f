/*
 * Deactivates each assigned opponent car when the stored race type is a time trial, and skips
 * slots left null.
 */
#include "ai/control_ia.h"

#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "platform/engine/game_object.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {

void ControlIA::Start() {
    if (PlayerPrefs().GetInt(prefkeys::kTipoCarrera) != RaceType::TimeTrial) return;
    for (GameObject* car : {car1, car2, car3, car4})
        if (car) car->SetActive(false);
}

}  // namespace torvex
