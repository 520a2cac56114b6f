/*
 * Builds the painted meshes that stand around a circuit, in world coordinates. BuildProps sets up
 * a TrackClearance, which measures distance from the fenced track, and an Occupancy grid, which
 * remembers used ground. A Placer combines them in two steps: Frame proposes a position, then
 * Claim accepts or refuses the footprint there. Apart from the gantry, geometry is added only
 * after a successful claim, so what is built earlier wins the ground: garages, then grandstands,
 * buildings and trees. PlanGarages must run beforehand because its slots are an input. All steps
 * draw from one random source, so the order of draws is part of the result.
 */
#include "scenes/circuits/scenery_props.h"

#include <algorithm>
#include <cmath>

#include "platform/render/mesh_builder.h"
#include "scenes/circuits/paint_mesh.h"

namespace torvex::circuits {
namespace {

// Also the reach of a lookup: Near visits the 3 by 3 block of cells around a point, which is sure
// to hold every segment within 40 m of it. Margin returns this same value when it finds nothing
// nearer.
constexpr float kCell = 40.0f;          // (m) clearance lookup cells
constexpr double kSample = 2.0;         // (m) along the lap between clearance segments
constexpr double kGaragePitch = 11.0;   // (m) along the lane per garage
constexpr float kGarageDepth = 14.0f;   // (m)
constexpr float kGarageHeight = 6.5f;   // (m)
constexpr float kOccupancyCell = 2.0f;  // (m)
constexpr float kGantryTop = 7.2f;      // (m) above the road: over the lamps' housing

/// A small seedable source for the scenery (splitmix64): the same circuit, the same world.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // Keeps the top 53 bits and divides by 2^53, so the result fills a double's precision and lies
    // in [0, 1), never 1 itself.
    double Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * (1.0 / 9007199254740992.0);
    }
    // Takes one draw. Narrowing it to float can round up to 1, so b itself is a possible result.
    float Range(float a, float b) { return a + (b - a) * static_cast<float>(Next()); }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        // The min guards the upper index. The list must not be empty, since size() - 1 would wrap
        // round and leave index 0 with nothing behind it.
        return v[std::min(v.size() - 1, static_cast<size_t>(Next() * static_cast<double>(v.size())))];
    }

private:
    uint64_t state_;
};

/// A rectangle on the ground in a local frame: x across [x0, x1], z [z0, z1].
struct Footprint {
    Matrix4 place;
    float x0, x1, z0, z1;
    // True when f holds at every point of a grid laid over the rectangle, edges and corners
    // included; it stops at the first failure. The side is split into equal parts no longer than
    // `step`: 10.7 m at 1.5 m gives ceil(7.13) = 8 parts, so 9 points about 1.34 m apart. Anything
    // narrower than that spacing can slip between the points.
    template <class F>
    bool All(F&& f, float step = 1.5f) const {
        const int nx = std::max(1, static_cast<int>(std::ceil((x1 - x0) / step)));
        const int nz = std::max(1, static_cast<int>(std::ceil((z1 - z0) / step)));
        for (int i = 0; i <= nx; ++i)
            for (int k = 0; k <= nz; ++k) {
                const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(nx);
                const float z = z0 + (z1 - z0) * static_cast<float>(k) / static_cast<float>(nz);
                if (!f(place.MultiplyPoint({x, 0, z}))) return false;
            }
        return true;
    }
};

