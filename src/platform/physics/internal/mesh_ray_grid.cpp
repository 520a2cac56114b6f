#include "platform/physics/internal/mesh_ray_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/cell_walk.h"

namespace torvex::physics_internal {

namespace {

constexpr btScalar kPad = 0.01f;  // (m) cells reach this far past each triangle: no ray slips by

}  // namespace

int MeshRayGrid::CellOf(btScalar v, btScalar origin) const {
    return static_cast<int>(std::floor((v - origin) / kCellSize));
}

Result<std::unique_ptr<MeshRayGrid>> MeshRayGrid::Make(const std::vector<btScalar>& vertices,
                                                       const std::vector<int>& indices) {
    std::unique_ptr<MeshRayGrid> grid(new MeshRayGrid());
    auto& corners = grid->corners_;
    const size_t vertexCount = vertices.size() / 3;
    auto vertex = [&](int i) {
        const size_t k = static_cast<size_t>(i) * 3;
        return btVector3(vertices[k], vertices[k + 1], vertices[k + 2]);
    };
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(std::max({a, b, c})) >= vertexCount) continue;
        corners.insert(corners.end(), {vertex(a), vertex(b), vertex(c)});
    }
    if (corners.empty()) return grid;
    btVector3 lo = corners[0], hi = corners[0];
    for (const btVector3& p : corners) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
            return Fail("a mesh vertex is not a finite point");
        lo.setMin(p);
        hi.setMax(p);
    }
    // Counted in double: the cells of absurd bounds overflow any int.
    const double across = std::floor((double{hi.x()} - lo.x() + 2 * kPad) / kCellSize) + 1;
    const double deep = std::floor((double{hi.z()} - lo.z() + 2 * kPad) / kCellSize) + 1;
    if (across * deep > static_cast<double>(kMaxCells))
        return Fail("a mesh of " + std::to_string(static_cast<long long>(hi.x() - lo.x())) + " by " +
                    std::to_string(static_cast<long long>(hi.z() - lo.z())) + " m is more than its ray grid holds");
    grid->min_ = lo - btVector3(kPad, kPad, kPad);
    grid->max_ = hi + btVector3(kPad, kPad, kPad);
    if (Status filed = grid->File(); !filed) return Fail(filed.error());
    return grid;
}

Status MeshRayGrid::File() {
    width_ = CellOf(max_.x(), min_.x()) + 1;
    depth_ = CellOf(max_.z(), min_.z()) + 1;

    // Two passes: count each cell's triangles, then file them in one flat list.
    const size_t cells = static_cast<size_t>(width_) * static_cast<size_t>(depth_);
    cellStart_.assign(cells + 1, 0);
    auto eachCell = [&](size_t tri, auto&& use) {
        const btVector3 &p = corners_[3 * tri], &q = corners_[3 * tri + 1], &r = corners_[3 * tri + 2];
        const int x0 = CellOf(std::min({p.x(), q.x(), r.x()}) - kPad, min_.x());
        const int x1 = CellOf(std::max({p.x(), q.x(), r.x()}) + kPad, min_.x());
        const int z0 = CellOf(std::min({p.z(), q.z(), r.z()}) - kPad, min_.z());
        const int z1 = CellOf(std::max({p.z(), q.z(), r.z()}) + kPad, min_.z());
        for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x)
            for (int z = std::max(z0, 0); z <= std::min(z1, depth_ - 1); ++z)
                use(static_cast<size_t>(x) * static_cast<size_t>(depth_) + static_cast<size_t>(z));
    };
    const size_t triangles = corners_.size() / 3;
    triangles_.reserve(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        const btVector3* v = &corners_[3 * t];
        const btVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
        triangles_.push_back({{v[0], v[1], v[2]}, n, v[0].dot(n), -0.0001f * n.length2()});
    }
    uint64_t filings = 0;
    for (size_t t = 0; t < triangles && filings <= kMaxFilings; ++t)
        eachCell(t, [&](size_t cell) {
            ++cellStart_[cell + 1];
            ++filings;
        });
    if (filings > kMaxFilings) return Fail("a mesh whose triangles cover more cells than its ray grid holds");
    for (size_t i = 0; i < cells; ++i) cellStart_[i + 1] += cellStart_[i];
    list_.resize(cellStart_[cells]);
    std::vector<uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    cellHeights_.assign(cells, Heights{});
    for (size_t t = 0; t < triangles; ++t) {
        btVector3 lo, hi;
        Reach(triangles_[t].v, lo, hi);
        eachCell(t, [&](size_t cell) {
            list_[next[cell]++] = static_cast<uint32_t>(t);
            Heights& h = cellHeights_[cell];
            h.low = std::min(h.low, lo.y());
            h.high = std::max(h.high, hi.y());
        });
    }
    corners_ = {};  // the triangles hold them now
    testedBy_.assign(triangles, 0);
    return Ok();
}

