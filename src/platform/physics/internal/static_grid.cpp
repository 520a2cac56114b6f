/*
 * Narrows a ray down to the static colliders worth an exact test, by filing each under the ground
 * cells its bounds cover. Insert puts a collider with too many cells on one list, and otherwise
 * adds an entry per cell to a dense window or, where that cannot stretch, a hashed map. Remove
 * finds the entries again by the cell range Insert left in the collider. Near has Collect choose
 * cells and Take judge their entries, then drops the misses. Queries mark the colliders and share
 * hittable_, so one must end before the next begins.
 */
#include "platform/physics/internal/static_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/cell_walk.h"
#include "platform/physics/internal/world_impl.h"

namespace torvex::physics_internal {

namespace {

constexpr btScalar kPad = 0.01f;  // (m) bounds grow by this when filed: no ray slips past an edge
constexpr int kSmallRayCells = 16;  // a segment whose bounds cover no more cells takes them all

}  // namespace

Status StaticGrid::Holds(const btVector3& aabbMin, const btVector3& aabbMax) {
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::abs(aabbMin[axis]) <= kReach && std::abs(aabbMax[axis]) <= kReach))  // NaN fails too
            return Fail("bounds that are not finite or lie past " + std::to_string(static_cast<long long>(kReach)) + " m");
    return Ok();
}

