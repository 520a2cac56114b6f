/*
 * Gives a built circuit its visible meshes. DressCircuit takes the scene's CircuitParts, marks
 * them dressed and runs one Dresser, whose constructor first works out the bend tables and the
 * garage plan that the later steps read. Run then hangs a renderer on each road piece, the pit
 * lane, the ground, the barrier runs and the braking boards, and adds the surroundings under a new
 * root. The strip surfaces share one pattern: a StripPaint carries functions for edges, step
 * length, cuts and colour, and PaintStrip turns them into triangles between two lap positions.
 */
#include "scenes/circuits/circuit_scenery.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_math.h"
#include "scenes/circuits/circuit_builder.h"
#include "scenes/circuits/paint_mesh.h"
#include "scenes/circuits/scenery_props.h"
#include "scenes/circuits/venue.h"

namespace torvex::circuits {
namespace {

constexpr double kEdgeLine = 0.2;       // (m) the white line at each edge of the road
constexpr double kKerbBend = 1 / 250.0;  // (1/m) kerbs are striped where the bend is tighter
constexpr double kKerbLead = 12;        // (m) stripes start this far before such a bend
constexpr double kStripe = 1.0;         // (m) of each colour along a kerb
constexpr double kGravelBend = 1 / 110.0;  // (1/m) gravel on the outside of bends tighter than this
constexpr double kGravelLead = 20;      // (m)
constexpr double kChequer = 0.6;        // (m) squares of the band at the line
constexpr float kFootingDrop = 0.3f;    // (m) from a barrier block's centre down to the road

// The surface material's speckle darkens a tint by a fifth on average: ground colours are
// given a little brighter to show as asked.
Color Ground(float r, float g, float b) {
    Color c = Paint(r, g, b);
    return {c.r * 1.25f, c.g * 1.25f, c.b * 1.25f, 1};
}
Color Ground(const Color& c) { return Ground(c.r, c.g, c.b); }

const Color kAsphalt = Ground(0.3f, 0.3f, 0.32f);
const Color kLaneAsphalt = Ground(0.36f, 0.36f, 0.37f);
const Color kLine = Ground(0.95f, 0.95f, 0.93f);
const Color kBlack = Ground(0.05f, 0.05f, 0.05f);
const Color kBoxYellow = Ground(0.95f, 0.8f, 0.1f);
const Color kGravel = Ground(0.78f, 0.72f, 0.58f);
const Color kPaved = Ground(0.45f, 0.45f, 0.46f);

/// A rectangle of paint on the road in lap position and offset.
struct Mark {
    // s0 to s1 runs in the driving direction and may cross the lap's start. On the road d0 and d1
    // are signed metres; PitLaneMesh uses them as fractions of the lane's width instead.
    double s0, s1, d0, d1;
    Color colour;
};

// Takes the mesh over and hands the renderer back, so that a caller can still set a field such as
// sceneryShare.
MeshRenderer& AddRenderer(GameObject& g, Mesh mesh, const Material& material, bool isStatic, bool shadows) {
    auto& r = g.AddComponent<MeshRenderer>();
    r.mesh = std::make_shared<const Mesh>(std::move(mesh));
    r.material = material;
    r.isStatic = isStatic;
    r.castShadows = shadows;
    return r;
}

class Dresser {
public:
    Dresser(Scene& scene, CircuitParts& parts, const Venue& venue)
        : scene_(scene), parts_(parts), venue_(venue), layout_(parts.data), line_(layout_.line()) {
        // The tightest curvature near each metre of the lap, signed, for kerbs and gravel.
        const int n = static_cast<int>(std::ceil(line_.length())) + 1;
        // One sample per whole metre. A lap of 5000.4 m gets 5002 entries, so the whole metre
        // below any position on the lap has its own.
        std::vector<double> k(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) k[static_cast<size_t>(i)] = line_.Curvature(i);
        auto widest = [&](double reach) {
            std::vector<double> out(static_cast<size_t>(n));
            const int r = static_cast<int>(reach);
            for (int i = 0; i < n; ++i)
                for (int j = i - r; j <= i + r; ++j) {
                    // The index wraps at both ends, and since % keeps the sign of a negative
                    // number, n is added before the second one: with n = 5002, j = -12 reads entry
                    // 4990.
                    const double v = k[static_cast<size_t>((j % n + n) % n)];
                    // Compares magnitudes but stores the signed value, because the gravel needs to
                    // know which way the road turns.
                    if (std::abs(v) > std::abs(out[static_cast<size_t>(i)])) out[static_cast<size_t>(i)] = v;
                }
            return out;
        };
        // The window reaches both ways, so stripes also run on for 12 m after a bend, and gravel
        // for 20 m.
        kerbBend_ = widest(kKerbLead);
        gravelBend_ = widest(kGravelLead);
        garages_ = PlanGarages(layout_);
    }

