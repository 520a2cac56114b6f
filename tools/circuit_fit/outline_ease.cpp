/*
 * Relaxes a dense closed ring of points by small repeated moves. Each routine reads positions from
 * the ring as it stood at the start of a pass and writes to a copy, so the order of the points
 * does not skew the result. The two easing routines stop early once nothing breaks their limit,
 * but also after a fixed number of passes, so a return does not prove that the limit is met.
 * Indices wrap, which lets a change run across the first point.
 */
#include "circuit_fit/outline_ease.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace torvex::circuit_fit {
namespace {

// Radius of the circle through three points, the product of the sides over four times the
// triangle's area; `cross` is twice that area. Sides 3, 4 and 5 give 60 / 24 = 2.5. Points in a
// line count as a huge radius.
double Radius(const Point2& a, const Point2& b, const Point2& c) {
    double abx = b.x - a.x, aby = b.y - a.y, bcx = c.x - b.x, bcy = c.y - b.y;
    double cross = std::abs(abx * bcy - aby * bcx);
    if (cross < 1e-9) return 1e9;
    double ab = std::hypot(abx, aby), bc = std::hypot(bcx, bcy), ca = std::hypot(c.x - a.x, c.y - a.y);
    return ab * bc * ca / (2 * cross);
}

bool SegmentsCross(const Point2& a, const Point2& b, const Point2& p, const Point2& q) {
    auto side = [](const Point2& o, const Point2& d, const Point2& r) {
        return (d.x - o.x) * (r.y - o.y) - (d.y - o.y) * (r.x - o.x);
    };
    // Both products must be strictly negative, so segments that merely touch or lie in one line do
    // not count as crossing.
    return side(a, b, p) * side(a, b, q) < 0 && side(p, q, a) * side(p, q, b) < 0;
}

}  // namespace

void Smooth(Polyline& p, int passes) {
    const size_t n = p.size();
    for (int k = 0; k < passes; ++k) {
        Polyline q = p;
        for (size_t i = 0; i < n; ++i) {
            const Point2& a = p[(i + n - 1) % n];
            const Point2& c = p[(i + 1) % n];
            // Weights 1, 2, 1: a single point 4 m out of line falls to 2 m and lifts its
            // neighbours by 1 m. More passes also shrink real bends.
            q[i] = {(a.x + 2 * p[i].x + c.x) / 4, (a.y + 2 * p[i].y + c.y) / 4};
        }
        p = q;
    }
}

void EaseBends(Polyline& p, double minRadius) {
    const size_t n = p.size();
    const size_t w = 3;  // the radius over ±3 points: a 12 m chord at 2 m spacing
    for (int it = 0; it < 4000; ++it) {
        std::vector<size_t> tight;
        for (size_t i = 0; i < n; ++i)
            if (Radius(p[(i + n - w) % n], p[i], p[(i + w) % n]) < minRadius) tight.push_back(i);
        if (tight.empty()) return;
        Polyline q = p;
        for (size_t i : tight)
            for (size_t o = 0; o <= 2 * w; ++o) {
                // Adding n before taking off w keeps the unsigned index from going below zero.
                size_t j = (i + n + o - w) % n;
                const Point2& a = p[(j + n - 1) % n];
                const Point2& c = p[(j + 1) % n];
                // The first term reads `q`, so a point within reach of several tight ones is
                // pulled further: two hits leave a quarter of its own position and three quarters
                // of its neighbours' mean.
                q[j] = {0.5 * q[j].x + 0.25 * (a.x + c.x), 0.5 * q[j].y + 0.25 * (a.y + c.y)};
            }
        p = q;
    }
}

void EaseCrowding(Polyline& p, double clearance) {
    const size_t n = p.size();
    // Arc length of each point, for "far apart along the lap".
    std::vector<double> s(n, 0);
    // Measured once, before anything moves, so "far apart along the lap" keeps its meaning through
    // all passes.
    for (size_t i = 1; i < n; ++i) s[i] = s[i - 1] + std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    const double lap = s.back() + std::hypot(p[0].x - p[n - 1].x, p[0].y - p[n - 1].y);
    // Bridges: where the lap crosses itself it is allowed to come close.
    std::vector<std::pair<double, double>> bridges;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
            if (!(i == 0 && j == n - 1) && SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]))
                bridges.push_back({s[i], s[j]});
    auto gap = [lap](double a, double b) {
        double d = std::abs(a - b);
        // The shorter way round: on a 5000 m lap, 10 and 4990 are 20 m apart.
        return std::min(d, lap - d);
    };
    auto nearBridge = [&](double a, double b) {
        for (const auto& [x, y] : bridges)
            if ((gap(a, x) < 3 * clearance && gap(b, y) < 3 * clearance) ||
                (gap(a, y) < 3 * clearance && gap(b, x) < 3 * clearance))
                return true;
        return false;
    };
    const int reach = 8;  // a push spreads over ±8 points so that it leaves no kink
    for (int it = 0; it < 400; ++it) {
        std::map<std::pair<int, int>, std::vector<size_t>> grid;
        for (size_t i = 0; i < n; ++i)
            grid[{static_cast<int>(std::floor(p[i].x / clearance)), static_cast<int>(std::floor(p[i].y / clearance))}]
                .push_back(i);
        std::vector<Point2> push(n);
        std::vector<int> count(n, 0);
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            int gx = static_cast<int>(std::floor(p[i].x / clearance)), gy = static_cast<int>(std::floor(p[i].y / clearance));
            for (int ox = -1; ox <= 1; ++ox)
                for (int oy = -1; oy <= 1; ++oy) {
                    auto cell = grid.find({gx + ox, gy + oy});
                    if (cell == grid.end()) continue;
                    for (size_t j : cell->second) {
                        // Close neighbours along the lap are normal: the ends of a U-turn one
                        // clearance across are about 1.57 clearances apart along it, and must not
                        // be pushed.
                        if (j <= i || gap(s[i], s[j]) < 2.2 * clearance) continue;
                        double dx = p[i].x - p[j].x, dy = p[i].y - p[j].y, d = std::hypot(dx, dy);
                        if (d >= clearance || nearBridge(s[i], s[j])) continue;
                        any = true;
                        double k = 0.3 * (clearance - d) / std::max(d, 1e-3);
                        ++count[i];
                        ++count[j];
                        push[i].x += k * dx;
                        push[i].y += k * dy;
                        push[j].x -= k * dx;
                        push[j].y -= k * dy;
                    }
                }
        }
        if (!any) return;
        Polyline q = p;
        for (size_t i = 0; i < n; ++i) {
            if (count[i] == 0) continue;
            push[i] = {push[i].x / count[i], push[i].y / count[i]};
            for (int o = -reach; o <= reach; ++o) {
                // A raised cosine: weight 1 at the pushed point, about 0.03 at eight points away,
                // where it fades out without a step.
                double w = 0.5 * (1 + std::cos(3.14159265358979 * o / (reach + 1)));
                size_t j = (i + n + static_cast<size_t>(o + static_cast<int>(n))) % n;
                q[j].x += w * push[i].x / 3;
                q[j].y += w * push[i].y / 3;
            }
        }
        p = q;
    }
}

}  // namespace torvex::circuit_fit