/// Which patches of ground already hold something, so that props never overlap.
class Occupancy {
public:
    // The grid spans the centreline's bounds plus 400 m on each side, found from a point every 10
    // m. Ground beyond it is not tracked.
    explicit Occupancy(const CircuitLayout& layout) {
        Bounds b;
        for (double s = 0; s < layout.line().length(); s += 10) b.Encapsulate(layout.line().Position(s));
        x0_ = b.min.x - 400;
        z0_ = b.min.z - 400;
        nx_ = static_cast<int>((b.size().x + 800) / kOccupancyCell) + 1;
        nz_ = static_cast<int>((b.size().z + 800) / kOccupancyCell) + 1;
        taken_.assign(static_cast<size_t>(nx_) * static_cast<size_t>(nz_), 0);
    }
    // Points off the grid count as free. Sampling at half a cell means that a turned footprint
    // cannot step over a cell it covers completely.
    bool Free(const Footprint& f) const {
        return f.All([&](const Vector3& p) { return Index(p) < 0 || !taken_[static_cast<size_t>(Index(p))]; },
                     kOccupancyCell * 0.5f);
    }
    void Take(const Footprint& f) {
        f.All(
            [&](const Vector3& p) {
                if (Index(p) >= 0) taken_[static_cast<size_t>(Index(p))] = 1;
                // Returning true keeps All going, so that every sampled cell is marked. The step
                // matches the one in Free; a coarser one here would leave gaps that later props
                // could claim.
                return true;
            },
            kOccupancyCell * 0.5f);
    }

private:
    /// The cell under p, or -1 off the grid.
    long Index(const Vector3& p) const {
        // Floor rather than a plain cast: a cast rounds -0.5 up to cell 0, which would put points
        // just outside the grid into its first cells.
        const int i = static_cast<int>(std::floor((p.x - x0_) / kOccupancyCell));
        const int k = static_cast<int>(std::floor((p.z - z0_) / kOccupancyCell));
        if (i < 0 || k < 0 || i >= nx_ || k >= nz_) return -1;
        return static_cast<long>(k) * nx_ + i;
    }
    std::vector<uint8_t> taken_;
    float x0_ = 0, z0_ = 0;
    int nx_ = 0, nz_ = 0;
};

/// Places props beside the track: each frame stands on the ground facing the track, its
/// local z pointing away from it.
class Placer {
public:
    // Keeps references only, so the layout, the clearance and the grid must outlive the placer.
    Placer(const CircuitLayout& layout, const TrackClearance& clear, Occupancy& taken, float groundTop)
        : layout_(layout), clear_(clear), taken_(taken), groundTop_(groundTop) {}

    /// (m) the fenced area's edge at s on `side`: the barrier, or the pit lane's outer wall.
    double FenceEdge(double s, int side) const {
        const CircuitData& c = layout_.data();
        if (side == c.pit.side && layout_.InPitStretch(s)) return layout_.PitOuter(s) + CircuitLayout::kBarrierThickness;
        return layout_.barrierOffset() + CircuitLayout::kBarrierThickness;
    }
    /// The frame at lap position s, `setback` metres beyond the fence on `side`.
    Matrix4 Frame(double s, int side, double setback, float& sink) const {
        Vector3 p = layout_.line().Offset(s, side * (FenceEdge(s, side) + setback));
        // The height comes from the nearest track or lane segment, which need not be the one at s
        // where two parts of the lap run close together.
        p.y = clear_.Height(p);
        // How far the frame stands above the ground's top. Props extend their solid parts down by
        // this much so that they don't float where the track is raised.
        sink = std::max(0.0f, p.y - groundTop_);
        return Placement(p, layout_.line().HeadingDeg(s) + 90.0f * static_cast<float>(side));
    }
    /// True, and the ground taken, when the footprint keeps `margin` clear of the fenced
    /// track and of every prop placed before.
    bool Claim(const Footprint& f, double margin) {
        if (!f.All([&](const Vector3& p) { return clear_.Margin(p) >= margin; })) return false;
        if (!taken_.Free(f)) return false;
        taken_.Take(f);
        return true;
    }

private:
    const CircuitLayout& layout_;
    const TrackClearance& clear_;
    Occupancy& taken_;
    float groundTop_;
};

const Color kConcrete = Paint(0.72f, 0.71f, 0.68f);
const Color kDark = Paint(0.12f, 0.13f, 0.15f);

