#pragma once
// Private to torvex_physics: the static colliders filed by the ground cells their bounds
// cover, for ray casts. A circuit has several hundred static pieces; a wheel's ray touches
// one or two cells, so it looks at a handful of them instead of walking Bullet's tree of all.

#include <LinearMath/btVector3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/result.h"

namespace torvex::physics_internal {

struct ColliderRec;

class StaticGrid {
public:
    static constexpr float kCellSize = 16.0f;  ///< (m) side of a cell in the ground plane
    /// A collider covering more cells than this (the ground, a long zone) is on a list that
    /// every ray looks at.
    static constexpr int64_t kLargestFiled = 64;
    /// The cells over the filed colliders' bounds sit in one table, up to this many (a square
    /// of 8 km); a collider filed farther off than that keeps its cells in a hashed map.
    static constexpr int64_t kMaxWindowCells = int64_t{1} << 18;

    /// A ray as the bounds test takes it: from, 1/direction per axis (a large value for a zero
    /// component) with its signs, and its length.
    struct Ray {
        btVector3 from, to, inverseDir;
        unsigned int signs[3];
        btScalar length;
    };

    /// Whether `ray` crosses the box lo..hi: Bullet's btRayAabb2 over 0..length, its arithmetic
    /// kept, with each slab's near side picked by the ray's signs instead of from a copied pair.
    static bool Crosses(const Ray& ray, const btVector3& lo, const btVector3& hi) {
        auto slab = [&](int axis, btScalar& enter, btScalar& exit) {
            const bool back = ray.signs[axis] != 0;
            enter = ((back ? hi : lo)[axis] - ray.from[axis]) * ray.inverseDir[axis];
            exit = ((back ? lo : hi)[axis] - ray.from[axis]) * ray.inverseDir[axis];
        };
        btScalar enter, exit, enterY, exitY, enterZ, exitZ;
        slab(0, enter, exit);
        slab(1, enterY, exitY);
        if (enter > exitY || enterY > exit) return false;
        if (enterY > enter) enter = enterY;
        if (exitY < exit) exit = exitY;
        slab(2, enterZ, exitZ);
        if (enter > exitZ || enterZ > exit) return false;
        if (enterZ > enter) enter = enterZ;
        if (exitZ < exit) exit = exitZ;
        return enter < ray.length && exit > 0;
    }

    /// `maxWindowCells` bounds the table of cells (kMaxWindowCells but in tests).
    explicit StaticGrid(int64_t maxWindowCells = kMaxWindowCells) : maxWindowCells_(maxWindowCells) {}

    /// (m) the farthest from the origin that bounds may reach: cells are counted in int.
    static constexpr btScalar kReach = 1.0e9f * kCellSize;

    /// Ok when bounds are finite and within kReach of the origin.
    static Status Holds(const btVector3& aabbMin, const btVector3& aabbMax);

    /// Files `c` by its bounds (a collider already filed is moved); `trigger` says whether
    /// rays that pass triggers by skip it. Fails, filing nothing, for bounds it does not Hold.
    Status Insert(ColliderRec& c, const btVector3& aabbMin, const btVector3& aabbMax, bool trigger);
    void Remove(ColliderRec& c);

    /// Every collider whose bounds the ray crosses, among those filed in the cells it crosses
    /// and the large ones, each once, into `out` (cleared first): cells in the order the ray
    /// meets them, each cell's colliders in the order they were filed. Triggers only with
    /// `triggers`. A mesh is left out when the ray, in every cell where it meets the mesh's
    /// bounds, passes wide of the triangles there: it could not hit the mesh.
    void Near(const Ray& ray, bool triggers, std::vector<ColliderRec*>& out);

private:
    /// Where in a cell a ray can hit the collider.
    enum class Reach : uint8_t { Anywhere, InBox, Nowhere };
    // The bounds sit with the pointer, so a ray rules most candidates out without touching
    // the collider itself.
    struct Entry {
        btVector3 aabbMin, aabbMax;
        btVector3 reachMin, reachMax;  // InBox: the reach of the mesh's triangles in this cell
        ColliderRec* collider;
        bool trigger;
        Reach reach;
    };
    struct CellRange {
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    };
    static int CellOf(btScalar v) {
        return static_cast<int>(std::floor(std::clamp(v / kCellSize, -1.0e9f, 1.0e9f)));
    }
    static uint64_t Key(int x, int z) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
    }
    void Take(const Entry& e, const Ray& ray, bool triggers, std::vector<ColliderRec*>& out);
    void TakeCell(int x, int z, const Ray& ray, bool triggers, std::vector<ColliderRec*>& out);
    void Collect(const Ray& ray, bool triggers, std::vector<ColliderRec*>& out);
    /// The index of (x, z) in the window, or -1 outside it.
    int64_t WindowIndex(int x, int z) const {
        const unsigned dx = static_cast<unsigned>(x) - static_cast<unsigned>(windowX0_);
        const unsigned dz = static_cast<unsigned>(z) - static_cast<unsigned>(windowZ0_);
        if (dx >= windowWidth_ || dz >= windowDepth_) return -1;
        return static_cast<int64_t>(dx) * windowDepth_ + dz;
    }
    /// Grows the window to take in `r` as well, unless that would make it larger than
    /// maxWindowCells_; cells of the map it then covers move in.
    void Widen(const CellRange& r);

    // Cells of row x, column z from the window's corner; a ray looks a cell up without hashing.
    std::vector<std::vector<Entry>> window_;
    int64_t maxWindowCells_;
    int windowX0_ = 0, windowZ0_ = 0;
    unsigned windowWidth_ = 0, windowDepth_ = 0;
    std::unordered_map<uint64_t, std::vector<Entry>> far_;  // cells outside the window
    size_t filedSmall_ = 0;  // colliders filed by cell
    std::vector<Entry> large_;
    btVector3 boundsMin_{BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT};
    btVector3 boundsMax_{-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
    uint64_t stamp_ = 0;  // marks a query's collider as taken
    // For each collider of a query's `out`: whether some cell let the ray near what it can hit.
    // Those left out are dropped after the walk, so the others keep their order.
    std::vector<uint8_t> hittable_;
};

}  // namespace torvex::physics_internal
