#pragma once
// The start light gantry: eight lamps lit when the race scene starts, out together three
// seconds later. Cars hold their motor while their own lamp (`luz`) is lit.

#include <array>

#include "core/race_setup.h"
#include "platform/engine/component.h"
#include "platform/render/light.h"

namespace torvex {

class Semaforo : public Component {
public:
    static constexpr float kHoldSeconds = 3.0f;  ///< (s) of scaled time

    // Editor values: the eight lamps, lit as authored.
    Light* luz1 = nullptr;
    Light* luz2 = nullptr;
    Light* luz3 = nullptr;
    Light* luz4 = nullptr;
    Light* luz5 = nullptr;
    Light* luz6 = nullptr;
    Light* luz7 = nullptr;
    Light* luz8 = nullptr;
    RaceSetup setup;  ///< a time trial starts with the lights out

    void Start() override;
    void Update() override;

    /// Lights all eight again and counts the three seconds anew.
    void RestartSemaforo();
    /// The lights have gone out after a restart.
    bool GetRace() const { return goMulti; }

private:
    void SetAll(bool on);
    std::array<Light*, 8> lamps() const { return {luz1, luz2, luz3, luz4, luz5, luz6, luz7, luz8}; }

    float time_ = 0;  ///< (s) counted since the start or the last restart
    bool restart = false;
    bool goMulti = false;
};

}  // namespace torvex