Status StaticGrid::Insert(ColliderRec& c, const btVector3& aabbMin, const btVector3& aabbMax, bool trigger) {
    // Must come before the grid fields below are overwritten, since Remove finds the old entries
    // by them. A collider whose new bounds are refused therefore ends up not filed at all.
    Remove(c);
    if (Status held = Holds(aabbMin, aabbMax); !held) return held;
    Entry entry{aabbMin, aabbMax, aabbMin, aabbMax, &c, trigger, Reach::Anywhere};
    c.filed = true;
    // These bounds only grow: Remove leaves them as they are, which can lengthen a ray's walk but
    // not lose a collider.
    boundsMin_.setMin(aabbMin);
    boundsMax_.setMax(aabbMax);
    c.gridX0 = CellOf(aabbMin.x() - kPad);
    c.gridZ0 = CellOf(aabbMin.z() - kPad);
    c.gridX1 = CellOf(aabbMax.x() + kPad);
    c.gridZ1 = CellOf(aabbMax.z() + kPad);
    // In 64 bits, as CellOf allows about 2e9 cells a side. Bounds of 1..100 m on both axes cover
    // cells 0..6, so 49 and filed by cell; 1..130 m cover 0..8, so 81 and large.
    const int64_t count = (static_cast<int64_t>(c.gridX1) - c.gridX0 + 1) * (static_cast<int64_t>(c.gridZ1) - c.gridZ0 + 1);
    c.gridLarge = count > kLargestFiled;
    if (c.gridLarge) {
        large_.push_back(entry);
        return Ok();
    }
    // A mesh's triangles, by the cells their reach covers: a barrier's bounds take in much of
    // the road beside it, its triangles only a strip.
    std::vector<std::pair<btVector3, btVector3>> reach;
    auto reachOf = [&](int x, int z) -> auto& {
        return reach[static_cast<size_t>(x - c.gridX0) * static_cast<size_t>(c.gridZ1 - c.gridZ0 + 1) +
                     static_cast<size_t>(z - c.gridZ0)];
    };
    if (c.rayGrid) {
        // An inside-out box, which the first triangle's setMin and setMax replace. A cell no
        // triangle reaches keeps it, and that is how the filing loop below knows it.
        const btVector3 none(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        reach.assign(static_cast<size_t>(count), {none, -none});
        c.rayGrid->EachTriangleReach([&](const btVector3& lo, const btVector3& hi) {
            // A triangle's reach is grown, so it may stick out past the collider's own cells;
            // without the clamp reachOf would index outside the table.
            const int x0 = std::max(CellOf(lo.x() - kPad), c.gridX0), x1 = std::min(CellOf(hi.x() + kPad), c.gridX1);
            const int z0 = std::max(CellOf(lo.z() - kPad), c.gridZ0), z1 = std::min(CellOf(hi.z() + kPad), c.gridZ1);
            for (int x = x0; x <= x1; ++x)
                for (int z = z0; z <= z1; ++z) {
                    auto& [boxLo, boxHi] = reachOf(x, z);
                    boxLo.setMin(lo);
                    boxHi.setMax(hi);
                }
        });
    }
    // Before the entries are pushed, because WindowIndex decides by the window's present extent
    // where each one goes.
    Widen({c.gridX0, c.gridZ0, c.gridX1, c.gridZ1});
    ++filedSmall_;
    for (int x = c.gridX0; x <= c.gridX1; ++x)
        for (int z = c.gridZ0; z <= c.gridZ1; ++z) {
            if (!reach.empty()) {
                const auto& [lo, hi] = reachOf(x, z);
                // A cell marked Nowhere is still filed: meeting the mesh's bounds there gives it
                // its place in the query's order, even if a later cell is the one that makes it
                // hittable.
                entry.reach = lo.x() <= hi.x() ? Reach::InBox : Reach::Nowhere;
                entry.reachMin = lo;
                entry.reachMax = hi;
            }
            const int64_t i = WindowIndex(x, z);
            (i >= 0 ? window_[static_cast<size_t>(i)] : far_[Key(x, z)]).push_back(entry);
        }
    return Ok();
}

void StaticGrid::Remove(ColliderRec& c) {
    if (!c.filed) return;
    c.filed = false;
    auto mine = [&c](const Entry& e) { return e.collider == &c; };
    if (c.gridLarge) {
        std::erase_if(large_, mine);
        return;
    }
    --filedSmall_;
    for (int x = c.gridX0; x <= c.gridX1; ++x)
        for (int z = c.gridZ0; z <= c.gridZ1; ++z) {
            // The window may have grown since Insert, but Widen moves cells along with it, so
            // today's index still leads to the entries.
            if (const int64_t i = WindowIndex(x, z); i >= 0) {
                std::erase_if(window_[static_cast<size_t>(i)], mine);
                continue;
            }
            auto it = far_.find(Key(x, z));
            if (it == far_.end()) continue;
            std::erase_if(it->second, mine);
            if (it->second.empty()) far_.erase(it);
        }
}

void StaticGrid::Widen(const CellRange& r) {
    int64_t x0 = r.x0, z0 = r.z0, x1 = r.x1, z1 = r.z1;
    if (windowWidth_ > 0) {
        // Both ranges are rectangles, so two opposite corners inside mean every cell is inside.
        if (WindowIndex(r.x0, r.z0) >= 0 && WindowIndex(r.x1, r.z1) >= 0) return;
        x0 = std::min<int64_t>(x0, windowX0_);
        z0 = std::min<int64_t>(z0, windowZ0_);
        x1 = std::max<int64_t>(x1, int64_t{windowX0_} + windowWidth_ - 1);
        z1 = std::max<int64_t>(z1, int64_t{windowZ0_} + windowDepth_ - 1);
    }
    const int64_t width = x1 - x0 + 1, depth = z1 - z0 + 1;
    // Too large: the window stays as it was, and cells outside it go to far_.
    if (width * depth > maxWindowCells_) return;
    std::vector<std::vector<Entry>> wider(static_cast<size_t>(width * depth));
    for (unsigned dx = 0; dx < windowWidth_; ++dx)
        for (unsigned dz = 0; dz < windowDepth_; ++dz)
            wider[static_cast<size_t>((int64_t{windowX0_} + dx - x0) * depth + (int64_t{windowZ0_} + dz - z0))] =
                std::move(window_[static_cast<size_t>(dx) * windowDepth_ + dz]);
    // Only now, as the loop above reads the old corner and size, while the one below needs
    // WindowIndex to answer for the new window.
    window_ = std::move(wider);
    windowX0_ = static_cast<int>(x0);
    windowZ0_ = static_cast<int>(z0);
    windowWidth_ = static_cast<unsigned>(width);
    windowDepth_ = static_cast<unsigned>(depth);
    // Far cells the window now covers move in whole, their order kept.
    for (auto it = far_.begin(); it != far_.end();) {
        const int x = static_cast<int>(static_cast<uint32_t>(it->first >> 32)), z = static_cast<int>(static_cast<uint32_t>(it->first));
        if (const int64_t i = WindowIndex(x, z); i >= 0) {
            // Overwrites nothing: the old window did not cover this cell, so its entries were in
            // far_ alone.
            window_[static_cast<size_t>(i)] = std::move(it->second);
            it = far_.erase(it);
        } else {
            ++it;
        }
    }
}

void StaticGrid::Take(const Entry& e, const Ray& ray, bool triggers, std::vector<ColliderRec*>& out) {
    if (e.trigger && !triggers) return;
    if (!Crosses(ray, e.aabbMin, e.aabbMax)) return;
    ColliderRec& c = *e.collider;
    // First meeting in this query: the collider takes the next slot in `out`, with a flag at the
    // same index in hittable_. Later cells find it by gridSlot, and can turn the flag on but not
    // off.
    if (c.gridStamp != stamp_) {
        c.gridStamp = stamp_;
        c.gridSlot = static_cast<uint32_t>(out.size());
        out.push_back(&c);
        hittable_.push_back(0);
    }
    uint8_t& hittable = hittable_[c.gridSlot];
    if (!hittable)
        hittable = e.reach == Reach::Anywhere || (e.reach == Reach::InBox && Crosses(ray, e.reachMin, e.reachMax));
}

void StaticGrid::TakeCell(int x, int z, const Ray& ray, bool triggers, std::vector<ColliderRec*>& out) {
    const std::vector<Entry>* cell = nullptr;
    if (const int64_t i = WindowIndex(x, z); i >= 0) {
        cell = &window_[static_cast<size_t>(i)];
    } else if (!far_.empty()) {
        auto it = far_.find(Key(x, z));
        if (it == far_.end()) return;
        cell = &it->second;
    } else {
        return;
    }
    for (const Entry& e : *cell) Take(e, ray, triggers, out);
}

void StaticGrid::Near(const Ray& ray, bool triggers, std::vector<ColliderRec*>& out) {
    out.clear();
    hittable_.clear();
    // A new number outdates the last query's marks without a visit to the colliders.
    ++stamp_;
    Collect(ray, triggers, out);
    // Closes the gaps in place: flags 1, 0, 1 turn A, B, C into A, C. `kept` does not pass `i`, so
    // no unread pointer is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (hittable_[i]) out[kept++] = out[i];
    out.resize(kept);
}

void StaticGrid::Collect(const Ray& ray, bool triggers, std::vector<ColliderRec*>& out) {
    for (const Entry& e : large_) Take(e, ray, triggers, out);
    if (filedSmall_ == 0) return;
    const btVector3& from = ray.from;
    const btVector3& to = ray.to;

    // The part of the segment over the filed colliders' bounds, in the ground plane; a segment
    // with both ends over them is over them all along.
    btScalar t0 = 0, t1 = 1;
    const btScalar loX = boundsMin_.x() - kPad, hiX = boundsMax_.x() + kPad;
    const btScalar loZ = boundsMin_.z() - kPad, hiZ = boundsMax_.z() + kPad;
    auto over = [&](const btVector3& v) { return v.x() >= loX && v.x() <= hiX && v.z() >= loZ && v.z() <= hiZ; };
    if (!(over(from) && over(to)))
        for (int axis : {0, 2}) {
            const btScalar d = to[axis] - from[axis];
            const btScalar lo = axis == 0 ? loX : loZ, hi = axis == 0 ? hiX : hiZ;
            // Almost level along this axis: dividing by d could blow up, so the segment is either
            // outside the strip for good or not limited by it.
            if (std::abs(d) < 1e-9f) {
                if (from[axis] < lo || from[axis] > hi) return;
                continue;
            }
            // Fractions where the segment enters and leaves the strip: from -100 to 300 over
            // 0..200 gives 0.25 and 0.75. A ray running the other way gets them reversed, hence
            // the swap.
            btScalar a = (lo - from[axis]) / d, b = (hi - from[axis]) / d;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            if (t0 > t1) return;
        }
    const btVector3 p = from + (to - from) * t0, q = from + (to - from) * t1;
    int cx = CellOf(p.x()), cz = CellOf(p.z());
    const int ex = CellOf(q.x()), ez = CellOf(q.z());

    const int64_t spanX = std::abs(static_cast<int64_t>(ex) - cx) + 1, spanZ = std::abs(static_cast<int64_t>(ez) - cz) + 1;
    // Takes the whole rectangle, even cells the segment misses, as Take's box test weeds out the
    // extra. Cells (0, 0) to (3, 3) make 16 and come here; (0, 0) to (16, 0) make 17 and are
    // walked.
    if (spanX * spanZ <= kSmallRayCells) {
        const int stepX = ex >= cx ? 1 : -1, stepZ = ez >= cz ? 1 : -1;
        for (int x = cx;; x += stepX) {
            for (int z = cz;; z += stepZ) {
                TakeCell(x, z, ray, triggers, out);
                // Tested after the cell is taken, so the end cell is included whichever way the
                // step goes.
                if (z == ez) break;
            }
            if (x == ex) break;
        }
        return;
    }

    // A long ray walks its cells one by one.
    WalkCells(p, q - p, kCellSize, 0, 0, cx, cz, ex, ez, [&](int x, int z, btScalar) {
        // Gets the whole ray, not the clipped p..q, so the box tests measure from the same start
        // and length as in the short case.
        TakeCell(x, z, ray, triggers, out);
        return true;
    });
}

}  // namespace torvex::physics_internal