// Local z = 0 is the front edge, nearest the track, and the rows climb away from it. The total
// depth, 1.6 m plus 0.9 m a row, is worked out again by the `stand` lambda in BuildProps for the
// footprint; change both together.
void AddStand(Mesh& m, const Matrix4& place, float sink, float length, int rows, const Color& seat, Rng& rng) {
    const float rowDepth = 0.9f, rise = 0.5f, walk = 1.2f;
    const float depth = walk + rows * rowDepth + 0.4f;
    const float top = 1.1f + rows * rise;
    // The pattern for all sunk boxes here: height h + sink centred at (h - sink) / 2 reaches from
    // -sink to h. With h = 1.1 and sink = 2 the box is 3.1 tall, centred at -0.45, and runs from
    // -2 to 1.1.
    AddBox(m, {length, 1.1f + sink, walk}, {0, (1.1f - sink) / 2, walk / 2}, kConcrete, place);
    static const std::vector<Color> shirts = {Paint(0.75f, 0.25f, 0.2f), Paint(0.85f, 0.85f, 0.82f), Paint(0.25f, 0.3f, 0.55f),
                                              Paint(0.8f, 0.7f, 0.3f),   Paint(0.2f, 0.2f, 0.22f),   Paint(0.35f, 0.5f, 0.35f),
                                              Paint(0.6f, 0.45f, 0.35f)};
    for (int i = 0; i < rows; ++i) {
        const float h = 1.1f + (i + 1) * rise, z = walk + (i + 0.5f) * rowDepth;
        // Each row is a full block down to the ground, not a thin step, so no gap shows beneath
        // the seats.
        AddBox(m, {length, h + sink, rowDepth}, {0, (h - sink) / 2, z}, i % 2 ? seat : kConcrete, place);
        // The crowd: one figure a seat, some seats empty.
        for (float x = -length / 2 + 0.4f; x < length / 2 - 0.4f; x += 0.5f) {
            // Leaves about a quarter of the seats empty. A filled seat takes a second draw for its
            // shirt, so changing the share also shifts every later random choice.
            if (rng.Next() < 0.25) continue;
            const float z0 = z - rowDepth / 2 + 0.25f;
            auto p = [&](float px, float py) { return place.MultiplyPoint({px, py, z0}); };
            AddQuad(m, p(x - 0.17f, h), p(x + 0.17f, h), p(x + 0.17f, h + 0.6f), p(x - 0.17f, h + 0.6f), rng.Pick(shirts),
                    place.MultiplyVector({0, 0, -1}));
        }
    }
    AddBox(m, {length, top + 3.2f + sink, 0.4f}, {0, (top + 3.2f - sink) / 2, depth - 0.2f}, kConcrete, place);
    const Color roof = Paint(0.9f, 0.9f, 0.92f);
    AddBox(m, {length + 0.4f, 0.35f, depth}, {0, top + 3.2f, depth / 2}, roof, place);
    for (float x : {-length / 2 + 0.3f, 0.0f, length / 2 - 0.3f})
        AddBox(m, {0.35f, top + 3.2f + sink, 0.35f}, {x, (top + 3.2f - sink) / 2, 0.3f}, roof, place);
}

// Local z = 0 is the street front and the body extends behind it. `wall` is an sRGB colour and is
// converted here, while `roof` is already converted and colours only the top face.
void AddBuilding(Mesh& m, const Matrix4& place, float sink, float width, float depth, float height, const Color& wall,
                 bool glass, Rng& rng) {
    const Color roof = Paint(0.35f, 0.35f, 0.36f);
    AddBox(m, {width, height + sink, depth}, {0, (height - sink) / 2, depth / 2}, Paint(wall), place, &roof);
    const Color window = glass ? Paint(0.25f, 0.35f, 0.45f) : Paint(0.2f, 0.22f, 0.26f);
    const Vector3 front = place.MultiplyVector({0, 0, -1});
    // Windows and shop front sit 3 cm ahead of the wall; in the same plane the two surfaces would
    // flicker against each other.
    auto p = [&](float x, float y) { return place.MultiplyPoint({x, y, -0.03f}); };
    const float floor = 3.3f, inset = glass ? 0.3f : 0.9f;
    // One window band per 3.3 m floor, starting above the street level. A plain building 10 m high
    // gets bands at 3.5 and 6.8; the next would start at 10.1, above the roof, so the loop ends.
    for (float y = 3.5f; y + 2.0f < height; y += floor) {
        const float band = glass ? floor - 0.7f : 1.4f;
        AddQuad(m, p(-width / 2 + inset, y), p(width / 2 - inset, y), p(width / 2 - inset, y + band),
                p(-width / 2 + inset, y + band), window, front);
    }
    // A shop front or awning at street level.
    if (rng.Next() < 0.6)
        AddQuad(m, p(-width / 2 + 0.5f, 0.2f), p(width / 2 - 0.5f, 0.2f), p(width / 2 - 0.5f, 2.6f),
                p(-width / 2 + 0.5f, 2.6f), Paint(0.3f, 0.26f, 0.22f), front);
}

