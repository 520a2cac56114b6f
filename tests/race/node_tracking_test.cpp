// The player's car keeps its place on the racing line when it never comes within 6 m of the
// nodes (a wide line, the pit lane, hairpins whose legs lie close), and never counts a node
// before it has passed it. The car is taken along each path a metre a frame.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/rigidbody.h"
#include "scenes/test_circuit.h"
#include "support/circuit_context.h"

namespace torvex {
namespace {

constexpr float kNodeSpacing = 10;  ///< (m) of the paperclip line below

/// A closed line: the point `s` metres along it, and its heading there (degrees).
using LineAt = std::function<Vector3(float s, float* headingDeg)>;

Vector3 Circuit(float s, float* headingDeg) { return test_circuit::CentrePoint(s, headingDeg); }

/// West of the circuit, on open ground: two legs 20 m apart, leg A north along x = -100 from
/// z = -120 and leg B back south along x = -80, joined by hairpins of 10 m radius. `length`
/// (m) sets the straights.
Vector3 Paperclip(float s, float* headingDeg, float length) {
    constexpr float r = 10;
    const float bend = kPi * r, straight = (length - 2 * bend) / 2;
    s = std::fmod(std::fmod(s, length) + length, length);
    float heading = 0;
    Vector3 p;
    if (s < straight) {
        p = {-100, 0, -120 + s};
    } else if (s < straight + bend) {
        float a = (s - straight) / r;
        p = {-90 - r * std::cos(a), 0, -120 + straight + r * std::sin(a)};
        heading = a * kRadToDeg;
    } else if (s < 2 * straight + bend) {
        p = {-80, 0, -120 + straight - (s - straight - bend)};
        heading = 180;
    } else {
        float a = (s - 2 * straight - bend) / r;
        p = {-90 + r * std::cos(a), 0, -120 - r * std::sin(a)};
        heading = 180 + a * kRadToDeg;
    }
    if (headingDeg) *headingDeg = heading;
    return p;
}

/// On the main straight: from the south bend into the pit lane (x = -15) by z = 15, along it,
/// and back onto the line between z = 185 and 200. Elsewhere on the line.
float PitLaneAside(float s) {
    s = std::fmod(s, test_circuit::LapLength());
    constexpr float lane = -15;  // (m) to the right
    if (s >= 200) return 0;
    if (s < 15) return lane * s / 15;
    if (s > 185) return lane * (200 - s) / 15;
    return lane;
}

class NodeTracking : public testing::CircuitContext {
protected:
    LineAt line = Circuit;
    float length = test_circuit::LapLength();  ///< (m)
    std::vector<float> nodeAt;                 ///< (m) each node's place along the line
    float height = 0;                          ///< (m) the car's, as it stands on the grid

    /// A time trial (the track to itself) on the test circuit, or with its racing line laid out
    /// as the paperclip.
    void LoadLine(bool paperclip) {
        Load(2);
        const auto& nodes = car->racingLine();
        height = car->transform().position().y;
        line = Circuit;
        length = test_circuit::LapLength();
        if (paperclip) {
            length = kNodeSpacing * static_cast<float>(nodes.size());
            line = [len = length](float s, float* h) { return Paperclip(s, h, len); };
            for (size_t k = 0; k < nodes.size(); ++k)
                nodes[k]->SetPosition(line(kNodeSpacing * static_cast<float>(k), nullptr));
        }
        nodeAt.clear();
        for (Transform* node : nodes) {
            float best = 0, bestDistance = 1e9f;
            for (float s = 0; s < length; s += 0.05f) {
                float d = Distance(line(s, nullptr), node->position());
                if (d < bestDistance) best = s, bestDistance = d;
            }
            nodeAt.push_back(best);
        }
    }

    /// The point `aside` metres right of the line `s` metres along it, and its heading.
    Vector3 Beside(float s, float aside, float* headingDeg) const {
        float h = 0;
        const Vector3 centre = line(s, &h);
        const Vector3 p = centre + Quaternion::Euler(0, h, 0) * Vector3::right() * aside;
        if (headingDeg) *headingDeg = h;
        return p;
    }

    /// Puts the car at `p`, facing `headingDeg`, at rest, and runs a frame.
    void Place(const Vector3& p, float headingDeg) {
        car->transform().SetPositionAndRotation({p.x, height, p.z}, Quaternion::Euler(0, headingDeg, 0));
        if (auto* body = car->GetComponent<Rigidbody>()) {
            body->SetVelocity(Vector3::zero());
            body->SetAngularVelocity(Vector3::zero());
        }
        Frames(1);
    }

    /// The node a car `s` metres along the line heads for: the first one ahead.
    int NodeAhead(float s) const {
        int best = 0;
        float nearest = 1e9f;
        for (size_t k = 0; k < nodeAt.size(); ++k) {
            float ahead = std::fmod(std::fmod(nodeAt[k] - s, length) + length, length);
            if (ahead > 0 && ahead < nearest) best = static_cast<int>(k), nearest = ahead;
        }
        return best;
    }

    /// (m) how far the node lies ahead of lap position `s` along the line; negative behind.
    float Ahead(int node, float s) const {
        float a = std::fmod(std::fmod(nodeAt[static_cast<size_t>(node)] - s, length) + length, length);
        return a > length / 2 ? a - length : a;
    }