void MeshRayGrid::Reach(const btVector3 (&v)[3], btVector3& lo, btVector3& hi) {
    // A crossing passes the edge test up to 1e-4 of the triangle past its edges (in
    // barycentric terms), a little off its plane by rounding: well inside this margin.
    lo = v[0];
    hi = v[0];
    lo.setMin(v[1]);
    lo.setMin(v[2]);
    hi.setMax(v[1]);
    hi.setMax(v[2]);
    const btVector3 size = hi - lo;
    const btScalar margin = kPad + 1e-3f * std::max({size.x(), size.y(), size.z()});
    lo -= btVector3(margin, margin, margin);
    hi += btVector3(margin, margin, margin);
}

template <bool kMarked>
bool MeshRayGrid::TestCell(int x, int z, const btVector3& from, const btVector3& to, btScalar low, btScalar high,
                           btScalar& fraction, btVector3& normal) const {
    if (x < 0 || z < 0 || x >= width_ || z >= depth_) return false;
    const size_t cell = static_cast<size_t>(x) * static_cast<size_t>(depth_) + static_cast<size_t>(z);
    // Skipped triangles stay unmarked: a ray that misses them here misses them in every cell.
    if (low > cellHeights_[cell].high || high < cellHeights_[cell].low) return false;
    bool hit = false;
    for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
        const uint32_t index = list_[k];
        if constexpr (kMarked) {
            if (testedBy_[index] == ray_) continue;
            testedBy_[index] = ray_;
        }
        const Triangle& tri = triangles_[index];
        const btVector3* v = tri.v;
        const btVector3& n = tri.n;
        // As Bullet's triangle ray test: the segment's ends on either side of the plane, the
        // crossing inside all three edges within a small tolerance.
        const btScalar a = n.dot(from) - tri.plane, b = n.dot(to) - tri.plane;
        if (a * b >= 0) continue;
        const btScalar t = a / (a - b);
        if (t >= fraction) continue;
        const btScalar tolerance = tri.tolerance;
        const btVector3 p = from.lerp(to, t);
        const btVector3 p0 = v[0] - p, p1 = v[1] - p, p2 = v[2] - p;
        if (p1.cross(p2).dot(n) < tolerance || p2.cross(p0).dot(n) < tolerance || p0.cross(p1).dot(n) < tolerance)
            continue;
        fraction = t;
        normal = (a <= 0 ? -n : n).normalized();
        hit = true;
    }
    return hit;
}

bool MeshRayGrid::Raycast(const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) const {
    if (triangles_.empty()) return false;
    if ((from.y() > max_.y() && to.y() > max_.y()) || (from.y() < min_.y() && to.y() < min_.y())) return false;
    // The part of the segment over the mesh's bounds, in the ground plane. A segment with both
    // ends over them (most are) is over them all along: no division tells more.
    const btVector3 d = to - from;
    btScalar t0 = 0, t1 = fraction;
    auto over = [this](const btVector3& v) {
        return v.x() >= min_.x() && v.x() <= max_.x() && v.z() >= min_.z() && v.z() <= max_.z();
    };
    if (!(fraction <= 1 && over(from) && over(to))) {
        for (int axis : {0, 2}) {
            if (std::abs(d[axis]) < 1e-9f) {
                if (from[axis] < min_[axis] || from[axis] > max_[axis]) return false;
                continue;
            }
            btScalar a = (min_[axis] - from[axis]) / d[axis], b = (max_[axis] - from[axis]) / d[axis];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            if (t0 > t1) return false;
        }
    }
    const btVector3 p = from + d * t0, q = from + d * t1;
    const int cx = std::clamp(CellOf(p.x(), min_.x()), 0, width_ - 1), cz = std::clamp(CellOf(p.z(), min_.z()), 0, depth_ - 1);
    const int ex = std::clamp(CellOf(q.x(), min_.x()), 0, width_ - 1), ez = std::clamp(CellOf(q.z(), min_.z()), 0, depth_ - 1);
    // Within one cell each triangle comes once: no walk, no marks.
    const btScalar low = std::min(from.y(), to.y()), high = std::max(from.y(), to.y());
    if (cx == ex && cz == ez) return TestCell<false>(cx, cz, from, to, low, high, fraction, normal);

    // Cell by cell along the ray; a hit no farther than the cell's far side ends the walk.
    if (++ray_ == 0) std::fill(testedBy_.begin(), testedBy_.end(), ray_++);  // after 2^32 rays
    bool hit = false;
    WalkCells(from, d, kCellSize, min_.x(), min_.z(), cx, cz, ex, ez, [&](int x, int z, btScalar exit) {
        hit |= TestCell<true>(x, z, from, to, low, high, fraction, normal);
        return !(hit && fraction <= exit);
    });
    return hit;
}

}  // namespace torvex::physics_internal
