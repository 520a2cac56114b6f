#pragma once
// The game's context for a test, without a window: a store in memory installed as the
// player's, the virtual input released before and after, and a runtime with every scene of the
// game registered (a test may register more). Tests derive from GameContext, or
// GameContextWithParam for a parameterised test, rather than install the globals by hand.

#include <gtest/gtest.h>

#include <string_view>

#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"

namespace torvex::testing {

/// Releases every virtual input while it is made and again when it goes.
struct InputReleased {
    InputReleased();
    ~InputReleased();
    InputReleased(const InputReleased&) = delete;
    InputReleased& operator=(const InputReleased&) = delete;
};

struct GameWorld {
    explicit GameWorld(RuntimeConfig config = {});

    InputReleased inputReleased;
    PreferenceStore prefs = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs{prefs};
    Runtime rt;

    /// Loads `scene` (it must be registered) and runs `frames` frames: the first is where the
    /// scene starts.
    Scene& Load(std::string_view scene, long frames = 1);
    GameObject& Object(std::string_view name);
    void Frames(long n) { rt.RunFrames(n); }
    void Seconds(double s) { rt.RunSeconds(s); }
    static void Hold(std::string_view axis, float value);
};

template <class Base = ::testing::Test>
class GameContextFor : public Base, public GameWorld {};

using GameContext = GameContextFor<>;
template <class Param>
using GameContextWithParam = GameContextFor<::testing::TestWithParam<Param>>;

}  // namespace torvex::testing
