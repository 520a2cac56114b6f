#include "scenes/circuits/circuit_builder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "core/names.h"
#include "platform/engine/scene.h"
#include "platform/physics/collider.h"
#include "race/dot_truck_controller.h"
#include "race/semaforo.h"
#include "scenes/circuits/circuit_file.h"
#include "scenes/circuits/circuit_layout.h"
#include "scenes/circuits/circuit_scenery.h"
#include "scenes/looks.h"
#include "scenes/race_kit.h"
#include "scenes/race_setup_reader.h"
#include "track/racing_line.h"

namespace torvex::circuits {
namespace {

constexpr double kMeshStep = 2.0;          // (m) along the lap between road mesh rows
constexpr float kKerbLift = CircuitLayout::kKerbLift;
constexpr float kRunoffDrop = CircuitLayout::kRunoffDrop;
constexpr float kBarrierHeight = 1.2f;     // (m) above the road
constexpr float kBarrierFooting = 0.6f;    // (m) below it, so a grade leaves no gap underneath
constexpr double kBarrierPiece = 15.0;     // (m) longest barrier block
constexpr double kBarrierSag = 0.15;       // (m) how far a block may stand off its curve
constexpr float kBarrierOverlap = 0.6f;    // (m) blocks overlap so that no corner opens
constexpr float kDamageSkin = 0.15f;       // (m) the touch volume's reach beyond a block
constexpr float kCatchFence = 2.0f;        // (m) of unseen wall above each barrier block
constexpr float kGateHeight = 5.0f;        // (m)
constexpr float kGateDepth = 2.0f;         // (m) along the lap
constexpr float kGridFirst = 6.0f;         // (m) slot 0 behind the line
constexpr float kGridSpacing = 8.0f;       // (m) between slots
constexpr float kGridStagger = 2.5f;       // (m) either side of the centreline
constexpr float kGantryHeight = 6.0f;      // (m)
constexpr double kBoardSpacing = 20.0;     // (m) between braking boards
constexpr double kSurfacePiece = 50.0;     // (m) of lap per surface mesh
constexpr float kGroundMargin = 100.0f;    // (m) of ground beyond the lap's farthest points
constexpr float kEdgeHeight = 4.0f;        // (m) of the walls round the ground

/// Builds strips of quads between pairs of lateral offsets along the whole lap (or a stretch).
class StripMesh {
public:
    explicit StripMesh(const CircuitLayout& layout) : layout_(layout) {}