    // Each piece must have its road, kerb and run-off objects; the pit lane and the ground may be
    // null and are then passed over.
    void Run() {
        for (const auto& piece : parts_.pieces) {
            const double to = piece.from + piece.span;
            AddRenderer(*piece.road, RoadMesh(piece.from, to), SurfaceMaterial(), true, false);
            AddRenderer(*piece.kerbs, KerbMesh(piece.from, to), SurfaceMaterial(), true, false);
            AddRenderer(*piece.runOff, RunOffMesh(piece.from, to), SurfaceMaterial(), true, false);
        }
        if (parts_.pitLane) AddRenderer(*parts_.pitLane, PitLaneMesh(), SurfaceMaterial(), true, false);
        if (parts_.ground) DressGround(*parts_.ground);
        DressBarriers();
        // A set may be hidden at the moment of dressing, hence the search among inactive objects
        // too.
        for (const char* set : {"BrakeMarkers1Lap", "BrakeMarkers"})
            if (GameObject* root = scene_.FindIncludingInactive(set)) DressBoards(*root);

        Props props = BuildProps(layout_, venue_, garages_, static_cast<uint64_t>(parts_.data.number));
        auto& root = scene_.CreateObject(std::string(kSceneryRoot));
        // An empty mesh makes no object, so a child of the root can be absent. The mesh is moved
        // out of props, so each one can be handed over once.
        auto group = [&](const char* name, Mesh& mesh, float share = 0) {
            if (mesh.indices.empty()) return;
            AddRenderer(scene_.CreateObject(name, &root.transform()), std::move(mesh), PaintedMaterial(), true, true)
                .sceneryShare = share;
        };
        group("Stands", props.stands);
        group("Garages", props.garages);
        group("Gantry", props.gantry);
        group("Buildings", props.buildings, 1.0f);
        group("BuildingsHalf", props.buildingsHalf, 0.5f);
        group("BuildingsQuarter", props.buildingsQuarter);
        group("Trees", props.trees, 1.0f);
        group("TreesHalf", props.treesHalf, 0.5f);
        group("TreesQuarter", props.treesQuarter);
    }

private:
    // Reads the entry of the whole metre below s: 812.7 reads entry 812. Wrap lets callers look
    // past the lap's end, and the min keeps the index inside the table.
    double Bend(const std::vector<double>& table, double s) const {
        const auto i = static_cast<size_t>(std::floor(line_.Wrap(s)));
        return table[std::min(i, table.size() - 1)];
    }
    // The limit is 0.004 per metre: a 200 m radius (0.005) nearby gives stripes, a 300 m radius
    // (0.0033) does not.
    bool Kerbed(double s) const { return std::abs(Bend(kerbBend_, s)) > kKerbBend; }
    // Measures how far s lies ahead of the mark's start instead of comparing positions, so that a
    // start line at lap position 0, whose mark begins at -0.3, is still found just before the lap
    // ends. Edges count as covered.
    static bool Covers(const Mark& m, double s, double d, const Centreline& line) {
        return line.Ahead(m.s0, s) <= m.s1 - m.s0 && d >= m.d0 && d <= m.d1;
    }

