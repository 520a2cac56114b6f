#pragma once
// The small circuit of tests/fixtures/circuits/tiny.json, built without a window: in-memory
// preferences, the file read, the scene built on demand.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"
#include "scenes/circuits/circuit_builder.h"
#include "scenes/circuits/circuit_file.h"

namespace torvex::circuits {

inline const std::string kTinyCircuit = TORVEX_FIXTURES_DIR "/circuits/tiny.json";

class TinyCircuitTest : public ::testing::Test {
protected:
    PreferenceStore prefs = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs{prefs};
    Runtime rt;
    CircuitData data;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadCircuitFile(kTinyCircuit, data, error)) << error;
    }
    /// Builds the fixture under `name` and runs its first `frames` frames (the scene starts in
    /// the first).
    Scene& Load(const std::string& name, int frames = 1) {
        rt.scenes().Register(name, [this](Scene& s) { BuildCircuitScene(s, data); });
        rt.scenes().LoadSceneNow(name);
        rt.RunFrames(frames);
        return rt.scenes().active();
    }
};

}  // namespace torvex::circuits
