/*
 * Builds small object trees and checks what follows from local values and parent links: world
 * positions, directions, activity and the order of descendants. The objects live in the scene a
 * new Runtime already has, so no test loads one. No frame is run either: a change to a transform
 * or a parent must show in the very next read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/runtime.h"

namespace torvex {
namespace {

// Compares each axis on its own with a small tolerance, because positions that pass through
// rotations carry float rounding.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
protected:
    Runtime rt;
    // Initialised from rt, so it must be declared after it.
    Scene& scene = rt.scenes().active();
};

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
    auto& root = scene.CreateObject("root");
    root.transform().localPosition = {10, 0, 0};
    // A quarter turn about y points the root's forward along world +x. The child's 2 units ahead
    // therefore become x = 10 + 2 = 12.
    root.transform().localRotation = Quaternion::Euler(0, 90, 0);
    auto& child = scene.CreateObject("child", &root.transform());
    child.transform().localPosition = {0, 0, 2};  // 2 m ahead of the root

    ExpectNear(child.transform().position(), {12, 0, 0});
    ExpectNear(child.transform().forward(), Vector3::right());
    ExpectNear(root.transform().InverseTransformPoint({12, 0, 0}), {0, 0, 2});

    // SetPosition takes a world position and has to write the local one: (10, 5, 0) less the
    // root's (10, 0, 0) leaves (0, 5, 0), which a turn about y does not change.
    child.transform().SetPosition({10, 5, 0});
    ExpectNear(child.transform().localPosition, {0, 5, 0});
    ExpectNear(child.transform().position(), {10, 5, 0});
}

TEST_F(TransformTest, ActivityInTheHierarchyFollowsEveryChangeAboveIt) {
    // a - b - c, and d beside them; each step asks c first, so a stale answer would show.
    auto& a = scene.CreateObject("a");
    auto& b = scene.CreateObject("b", &a.transform());
    auto& c = scene.CreateObject("c", &b.transform());
    auto& d = scene.CreateObject("d");
    // Reads the answer once before any change, so that a remembered value exists and could go
    // stale.
    ASSERT_TRUE(c.activeInHierarchy());
    struct Step {
        const char* what;
        std::function<void()> change;
        bool cActive;
    };
    // The steps build on one another, so their order matters. In the last one b is still off, and
    // c becomes active only because it leaves b while its own flag is on.
    const Step steps[] = {
        {"grandparent off", [&] { a.SetActive(false); }, false},
        {"grandparent on", [&] { a.SetActive(true); }, true},
        {"moved under an inactive object", [&] { d.SetActive(false), b.transform().SetParent(&d.transform()); }, false},
        {"that object on again", [&] { d.SetActive(true); }, true},
        {"itself off", [&] { c.SetActive(false); }, false},
        {"itself on, parent off", [&] { c.SetActive(true), b.SetActive(false); }, false},
        {"taken out to the top", [&] { c.transform().SetParent(nullptr); }, true},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(c.activeInHierarchy(), s.cActive) << s.what;
    }
}

TEST_F(TransformTest, ScaleAppliesToChildrenNotToOwnPosition) {
    auto& root = scene.CreateObject("root");
    root.transform().localPosition = {1, 0, 0};
    root.transform().localScale = {2, 2, 2};
    auto& child = scene.CreateObject("child", &root.transform());
    child.transform().localPosition = {1, 0, 0};
    // The root's scale stretches the child's offset but not the root's own position: 1 + 2 * 1 =
    // 3. The way back is (3 - 1) / 2 = 1.
    ExpectNear(child.transform().position(), {3, 0, 0});
    ExpectNear(root.transform().InverseTransformPoint({3, 0, 0}), {1, 0, 0});
}

TEST_F(TransformTest, ReparentKeepsWorldPoseOrLocalPose) {
    auto& a = scene.CreateObject("a");
    a.transform().localPosition = {5, 0, 0};
    auto& b = scene.CreateObject("b");
    b.transform().localPosition = {1, 1, 1};

    // By default the world position is kept, so the local one becomes (1 - 5, 1, 1) = (-4, 1, 1).
    b.transform().SetParent(&a.transform());
    ExpectNear(b.transform().position(), {1, 1, 1});
    // With false the local position is kept instead, and without a parent that is the world
    // position: (-4, 1, 1).
    b.transform().SetParent(nullptr, false);
    ExpectNear(b.transform().position(), {-4, 1, 1});

    // No cycles: a parent cannot become its child's child.
    b.transform().SetParent(&a.transform());
    // The request is ignored, and a stays at the top with b below it.
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
}

// A walk level by level would give n0, n1, n2 before n0a. The starting object itself is not in the
// list.
TEST_F(TransformTest, DescendantsAreParentFirstDepthFirstInSiblingOrder) {
    auto& path = scene.CreateObject("path");
    auto& n0 = scene.CreateObject("n0", &path.transform());
    scene.CreateObject("n0a", &n0.transform());
    scene.CreateObject("n1", &path.transform());
    auto& n2 = scene.CreateObject("n2", &path.transform());
    scene.CreateObject("n2a", &n2.transform());

    std::vector<std::string> names;
    for (Transform* t : path.transform().Descendants()) names.push_back(t->gameObject().name);
    EXPECT_EQ(names, (std::vector<std::string>{"n0", "n0a", "n1", "n2", "n2a"}));
}

TEST_F(TransformTest, LookAtOwnPositionKeepsRotation) {
    auto& g = scene.CreateObject("car");
    g.transform().localRotation = Quaternion::Euler(0, 30, 0);
    // The object is its own target, so there is no direction to turn to, and the 30 degrees must
    // survive.
    g.transform().LookAt(g.transform().position());
    EXPECT_NEAR(Angle(g.transform().rotation(), Quaternion::Euler(0, 30, 0)), 0.0f, 1e-3f);
    // The object sits at the origin, so the target lies straight behind the default forward;
    // forward comes out with length 1, not 5.
    g.transform().LookAt({0, 0, -5});
    ExpectNear(g.transform().forward(), {0, 0, -1});
}

}  // namespace
}  // namespace torvex
