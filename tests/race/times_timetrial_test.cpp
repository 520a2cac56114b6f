/*
 * Loads a bare scene under each circuit name and checks that the component takes the circuit from
 * the scene name, logs it, and returns the matching leaderboard key from the current settings.
 * Circuits with no leaderboard setting must give an empty key and no key line.
 */
#include <gtest/gtest.h>

#include "core/circuit_catalogue.h"
#include "race/times_timetrial.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/settings/settings.h"

namespace torvex {
namespace {

TEST(TimesTimetrial, FindsTheLeaderboardOfTheRunningCircuit) {
    struct Case {
        const char* scene;
        const char* keyLine;  // null: no key line
        bool hasKey;
    } cases[] = {
        {"Australia", "Key Australia", true},
        {"GranBretaña", "Key GB", true},
        {"Vietnam", nullptr, false},
        {"Imola", nullptr, false},
        {"TestCircuit", nullptr, false},
    };
    Settings::SetCurrent(Settings());
    for (const auto& c : cases) {
        Runtime rt;
        TimesTimetrial* t = nullptr;
        rt.scenes().Register(c.scene, [&](Scene& s) { t = &s.CreateObject("Torvex2018").AddComponent<TimesTimetrial>(); });
        // Capture starts before the load so that lines logged while the scene loads or in its
        // first frame are both seen.
        LogCapture log;
        rt.scenes().LoadSceneNow(c.scene);
        rt.RunFrames(1);
        EXPECT_EQ(t->circuit, c.scene);
        EXPECT_TRUE(log.Contains(c.scene));
        auto setting = CircuitCatalogue::LeaderboardSetting(c.scene);
        EXPECT_EQ(setting.has_value(), c.hasKey) << c.scene;
        EXPECT_EQ(t->GetKey(), setting ? *Settings::Current().Leaderboard(*setting) : "") << c.scene;
        if (c.keyLine) EXPECT_TRUE(log.Contains(c.keyLine)) << c.scene;
        else EXPECT_FALSE(log.Contains("Key ")) << c.scene;
    }
}

}  // namespace
}  // namespace torvex
