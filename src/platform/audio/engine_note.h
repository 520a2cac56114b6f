#pragma once
// How an engine sounds at a speed and a throttle: revs climb through each gear of a gearbox
// spread over the top speed and drop at every change; the note's pitch follows the revs and
// its volume the throttle. Sound only: nothing here drives a car.

namespace torvex {

struct EngineNoteSettings {
    int gears = 7;
    float idleRevs = 0.3f;     ///< (0..1 of the redline) standing still, off the throttle
    float shiftRevs = 0.55f;   ///< (0..1) where a gear takes up after a change
    float freeRevs = 0.35f;    ///< (0..1) what full throttle adds to the revs in first gear
    float idlePitch = 0.35f;   ///< (ratio to the clip's own speed) at zero revs
    float redlinePitch = 1.1f; ///< (ratio) at the redline
    float liftVolume = 0.55f;  ///< (0..1) off the throttle; flat out is 1
};

struct EngineNote {
    float revs = 0;    ///< (0..1 of the redline)
    float pitch = 1;   ///< (ratio to the clip's own speed)
    float volume = 1;  ///< (0..1)
};

/// `speed`: 0..1 of the top speed; `throttle`: -1..1 (reverse counts as throttle). Values
/// beyond either end are held there, a NaN is 0.
EngineNote EngineNoteFor(float speed, float throttle, const EngineNoteSettings& settings = {});

}  // namespace torvex
