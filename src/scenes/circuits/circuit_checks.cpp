/*
 * Builds a circuit's full race scene from its file in a runtime of its own, then measures the
 * result and collects every mismatch in one report. Gates, grid slots and nodes are found by name
 * in the scene and projected back onto the centreline, so what is judged is where objects really
 * stand. Rays against the scene's colliders tell whether nodes and pit lane can be driven. A file
 * that fails to load ends the check with a fault; later findings are added as problems and the
 * check goes on, so one run can show several. The scene must have run a frame before node speeds
 * are compared.
 */
#include "scenes/circuits/circuit_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "track/racing_line.h"
#include "core/circuit_catalogue.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "scenes/circuits/circuit_builder.h"
#include "scenes/circuits/circuit_file.h"
#include "scenes/circuits/circuit_layout.h"
#include "scenes/circuits/speed_profile.h"

namespace torvex::circuits {
namespace {

// Both values are passed as doubles, so `fmt` may hold only floating-point conversions, at most
// two; with one, `b` is ignored. Text beyond 159 characters is cut off.
std::string Format(const char* fmt, double a, double b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

// Gates carry the "Terrain" tag as well, so a ray that meets one passes on as it does over road.
// Whatever else has no rigidbody counts as a barrier.
bool IsBarrierHit(const RaycastHit& hit) { return hit.tag != "Terrain" && !hit.rigidbody; }

/// True when the straight path from a to b crosses no barrier: hits on road surfaces and on cars
/// are passed through.
bool ClearPath(Scene& scene, const Vector3& a, const Vector3& b) {
    Vector3 dir = b - a;
    float left = dir.magnitude();
    // Coincident points count as clear; dividing by their near-zero distance would give no usable
    // direction.
    if (left < 1e-4f) return true;
    dir = dir / left;
    Vector3 from = a;
    for (int hops = 0; hops < 32; ++hops) {
        RaycastHit hit;
        if (!Physics::Raycast(scene, from, dir, hit, left)) return true;
        if (IsBarrierHit(hit)) return false;
        // The next ray starts 1 cm beyond the surface just met, or it could meet the same one
        // again. A hit at 3 m on a 10 m path leaves 6.99 m to search.
        float step = hit.distance + 0.01f;
        from = from + dir * step;
        left -= step;
        if (left <= 0) return true;
    }
    // A path still unfinished after 32 passable hits is reported as blocked, so the doubtful case
    // fails the check.
    return false;
}

/// The object under `p` (within 3 m) is named `name`.
bool Under(Scene& scene, const Vector3& p, std::string_view name) {
    // The ray starts 1 m above `p`, so its 3 m reach ends 2 m below it.
    RaycastHit hit;
    if (!Physics::Raycast(scene, p + Vector3{0, 1, 0}, {0, -1, 0}, hit, 3)) return false;
    return hit.tag == "Terrain" && hit.transform && hit.transform->gameObject().name == name;
}

// Accepts any terrain, whatever its name, because the pit route passes over both the road and the
// lane's own surface.
bool OnTerrain(Scene& scene, const Vector3& p) {
    RaycastHit hit;
    return Physics::Raycast(scene, p + Vector3{0, 1, 0}, {0, -1, 0}, hit, 3) && hit.tag == "Terrain";
}

// Every failed condition clears the same flag, so the pit lane yields one problem however many of
// its tests fail. A missing trigger returns before `pitLaneOk` is set.
void CheckPitLane(Scene& scene, const CircuitLayout& layout, CircuitReport& r) {
    const CircuitData& c = layout.data();
    const Centreline& line = layout.line();
    GameObject* in = scene.Find("PIT-IN");
    GameObject* box = scene.Find("PIT-BOX");
    GameObject* out = scene.Find("PIT-OUT");
    if (!in || !box || !out) {
        r.problems.push_back("a pit trigger is missing");
        return;
    }
    bool ok = true;
    // The triggers lie on the lane, in the order entry, box, exit.
    double at[3];
    GameObject* gates[3] = {in, box, out};
    for (int i = 0; i < 3; ++i) {
        Centreline::Projection p = line.Project(gates[i]->transform().position());
        // Measured from the pit entry rather than from the curve's start, so the order holds for a
        // lane that spans position 0: on a 5000 m lap with entry at 4900, a trigger at 50 gives
        // 150.
        at[i] = line.Ahead(c.pit.entry, p.s);
        if (!layout.InPitStretch(p.s) || std::abs(p.d - c.pit.side * layout.PitCentre(p.s)) > 1.0) ok = false;
    }
    if (!(at[0] < at[1] && at[1] < at[2])) ok = false;
    // Drive it: from the track before the entry, down the lane, back onto the track after the exit.
    const float up = kWheelHeight;
    std::vector<Vector3> path{layout.RoadPoint(c.pit.entry - 20, 0, up)};
    // The 2.5 m steps can stop short of the exit (a 301 m lane ends at 300), so the exit is added
    // separately. Where the two coincide, ClearPath accepts the zero-length leg.
    for (double x = 0; x <= layout.pitLength(); x += 2.5) path.push_back(layout.PitLanePoint(c.pit.entry + x, up));
    path.push_back(layout.PitLanePoint(c.pit.exit, up));
    path.push_back(layout.RoadPoint(c.pit.exit + 20, 0, up));
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (!ClearPath(scene, path[i], path[i + 1])) ok = false;
        if (!OnTerrain(scene, path[i])) ok = false;
    }
    // And a wall between lane and track beside the box.
    Vector3 track = layout.RoadPoint(c.pit.box, 0, up);
    // Here a clear path is the failure: the ray from the track must be stopped before it reaches
    // the lane.
    if (ClearPath(scene, track, layout.PitLanePoint(c.pit.box, up))) ok = false;
    r.pitLaneOk = ok;
    if (!ok) r.problems.push_back("the pit lane is not joined to the track at both ends");
}

}  // namespace

CircuitReport CheckCircuit(int number, std::string_view sceneName, const std::string& path, const CircuitLimits& limits) {
    CircuitReport r;
    r.number = number;
    r.scene = std::string(sceneName);
    Result<CircuitData> file = LoadCircuitFile(path);
    if (!file) {
        r.fault = file.error();
        return r;
    }
    const CircuitData& data = *file;
    if (data.number != number || data.scene != sceneName)
        r.problems.push_back("the file names another circuit (" + std::to_string(data.number) + " " + data.scene + ")");

    const CircuitLayout layout(data);
    const Centreline& line = layout.line();
    r.minRadiusM = line.MinRadius();
    r.roadWidthM = data.roadWidth;

    // Declared after `file`, so it is destroyed first: the scene's registered builder holds `data`
    // by reference.
    Runtime rt;
    rt.scenes().Register(r.scene, [&data](Scene& s) { BuildCircuitScene(s, data); });
    rt.scenes().LoadSceneNow(r.scene);
    rt.RunFrames(1);  // scene start: the stored node speeds give way to built-in ones here
    Scene& scene = rt.scenes().active();

    for (const char* name : {"GameController", "Torvex2018", "CarIA1", "CarIA2", "CarIA3", "CarIA4", "Semaforo",
                             "BrakeMarkers1Lap", "BrakeMarkers", "Frenaje1Lap", "DRS-IN", "DRS-OUT", "Road",
                             "Kerbs", "RunOff", "Barriers", "Grid"})
        if (!scene.FindIncludingInactive(name)) r.problems.push_back(std::string("no object \"") + name + "\"");

    // Racing line.
    GameObject* root = scene.Find("Path");
    // Without a "Path" object the list stays empty, and both node flags below start out false.
    std::vector<Transform*> nodes = root ? RacingLineNodes(root->transform()) : std::vector<Transform*>{};
    r.nodes = static_cast<int>(nodes.size());
    r.nodesOnRoad = !nodes.empty();
    r.nodesReachable = !nodes.empty();
    for (size_t i = 0; i < nodes.size(); ++i) {
        // The last node is joined to the first, so the length is that of the closed chain of
        // straight legs between nodes, not the centreline's.
        Vector3 p = nodes[i]->position(), q = nodes[(i + 1) % nodes.size()]->position();
        r.lengthM += Distance(p, q);
        // The road's collider carries its kerbs and run-off too: the offset says which.
        const bool onTarmac = i >= data.nodes.size() || std::abs(data.nodes[i][1]) <= layout.halfRoad();
        if (!Under(scene, p, "Road") || !onTarmac) r.nodesOnRoad = false;
        Vector3 lift{0, kWheelHeight - kNodeHeight, 0};
        if (!ClearPath(scene, p + lift, q + lift)) r.nodesReachable = false;
    }
    if (!r.nodesOnRoad) r.problems.push_back("a node is off the road");
    if (!r.nodesReachable) r.problems.push_back("a barrier stands between two nodes");

    // Reach: a car crossing a node's cross-section anywhere on road or kerbs.
    for (const auto& n : data.nodes)
        r.maxMissM = std::max(r.maxMissM, std::hypot(layout.kerbEdge() + std::abs(n[1]), double{kNodeHeight}));

    // Gates, in the order a car meets them from the line.
    struct Met {
        double ahead;
        std::string name;
    };
    std::vector<Met> met;
    // Lap positions are never negative, so -1 can stand for a missing finish gate in the tests
    // below.
    double finishS = -1;
    if (GameObject* f = scene.Find("Finish")) finishS = line.Project(f->transform().position()).s;
    for (const char* name : {"Finish", "S1", "S2"}) {
        GameObject* g = scene.Find(name);
        if (!g || finishS < 0) continue;
        // The finish lies 0 m ahead of itself and so sorts first; S1 and S2 follow by distance
        // from the line, wherever on the curve that line is.
        met.push_back({line.Ahead(finishS, line.Project(g->transform().position()).s), name});
    }
    std::sort(met.begin(), met.end(), [](const Met& a, const Met& b) { return a.ahead < b.ahead; });
    for (const Met& m : met) r.gates.push_back(m.name);
    if (r.gates != std::vector<std::string>{"Finish", "S1", "S2"}) r.problems.push_back("gates missing or out of order");
    for (const Met& m : met) {
        double third = m.ahead / line.length();
        // On a 5000 m lap S1 must lie 1000 to 2350 m after the line and S2 2650 to 4000 m.
        if ((m.name == "S1" && (third < 0.2 || third > 0.47)) || (m.name == "S2" && (third < 0.53 || third > 0.8)))
            r.problems.push_back(m.name + Format(" lies at %.2f of the lap", third));
    }
    if (finishS >= 0 && !layout.InPitStretch(finishS)) r.problems.push_back("the line is not beside the pit lane");

    GameObject* drsIn = scene.Find("DRS-IN");
    GameObject* drsOut = scene.Find("DRS-OUT");
    if (drsIn && drsOut)
        r.drsLengthM = line.Ahead(line.Project(drsIn->transform().position()).s,
                                  line.Project(drsOut->transform().position()).s);
    if (r.drsLengthM < 100) r.problems.push_back(Format("DRS zone of %.0f m", r.drsLengthM));

    CheckPitLane(scene, layout, r);

    // Grid: five slots behind the line, slot 0 at the front.
    for (int i = 0; i < 5; ++i) {
        GameObject* slot = scene.Find("Grid" + std::to_string(i));
        double behind = slot && finishS >= 0 ? line.Ahead(line.Project(slot->transform().position()).s, finishS) : -1;
        // Slot `i` belongs 6 + 8i metres behind the line, give or take 1 m: slot 2 passes from 21
        // to 23 m. The -1 of a missing slot or line falls below every range.
        if (behind < 5 + 8 * i || behind > 7 + 8 * i) r.problems.push_back("grid slot " + std::to_string(i) + " misplaced");
    }

    // Node speeds: the stored list, or the built-in one that replaced it at scene start.
    const Circuit* row = CircuitCatalogue::BySceneName(r.scene);
    auto builtIn = SpeedForNode::BuiltInSpeeds(r.scene);
    std::vector<int> raced = data.nodeSpeeds;
    if (row && row->builtInNodeSpeeds) {
        SpeedForNode* speeds = root ? root->GetComponent<SpeedForNode>() : nullptr;
        // Comparing with both end iterators also rejects lists of different lengths.
        if (!speeds || !std::equal(speeds->velocity.begin(), speeds->velocity.end(), builtIn.begin(), builtIn.end()))
            r.problems.push_back("the built-in node speeds did not replace the stored ones");
        if (builtIn.size() != nodes.size())
            r.problems.push_back("the racing line needs exactly " + std::to_string(builtIn.size()) + " nodes");
        std::vector<double> a(builtIn.begin(), builtIn.end()), b(data.nodeSpeeds.begin(), data.nodeSpeeds.end());
        // Both lists need the same length to be paired: surplus stored speeds are dropped and
        // absent ones count as 0.
        b.resize(a.size());
        r.builtInCorrelation = Correlation(a, b);
        if (*r.builtInCorrelation < limits.minCorrelation)
            r.problems.push_back(Format("built-in speeds correlate %.2f with the curvature's", *r.builtInCorrelation));
        // The lap time below must rest on the speeds the race uses, not on the stored ones they
        // replaced.
        raced.assign(builtIn.begin(), builtIn.end());
    }
    std::vector<double> nodeS;
    for (const auto& n : data.nodes) nodeS.push_back(n[0]);
    r.lapSeconds = LapTime(line.length(), nodeS, raced);

    if (r.lengthM < limits.minLength || r.lengthM > limits.maxLength)
        r.problems.push_back(Format("racing line of %.0f m", r.lengthM));
    if (r.minRadiusM < limits.minRadius) r.problems.push_back(Format("a bend of %.1f m radius", r.minRadiusM));
    if (r.roadWidthM < limits.minRoadWidth || r.roadWidthM > limits.maxRoadWidth)
        r.problems.push_back(Format("road %.1f m wide", r.roadWidthM));
    // Unlike the other limits, this one is exclusive: a miss equal to `maxMiss` already fails.
    if (r.maxMissM >= limits.maxMiss) r.problems.push_back(Format("a node can be passed %.2f m away", r.maxMissM));
    if (r.lapSeconds < limits.minLap || r.lapSeconds > limits.maxLap)
        r.problems.push_back(Format("a lap of %.0f s", r.lapSeconds));
    return r;
}

}  // namespace torvex::circuits
