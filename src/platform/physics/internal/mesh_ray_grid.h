#pragma once
// Private to torvex_physics: a static triangle mesh's triangles filed by small ground cells,
// for ray casts. Wheels cast short rays down onto the road every step; walking the cells
// under a ray and testing the few triangles there is several times quicker than walking
// Bullet's tree of the mesh from its root. The test is Bullet's own: a hit from either side,
// the normal turned toward the ray's start.

#include <LinearMath/btVector3.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/result.h"

namespace torvex::physics_internal {

class MeshRayGrid {
public:
    /// The grid of `vertices` (x, y, z per vertex) and `indices` (three per triangle) in world
    /// metres; indices out of range are skipped. Fails when the triangles' bounds are not finite
    /// or need more than kMaxCells cells.
    static Result<std::unique_ptr<MeshRayGrid>> Make(const std::vector<btScalar>& vertices,
                                                     const std::vector<int>& indices);

    /// The nearest hit on the segment from..to at a fraction below `fraction` (0..1), which
    /// it then lowers to the hit's, with the hit triangle's unit normal; false for none.
    bool Raycast(const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) const;

    /// Calls `use(lo, hi)` with each triangle's bounds grown to where a ray can still hit it:
    /// the edge test's tolerance and rounding, well inside the margin.
    template <class Use>
    void EachTriangleReach(Use&& use) const {
        for (const Triangle& t : triangles_) {
            btVector3 lo, hi;
            Reach(t.v, lo, hi);
            use(lo, hi);
        }
    }

    static constexpr btScalar kCellSize = 4.0f;  ///< (m) side of a cell in the ground plane
    /// 96 MiB of cell tables at most (where each cell's list starts, and its heights): a
    /// square of 11.5 km.
    static constexpr int64_t kMaxCells = int64_t{1} << 23;
    /// 128 MiB of triangle lists at most, each triangle counted once per cell it covers.
    static constexpr uint64_t kMaxFilings = uint64_t{1} << 25;

private:
    MeshRayGrid() = default;
    Status File();
    /// Tests the triangles of cell (x, z); true when one was hit nearer than `fraction`. With
    /// `kMarked`, skips those this ray has tested in another cell and marks the rest.
    template <bool kMarked>
    bool TestCell(int x, int z, const btVector3& from, const btVector3& to, btScalar low, btScalar high,
                  btScalar& fraction, btVector3& normal) const;
    int CellOf(btScalar v, btScalar origin) const;
    static void Reach(const btVector3 (&v)[3], btVector3& lo, btVector3& hi);

    /// One triangle with what its ray test needs of its plane, worked out once.
    struct Triangle {
        btVector3 v[3];
        btVector3 n;          // (v1 − v0) × (v2 − v0), not normalised
        btScalar plane;       // v0 · n
        btScalar tolerance;   // how far outside an edge still counts, scaled as n · n
    };

    std::vector<btVector3> corners_;  // three per triangle
    std::vector<Triangle> triangles_;
    btVector3 min_, max_;             // bounds of every triangle
    int width_ = 0, depth_ = 0;       // cells along x and z
    std::vector<uint32_t> cellStart_;  // triangles of cell i: list_[cellStart_[i] .. cellStart_[i + 1])
    std::vector<uint32_t> list_;
    // The heights between which a cell's triangles can be hit, their edge tolerance and
    // rounding included: a sensor ray over the road passes a road cell without a triangle test.
    struct Heights {
        btScalar low = BT_LARGE_FLOAT, high = -BT_LARGE_FLOAT;
    };
    std::vector<Heights> cellHeights_;
    // Which ray last tested each triangle: one that spans several cells of a walk is tested
    // once, as a second test could only miss again. Ray casts run on the physics thread alone.
    mutable std::vector<uint32_t> testedBy_;
    mutable uint32_t ray_ = 0;
};

}  // namespace torvex::physics_internal