    /// One strip from offset `inner(s)` to `outer(s)` (signed), `lift` above the road,
    /// sampled from `from` over `span` metres.
    template <class Inner, class Outer>
    void Add(double from, double span, Inner inner, Outer outer, float lift) {
        const int rows = std::max(2, static_cast<int>(std::ceil(span / kMeshStep)) + 1);
        const int base = static_cast<int>(vertices_.size());
        for (int i = 0; i < rows; ++i) {
            double s = from + span * i / (rows - 1);
            vertices_.push_back(layout_.RoadPoint(s, inner(s), lift));
            vertices_.push_back(layout_.RoadPoint(s, outer(s), lift));
        }
        for (int i = 0; i + 1 < rows; ++i) {
            int a = base + 2 * i;
            // Wound so that the face looks up whichever side the strip lies on.
            bool flip = outer(from) < inner(from);
            if (flip)
                triangles_.insert(triangles_.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
            else
                triangles_.insert(triangles_.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
    }

    GameObject& Build(Scene& scene, const std::string& name) {
        auto& g = scene.CreateObject(name);
        g.tag = tags::kTerrain;
        g.AddComponent<MeshCollider>().SetMesh(std::move(vertices_), std::move(triangles_));
        return g;
    }

private:
    const CircuitLayout& layout_;
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
};

void BuildSurfaces(Scene& scene, const CircuitLayout& layout, CircuitParts& parts) {
    const double lap = layout.line().length();
    const double half = layout.halfRoad(), kerb = layout.kerbEdge();
    const double runoff = layout.barrierOffset() + CircuitLayout::kBarrierThickness;
    auto at = [](double d) { return [d](double) { return d; }; };

    // In pieces of the lap: a wheel's or a sensor's short ray then searches one small mesh
    // instead of the whole lap's. Kerbs and run-off share the road's collider (a ray tries one
    // mesh where it tried three); their own objects carry only what the window paints.
    for (double from = 0; from < lap; from += kSurfacePiece) {
        const double span = std::min(kSurfacePiece, lap - from);
        CircuitParts::Piece piece{from, span};
        StripMesh surface(layout);
        surface.Add(from, span, at(-half), at(half), 0);
        surface.Add(from, span, at(half), at(kerb), kKerbLift);
        surface.Add(from, span, at(-half), at(-kerb), kKerbLift);
        surface.Add(from, span, at(kerb), at(runoff), -kRunoffDrop);
        surface.Add(from, span, at(-kerb), at(-runoff), -kRunoffDrop);
        piece.road = &surface.Build(scene, "Road");
        piece.kerbs = &scene.CreateObject("Kerbs");
        piece.runOff = &scene.CreateObject("RunOff");
        piece.kerbs->tag = piece.runOff->tag = tags::kTerrain;
        parts.pieces.push_back(piece);
    }

    // The lane's surface reaches under the wall on its inner side and under its outer wall.
    const CircuitData& c = layout.data();
    const double side = c.pit.side;
    StripMesh lane(layout);
    lane.Add(
        c.pit.entry, layout.pitLength(),
        [&](double s) { return side * std::max(layout.kerbEdge(), layout.PitInner(s) - 1.0); },
        [&](double s) { return side * (layout.PitOuter(s) + CircuitLayout::kBarrierThickness); }, -kRunoffDrop / 2);
    parts.pitLane = &lane.Build(scene, "PitLane");

    // Ground under everything, below the lowest point of the lap: what falls lands somewhere.
    float lo = 1e9f, minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (double s = 0; s < lap; s += 5) {
        Vector3 p = layout.line().Position(s);
        lo = std::min(lo, p.y);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    auto& ground = scene.CreateObject("Ground");
    parts.ground = &ground;
    ground.tag = tags::kTerrain;
    const Vector3 centre{(minX + maxX) / 2, lo - 1.5f, (minZ + maxZ) / 2};
    const Vector3 size{maxX - minX + 2 * kGroundMargin, 2, maxZ - minZ + 2 * kGroundMargin};
    ground.transform().localPosition = centre;
    ground.AddComponent<BoxCollider>().size = size;

    // Unseen walls round the ground's edge: a car thrown over the barriers stops there, where
    // it counts as stuck and is put back, instead of driving off the edge of the world.
    auto& edge = scene.CreateObject("WorldEdge");
    const float top = centre.y + 1 + kEdgeHeight / 2;
    for (float sign : {-1.0f, 1.0f}) {
        BuildStaticBox(scene, "Edge", {centre.x + sign * size.x / 2, top, centre.z}, {1, kEdgeHeight, size.z}, 0,
                       tags::kUntagged, &edge.transform())
            .AddComponent<Unseen>();
        BuildStaticBox(scene, "Edge", {centre.x, top, centre.z + sign * size.z / 2}, {size.x, kEdgeHeight, 1}, 0,
                       tags::kUntagged, &edge.transform())
            .AddComponent<Unseen>();
    }
}

/// Gathers barrier blocks into runs: each run is one object with a solid mesh (the blocks) and
/// a touch mesh a little proud of it, so that a race polls and files a few hundred colliders
/// instead of a couple of thousand.
class BarrierRuns {
public:
    BarrierRuns(Scene& scene, Transform& parent, CircuitParts& parts) : scene_(scene), parent_(parent), parts_(parts) {}
    ~BarrierRuns() { Close(); }

    void Add(const Vector3& centre, float headingDeg, const Vector3& size) {
        if (length_ + size.z > kRunLength) Close();
        const Quaternion turn = Quaternion::Euler(0, headingDeg, 0);
        // The wall stops cars higher than it is drawn, as a catch fence would: a car launched
        // at it lands back on the track, not beyond it where it could never drive back.
        AppendBox(solid_, size + Vector3{0, kCatchFence, 0}, centre + Vector3{0, kCatchFence / 2, 0}, turn);
        AppendBox(skin_, {size.x + 2 * kDamageSkin, size.y, size.z}, centre, turn);
        blocks_.push_back({centre, headingDeg, size, nullptr});
        length_ += size.z;
    }

    /// Ends the run being gathered; the next block starts a new one.
    void Close() {
        if (blocks_.empty()) return;
        auto& run = scene_.CreateObject("Barrier", &parent_);
        run.AddComponent<MeshCollider>().SetMesh(std::move(solid_.vertices), std::move(solid_.triangles));
        auto& touch = run.AddComponent<MeshCollider>();
        touch.isTrigger = true;
        touch.SetMesh(std::move(skin_.vertices), std::move(skin_.triangles));
        for (CircuitParts::Block& b : blocks_) {
            b.run = &run;
            parts_.barrierBlocks.push_back(b);
        }
        blocks_.clear();
        solid_ = {};
        skin_ = {};
        length_ = 0;
    }

private:
    struct Triangles {
        std::vector<Vector3> vertices;
        std::vector<int> triangles;
    };
    // (m) short enough that a run's bounds cover a few ground cells of the ray grid.
    static constexpr float kRunLength = 120.0f;

    static void AppendBox(Triangles& t, const Vector3& size, const Vector3& centre, const Quaternion& turn) {
        const int base = static_cast<int>(t.vertices.size());
        const Vector3 h = size * 0.5f;
        for (int i = 0; i < 8; ++i)
            t.vertices.push_back(centre + turn * Vector3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
        // Two triangles per face, wound outward.
        static constexpr int kFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (const auto& f : kFaces)
            for (int k : f) t.triangles.push_back(base + k);
    }

    Scene& scene_;
    Transform& parent_;
    CircuitParts& parts_;
    std::vector<CircuitParts::Block> blocks_;
    Triangles solid_, skin_;
    float length_ = 0;
};

/// Blocks along the curve `offset(s)` (signed, to the block's road face) from `from` over
/// `span`, the block's body standing outward by `outward` (+1 right, -1 left).
template <class Offset>
void BuildWall(BarrierRuns& runs, const CircuitLayout& layout, double from, double span, Offset offset, float outward) {
    const float half = static_cast<float>(CircuitLayout::kBarrierThickness / 2);
    auto wallPoint = [&](double s) { return layout.RoadPoint(s, offset(s) + outward * half); };
    double start = from;
    Vector3 a = wallPoint(start);
    const double end = from + span;
    std::vector<Vector3> between;  // the points checked against a block, the same for every trial length
    while (start < end - 1e-6) {
        // Grow the block while it stays close to its curve.
        double stop = start;
        between.clear();
        for (double trial = start + 0.5;; trial += 0.5) {
            double t = std::min(trial, end);
            Vector3 b = wallPoint(t);
            bool fits = Distance(a, b) <= kBarrierPiece;
            size_t k = 0;
            for (double m = start + 0.25; fits && m < t; m += 0.5, ++k) {
                if (k == between.size()) between.push_back(wallPoint(m));
                const Vector3 p = between[k];
                Vector3 ab = b - a, ap = p - a;
                float along = Dot(ap, ab) / std::max(1e-6f, ab.sqrMagnitude());
                fits = Distance(p, a + ab * std::clamp(along, 0.0f, 1.0f)) <= kBarrierSag;
            }
            if (!fits && stop > start) break;
            stop = t;
            if (t >= end || !fits) break;
        }
        Vector3 b = wallPoint(stop);
        Vector3 mid = (a + b) * 0.5f;
        Vector3 dir = b - a;
        float heading = std::atan2(dir.x, dir.z) * kRadToDeg;
        float length = std::hypot(dir.x, dir.z) + kBarrierOverlap;
        Vector3 centre = mid + Vector3{0, (kBarrierHeight - kBarrierFooting) / 2, 0};
        runs.Add(centre, heading,
                 {static_cast<float>(CircuitLayout::kBarrierThickness), kBarrierHeight + kBarrierFooting, length});
        start = stop;
        a = b;
    }
    runs.Close();
}

void BuildBarriers(Scene& scene, const CircuitLayout& layout, CircuitParts& parts) {
    const CircuitData& c = layout.data();
    const double lap = layout.line().length(), b = layout.barrierOffset();
    const double side = c.pit.side;
    auto& barriers = scene.CreateObject("Barriers");
    parts.barriers = &barriers;
    BarrierRuns runs(scene, barriers.transform(), parts);
    auto at = [](double d) { return [d](double) { return d; }; };
    // The side away from the pits all the way round; the pit side outside the pit stretch.
    BuildWall(runs, layout, 0, lap, at(-side * b), static_cast<float>(-side));
    BuildWall(runs, layout, c.pit.exit, lap - layout.pitLength(), at(side * b), static_cast<float>(side));
    // Round the lane: its outer wall meets the track's barrier at both ends.
    BuildWall(runs, layout, c.pit.entry, layout.pitLength(), [&](double s) { return side * layout.PitOuter(s); },
              static_cast<float>(side));
    // Between lane and track.
    double wall = layout.line().Ahead(layout.pitWallFrom(), layout.pitWallTo());
    BuildWall(runs, layout, layout.pitWallFrom(), wall, at(side * b), static_cast<float>(side));
}

/// A trigger across the lap at s from offset dMin to dMax (signed), tagged "Terrain" so that
/// passing it costs no damage.
GameObject& Gate(Scene& scene, const CircuitLayout& layout, std::string_view name, double s, double dMin, double dMax,
                 float depth = kGateDepth) {
    Vector3 centre = layout.RoadPoint(s, (dMin + dMax) / 2, kGateHeight / 2);
    return BuildTrigger(scene, std::string(name), centre, {static_cast<float>(dMax - dMin), kGateHeight, depth},
                        layout.line().HeadingDeg(s), tags::kTerrain);
}

void BuildGates(Scene& scene, const CircuitLayout& layout) {
    const CircuitData& c = layout.data();
    const double b = layout.barrierOffset(), side = c.pit.side;
    // Barrier to barrier; where the lane runs beside the track, across the lane as well so that
    // a car in the pits still crosses the line.
    auto across = [&](std::string_view name, double s) {
        double far = layout.InPitStretch(s) ? layout.PitOuter(s) : b;
        double lo = side > 0 ? -b : -far, hi = side > 0 ? far : b;
        Gate(scene, layout, name, s, lo, hi);
    };
    across(gates::kFinish, c.finish);
    across(gates::kSector1, c.s1);
    across(gates::kSector2, c.s2);
    Gate(scene, layout, gates::kDrsIn, c.drsIn, -b, b);
    Gate(scene, layout, gates::kDrsOut, c.drsOut, -b, b);

    double zone = layout.line().Ahead(c.firstBrakingFrom, c.firstBrakingTo);
    Gate(scene, layout, gates::kFirstLapBraking, layout.line().Wrap(c.firstBrakingFrom + zone / 2), -b, b,
         static_cast<float>(zone));

    // Across the lane only, between its walls.
    auto lane = [&](std::string_view name, double s, float depth) -> GameObject& {
        double inner = std::max(layout.PitInner(s), b + CircuitLayout::kBarrierThickness);
        double outer = layout.PitOuter(s);
        return side > 0 ? Gate(scene, layout, name, s, inner, outer, depth)
                        : Gate(scene, layout, name, s, -outer, -inner, depth);
    };
    GameObject& pitIn = lane(gates::kPitIn, layout.pitWallFrom(), kGateDepth);
    GameObject& pitBox = lane(gates::kPitBox, c.pit.box, 4.0f);
    lane(gates::kPitOut, layout.pitWallTo(), kGateDepth);
    AddPitSounds(pitIn, pitBox);
}

/// The boards of the opening lap and those of the later laps.
std::pair<GameObject*, GameObject*> BuildBrakeMarkers(Scene& scene, const CircuitLayout& layout) {
    const CircuitData& c = layout.data();
    // Count-down boards on the side away from the pits, before each braking point.
    auto set = [&](const char* name, const std::vector<double>& points) {
        auto& root = scene.CreateObject(name);
        double d = -c.pit.side * (layout.kerbEdge() + 1.0);
        for (double s : points)
            for (int k = 3; k >= 1; --k) {
                auto& board = scene.CreateObject("Board" + std::to_string(k), &root.transform());
                double at = s - kBoardSpacing * (k - 1);
                board.transform().localPosition = layout.RoadPoint(at, d, 1.0);
                board.transform().localRotation = Quaternion::Euler(0, layout.line().HeadingDeg(at), 0);
            }
        return &root;
    };
    return {set("BrakeMarkers1Lap", c.brakeMarkersFirstLap), set("BrakeMarkers", c.brakeMarkers)};
}

}  // namespace

CircuitWorld BuildCircuitWorld(Scene& scene, const CircuitData& file) {
    // In a view the circuit's own world first: the kit's pieces below add their looks after.
    scene.AddVisuals([&scene] { DressCircuit(scene); });
    auto& parts = scene.System<CircuitParts>();
    parts.data = file;
    const CircuitData& data = parts.data;
    const CircuitLayout layout(data);
    const Centreline& line = layout.line();
    BuildSurfaces(scene, layout, parts);
    BuildBarriers(scene, layout, parts);
    BuildGates(scene, layout);
    CircuitWorld world;
    std::tie(world.brakeMarkersFirstLap, world.brakeMarkers) = BuildBrakeMarkers(scene, layout);

    std::vector<Vector3> points;
    for (const auto& n : data.nodes) points.push_back(layout.RoadPoint(n[0], n[1], kNodeHeight));
    Transform& path = BuildRacingLine(scene, points);
    path.gameObject().AddComponent<PathIA>();
    auto& speeds = path.gameObject().AddComponent<SpeedForNode>();
    speeds.velocity = data.nodeSpeeds;
    for (int i = 0; i < path.childCount(); ++i)
        path.GetChild(i)->gameObject().AddComponent<Node>().velocity = static_cast<float>(data.nodeSpeeds[static_cast<size_t>(i)]);
    world.path = &path;
    world.gantry = &BuildGantry(scene, layout.RoadPoint(data.finish, 0, kGantryHeight), line.HeadingDeg(data.finish));

    auto& grid = scene.CreateObject("Grid");
    for (int i = 0; i < kGridSlots; ++i) {
        double s = line.Wrap(data.finish - kGridFirst - kGridSpacing * static_cast<float>(i));
        auto& slot = scene.CreateObject("Grid" + std::to_string(i), &grid.transform());
        slot.transform().localPosition = layout.RoadPoint(s, i % 2 == 0 ? -kGridStagger : kGridStagger);
        slot.transform().localRotation = Quaternion::Euler(0, line.HeadingDeg(s), 0);
        world.grid.push_back(&slot.transform());
        world.gridHeadingsDeg.push_back(line.HeadingDeg(s));
    }
    return world;
}

void BuildCircuitScene(Scene& scene, const CircuitData& file) {
    RaceSetup race = BeginRace(scene);
    race.circuitHash = file.sourceHash;
    BuildCircuitScene(scene, file, race);
}

void BuildCircuitScene(Scene& scene, const CircuitData& file, const RaceSetup& race) {
    CircuitWorld world = BuildCircuitWorld(scene, file);
    RaceHud hud = BuildRaceHud(scene);

    RaceSceneRefs refs;
    refs.setup = race;
    refs.brakeMarkersFirstLap = world.brakeMarkersFirstLap;
    refs.brakeMarkers = world.brakeMarkers;
    refs.grid.assign(world.grid.begin(), world.grid.begin() + 5);
    PlayerCarSetup car;
    car.position = refs.grid[0]->position();
    car.headingDeg = world.gridHeadingsDeg[0];
    car.path = world.path;
    car.startLamp = world.gantry->luz1;
    car.hud = hud;
    car.race = race;
    refs.player = &BuildPlayerCar(scene, car);
    for (size_t i = 1; i <= 4; ++i)
        refs.opponents.push_back(
            BuildCarChassis(scene, "CarIA" + std::to_string(i), refs.grid[i]->position(), world.gridHeadingsDeg[i]).body);
    refs.path = world.path;
    refs.gantry = world.gantry;
    refs.hud = hud;
    BuildRaceControl(scene, refs);
}

}  // namespace torvex::circuits