// Built along the world axes from `base`, without the placer's rotation. The crown radius factors,
// 0.22 and 0.32 of the height, are repeated in BuildProps to size the footprint and must stay
// equal to those.
void AddTree(Mesh& m, const Vector3& base, float sink, float height, bool conifer, Rng& rng) {
    const Color trunk = Paint(0.36f, 0.25f, 0.16f);
    const Color leaves = Paint(rng.Range(0.12f, 0.25f), rng.Range(0.32f, 0.48f), rng.Range(0.1f, 0.18f));
    const float stem = height * (conifer ? 0.25f : 0.4f);
    AddBox(m, {0.35f, stem + sink, 0.35f}, base + Vector3{0, (stem - sink) / 2, 0}, trunk);
    const float crown = height - stem, radius = conifer ? height * 0.22f : height * 0.32f;
    if (!conifer) {
        Mesh top = MakeSphere(1.0f, 3, 6);
        top.SetColor(leaves);
        m.Append(top, TRS(base + Vector3{0, stem + crown * 0.5f, 0}, Quaternion::identity(), {radius, crown * 0.55f, radius}));
        return;
    }
    // A cone of seven sides.
    const Vector3 apex = base + Vector3{0, height, 0}, ring = base + Vector3{0, stem, 0};
    for (int i = 0; i < 7; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / 7, a1 = 2 * kPi * static_cast<float>(i + 1) / 7;
        const Vector3 p0 = ring + Vector3{std::cos(a0) * radius, 0, std::sin(a0) * radius};
        const Vector3 p1 = ring + Vector3{std::cos(a1) * radius, 0, std::sin(a1) * radius};
        // Passing the apex twice folds the quad into a triangle. The facing vector points from the
        // ring's centre through the middle of this side and a little upwards, so each face is
        // turned outwards.
        AddQuad(m, p0, p1, apex, apex, leaves, (p0 + p1) * 0.5f - ring + Vector3{0, radius * 0.5f, 0});
    }
}

}  // namespace

// Models the fenced area as short flat segments with a radius: the track about its centreline, the
// pit lane about its own centre. Each segment is then listed in every cell its bounding rectangle
// touches, so that Near can find it from any of them.
TrackClearance::TrackClearance(const CircuitLayout& layout) {
    const CircuitData& c = layout.data();
    const Centreline& line = layout.line();
    auto add = [&](const Vector3& a, const Vector3& b, double radius) {
        segments_.push_back({a.x, a.z, b.x, b.z, static_cast<float>(radius), (a.y + b.y) / 2});
    };
    const double lap = line.length();
    const double fence = layout.barrierOffset() + CircuitLayout::kBarrierThickness;
    // The min cuts the last piece at the lap's end, so a lap that isn't a multiple of 2 m is still
    // covered to its full length.
    for (double s = 0; s < lap; s += kSample) add(line.Position(s), line.Position(std::min(s + kSample, lap)), fence);
    // The lane: from its centre out to the far face of its outer wall.
    const double laneReach = c.pit.width / 2 + CircuitLayout::kBarrierThickness;
    for (double x = 0; x < layout.pitLength(); x += kSample) {
        const double s = c.pit.entry + x, t = c.pit.entry + std::min(x + kSample, layout.pitLength());
        add(layout.PitLanePoint(s), layout.PitLanePoint(t), laneReach);
    }
    Bounds b;
    for (const Segment& g : segments_) b.Encapsulate(Vector3{g.ax, 0, g.az});
    // Two empty cells are kept around the segments' start points. End points lie close to those,
    // so the index sums below need no range checks and a truncating cast works as a floor. With a
    // lowest x of 100 the grid starts at 20, and that point falls in cell 2.
    x0_ = b.min.x - 2 * kCell;
    z0_ = b.min.z - 2 * kCell;
    nx_ = static_cast<int>((b.size().x + 4 * kCell) / kCell) + 1;
    nz_ = static_cast<int>((b.size().z + 4 * kCell) / kCell) + 1;
    cells_.resize(static_cast<size_t>(nx_) * static_cast<size_t>(nz_));
    for (size_t i = 0; i < segments_.size(); ++i) {
        const Segment& g = segments_[i];
        const int i0 = static_cast<int>((std::min(g.ax, g.bx) - x0_) / kCell), i1 = static_cast<int>((std::max(g.ax, g.bx) - x0_) / kCell);
        const int k0 = static_cast<int>((std::min(g.az, g.bz) - z0_) / kCell), k1 = static_cast<int>((std::max(g.az, g.bz) - z0_) / kCell);
        for (int x = i0; x <= i1; ++x)
            for (int z = k0; z <= k1; ++z)
                cells_[static_cast<size_t>(z) * static_cast<size_t>(nx_) + static_cast<size_t>(x)].push_back(static_cast<int>(i));
    }
}

