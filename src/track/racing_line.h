#pragma once
// The racing line: the chain of nodes every car follows or is measured along, what is worked
// out from its shape (bends, the speeds they allow), the reset of a car back onto it, and its
// components: on its root the per-node target speeds (`SpeedForNode`) and the editor drawing
// (`PathIA`); on a node, an unused per-node speed (`Node`).

#include <span>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/ui/widgets.h"

namespace torvex {

/// The racing line's nodes: every transform below `root`, parent first, depth first, siblings
/// in order, without the root.
std::vector<Transform*> RacingLineNodes(const Transform& root);

/// Puts `car` back on the racing line for a car heading for node `current`: on node current-1
/// looking toward node current+1; at the first or last node, on that node looking along the
/// line to the next one (looking at its own node would give no facing). Velocity is untouched.
void ResetOntoRacingLine(Transform& car, const std::vector<Transform*>& nodes, int current);

/// Whether `at` has gone past node `node` of the closed line: beyond the plane through the node
/// square to the line there (the bisector of the legs before and after it, in the ground plane),
/// and within `reach` (m) of it.
bool PastNode(const std::vector<Transform*>& nodes, int node, const Vector3& at, float reach);

/// (m) the bend radius at each node of a closed line, in the ground plane, from its neighbours;
/// 1e6 on a straight and for lines of under five nodes.
std::vector<float> BendRadii(const std::vector<Vector3>& line);

/// (m/s) the speed a car can hold at each node of a closed line: the bend's radius through the
/// neighbouring nodes gives sqrt(lateral × radius), capped at `top`, then lowered so that from
/// each node the car can brake at `braking` (m/s²) down to every later node's speed.
std::vector<float> CurvatureSpeeds(const std::vector<Vector3>& line, float lateral, float braking, float top);

/// Lowers each node's speed (m/s) to what braking at `braking` (m/s²) from it reaches at
/// every later node of the closed line.
void LimitByBraking(std::vector<float>& speeds, const std::vector<Vector3>& line, float braking);

class SpeedForNode : public Component {
public:
    /// (m/s) target speed per node, in node order; at least one entry per node.
    std::vector<int> velocity;

    /// Three circuits bring their own speeds: they replace the stored list.
    void Start() override;

    /// The built-in list of a circuit scene; empty for every scene without one.
    static std::span<const int> BuiltInSpeeds(std::string_view scene);
};

class PathIA : public Component {
public:
    Color lineColor{1, 0.5f, 0, 1};
    std::vector<Transform*> nodes;
    /// Rebuilds `nodes`; the line from each node's predecessor (the last node for node 0, the
    /// origin when there is only one) and a 0.3 m sphere per node go to `line` and `sphere`.
    template <class Line, class Sphere>
    void Draw(Line line, Sphere sphere) {
        nodes = RacingLineNodes(transform());
        for (size_t i = 0; i < nodes.size(); ++i) {
            Vector3 from = i > 0 ? nodes[i - 1]->position()
                                 : (nodes.size() > 1 ? nodes.back()->position() : Vector3::zero());
            line(from, nodes[i]->position(), lineColor);
            sphere(nodes[i]->position(), 0.3f, lineColor);
        }
    }
};

class Node : public Component {
public:
    float velocity = 10;  ///< (m/s) nothing reads it; kept with the scene data
};

}  // namespace torvex
