#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "platform/engine/math.h"

namespace torvex {
namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, PositiveYawTurnsForwardTowardRight) {
    ExpectNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(0, -90, 0) * Vector3::forward(), -Vector3::right());
}

TEST(Math, LookRotationPointsForwardAlongDirection) {
    struct Case {
        Vector3 dir;
        Vector3 up;
    } cases[] = {
        {{1, 0, 0}, Vector3::up()},
        {{0, 0, -1}, Vector3::up()},       // half turn: the trace is negative
        {{0.3f, 0.1f, 0.9f}, Vector3::up()},
        {{0, 1, 0}, Vector3::up()},        // looking straight up
        {{-2, 0, 0.001f}, Vector3::up()},
    };
    for (const auto& c : cases) {
        Quaternion q = Quaternion::LookRotation(c.dir, c.up);
        ExpectNear(q * Vector3::forward(), c.dir.normalized(), 1e-4f);
        EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1.0f, 1e-5f);
    }
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
}

TEST(Math, EulerAnglesRoundTrip) {
    Vector3 angles[] = {{10, 20, 30}, {0, 270, 0}, {350, 45, 5}};
    for (const auto& a : angles) {
        Vector3 back = Quaternion::Euler(a.x, a.y, a.z).eulerAngles();
        ExpectNear(back, a, 1e-2f);
    }
}

TEST(Math, InverseUndoesRotation) {
    Quaternion q = Quaternion::Euler(15, 100, -20);
    Vector3 v{1, 2, 3};
    ExpectNear(q.inverse() * (q * v), v);
    EXPECT_NEAR(Angle(q, q * Quaternion::AngleAxis(30, Vector3::up())), 30.0f, 1e-2f);
}

TEST(Math, AngleAxisCacheGivesAngleAxisBitForBitAsTheAngleChanges) {
    // One cache through a run of angles, as a wheel's steer or a sensor's spread goes: a
    // stale sine kept past a change of angle (or of the zero's sign) would show here.
    struct Step {
        float degrees;
        Vector3 axis;
    };
    const Step steps[] = {
        {30, Vector3::up()},                 // first use
        {30, Vector3::up()},                 // the same again: from the cache
        {30, {0.3f, 2.0f, -0.1f}},           // same angle, another axis of another length
        {-30, Vector3::up()},                // sign flip
        {0.0f, Vector3::up()},
        {-0.0f, Vector3::up()},              // equal to 0 but not the same bits
        {30.000002f, Vector3::right()},      // the next float after 30
        {30, Vector3::right()},
    };
    AngleAxisCache cache;
    auto bits = [](const Quaternion& q) {
        return std::array<std::uint32_t, 4>{std::bit_cast<std::uint32_t>(q.x), std::bit_cast<std::uint32_t>(q.y),
                                            std::bit_cast<std::uint32_t>(q.z), std::bit_cast<std::uint32_t>(q.w)};
    };
    for (const Step& s : steps)
        EXPECT_EQ(bits(cache(s.degrees, s.axis)), bits(Quaternion::AngleAxis(s.degrees, s.axis))) << s.degrees;
}

}  // namespace
}  // namespace torvex