// Calls f with each segment listed in the nine cells around p and its ground distance to p. A
// segment that spans several cells is passed more than once, so f has to tolerate repeats, as
// taking a minimum does.
template <class F>
void TrackClearance::Near(const Vector3& p, F&& f) const {
    const int ci = static_cast<int>(std::floor((p.x - x0_) / kCell)), ck = static_cast<int>(std::floor((p.z - z0_) / kCell));
    for (int x = ci - 1; x <= ci + 1; ++x)
        for (int z = ck - 1; z <= ck + 1; ++z) {
            if (x < 0 || z < 0 || x >= nx_ || z >= nz_) continue;
            for (int i : cells_[static_cast<size_t>(z) * static_cast<size_t>(nx_) + static_cast<size_t>(x)]) {
                const Segment& g = segments_[static_cast<size_t>(i)];
                const float dx = g.bx - g.ax, dz = g.bz - g.az;
                // The floor avoids dividing by zero when both ends coincide; the clamp on t below
                // then measures to an end point when p lies past the segment.
                const float len2 = std::max(dx * dx + dz * dz, 1e-6f);
                const float t = std::clamp(((p.x - g.ax) * dx + (p.z - g.az) * dz) / len2, 0.0f, 1.0f);
                f(g, std::hypot(p.x - (g.ax + t * dx), p.z - (g.az + t * dz)));
            }
        }
}

double TrackClearance::Margin(const Vector3& p) const {
    double best = kCell;  // nothing within a cell: far enough for anything placed here
    // Subtracting the radius turns the distance to the centreline into one to the fence, so points
    // inside the fenced area come out negative.
    Near(p, [&](const Segment& g, float distance) { best = std::min(best, static_cast<double>(distance - g.radius)); });
    return best;
}

// Picks the segment with the nearest centreline, whatever its radius, and returns the mean height
// of its ends. With none in reach, p keeps its own height.
float TrackClearance::Height(const Vector3& p) const {
    float best = 1e30f, y = p.y;
    Near(p, [&](const Segment& g, float distance) {
        if (distance < best) best = distance, y = g.y;
    });
    return y;
}

