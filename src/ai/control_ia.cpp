/*
 * In a time trial, switches off each car slot that is set; other race types pass untouched.
 */
#include "ai/control_ia.h"

#include "platform/engine/game_object.h"

namespace torvex {

void ControlIA::Start() {
    if (setup.type != RaceType::TimeTrial) return;
    for (GameObject* car : {car1, car2, car3, car4})
        if (car) car->SetActive(false);
}

}  // namespace torvex
