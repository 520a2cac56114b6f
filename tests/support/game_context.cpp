/*
 * Builds a game world for a test, loads scenes into it and finds their objects.
 */
#include "support/game_context.h"

#include <string>

#include "platform/input/virtual_input.h"
#include "scenes/scenes.h"

namespace torvex::testing {

InputReleased::InputReleased() { Input().Reset(); }
InputReleased::~InputReleased() { Input().Reset(); }

// Scenes must be registered before Load can find one by name. rt is the last member, so it's
// destroyed before the preferences and input guard it runs with.
GameWorld::GameWorld(RuntimeConfig config) : rt(config) { RegisterScenes(rt.scenes()); }

Scene& GameWorld::Load(std::string_view scene, long frames) {
    EXPECT_TRUE(rt.scenes().LoadSceneNow(scene)) << scene;
    rt.RunFrames(frames);
    return rt.scenes().active();
}

GameObject& GameWorld::Object(std::string_view name) {
    GameObject* g = rt.scenes().Find(name);
    if (!g) g = rt.scenes().active().FindIncludingInactive(name);
    EXPECT_NE(g, nullptr) << name;
    return *g;
}

void GameWorld::Hold(std::string_view axis, float value) { Input().SetAxis(axis, value); }

}  // namespace torvex::testing
