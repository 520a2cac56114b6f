/*
 * Counts frame time and switches the whole set of lamps off together once past the hold;
 * RestartSemaforo lights them and rewinds that count.
 */
#include "race/semaforo.h"

#include "platform/engine/time.h"

namespace torvex {

void Semaforo::Start() {
    if (setup.type == RaceType::TimeTrial || setup.type == RaceType::TimeTrialMulti) SetAll(false);
}

void Semaforo::Update() {
    time_ += time().deltaTime;
    if (time_ > kHoldSeconds) {
        SetAll(false);
        // The scene's first countdown leaves goMulti false.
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