    /// Empty when the count keeps with a car `s` metres along: it heads for the node just
    /// ahead. By a node (within 2 m of it along the line, where a wide car's idea of "square to
    /// the line" at a bend's end differs a little from the centreline's, or within the 6 m
    /// rule's reach) it may already have counted that node, or not yet the one just behind.
    std::string CountOff(float s) const {
        const auto& nodes = car->racingLine();
        const int n = static_cast<int>(nodes.size());
        const int ahead = NodeAhead(s), count = car->GetCurrentNode();
        if (count == ahead) return "";
        const int after = (ahead + 1) % n, before = (ahead + n - 1) % n;
        const float toAhead = Distance(car->transform().position(), nodes[static_cast<size_t>(ahead)]->position());
        if (count == after && (Ahead(ahead, s) < 2 || toAhead < 6)) return "";
        if (count == before && Ahead(before, s) > -2) return "";
        return "at " + std::to_string(s) + " m the count is node " + std::to_string(count) + ", not " +
               std::to_string(ahead);
    }
};

TEST_F(NodeTracking, TheCountKeepsUpWithACarWideOfTheNodes) {
    struct Case {
        const char* what;
        bool paperclip;
        std::function<float(float)> aside;  ///< (m) right of the line, by place along it
        float from;                         ///< (m) along the line
        float beyond;                       ///< (m) driven past a whole lap from there
    } cases[] = {
        // From just past the finish line (the count heads for node 0), a lap and on into the
        // north bend.
        {"8 m left of the line", false, [](float) { return -8.0f; }, 40.5f, 170},
        {"8 m right of the line", false, [](float) { return 8.0f; }, 40.5f, 170},
        {"pit lane, then a lap and the pit lane again", false, PitLaneAside, 40.5f, 170},
        // Legs 20 m apart: the other leg's nodes are near and, seen from this leg, passed.
        {"hairpins, 8 m outside", true, [](float) { return -8.0f; }, -4.5f, 55},
        {"hairpins, 6 m inside", true, [](float) { return 6.0f; }, -4.5f, 55},
    };
    for (const auto& c : cases) {
        LoadLine(c.paperclip);
        int off = 0;
        std::string first;
        for (float s = c.from; s <= c.from + length + c.beyond; s += 1) {
            float h = 0;
            Vector3 p = Beside(s, c.aside(s), &h);
            Place(p, h);
            if (std::string why = CountOff(s); !why.empty() && off++ == 0) first = why;
        }
        EXPECT_EQ(off, 0) << c.what << ": first " << first;
        // The reset button puts the car back by where it is, not on a node it left behind.
        Vector3 at = car->transform().position();
        car->Crash();
        EXPECT_LT(Distance(car->transform().position(), at), 15) << c.what;
    }
}

TEST_F(NodeTracking, NoNodeCountsBeforeTheCarHasGonePastIt) {
    // Each case starts 8 m right of the main straight (x = 0, northbound; on it a node's place
    // along the line is its z), from the finish line to z = 75.5: past three nodes, none
    // within 6 m. Then the car is taken along each leg and the count checked at every frame.
    struct Leg {
        float x0, z0, x1, z1;  ///< (m) from, to
        float headingDeg;
        float headsForAheadOf;  ///< (m) the count is the node just ahead of this z
        int frames = 0;         ///< at least; otherwise a metre a frame
    };
    struct Case {
        const char* what;
        std::vector<Leg> legs;
    } cases[] = {
        {"beside a node but before it, on the run-off, in the pit lane, 24 m out",
         {{8, 79.5f, 8, 79.5f, 0, 75.5f}, {15, 79.5f, 15, 79.5f, 0, 75.5f}, {24, 79.5f, 24, 79.5f, 0, 75.5f},
          {8, 80.5f, 8, 80.5f, 0, 80.5f}}},  // and just past it, it counts
        {"thrown 28 m out and carried on past three nodes", {{-28, 76, -28, 110, 0, 75.5f}}},
        {"stopped before a node", {{8, 75.5f, 8, 75.5f, 0, 75.5f, 120}}},
        {"turned round and driven back down the straight", {{8, 75.5f, 8, 41.5f, 180, 75.5f}}},
        {"reversing down the straight", {{8, 75.5f, 8, 41.5f, 0, 75.5f}}},
    };
    for (const auto& c : cases) {
        LoadLine(false);
        for (float z = 40.5f; z <= 75.5f; z += 1) Place({8, 0, z}, 0);
        EXPECT_EQ(car->GetCurrentNode(), NodeAhead(75.5f)) << c.what << ": the wide start did not count";
        for (const Leg& leg : c.legs) {
            const Vector3 from{leg.x0, 0, leg.z0}, to{leg.x1, 0, leg.z1};
            const int steps = std::max({1, leg.frames, static_cast<int>(std::ceil(Distance(from, to)))});
            for (int i = 1; i <= steps; ++i) {
                Place(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)), leg.headingDeg);
                const Vector3 at = car->transform().position();
                ASSERT_EQ(car->GetCurrentNode(), NodeAhead(leg.headsForAheadOf))
                    << c.what << ", at (" << at.x << ", " << at.z << ")";
            }
        }
    }
}

}  // namespace
}  // namespace torvex
