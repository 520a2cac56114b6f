#pragma once
// What stands around a circuit beyond its barriers: grandstands, pit garages, the start
// gantry's frame, buildings and trees, placed from the circuit file and its venue so that
// nothing stands on the track, its run-off or the pit lane.

#include <cstdint>
#include <vector>

#include "platform/render/mesh.h"
#include "scenes/circuits/circuit_layout.h"
#include "scenes/circuits/venue.h"

namespace torvex::circuits {

/// How far points lie outside the fenced track: beyond its barriers, its pit lane and the
/// lane's walls. Ground-plane distances.
class TrackClearance {
public:
    explicit TrackClearance(const CircuitLayout& layout);
    /// (m) distance from `p` to the nearest fenced area; negative inside one, large when far.
    double Margin(const Vector3& p) const;
    /// (m) the height of the nearest track point, for standing things on the ground.
    float Height(const Vector3& p) const;

private:
    struct Segment {
        float ax, az, bx, bz;
        float radius;  // (m) of the fenced area round the segment
        float y;
    };
    template <class F>
    void Near(const Vector3& p, F&& f) const;
    std::vector<Segment> segments_;
    std::vector<std::vector<int>> cells_;
    float x0_ = 0, z0_ = 0;
    int nx_ = 0, nz_ = 0;
};

/// The garages' places along the pit lane: slot i spans lap positions [edges[i], edges[i+1]].
struct GarageRow {
    std::vector<double> edges;
    int playerSlot = -1;  ///< the slot holding the pit box, -1 when the lane has no room
};
GarageRow PlanGarages(const CircuitLayout& layout);

/// The meshes of the surroundings, world coordinates, painted by vertex colour. Buildings and
/// trees come in three shares for the scenery density: every fourth in the `Quarter` mesh
/// (always drawn), every fourth after those in `Half`, the other half in the plain mesh.
struct Props {
    Mesh stands, garages, buildings, trees, gantry;
    Mesh buildingsHalf, buildingsQuarter, treesHalf, treesQuarter;
};

/// Places the surroundings of `layout`; the same `seed` gives the same world.
Props BuildProps(const CircuitLayout& layout, const Venue& venue, const GarageRow& garages, uint64_t seed);

}  // namespace torvex::circuits
