// Matrices: the left-handed world seen through OpenGL's clip space, inverses, world matrices
// through parents, and the view frustum.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/engine/runtime.h"
#include "platform/engine/scene.h"
#include "platform/render/camera.h"
#include "platform/render/render_math.h"

namespace torvex {
namespace {

// Points with known places are sent through the matrices, and the tests check where they land: on
// the screen, in the world or inside the frustum. A view-projection is built as projection times
// view, so the view acts on a point first. Clip keeps the undivided result, because the sign of w
// tells front from behind and is lost after dividing; its accessors divide on request and need a w
// other than zero. World matrices, inverses and bounds are checked against the transform's own
// results or values worked out by hand.
struct Clip {
    Vector4 c;
    float ndcX() const { return c.x / c.w; }
    float ndcY() const { return c.y / c.w; }
    float ndcZ() const { return c.z / c.w; }
};

// The fourth coordinate is 1, so the translation in the matrices applies to the point.
Clip Project(const Matrix4& viewProj, const Vector3& p) { return {viewProj * Vector4{p.x, p.y, p.z, 1}}; }

struct ViewCase {
    const char* what;
    Vector3 eye;
    Quaternion rotation;
};

// googletest finds this by its argument's type and prints the case by name instead of dumping its
// bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.what; }

class ViewProjection : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewProjection, AheadIsInFrontRightIsRightUpIsUp) {
    const ViewCase& v = GetParam();
    const Matrix4 vp = Perspective(60, 16.0f / 9.0f, 0.1f, 1000) * ViewMatrix(v.eye, v.rotation);
    // The directions come from the case's own rotation, so the same checks hold for every pose in
    // the list below.
    const Vector3 fwd = v.rotation * Vector3::forward();
    const Vector3 right = v.rotation * Vector3::right();
    const Vector3 up = v.rotation * Vector3::up();

    const Clip ahead = Project(vp, v.eye + fwd * 10);
    EXPECT_GT(ahead.c.w, 0) << "a point ahead lands in front of the camera";
    EXPECT_NEAR(ahead.ndcX(), 0, 1e-4f);
    EXPECT_NEAR(ahead.ndcY(), 0, 1e-4f);
    EXPECT_GT(ahead.ndcZ(), -1);
    EXPECT_LT(ahead.ndcZ(), 1);

    // At 10 units out the half height is 10·tan(30°) = 5.77 and the half width 5.77·16/9 = 10.26.
    // Two units to the right thus land near 0.19 and two units up near 0.35, well clear of the
    // 0.05 limit.
    EXPECT_GT(Project(vp, v.eye + fwd * 10 + right * 2).ndcX(), 0.05f) << "world right is screen right";
    EXPECT_LT(Project(vp, v.eye + fwd * 10 - right * 2).ndcX(), -0.05f);
    EXPECT_GT(Project(vp, v.eye + fwd * 10 + up * 2).ndcY(), 0.05f) << "world up is screen up";
    EXPECT_LT(Project(vp, v.eye - fwd * 10).c.w, 0) << "behind the camera is behind the near plane";

    // Depth runs from the near plane (-1) to the far plane (+1), nearer is smaller.
    EXPECT_NEAR(Project(vp, v.eye + fwd * 0.1f).ndcZ(), -1, 1e-3f);
    // The distance equals the far plane given to Perspective above, so the two must change
    // together.
    EXPECT_NEAR(Project(vp, v.eye + fwd * 1000).ndcZ(), 1, 1e-3f);
    EXPECT_LT(Project(vp, v.eye + fwd * 5).ndcZ(), Project(vp, v.eye + fwd * 50).ndcZ());
}

INSTANTIATE_TEST_SUITE_P(Cameras, ViewProjection,
                         ::testing::Values(ViewCase{"at the origin facing north", {0, 0, 0}, Quaternion::identity()},
                                           ViewCase{"facing east", {3, 1, -2}, Quaternion::Euler(0, 90, 0)},
                                           ViewCase{"chase cam pitched down", {0, 1.9f, -6.5f}, Quaternion::Euler(8, 0, 0)},
                                           ViewCase{"turned, pitched and rolled", {10, 5, 20}, Quaternion::Euler(-20, 215, 15)}),
                         [](const ::testing::TestParamInfo<ViewCase>& row) {
                             std::string n = row.param.what;
                             // googletest accepts only letters, digits and underscores in these
                             // names, and they must be unique. "turned, pitched and rolled"
                             // becomes "turned__pitched_and_rolled". A case with other
                             // punctuation, such as a hyphen, needs it replaced here too.
                             for (char& c : n)
                                 if (c == ' ' || c == ',') c = '_';
                             return n;
                         });

// The parameterised cases run under the name Cameras/ViewProjection, so this plain test can share
// the suite's name without a clash.
TEST(ViewProjection, NorthFacingCameraSeesEastOnTheRight) {
    // The world's own axes, not the camera's: east (+x) on the right, up (+y) at the top.
    const Matrix4 vp = Perspective(60, 1, 0.1f, 100) * ViewMatrix({0, 0, 0}, Quaternion::identity());
    EXPECT_GT(Project(vp, {1, 0, 10}).ndcX(), 0);
    EXPECT_GT(Project(vp, {0, 1, 10}).ndcY(), 0);
    EXPECT_GT(Project(vp, {0, 0, 10}).c.w, 0);
}

TEST(Matrix4, InverseUndoesTheMatrix) {
    // Mixes a perspective, a turned view and an uneven scale, so a shortcut that only inverts
    // rotations and translations would not pass.
    const Matrix4 m = Perspective(50, 1.5f, 0.3f, 500) * ViewMatrix({1, 2, 3}, Quaternion::Euler(10, 20, 30)) *
                      TRS({4, 5, 6}, Quaternion::Euler(0, 45, 0), {2, 3, 4});
    const Matrix4 i = m * m.Inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(i.at(r, c), r == c ? 1.0f : 0.0f, 1e-4f) << r << "," << c;
    // A matrix of zeros has no inverse; the call then returns the identity, not infinities or NaN.
    Matrix4 singular;
    singular.m.fill(0);
    EXPECT_EQ(singular.Inverse().m, Matrix4::Identity().m);
}

TEST(Matrix4, WorldMatrixAgreesWithTheTransform) {
    Runtime rt;
    Scene scene(rt, "t");
    auto& parent = scene.CreateObject("parent");
    parent.transform().localPosition = {10, 0, 5};
    parent.transform().localRotation = Quaternion::Euler(0, 30, 0);
    // The parent's scale is the same on all axes, so the child's turn under it brings in no shear.
    parent.transform().localScale = {2, 2, 2};
    auto& child = scene.CreateObject("child", &parent.transform());
    child.transform().localPosition = {1, 2, 3};
    child.transform().localRotation = Quaternion::Euler(15, 0, 5);
    child.transform().localScale = {1, 0.5f, 3};
    const Matrix4 w = WorldMatrix(child.transform());
    // The origin checks the translation alone, the unit x point adds one axis, and the last one
    // mixes all three.
    for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.3f, -2, 7}}) {
        const Vector3 a = w.MultiplyPoint(p), b = child.transform().TransformPoint(p);
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
}

