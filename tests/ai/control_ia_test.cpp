/*
 * Loads a small scene holding a ControlIA and four opponent cars, once per race type, and checks
 * whether the cars stay active: type 2 switches all four off, while 1, 3, 4 and 6 leave them on.
 */
#include <gtest/gtest.h>

#include "ai/control_ia.h"
#include "support/game_context.h"

namespace torvex {
namespace {

class ControlIATest : public testing::GameContext {
protected:
    std::vector<GameObject*> opponents;

    void Load(int raceType) {
        rt.scenes().Register("field", [this, raceType](Scene& s) {
            auto& control = s.CreateObject("GameController").AddComponent<ControlIA>();
            control.setup.type = raceType;
            // The fixture loads once per case, so without this the list would still hold the
            // previous scene's cars.
            opponents.clear();
            for (int i = 1; i <= 4; ++i) opponents.push_back(&s.CreateObject("CarIA" + std::to_string(i)));
            control.car1 = opponents[0];
            control.car2 = opponents[1];
            control.car3 = opponents[2];
            control.car4 = opponents[3];
        });
        GameWorld::Load("field");
    }
};

TEST_F(ControlIATest, OpponentsLeaveOnlyTheTimeTrial) {
    struct Case {
        int raceType;
        bool active;
    } cases[] = {{2, false}, {1, true}, {3, true}, {4, true}, {6, true}};
    for (const auto& c : cases) {
        Load(c.raceType);
        for (GameObject* car : opponents) EXPECT_EQ(car->activeSelf(), c.active) << c.raceType;
    }
}

}  // namespace
}  // namespace torvex