    /// The start line, its chequered band and the grid boxes.
    std::vector<Mark> RoadMarks() const {
        std::vector<Mark> marks;
        const double f = parts_.data.finish, half = layout_.halfRoad();
        marks.push_back({f - 0.3, f + 0.3, -half, half, kLine});
        int column = 0;
        // Squares go from the left edge, the last cut off at the right one: a 10 m road has 17
        // columns, the last from 4.6 to 5 m. The 1e-6 stops rounding from adding a sliver where
        // the width is a whole number of squares, as at 12 m.
        for (double d = -half; d < half - 1e-6; d += kChequer, ++column)
            for (int row = 0; row < 2; ++row)
                marks.push_back({f + 0.3 + row * kChequer, f + 0.3 + (row + 1) * kChequer, d, std::min(d + kChequer, half),
                                 (column + row) % 2 ? kLine : kBlack});
        // Slots must be numbered from 0 without a gap, as the first missing one ends the search.
        for (int i = 0;; ++i) {
            GameObject* slot = scene_.FindIncludingInactive("Grid" + std::to_string(i));
            if (!slot) break;
            const auto at = line_.Project(slot->transform().position());
            const double s = at.s, d = at.d;
            // A bar 2.4 m wide in front of the slot and two sides running 1.55 m back from its
            // front edge, open to the rear.
            marks.push_back({s + 2.8, s + 2.95, d - 1.2, d + 1.2, kLine});
            marks.push_back({s + 1.4, s + 2.95, d - 1.2, d - 1.05, kLine});
            marks.push_back({s + 1.4, s + 2.95, d + 1.05, d + 1.2, kLine});
        }
        return marks;
    }

    // Looks ahead over the whole coarse step, metre by metre, so that a long row never reaches
    // into a bend of under 120 m radius before the rows get short.
    double FineStep(double s, double fine, double coarse) const {
        for (double x = s; x <= s + coarse; x += 1)
            if (std::abs(line_.Curvature(x)) > 1 / 120.0) return fine;
        return coarse;
    }

    Mesh RoadMesh(double from, double to) const {
        const double half = layout_.halfRoad();
        const std::vector<Mark> marks = RoadMarks();
        StripPaint p;
        p.inner = [half](double) { return -half; };
        p.outer = [half](double) { return half; };
        p.step = [&](double s) { return FineStep(s, 1, 4); };
        // Rows are forced at both ends of each mark: with steps of up to 4 m, a bar 0.15 m deep
        // would otherwise have no row of its own.
        for (const Mark& m : marks) p.alongCuts.insert(p.alongCuts.end(), {m.s0, m.s1});
        // A mark's side edges are cut only at the lap positions it covers, which keeps the rest of
        // the road to the two edge lines.
        p.lateralCuts = [&](double s, std::vector<double>& cuts) {
            cuts.insert(cuts.end(), {-half + kEdgeLine, half - kEdgeLine});
            for (const Mark& m : marks)
                if (line_.Ahead(m.s0, s) <= m.s1 - m.s0) cuts.insert(cuts.end(), {m.d0, m.d1});
        };
        // Later marks win over earlier ones, and any mark over the edge lines. On a 10 m road the
        // white edge begins at 4.8 m, yet the chequered band still runs out to 5 m.
        p.colour = [&](double s, double d) {
            Color c = std::abs(d) > half - kEdgeLine ? kLine : kAsphalt;
            for (const Mark& m : marks)
                if (Covers(m, s, d, line_)) c = m.colour;
            return c;
        };
        Mesh mesh;
        PaintStrip(mesh, layout_, from, to, p);
        return mesh;
    }

    Mesh KerbMesh(double from, double to) const {
        const Color a = Ground(venue_.kerbA), b = Ground(venue_.kerbB);
        Mesh mesh;
        for (int side : {-1, 1}) {
            StripPaint p;
            const double in = side * layout_.halfRoad(), out = side * layout_.kerbEdge();
            p.inner = [in](double) { return in; };
            p.outer = [out](double) { return out; };
            p.lift = CircuitLayout::kKerbLift;
            // Whole metres of stripe where a bend is near, long rows elsewhere.
            p.step = [&](double s) {
                // Looks 4 m ahead, the length of a long row, so that no such row runs over the
                // first stripes.
                for (double x = s; x <= s + 4; x += 1)
                    if (Kerbed(x)) return kStripe;
                return 4.0;
            };
            p.colour = [&](double s, double) {
                // Away from bends the kerb strip stays in place and simply takes the road's
                // colour, so the surface has no gap there.
                if (!Kerbed(s)) return kAsphalt;
                // The colour follows the lap position, not the piece's start, so stripes carry on
                // across pieces and line up on both sides: 13.4 gives a, 12.4 gives b.
                return static_cast<long>(std::floor(s / kStripe)) % 2 ? a : b;
            };
            PaintStrip(mesh, layout_, from, to, p);
        }
        return mesh;
    }