GarageRow PlanGarages(const CircuitLayout& layout) {
    const CircuitData& c = layout.data();
    GarageRow row;
    // Where the lane runs at its full width out from the track.
    const double full = layout.barrierOffset() + CircuitLayout::kBarrierThickness + 0.5 + c.pit.width - 0.01;
    double first = -1, last = -1;
    for (double x = 0; x <= layout.pitLength(); x += 0.5)
        if (layout.PitOuter(c.pit.entry + x) >= full) {
            if (first < 0) first = x;
            last = x;
        }
    // Returns an empty row with playerSlot -1, for which BuildProps makes no garages.
    if (first < 0 || last - first < kGaragePitch) return row;
    // Slots lined up on the pit box, as many as fit.
    const double box = layout.line().Ahead(c.pit.entry, c.pit.box);
    // Centres a slot on the pit box, then steps back in whole slots to the earliest start not
    // before `first`. With first = 20, last = 100 and box = 60, the box's slot starts at 54.5;
    // three slots back gives lo = 21.5. Edges then run from 21.5 to 98.5, which makes 7 slots. A
    // box before `first` gives a negative floor, which moves the start forwards instead.
    const double lo = box - kGaragePitch / 2 - std::floor((box - kGaragePitch / 2 - first) / kGaragePitch) * kGaragePitch;
    for (double x = lo; x <= last + 1e-6; x += kGaragePitch) row.edges.push_back(c.pit.entry + x);
    // The stretch can hold a slot's length and still fit just one edge: between 20 and 33 with lo
    // = 25, the next edge at 36 is already too far.
    if (row.edges.size() < 2) {
        row.edges.clear();
        return row;
    }
    const int slots = static_cast<int>(row.edges.size()) - 1;
    // In the example above, floor((60 - 21.5) / 11) = 3, the slot from 54.5 to 65.5. The clamp
    // gives the end slot to a box outside the full-width stretch.
    row.playerSlot = std::clamp(static_cast<int>(std::floor((box - lo) / kGaragePitch)), 0, slots - 1);
    return row;
}

