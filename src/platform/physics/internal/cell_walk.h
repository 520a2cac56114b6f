#pragma once
// Private to torvex_physics: the walk of a segment over square ground cells (a 2D DDA), for
// the static grid and the meshes' ray grids.

#include <LinearMath/btVector3.h>

#include <cmath>
#include <cstdint>

namespace torvex::physics_internal {

/// Visits, in order, the cells of side `size` (counted from `originX`, `originZ`) that the
/// line start + d·t crosses from cell (cx, cz) to cell (ex, ez); where it passes through a
/// corner, both cells beside the corner as well. `visit(x, z, exit)` gets each cell and the t
/// at which the line leaves it, and returns false to stop the walk.
template <class Visit>
void WalkCells(const btVector3& start, const btVector3& d, btScalar size, btScalar originX, btScalar originZ, int cx,
               int cz, int ex, int ez, Visit&& visit) {
    const int stepX = d.x() > 0 ? 1 : -1, stepZ = d.z() > 0 ? 1 : -1;
    auto firstCrossing = [size](btScalar from, btScalar delta, btScalar origin, int cell, int step) -> btScalar {
        if (std::abs(delta) < 1e-9f) return BT_LARGE_FLOAT;
        const btScalar boundary = origin + (static_cast<btScalar>(cell) + (step > 0 ? 1 : 0)) * size;
        return (boundary - from) / delta;
    };
    btScalar tMaxX = firstCrossing(start.x(), d.x(), originX, cx, stepX);
    btScalar tMaxZ = firstCrossing(start.z(), d.z(), originZ, cz, stepZ);
    const btScalar tDeltaX = std::abs(d.x()) < 1e-9f ? BT_LARGE_FLOAT : size / std::abs(d.x());
    const btScalar tDeltaZ = std::abs(d.z()) < 1e-9f ? BT_LARGE_FLOAT : size / std::abs(d.z());
    for (int64_t guard = std::abs(static_cast<int64_t>(ex) - cx) + std::abs(static_cast<int64_t>(ez) - cz) + 2;
         guard > 0; --guard) {
        const btScalar exit = std::min(tMaxX, tMaxZ);
        if (!visit(cx, cz, exit) || (cx == ex && cz == ez)) return;
        if (std::abs(tMaxX - tMaxZ) < 1e-6f) {
            visit(cx + stepX, cz, exit);
            visit(cx, cz + stepZ, exit);
            cx += stepX;
            cz += stepZ;
            tMaxX += tDeltaX;
            tMaxZ += tDeltaZ;
        } else if (tMaxX < tMaxZ) {
            cx += stepX;
            tMaxX += tDeltaX;
        } else {
            cz += stepZ;
            tMaxZ += tDeltaZ;
        }
    }
}

}  // namespace torvex::physics_internal