    Mesh RunOffMesh(double from, double to) const {
        const CircuitData& c = parts_.data;
        const Color grass = Ground(venue_.runoff);
        Mesh mesh;
        for (int side : {-1, 1}) {
            StripPaint p;
            const double in = side * layout_.kerbEdge();
            // Reaches under the barrier's full thickness, so no gap shows at its foot. With the
            // default widths the strip runs from 5.7 to 9.2 m.
            const double out = side * (layout_.barrierOffset() + CircuitLayout::kBarrierThickness);
            p.inner = [in](double) { return in; };
            p.outer = [out](double) { return out; };
            p.lift = -CircuitLayout::kRunoffDrop;
            p.step = [&](double s) { return FineStep(s, 2, 4); };
            p.colour = [&, side](double s, double) {
                // Tested first, so the pit side is paved between entry and exit even on the
                // outside of a tight bend.
                if (side == c.pit.side && layout_.InPitStretch(s)) return kPaved;
                // For a right turn of 100 m radius bend is +0.01, above 1/110, and side -1 gets
                // gravel; for the same turn to the left, side +1 does. Street venues have none.
                const double bend = Bend(gravelBend_, s);
                // The outside of a bend turning right is on the left.
                if (!venue_.street && std::abs(bend) > kGravelBend && (bend > 0) == (side < 0)) return kGravel;
                return grass;
            };
            PaintStrip(mesh, layout_, from, to, p);
        }
        return mesh;
    }

    Mesh PitLaneMesh() const {
        const CircuitData& c = parts_.data;
        const double side = c.pit.side;
        const CircuitLayout& L = layout_;
        StripPaint p;
        // The layout's pit offsets are unsigned, so side puts them on the proper side of the
        // track. The strip starts a metre inside the lane, under the dividing wall, but never
        // covers the kerb.
        p.inner = [&](double s) { return side * std::max(L.kerbEdge(), L.PitInner(s) - 1.0); };
        p.outer = [&](double s) { return side * (L.PitOuter(s) + CircuitLayout::kBarrierThickness); };
        // Halfway between road and run-off: the lane overlaps the run-off strip, and at equal
        // heights the two would flicker.
        p.lift = -CircuitLayout::kRunoffDrop / 2;
        p.step = [](double) { return 2.0; };
        // Boxes on the lane's outer half: a line between neighbours, the player's filled.
        std::vector<Mark> marks;
        const auto& edges = garages_.edges;
        for (size_t i = 0; i < edges.size(); ++i) marks.push_back({edges[i] - 0.08, edges[i] + 0.08, 0.5, 1.0, kLine});
        // A negative slot means that no box is the player's. Slot k lies between edges k and k +
        // 1, so the edges must number one more than the slots.
        if (garages_.playerSlot >= 0) {
            const auto k = static_cast<size_t>(garages_.playerSlot);
            marks.push_back({edges[k] + 1.5, edges[k + 1] - 1.5, 0.6, 0.92, kBoxYellow});
        }
        for (double s : {L.pitWallFrom(), L.pitWallTo()}) marks.push_back({s - 0.25, s + 0.25, 0, 1.0, kLine});
        for (const Mark& m : marks) p.alongCuts.insert(p.alongCuts.end(), {m.s0, m.s1});
        // Offsets across the lane as fractions of its width, inner edge 0, outer 1.
        auto across = [&](double s, double d) {
            // The inverse of offset below. With side -1, inner 9 and outer 15, d = -12 gives (12 -
            // 9) / 6 = 0.5. The floor of 0.1 m keeps the division sound where the lane has almost
            // no width.
            const double inner = L.PitInner(s), outer = L.PitOuter(s);
            return (side * d - inner) / std::max(outer - inner, 0.1);
        };
        auto offset = [&](double s, double f) { return side * (L.PitInner(s) + f * (L.PitOuter(s) - L.PitInner(s))); };
        p.lateralCuts = [&](double s, std::vector<double>& cuts) {
            // These fractions are the colour limits below and the side edges of the box marks; a
            // change to either needs the same change here, or the edge falls inside a face.
            for (double f : {0.0, 0.03, 0.5, 0.6, 0.92, 0.96, 1.0}) cuts.push_back(offset(s, f));
        };
        p.colour = [&](double s, double d) {
            const double f = across(s, d);
            // Beyond the lane's edges lie the margins under the walls.
            if (f < 0 || f > 1) return kPaved;
            Color col = f < 0.03 || f > 0.96 ? kLine : kLaneAsphalt;
            for (const Mark& m : marks)
                if (line_.Ahead(m.s0, s) <= m.s1 - m.s0 && f >= m.d0 && f <= m.d1) col = m.colour;
            return col;
        };
        Mesh mesh;
        // The end is entry plus length, not the exit, so that it stays ahead of the start when the
        // lane crosses the start of the lap: entry 4800 and length 500 give 5300.
        PaintStrip(mesh, layout_, c.pit.entry, c.pit.entry + L.pitLength(), p);
        return mesh;
    }