TEST(Frustum, KeepsWhatTheCameraSeesAndDropsTheRest) {
    const Frustum f(Perspective(60, 1, 0.1f, 100) * ViewMatrix({0, 0, 0}, Quaternion::identity()));
    // A cube reaching h each way from its centre; two opposite corners are enough to span it.
    auto box = [](Vector3 c, float h) {
        Bounds b;
        b.Encapsulate(c - Vector3{h, h, h});
        b.Encapsulate(c + Vector3{h, h, h});
        return b;
    };
    struct Row {
        const char* what;
        Bounds b;
        bool seen;
    };
    // At z = 20 the view is 20·tan(30°) = 11.5 wide to each side. The box at x = -20 with half
    // size 9 reaches in to -11 and is seen, while the one at x = 80 is far outside. Bounds that
    // never took in a point count as unseen.
    const Row rows[] = {
        {"ahead", box({0, 0, 20}, 1), true},
        {"behind", box({0, 0, -20}, 1), false},
        {"far off to the right", box({80, 0, 20}, 1), false},
        {"beyond the far plane", box({0, 0, 150}, 1), false},
        {"straddling the left edge", box({-20, 0, 20}, 9), true},
        {"around the camera", box({0, 0, 0}, 5), true},
        {"empty", Bounds{}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(f.Intersects(r.b), r.seen) << r.what;
}

TEST(Bounds, TransformedBoxHoldsTheTurnedCorners) {
    Bounds b;
    b.Encapsulate({-1, 0, -2});
    b.Encapsulate({1, 1, 2});
    // A quarter turn about y swaps the x and z extents: z of ±2 becomes x of ±2, moved by 10 to
    // 8..12, and x of ±1 becomes z of ±1. Turning only the two stored corners could leave min
    // above max.
    const Bounds t = b.Transformed(TRS({10, 0, 0}, Quaternion::Euler(0, 90, 0), Vector3::one()));
    EXPECT_NEAR(t.min.x, 8, 1e-4f);
    EXPECT_NEAR(t.max.x, 12, 1e-4f);
    EXPECT_NEAR(t.min.z, -1, 1e-4f);
    EXPECT_NEAR(t.max.z, 1, 1e-4f);
}

TEST(Camera, ProjectionFollowsItsFieldsAndPose) {
    Runtime rt;
    Scene scene(rt, "t");
    auto& g = scene.CreateObject("cam");
    g.transform().localPosition = {0, 2, 0};
    auto& cam = g.AddComponent<Camera>();
    // Set after the component is added; the matrices asked for below must use the new value.
    cam.fieldOfView = 40;
    const Matrix4 vp = cam.projectionMatrix(2.0f) * cam.viewMatrix();
    const Clip c = Project(vp, {0, 2, 10});
    EXPECT_GT(c.c.w, 0);
    // The point is level with the camera at height 2. If the pose were ignored, it would land near
    // 2 / 3.64 = 0.55 instead of 0.
    EXPECT_NEAR(c.ndcY(), 0, 1e-4f);
    // The top edge of a 40-degree view, 10 m out, is 10·tan(20°) up.
    EXPECT_NEAR(Project(vp, {0, 2 + 10 * std::tan(20 * kDegToRad), 10}).ndcY(), 1, 1e-3f);
}

}  // namespace
}  // namespace torvex
