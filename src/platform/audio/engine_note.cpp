/*
 * Splits the speed range into equal gears, gets revs from the position within the current one,
 * then pitch from revs and volume from throttle alone.
 */
#include "platform/audio/engine_note.h"

#include <algorithm>
#include <cmath>

namespace torvex {

EngineNote EngineNoteFor(float speed, float throttle, const EngineNoteSettings& settings) {
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float f = unit(speed);
    const float t = unit(std::isfinite(throttle) ? std::abs(throttle) : 0.0f);
    const int gears = std::max(settings.gears, 1);
    const float span = 1.0f / static_cast<float>(gears);
    // Full speed with 7 gears divides out to about 7; the cap keeps it in the last gear, index 6.
    const int gear = std::min(static_cast<int>(f / span), gears - 1);
    const float within = std::clamp((f - static_cast<float>(gear) * span) / span, 0.0f, 1.0f);
    EngineNote note;
    if (gear == 0) {
        note.revs = settings.idleRevs + (1 - settings.idleRevs) * within;
        // Throttle sets a floor under the revs: by default, full throttle at standstill gives
        // 0.65, which speed overtakes halfway through the gear.
        note.revs = std::max(note.revs, std::min(1.0f, settings.idleRevs + settings.freeRevs * t));
    } else {
        note.revs = settings.shiftRevs + (1 - settings.shiftRevs) * within;
    }
    note.pitch = settings.idlePitch + (settings.redlinePitch - settings.idlePitch) * note.revs;
    note.volume = settings.liftVolume + (1 - settings.liftVolume) * t;
    return note;
}

}  // namespace torvex
