#pragma once
// The small circuit of tests/fixtures/circuits/tiny.json, built without a window: the game's
// context (game_context.h), the file read, the scene built on demand.

#include <string>

#include "scenes/circuits/circuit_builder.h"
#include "scenes/circuits/circuit_file.h"
#include "scenes/register_scene.h"
#include "support/game_context.h"

namespace torvex::circuits {

inline const std::string kTinyCircuit = TORVEX_FIXTURES_DIR "/circuits/tiny.json";

class TinyCircuitTest : public torvex::testing::GameContext {
protected:
    CircuitData data;

    void SetUp() override {
        auto file = LoadCircuitFile(kTinyCircuit);
        ASSERT_TRUE(file) << file.error();
        data = *file;
    }
    /// Builds the fixture under `name`, as the game registers its circuits, and runs its first
    /// `frames` frames (the scene starts in the first).
    Scene& Load(const std::string& name, int frames = 1) {
        RegisterScene(rt.scenes(), name, [this](Scene& s) { BuildCircuitScene(s, data); });
        return GameWorld::Load(name, frames);
    }
};

}  // namespace torvex::circuits