Props BuildProps(const CircuitLayout& layout, const Venue& venue, const GarageRow& garages, uint64_t seed) {
    const CircuitData& c = layout.data();
    const Centreline& line = layout.line();
    const double lap = line.length();
    Props out;
    // Refused props skip some of their draws, so a changed margin, setback or size can alter the
    // props that follow, not only the one concerned.
    Rng rng(seed);
    TrackClearance clear(layout);
    Occupancy taken(layout);
    float lowest = 1e30f;
    for (double s = 0; s < lap; s += 5) lowest = std::min(lowest, line.Position(s).y);
    Placer place(layout, clear, taken, lowest - 0.5f);  // the ground's top (see the builder)
    const int pitSide = c.pit.side;

    // Garages first: their places are fixed by the lane.
    for (size_t i = 0; i + 1 < garages.edges.size(); ++i) {
        const double s = (garages.edges[i] + garages.edges[i + 1]) / 2;
        float sink = 0;
        const Matrix4 frame = place.Frame(s, pitSide, 0.5, sink);
        const float width = static_cast<float>(kGaragePitch) - 0.3f;
        // A margin for the lane's curve between the clearance's samples.
        if (!place.Claim({frame, -width / 2, width / 2, 0, kGarageDepth}, 0.35)) continue;
        const bool player = static_cast<int>(i) == garages.playerSlot;
        const Color roof = Paint(0.4f, 0.4f, 0.42f);
        AddBox(out.garages, {width, kGarageHeight + sink, kGarageDepth}, {0, (kGarageHeight - sink) / 2, kGarageDepth / 2},
               Paint(0.86f, 0.86f, 0.84f), frame, &roof);
        const Vector3 front = frame.MultiplyVector({0, 0, -1});
        auto p = [&](float x, float y) { return frame.MultiplyPoint({x, y, -0.03f}); };
        // An open door, and a team's colour above it; the player's box in the game's red and yellow.
        const Color inside = player ? Paint(0.75f, 0.72f, 0.6f) : Paint(0.16f, 0.16f, 0.18f);
        AddQuad(out.garages, p(-width / 2 + 1, 0), p(width / 2 - 1, 0), p(width / 2 - 1, 4), p(-width / 2 + 1, 4), inside, front);
        const Color team = player ? Paint(0.95f, 0.78f, 0.1f) : Paint(rng.Range(0.1f, 0.9f), rng.Range(0.1f, 0.6f), rng.Range(0.2f, 0.9f));
        AddQuad(out.garages, p(-width / 2 + 0.5f, 4.5f), p(width / 2 - 0.5f, 4.5f), p(width / 2 - 0.5f, 6),
                p(-width / 2 + 0.5f, 6), team, front);
        if (player)
            AddBox(out.garages, {width - 1, 0.3f, 0.3f}, {0, 4.15f, -0.15f}, Paint(0.85f, 0.1f, 0.08f), frame);
    }

    // The gantry's frame over the start line: a post beyond the fence either side.
    {
        const double s = c.finish;
        const double left = place.FenceEdge(s, -1) + 0.8, right = place.FenceEdge(s, 1) + 0.8;
        // The posts stand at different distances where the pit lane widens one side, so the frame
        // is centred between them. With left = 8.8 and right = 14.8 the middle lies 3 m to the
        // right and the span is 24.2; the posts, 0.3 m in from the ends, land at -8.8 and 14.8.
        const Vector3 mid = layout.RoadPoint(s, (right - left) / 2);
        const Matrix4 frame = Placement(mid, line.HeadingDeg(s));
        const float span = static_cast<float>(left + right) + 0.6f;
        const float sink = std::max(0.0f, mid.y - (lowest - 0.5f));
        AddBox(out.gantry, {span, 0.7f, 0.8f}, {0, kGantryTop - 0.35f, 0}, Paint(0.92f, 0.92f, 0.92f), frame);
        // The red stripe is 4 cm deeper than the beam, so it shows 2 cm proud on both faces.
        AddBox(out.gantry, {span - 2, 0.3f, 0.84f}, {0, kGantryTop - 0.35f, 0}, Paint(0.8f, 0.1f, 0.1f), frame);
        for (float x : {-span / 2 + 0.3f, span / 2 - 0.3f})
            AddBox(out.gantry, {0.6f, kGantryTop + sink, 0.6f}, {x, (kGantryTop - sink) / 2, 0}, Paint(0.6f, 0.6f, 0.62f),
                   frame);
    }

    // Grandstands: along the main straight across from the pits, then at the tightest corners.
    const std::vector<Color> seats = {Paint(0.15f, 0.3f, 0.7f), Paint(0.75f, 0.15f, 0.12f), Paint(0.2f, 0.5f, 0.3f),
                                      Paint(0.85f, 0.7f, 0.2f)};
    auto stand = [&](double s, int side, float length, int rows) {
        // Tries three distances and keeps the first that fits. The frame is recomputed each time
        // because its height and sink may change with the setback. Returns false, having added
        // nothing, when all three are refused.
        for (double setback : {3.0, 6.0, 10.0}) {
            float sink = 0;
            const Matrix4 frame = place.Frame(s, side, setback, sink);
            const float depth = 1.6f + rows * 0.9f;
            if (!place.Claim({frame, -length / 2, length / 2, 0, depth}, 1.0)) continue;
            AddStand(out.stands, frame, sink, length, rows, rng.Pick(seats), rng);
            return true;
        }
        return false;
    };
    // Six attempts, from 150 m before the finish to 60 m after it. Stands of 38 m on a 42 m pitch
    // leave 4 m between neighbours on a straight.
    for (double x = -150; x <= 60; x += 42) stand(line.Wrap(c.finish + x), -pitSide, 38, 9);
    std::vector<double> corners;
    for (double s = 0; s < lap && static_cast<int>(corners.size()) < 64; s += 5) {
        const double k = std::abs(line.Curvature(s));
        // A candidate is a bend with a radius below 60 m that is at least as tight as the points 5
        // m either side. A long even bend can give several; the 300 m rule below thins them out.
        if (k > 1 / 60.0 && k >= std::abs(line.Curvature(s - 5)) && k >= std::abs(line.Curvature(s + 5))) corners.push_back(s);
    }
    std::sort(corners.begin(), corners.end(),
              [&](double a, double b) { return std::abs(line.Curvature(a)) > std::abs(line.Curvature(b)); });
    std::vector<double> chosen;
    for (double s : corners) {
        if (static_cast<int>(chosen.size()) >= venue.cornerStands) break;
        // Compares the shorter way round the lap: on a 5000 m lap, positions 100 and 4900 are 200
        // m apart, not 4800.
        auto near = [&](double t) { return std::min(line.Ahead(s, t), line.Ahead(t, s)) < 300; };
        if (near(c.finish) || std::any_of(chosen.begin(), chosen.end(), near)) continue;
        const int outside = line.Curvature(s) > 0 ? -1 : 1;
        if (stand(s, outside, 34, 7)) {
            chosen.push_back(s);
            // A smaller second stand 40 m further on is a bonus: its result is ignored and it
            // doesn't count towards cornerStands.
            stand(line.Wrap(s + 40), outside, 30, 6);
        }
    }

    // Buildings where the venue is a town, in rows along both sides; trees elsewhere.
    auto townAt = [&](double s, int side) {
        if (venue.buildingShare >= 1) return true;
        if (venue.buildingShare <= 0) return false;
        // Long stretches of town and of open ground, the same for both sides.
        const double phase = std::sin(s / 310.0 + side * 0.7) * 0.5 + std::sin(s / 127.0) * 0.25 + 0.5;
        return phase < venue.buildingShare * 1.25 - 0.1;
    };
    const bool glass = venue.buildingHeight > 45;
    // The share a prop belongs to, by its count: the world is the same whatever is drawn.
    auto share = [](int& count, Mesh& all, Mesh& half, Mesh& quarter) -> Mesh& {
        const int k = count++ % 4;
        return k == 0 ? quarter : k == 2 ? half : all;
    };
    int buildings = 0, trees = 0;
    for (int side : {-1, 1}) {
        for (double s = 0; s < lap;) {
            // Drawn before the town test because it also sets how far s moves on, through open
            // ground as well as town.
            const float width = rng.Range(12, 26);
            if (townAt(s, side)) {
                const float depth = rng.Range(12, 22);
                for (int row = 0; row < 2; ++row) {
                    // The second row starts 26 m behind the first. A front building reaches at
                    // most 2 m of jitter plus 22 m of depth, so on a straight at least 2 m stay
                    // between them. Each row claims its ground separately, so one may stand
                    // without the other.
                    const double setback = (venue.street ? 2.5 : 6.0) + row * 26.0 + rng.Range(0, 2);
                    const float height = venue.buildingHeight * rng.Range(0.35f, 1.0f) * (row ? 1.25f : 1.0f);
                    float sink = 0;
                    const Matrix4 frame = place.Frame(line.Wrap(s), side, setback, sink);
                    if (!place.Claim({frame, -width / 2, width / 2, 0, depth}, 1.5)) continue;
                    Mesh& into = share(buildings, out.buildings, out.buildingsHalf, out.buildingsQuarter);
                    AddBuilding(into, frame, sink, width, depth, height, rng.Pick(venue.facades), glass, rng);
                }
            }
            s += width + rng.Range(0.5f, 3);
        }
    }
    for (int side : {-1, 1}) {
        // The lower limit avoids a division by zero; a venue with no trees set still tries about
        // one per kilometre on each side.
        const double every = 100.0 / std::max(venue.treesPer100m, 0.1f);
        for (double s = rng.Range(0, 10); s < lap; s += every * rng.Range(0.4f, 1.6f)) {
            const float height = rng.Range(6, 14);
            const bool conifer = rng.Next() < 0.3;
            const float radius = height * (conifer ? 0.22f : 0.32f);
            // Mostly near the track, some far back.
            const double setback = radius + 2 + std::pow(rng.Next(), 2.0) * 60.0;
            float sink = 0;
            const Matrix4 frame = place.Frame(line.Wrap(s), side, setback, sink);
            // The frame is the trunk's centre, so this footprint extends both ways in z, unlike
            // those of the other props, which start at their front edge.
            if (!place.Claim({frame, -radius, radius, -radius, radius}, 1.0)) continue;
            Mesh& into = share(trees, out.trees, out.treesHalf, out.treesQuarter);
            AddTree(into, frame.MultiplyPoint({0, 0, 0}), sink, height, conifer, rng);
        }
    }
    return out;
}

}  // namespace torvex::circuits
