#include "track/racing_line.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/scene.h"

namespace torvex {
namespace {

// Target speeds (m/s) per node of the three circuits that carry their own.
constexpr std::array<int, 104> kSaudi = {
    18, 16, 11, 11, 12, 13, 14, 14, 14, 14,  //
    12, 16, 16, 18, 18, 14, 14, 15, 16, 16,  //
    16, 16, 17, 17, 17, 17, 18, 18, 18, 18,  //
    17, 17, 17, 18, 18, 18, 18, 19, 19, 19,  //
    19, 17, 11, 11, 13, 13, 10, 10, 13, 15,  //
    16, 17, 18, 18, 18, 19, 19, 18, 18, 18,  //
    18, 18, 18, 18, 18, 18, 18, 18, 18, 18,  //
    19, 19, 19, 19, 18, 18, 18, 18, 16, 13,  //
    14, 15, 16, 17, 17, 18, 18, 19, 19, 19,  //
    19, 19, 19, 19, 19, 17, 11, 12, 9, 14,   //
    20, 22, 24, 24};
constexpr std::array<int, 67> kImola = {
    17, 18, 18, 19, 19, 14, 14, 15, 16, 17,  //
    18, 17, 18, 18, 18, 19, 19, 19, 18, 18,  //
    18, 15, 11, 10, 9, 11, 16, 17, 18, 18,   //
    17, 15, 15, 15, 15, 16, 17, 18, 16, 15,  //
    13, 13, 10, 15, 18, 18, 18, 19, 19, 19,  //
    18, 19, 19, 18, 18, 12, 11, 9, 11, 13,   //
    13, 14, 17, 18, 18, 22, 23};
constexpr std::array<int, 85> kMiami = {
    16, 17, 11, 10, 9, 9, 12, 15, 16, 16,    //
    17, 18, 18, 19, 19, 16, 16, 17, 17, 16,  //
    15, 16, 16, 17, 14, 12, 13, 13, 11, 14,  //
    17, 17, 18, 18, 18, 19, 19, 19, 19, 19,  //
    19, 16, 8, 9, 8, 11, 13, 12, 9, 12,      //
    14, 12, 12, 13, 15, 16, 16, 13, 12, 11,  //
    10, 16, 22, 24, 24, 24, 24, 18, 10, 9,   //
    8, 8, 7, 10, 13, 15, 16, 17, 18, 18,     //
    18, 18, 18, 19, 19};

}  // namespace

std::vector<Transform*> RacingLineNodes(const Transform& root) { return root.Descendants(); }

void ResetOntoRacingLine(Transform& car, const std::vector<Transform*>& nodes, int current) {
    const int n = static_cast<int>(nodes.size());
    if (n == 0) return;
    const int c = std::clamp(current, 0, n - 1);
    const bool end = c == 0 || c == n - 1;
    Vector3 at = nodes[static_cast<size_t>(end ? c : c - 1)]->position();
    Vector3 toward = nodes[static_cast<size_t>(end ? (c + 1) % n : c + 1)]->position();
    Quaternion facing = (toward - at).sqrMagnitude() > 1e-6f ? Quaternion::LookRotation(toward - at, Vector3::up())
                                                             : car.rotation();
    car.SetPositionAndRotation(at, facing);
}

bool PastNode(const std::vector<Transform*>& nodes, int node, const Vector3& at, float reach) {
    const int n = static_cast<int>(nodes.size());
    if (n < 2 || node < 0 || node >= n) return false;
    const Vector3 here = nodes[static_cast<size_t>(node)]->position();
    if (Distance(at, here) >= reach) return false;
    // The bisector rather than the leg ahead: at a bend the plane square to the leg ahead leans
    // back into the inside, where a car still before the node would count it.
    Vector3 along = nodes[static_cast<size_t>((node + 1) % n)]->position() -
                    nodes[static_cast<size_t>((node + n - 1) % n)]->position();
    along.y = 0;
    Vector3 offset = at - here;
    offset.y = 0;
    return along.sqrMagnitude() > 1e-6f && Dot(offset, along) > 0;
}

namespace {

/// Radius of the circle through three points, in the ground plane; huge when they line up.
float Radius(const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 ab = b - a, bc = c - b, ca = a - c;
    float cross = std::abs(ab.x * bc.z - ab.z * bc.x);
    if (cross < 1e-4f) return 1e6f;
    return ab.magnitude() * bc.magnitude() * ca.magnitude() / (2 * cross);
}

}  // namespace

std::vector<float> BendRadii(const std::vector<Vector3>& line) {
    const size_t n = line.size();
    std::vector<float> r(n, 1e6f);
    if (n < 5) return r;
    for (size_t i = 0; i < n; ++i) {
        // The tighter of two spans: one node pair is noisy on a dense line.
        r[i] = std::min(Radius(line[(i + n - 1) % n], line[i], line[(i + 1) % n]),
                        Radius(line[(i + n - 2) % n], line[i], line[(i + 2) % n]));
    }
    return r;
}

std::vector<float> CurvatureSpeeds(const std::vector<Vector3>& line, float lateral, float braking, float top) {
    std::vector<float> v = BendRadii(line);
    for (float& s : v) s = std::min(top, std::sqrt(lateral * s));
    LimitByBraking(v, line, braking);
    return v;
}

void LimitByBraking(std::vector<float>& speeds, const std::vector<Vector3>& line, float braking) {
    const size_t n = std::min(speeds.size(), line.size());
    if (n < 2) return;
    // Twice round: a bend just after node 0 reaches back over the end of the list.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = n; k-- > 0;) {
            size_t next = (k + 1) % n;
            float d = Distance(line[k], line[next]);
            speeds[k] = std::min(speeds[k], std::sqrt(speeds[next] * speeds[next] + 2 * braking * d));
        }
    }
}

std::span<const int> SpeedForNode::BuiltInSpeeds(std::string_view scene) {
    if (scene == "Saudi") return kSaudi;
    if (scene == "Imola") return kImola;
    if (scene == "Miami") return kMiami;
    return {};
}

void SpeedForNode::Start() {
    auto builtIn = BuiltInSpeeds(scene().name());
    if (!builtIn.empty()) velocity.assign(builtIn.begin(), builtIn.end());
}

}  // namespace torvex
