#include <gtest/gtest.h>

#include <cmath>

#include "scenes/circuits/centreline.h"
#include "scenes/circuits/speed_profile.h"

namespace torvex::circuits {
namespace {

/// Control points on a regular polygon: the B-spline is close to a circle of radius
/// r·(2 + cos(2π/n))/3 round the origin, driven clockwise seen from above.
Centreline Ring(double r, int n = 24) {
    std::vector<Vector3> pts;
    for (int i = 0; i < n; ++i) {
        double a = -2 * 3.14159265358979 * i / n;  // clockwise: x east, z north
        pts.push_back({static_cast<float>(r * std::cos(a)), 0, static_cast<float>(r * std::sin(a))});
    }
    return Centreline(pts);
}

TEST(CentrelineTest, ARingMeasuresAsTheCircleItApproximates) {
    const double r = 100, radius = r * (2 + std::cos(2 * 3.14159265358979 / 24)) / 3;
    Centreline line = Ring(r);
    EXPECT_NEAR(line.length(), 2 * 3.14159265358979 * radius, 0.5);
    EXPECT_NEAR(line.MinRadius(), radius, 1.0);  // a polygon's spline ripples a little
    for (double s : {0.0, 100.0, 333.0}) {
        EXPECT_GT(line.Curvature(s), 0) << "clockwise turns right";
        EXPECT_NEAR(Distance(line.Position(s), {0, 0, 0}), radius, 0.3);
        // Right of a clockwise ring points to its middle.
        EXPECT_LT(Dot(line.Right(s), line.Position(s)), 0);
    }
}

TEST(CentrelineTest, LapPositionsWrapAndProjectBack) {
    Centreline line = Ring(80);
    EXPECT_NEAR(line.Wrap(-10), line.length() - 10, 1e-6);
    EXPECT_NEAR(line.Ahead(line.length() - 5, 5), 10, 1e-6);
    struct Case {
        double s, d;  // a point this far round and to the right
    } cases[] = {{0, 0}, {37.5, 3}, {200, -4.2}, {line.length() - 1, 2}};
    for (const auto& c : cases) {
        auto p = line.Project(line.Offset(c.s, c.d));
        EXPECT_NEAR(line.Ahead(c.s, p.s) > line.length() / 2 ? line.Ahead(c.s, p.s) - line.length() : line.Ahead(c.s, p.s),
                    0, 0.05)
            << c.s;
        EXPECT_NEAR(p.d, c.d, 0.05) << c.s;
    }
}

TEST(SpeedProfileTest, BendsCapTheSpeedAndBrakingReachesBackFromThem) {
    // A long oval: straights at the top speed, bends at sqrt(lateral × radius).
    std::vector<Vector3> pts = {{0, 0, 0},     {0, 0, 150},  {0, 0, 300},   {0, 0, 450},   {40, 0, 500},
                                {80, 0, 450},  {80, 0, 300}, {80, 0, 150},  {80, 0, 0},    {40, 0, -50}};
    Centreline line(pts);
    SpeedModel model;
    auto v = SpeedProfile(line, model, 1.0);
    ASSERT_EQ(v.size(), static_cast<size_t>(std::ceil(line.length())));
    double slowest = *std::min_element(v.begin(), v.end());
    EXPECT_NEAR(slowest, std::sqrt(model.lateral * line.MinRadius()), 0.5);
    EXPECT_DOUBLE_EQ(*std::max_element(v.begin(), v.end()), model.top);
    for (size_t i = 0; i < v.size(); ++i) {
        double next = v[(i + 1) % v.size()];
        EXPECT_LE(v[i] * v[i], next * next + 2 * model.braking * 1.0 + 1e-6) << "cannot brake in time at " << i;
    }
}

TEST(SpeedProfileTest, ANodeKeepsTheSlowestSpeedOnTheStretchBeforeIt) {
    std::vector<double> profile = {30, 30, 12, 30, 30, 30, 20, 30, 30, 30};
    // Nodes at 1, 4 and 8 m: node 4 owns (1, 4], which holds the 12; node 1 owns (8, 11] = 9, 0, 1.
    EXPECT_EQ(NodeSpeeds(profile, 1.0, 10.0, {1, 4, 8}), (std::vector<int>{30, 12, 20}));
}

TEST(SpeedProfileTest, CorrelationOfKnownLists) {
    std::vector<double> a = {1, 2, 3, 4}, b = {2, 4, 6, 8}, c = {4, 3, 2, 1}, flat = {5, 5, 5, 5};
    EXPECT_NEAR(Correlation(a, b), 1, 1e-12);
    EXPECT_NEAR(Correlation(a, c), -1, 1e-12);
    EXPECT_EQ(Correlation(a, flat), 0);
}

TEST(SpeedProfileTest, LapTimeFollowsTheTargets) {
    // 1000 m at a steady 20 m/s target: after the first lap the car holds 20 m/s.
    std::vector<double> nodes;
    for (int i = 0; i < 10; ++i) nodes.push_back(100.0 * i + 50);
    std::vector<int> twenty(10, 20), ten(10, 10);
    EXPECT_NEAR(LapTime(1000, nodes, twenty), 50, 0.5);
    EXPECT_NEAR(LapTime(1000, nodes, ten), 100, 0.5);
    EXPECT_EQ(LapTime(1000, nodes, std::vector<int>(3, 20)), 0) << "fewer speeds than nodes";
}

}  // namespace
}  // namespace torvex::circuits
