/*
 * Checks which node speeds a racing line ends up with once its scene has loaded, which nodes it
 * walks, and what it draws between them. The speed tests go through a fixture that registers a
 * small scene under a chosen name and loads it, since the name decides whether the stored speeds
 * survive. The other two tests build their objects straight in a bare Runtime's active scene.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/runtime.h"
#include "support/game_context.h"
#include "track/racing_line.h"

namespace torvex {
namespace {

class RacingLineTest : public testing::GameContext {
protected:
    // Set by the scene builder: null until the first Load, and from then on the component of the
    // scene loaded last.
    SpeedForNode* speeds = nullptr;

    /// A bare racing line in a scene of that name, with `stored` as the scene's node speeds.
    void Load(const std::string& scene, std::vector<int> stored) {
        // `stored` is captured by copy, so the registered builder does not depend on this call's
        // parameter staying alive.
        rt.scenes().Register(scene, [&, stored](Scene& s) {
            auto& path = s.CreateObject("Path");
            speeds = &path.AddComponent<SpeedForNode>();
            speeds->velocity = stored;
            path.AddComponent<PathIA>();
        });
        GameWorld::Load(scene);
    }
};

TEST_F(RacingLineTest, ThreeCircuitsReplaceWhateverListTheSceneStored) {
    struct Case {
        const char* scene;
        size_t entries;
        int lowest;
        std::vector<size_t> lowestAt;
    } cases[] = {
        {"Saudi", 104, 9, {98}},
        {"Imola", 67, 9, {24, 57}},
        {"Miami", 85, 7, {72}},
    };
    for (const auto& c : cases) {
        // 80 differs from all three expected sizes, so a list that was not replaced fails the size
        // check.
        Load(c.scene, std::vector<int>(80, 30));  // a stored list of 80 entries
        ASSERT_EQ(speeds->velocity.size(), c.entries) << c.scene;
        int lowest = *std::min_element(speeds->velocity.begin(), speeds->velocity.end());
        EXPECT_EQ(lowest, c.lowest) << c.scene;
        for (size_t i = 0; i < c.entries; ++i) {
            bool expected = std::find(c.lowestAt.begin(), c.lowestAt.end(), i) != c.lowestAt.end();
            // Tests both directions: the listed nodes hold the lowest speed and every other node
            // is faster.
            EXPECT_EQ(speeds->velocity[i] == c.lowest, expected) << c.scene << " node " << i;
        }
    }
    Load("Saudi", {});
    EXPECT_EQ(speeds->velocity.front(), 18);
    EXPECT_EQ(speeds->velocity.back(), 24);
}

TEST_F(RacingLineTest, OtherScenesKeepTheirStoredList) {
    // Near misses in case ("saudi") and length ("Imola2") show that the name must match exactly.
    for (const char* scene : {"Monaco", "saudi", "Imola2", "TestCircuit"}) {
        Load(scene, {5, 6, 7});
        EXPECT_EQ(speeds->velocity, (std::vector<int>{5, 6, 7})) << scene;
    }
}

TEST(RacingLineNodes, AreEveryDescendantInHierarchyOrderWithoutTheRoot) {
    Runtime rt;
    Scene& s = rt.scenes().active();
    auto& root = s.CreateObject("Path");
    auto& a = s.CreateObject("A", &root.transform());
    // A1 is created before B but one level deeper: depth first gives A, A1, B, while level by
    // level would give A, B, A1.
    s.CreateObject("A1", &a.transform());
    s.CreateObject("B", &root.transform());
    std::vector<std::string> names;
    for (Transform* t : RacingLineNodes(root.transform())) names.push_back(t->gameObject().name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "B"}));
}

TEST(PathIA, DrawsFromThePreviousNodeClosingTheLoop) {
    Runtime rt;
    Scene& s = rt.scenes().active();
    auto& root = s.CreateObject("Path");
    auto& path = root.AddComponent<PathIA>();
    std::vector<std::pair<Vector3, Vector3>> lines;
    auto line = [&](Vector3 a, Vector3 b, Color) { lines.push_back({a, b}); };
    auto sphere = [](Vector3, float r, Color) { EXPECT_EQ(r, 0.3f); };

    s.CreateObject("N0", &root.transform()).transform().localPosition = {1, 0, 0};
    path.Draw(line, sphere);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, Vector3::zero());  // a single node: from the origin

    s.CreateObject("N1", &root.transform()).transform().localPosition = {2, 0, 0};
    // The callback only appends, so the first drawing's line has to go before counting again.
    lines.clear();
    path.Draw(line, sphere);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, (Vector3{2, 0, 0}));  // node 0 from the last node
    EXPECT_EQ(lines[1].first, (Vector3{1, 0, 0}));
}

}  // namespace
}  // namespace torvex