    void DressGround(GameObject& ground) const {
        const auto* box = ground.GetComponent<BoxCollider>();
        if (!box) return;
        // Its top a few centimetres under the collider's, so that the run-off never flickers through.
        Vector3 size = box->size, center = box->center;
        // Taking 6 cm off the height and moving the centre down by half of that lowers the top
        // alone: a box from -1 to 0 becomes one from -1 to -0.06.
        size.y = std::max(size.y - 0.06f, 0.01f);
        center.y -= 0.03f;
        Mesh mesh = MakeBox(size, center);
        mesh.SetColor(Ground(venue_.ground));
        AddRenderer(ground, std::move(mesh), SurfaceMaterial(), true, false);
    }

    /// One mesh per barrier run, on the run's object, each block painted for where it stands.
    void DressBarriers() const {
        const CircuitData& c = parts_.data;
        const Color red = Paint(0.82f, 0.12f, 0.1f), white = Paint(0.93f, 0.93f, 0.92f);
        const Color tyres = Paint(0.09f, 0.09f, 0.1f), concrete = Paint(0.7f, 0.69f, 0.66f);
        const Color steel = Paint(0.78f, 0.8f, 0.82f);
        const auto& blocks = parts_.barrierBlocks;
        size_t index = 0;
        for (size_t first = 0; first < blocks.size();) {
            GameObject* run = blocks[first].run;
            size_t last = first;
            Mesh m;
            // Blocks of one run must stand next to each other in the list. The index counts on
            // from run to run, so red and white keep alternating across the joins.
            for (; last < blocks.size() && blocks[last].run == run; ++last, ++index) {
                const CircuitParts::Block& block = blocks[last];
                const bool odd = index % 2;
                const Color belt = odd ? white : red;
                // Overlapping blocks: every other one stands 2 cm proud, so faces never fight.
                const Vector3 size = block.size + (odd ? Vector3{0.02f, 0.02f, 0} : Vector3::zero());
                const Matrix4 place = Placement(block.centre, block.headingDeg);
                const auto at = line_.Project(block.centre);
                const bool pitSide = (at.d > 0) == (c.pit.side > 0) && layout_.InPitStretch(at.s);
                // Within the pit stretch, distance tells the two walls apart: with the default
                // widths a block centred less than 9.4 m from the centreline counts as the wall
                // beside the track, one further out as the lane's outer wall.
                const bool laneWall = pitSide && at.distance < layout_.barrierOffset() + 1.2;
                const bool laneOuter = pitSide && !laneWall;
                // Which local x faces the road.
                const Vector3 toTrack = line_.Position(at.s) - block.centre;
                const Vector3 right = Quaternion::Euler(0, block.headingDeg, 0) * Vector3::right();
                // A block's heading alone does not say which of its sides looks at the road, so
                // the sign comes from the direction to the centreline.
                const float face = Dot(right, toTrack) > 0 ? 1.0f : -1.0f;
                // The band is 4 cm thick and centred 2 cm out, so its back touches the block's
                // face: for a block 1 m wide it spans 0.5 to 0.54.
                const float x = face * (size.x / 2 + 0.02f), road = -kFootingDrop;
                // y0 and y1 are heights above the road, while boxes are placed from the block's
                // centre, 0.3 m up: 0.9 to 1.2 is centred at 0.75.
                auto band = [&](float y0, float y1, const Color& colour) {
                    AddBox(m, {0.04f, y1 - y0, size.z}, {x, road + (y0 + y1) / 2, 0}, colour, place);
                };
                const double bend = line_.Curvature(at.s);
                // A right turn has its outside at negative offsets. The sign means little on a
                // straight, but the tyre walls also ask for a radius under 90 m.
                const bool outside = (bend > 0) == (at.d < 0);
                if (laneWall || laneOuter) {
                    AddBox(m, size, Vector3::zero(), concrete, place);
                    band(0.9f, 1.2f, laneWall ? white : Paint(0.3f, 0.3f, 0.32f));
                } else if (venue_.street) {
                    AddBox(m, size, Vector3::zero(), concrete, place);
                    band(0.55f, 1.2f, belt);
                } else if (outside && std::abs(bend) > 1 / 90.0) {
                    // A tyre wall on the outside of a tight bend, its belt in red and white.
                    AddBox(m, size, Vector3::zero(), tyres, place);
                    band(0.1f, 1.1f, belt);
                } else {
                    // Armco rails in front of a painted block.
                    AddBox(m, size, Vector3::zero(), belt, place);
                    band(0.35f, 0.6f, steel);
                    band(0.8f, 1.05f, steel);
                }
            }
            // The run's object stands at the origin: its blocks are placed in world terms.
            if (run && !run->GetComponent<MeshRenderer>()) AddRenderer(*run, std::move(m), PaintedMaterial(), true, true);
            first = last;
        }
    }

    /// One mesh per set of boards, on the set's object: the race shows and hides a set as a
    /// whole, so the boards stay out of the static batches that a change would rebuild.
    void DressBoards(GameObject& set) const {
        // The boards' places are brought into the set's own space, since the mesh hangs on the set
        // and its transform is applied again when drawn.
        const Matrix4 toSet = WorldMatrix(set.transform()).Inverse();
        Mesh mesh;
        for (Transform* t : set.transform().children()) {
            const std::string& name = t->gameObject().name;
            // Takes only "Board" plus one character, which becomes the hundreds: "Board3" reads
            // 300.
            if (name.rfind("Board", 0) != 0 || name.size() != 6) continue;
            const Matrix4 place = toSet * WorldMatrix(*t);
            // The object stands a metre above the road.
            AddBox(mesh, {0.12f, 2.3f, 0.12f}, {0, 0.15f, 0.1f}, Paint(0.6f, 0.6f, 0.62f), place);
            AddBox(mesh, {1.45f, 1.0f, 0.06f}, {0, 0.8f, 0.02f}, Paint(0.85f, 0.1f, 0.08f), place);
            // Slightly nearer the reading side (-z) than the red panel, which shows as a border;
            // the digits sit another centimetre in front.
            AddBox(mesh, {1.3f, 0.86f, 0.08f}, {0, 0.8f, 0}, Paint(0.97f, 0.97f, 0.97f), place);
            AddNumber(mesh, std::string(1, name.back()) + "00", 0.5f, -0.05f, Paint(0.05f, 0.05f, 0.05f),
                      place * Placement({0, 0.8f, 0}, 0));
        }
        if (!mesh.indices.empty()) AddRenderer(set, std::move(mesh), PaintedMaterial(), false, true);
    }

    Scene& scene_;
    CircuitParts& parts_;
    const Venue& venue_;
    CircuitLayout layout_;
    // Refers into layout_, so layout_ must stay declared before it, and a copied Dresser would
    // still point at the first one's line.
    const Centreline& line_;
    std::vector<double> kerbBend_, gravelBend_;
    GarageRow garages_;
};

}  // namespace

Material SurfaceMaterial() {
    return Speckled({0.8f, 0.8f, 0.8f, 1}, {1, 1, 1, 1}, 0.7f, 0.05f, 0.2f);
}

Material PaintedMaterial() {
    return Plain({1, 1, 1, 1}, 0.12f, 0.3f);
}

void DressCircuit(Scene& scene, const Venue& venue) {
    auto* parts = scene.FindSystem<CircuitParts>();
    if (!parts || parts->dressed) return;
    // Set before the work, so that further calls return at once and no object gets a second
    // renderer.
    parts->dressed = true;
    Dresser(scene, *parts, venue).Run();
}

void DressCircuit(Scene& scene) {
    // Called every frame: the venue is looked up only for a scene still to dress.
    auto* parts = scene.FindSystem<CircuitParts>();
    if (parts && !parts->dressed) DressCircuit(scene, VenueFor(parts->data.scene));
}

}  // namespace torvex::circuits
