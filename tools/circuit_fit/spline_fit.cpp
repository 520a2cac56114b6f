/*
 * Fits, measures and adjusts a closed uniform cubic B-spline whose only data is a ring of control
 * points. A position on it is a parameter u that grows by 1 per control point and wraps at their
 * count; one helper turns u into four control points and a local t, and the evaluation, fitting
 * and pushing code all go through it. Fitting solves for the control points by least squares, then
 * moves the outline's parameters and solves again. Relaxing edits the control points until bends
 * and clearances meet the goal or the passes run out, and rescales to the wanted length at the
 * end.
 */
#include "circuit_fit/spline_fit.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace torvex::circuit_fit {
namespace {

// Weights of four neighbouring control points at t from 0 to 1, with their first and second
// derivatives by t. The weights add up to 1, at t = 0 they are 1/6, 4/6, 1/6 and 0; the
// derivatives add up to 0, so moving the whole ring changes no slope or curvature.
void Basis(double t, double b[4], double db[4], double ddb[4]) {
    const double t2 = t * t, t3 = t2 * t, mt = 1 - t;
    b[0] = mt * mt * mt / 6;
    b[1] = (3 * t3 - 6 * t2 + 4) / 6;
    b[2] = (-3 * t3 + 3 * t2 + 3 * t + 1) / 6;
    b[3] = t3 / 6;
    db[0] = -mt * mt / 2;
    db[1] = (3 * t2 - 4 * t) / 2;
    db[2] = (-3 * t2 + 2 * t + 1) / 2;
    db[3] = t2 / 2;
    ddb[0] = mt;
    ddb[1] = 3 * t - 2;
    ddb[2] = -3 * t + 1;
    ddb[3] = t;
}

// C++'s % keeps the sign of the left side; this brings -1 to m - 1.
int Mod(int i, int m) { return ((i % m) + m) % m; }

struct Span {
    int first;  // index of the first of the four control points
    double t;
};
Span SpanAt(double u, int m) {
    double f = std::floor(u);
    // The -1 makes control point k weigh most at u = k: u = 5.25 uses points 4 to 7 with t = 0.25.
    // Values below 0 or past m wrap, so callers need not normalise u.
    return {Mod(static_cast<int>(f) - 1, m), u - f};
}

/// Solves the dense system a·x = b in place (partial pivoting).
std::vector<double> Solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (size_t r = col + 1; r < n; ++r) {
            double f = a[r][col] / a[col][col];
            if (f == 0) continue;
            for (size_t k = col; k < n; ++k) a[r][k] -= f * a[col][k];
            b[r] -= f * b[col];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last row up; r-- in the condition lets the unsigned index reach 0
    // and still stop.
    for (size_t r = n; r-- > 0;) {
        double s = b[r];
        for (size_t k = r + 1; k < n; ++k) s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    return x;
}

struct Sample {
    double u;
    double s;  // arc length from u = 0
    Point2 p;
};

// Evenly spaced in u, not in metres. The last sample lies one step before u = m, so the closing
// chord back to the start is not in `s`.
std::vector<Sample> Samples(const std::vector<Point2>& c, int perSpan) {
    const int m = static_cast<int>(c.size());
    std::vector<Sample> out;
    double s = 0;
    Point2 prev = SplinePoint(c, 0);
    for (int i = 0; i < m * perSpan; ++i) {
        double u = static_cast<double>(i) / perSpan;
        Point2 p = SplinePoint(c, u);
        s += std::hypot(p.x - prev.x, p.y - prev.y);
        out.push_back({u, s, p});
        prev = p;
    }
    return out;
}

}  // namespace

Point2 SplinePoint(const std::vector<Point2>& c, double u) {
    const int m = static_cast<int>(c.size());
    Span sp = SpanAt(u, m);
    double b[4], db[4], ddb[4];
    Basis(sp.t, b, db, ddb);
    Point2 p;
    for (int k = 0; k < 4; ++k) {
        const Point2& q = c[static_cast<size_t>(Mod(sp.first + k, m))];
        p.x += b[k] * q.x;
        p.y += b[k] * q.y;
    }
    return p;
}

// Signed curvature in 1/m, positive for right turns: a clockwise circle of 50 m radius gives 0.02.
// Dividing by the cube of the speed makes it independent of how fast u runs along the curve.
double SplineCurvature(const std::vector<Point2>& c, double u) {
    const int m = static_cast<int>(c.size());
    Span sp = SpanAt(u, m);
    double b[4], db[4], ddb[4];
    Basis(sp.t, b, db, ddb);
    double dx = 0, dy = 0, ddx = 0, ddy = 0;
    for (int k = 0; k < 4; ++k) {
        const Point2& q = c[static_cast<size_t>(Mod(sp.first + k, m))];
        dx += db[k] * q.x;
        dy += db[k] * q.y;
        ddx += ddb[k] * q.x;
        ddy += ddb[k] * q.y;
    }
    double v2 = dx * dx + dy * dy;
    // Seen from above with y north, turning right is clockwise: negative cross product.
    return -(dx * ddy - dy * ddx) / (v2 * std::sqrt(v2));
}

double SplineLength(const std::vector<Point2>& c) {
    auto s = Samples(c, 48);
    Point2 first = SplinePoint(c, 0);
    // Adds the closing chord that the samples leave out.
    return s.back().s + std::hypot(first.x - s.back().p.x, first.y - s.back().p.y);
}

// The distance to a point can have several minima round a lap, so a scan of 32 steps per span
// first picks the right one, and a ternary search then refines it. The result lies from 0 up to,
// but not including, m.
double NearestParam(const std::vector<Point2>& c, const Point2& p) {
    const int m = static_cast<int>(c.size());
    double best = 0, bestD = 1e300;
    for (int i = 0; i < m * 32; ++i) {
        double u = i / 32.0;
        Point2 q = SplinePoint(c, u);
        double d = std::hypot(q.x - p.x, q.y - p.y);
        if (d < bestD) {
            bestD = d;
            best = u;
        }
    }
    // The true minimum near the best sample lies within one step on either side. Next to u = 0
    // this makes `lo` negative, which the spline accepts and the end of the function folds back.
    double lo = best - 1.0 / 32, hi = best + 1.0 / 32;
    auto dist = [&](double u) {
        Point2 q = SplinePoint(c, u);
        return std::hypot(q.x - p.x, q.y - p.y);
    };
    for (int it = 0; it < 40; ++it) {
        double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (dist(a) < dist(b))
            hi = b;
        else
            lo = a;
    }
    double u = std::fmod((lo + hi) / 2, m);
    return u < 0 ? u + m : u;
}

std::vector<Point2> FitSpline(const Polyline& outline, int m) {
    const size_t n = outline.size();
    // Parameters by arc length weighted with turning: the control points crowd into the
    // bends, where the shape needs them, and spread out along the straights.
    std::vector<double> turn(n), w(n);
    for (size_t j = 0; j < n; ++j) {
        const Point2& a = outline[(j + n - 1) % n];
        const Point2& b = outline[j];
        const Point2& c = outline[(j + 1) % n];
        double h1 = std::atan2(b.y - a.y, b.x - a.x), h2 = std::atan2(c.y - b.y, c.x - b.x);
        // remainder brings the change of heading into ±π: from 179° to -179° is a turn of 2°, not
        // of 358°.
        double d = std::remainder(h2 - h1, 2 * 3.14159265358979);
        // Turn divided by half the distance between the neighbours, about the local curvature in
        // 1/m; the floor guards against neighbours that coincide.
        turn[j] = std::abs(d) / std::max(1e-6, std::hypot(c.x - a.x, c.y - a.y) / 2);
    }
    for (size_t j = 0; j < n; ++j) {
        double sum = 0;
        // The mean over nine points keeps one jittery corner from drawing in control points by
        // itself.
        for (int o = -4; o <= 4; ++o) sum += turn[(j + n + static_cast<size_t>(o + static_cast<int>(n))) % n];
        w[j] = 1 + 25 * sum / 9;  // a 25 m bend gets twice the control points of a straight
    }
    std::vector<double> u(n);
    double total = 0;
    for (size_t j = 0; j < n; ++j) {
        const Point2& a = outline[j];
        const Point2& b = outline[(j + 1) % n];
        total += w[j] * std::hypot(b.x - a.x, b.y - a.y);
    }
    double s = 0;
    for (size_t j = 0; j < n; ++j) {
        // Weighted length so far, scaled to run from 0 to just below m. A metre with weight 2
        // takes up twice as much of u, and so gets twice the control points.
        u[j] = m * s / total;
        const Point2& a = outline[j];
        const Point2& b = outline[(j + 1) % n];
        s += w[j] * std::hypot(b.x - a.x, b.y - a.y);
    }
    // Scaled by outline points per control point, so the balance between closeness and smoothness
    // holds when the outline is sampled more densely: 2500 points and 50 control points give 0.5.
    const double lambda = 0.01 * static_cast<double>(n) / m;  // a light bending penalty
    std::vector<Point2> c;
    // Each pass solves for the curve at fixed parameters, then improves the parameters at a fixed
    // curve; solving for both at once would not be linear.
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<std::vector<double>> a(static_cast<size_t>(m), std::vector<double>(static_cast<size_t>(m), 0));
        std::vector<double> bx(static_cast<size_t>(m), 0), by(static_cast<size_t>(m), 0);
        for (size_t j = 0; j < n; ++j) {
            Span sp = SpanAt(u[j], m);
            double b[4], db[4], ddb[4];
            Basis(sp.t, b, db, ddb);
            for (int p = 0; p < 4; ++p) {
                size_t ip = static_cast<size_t>(Mod(sp.first + p, m));
                bx[ip] += b[p] * outline[j].x;
                by[ip] += b[p] * outline[j].y;
                // Sums the normal equations: an outline point adds the products of its four
                // weights to the matrix, and its weighted position to the right-hand sides.
                for (int q = 0; q < 4; ++q) a[ip][static_cast<size_t>(Mod(sp.first + q, m))] += b[p] * b[q];
            }
        }
        for (int k = 0; k < m; ++k) {
            // Second difference (k-1, k, k+1): penalty lambda·|C[k-1] - 2C[k] + C[k+1]|².
            int idx[3] = {Mod(k - 1, m), k, Mod(k + 1, m)};
            // Zero for three evenly spaced points in a line. On a closed ring this term leaves
            // only a common shift free, which the outline points settle, so the system stays
            // solvable even where a control point has no outline points near it.
            double bend[3] = {1, -2, 1};
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    a[static_cast<size_t>(idx[p])][static_cast<size_t>(idx[q])] += lambda * bend[p] * bend[q];
        }
        // Solve works on its own copies, so the same matrix serves x and y.
        auto solvedX = Solve(a, bx), solvedY = Solve(a, by);
        c.assign(static_cast<size_t>(m), {});
        for (size_t k = 0; k < c.size(); ++k) c[k] = {solvedX[k], solvedY[k]};
        // Parameters moved after the last solve would no longer be used.
        if (pass == 3) break;
        for (size_t j = 0; j < n; ++j) {
            // Re-project each outline point onto the curve near its old parameter.
            double lo = u[j] - 0.4, hi = u[j] + 0.4;
            auto dist = [&](double v) {
                Point2 q = SplinePoint(c, v);
                return std::hypot(q.x - outline[j].x, q.y - outline[j].y);
            };
            for (int it = 0; it < 30; ++it) {
                double l = lo + (hi - lo) / 3, r = hi - (hi - lo) / 3;
                if (dist(l) < dist(r))
                    hi = r;
                else
                    lo = l;
            }
            u[j] = (lo + hi) / 2;
        }
    }
    return c;
}

std::vector<std::pair<double, double>> SelfCrossings(const std::vector<Point2>& c) {
    // Crossings are found between chords of 24 per span, and the reported u is where the chord
    // starts, so it is up to 1/24 of a span early.
    auto s = Samples(c, 24);
    std::vector<std::pair<double, double>> out;
    const size_t n = s.size();
    auto cross = [](const Point2& a, const Point2& b, const Point2& p, const Point2& q) {
        auto side = [](const Point2& o, const Point2& d, const Point2& r) {
            return (d.x - o.x) * (r.y - o.y) - (d.y - o.y) * (r.x - o.x);
        };
        return side(a, b, p) * side(a, b, q) < 0 && side(p, q, a) * side(p, q, b) < 0;
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            // The first and last chords share the start point, so they are neighbours just as i
            // and i + 1 are.
            if (i == 0 && j == n - 1) continue;
            if (cross(s[i].p, s[(i + 1) % n].p, s[j].p, s[(j + 1) % n].p)) out.push_back({s[i].u, s[j].u});
        }
    return out;
}

// Changes `c` in place. The radius and pair count in the result are those measured in the last
// pass, before the closing rescale; an iteration count of 800 means the passes ran out.
RelaxResult Relax(std::vector<Point2>& c, const RelaxGoal& goal) {
    const int m = static_cast<int>(c.size());
    RelaxResult r;
    auto scaleTo = [&](double length) {
        double cx = 0, cy = 0;
        for (const auto& p : c) {
            cx += p.x;
            cy += p.y;
        }
        cx /= m;
        cy /= m;
        // Scaling the control points about their mean scales the whole curve by the same factor,
        // so one step reaches the length.
        double k = length / SplineLength(c);
        for (auto& p : c) p = {cx + (p.x - cx) * k, cy + (p.y - cy) * k};
    };
    auto nearCrossing = [&](double ua, double ub) {
        for (const auto& [a, b] : goal.crossings) {
            auto du = [m](double x, double y) {
                double d = std::abs(x - y);
                return std::min(d, m - d);
            };
            // Within 1.5 spans of a known crossing on both branches, in either order, closeness is
            // expected there. The distance wraps: with 60 control points, 59.5 and 0.5 are 1
            // apart.
            if ((du(ua, a) < 1.5 && du(ub, b) < 1.5) || (du(ua, b) < 1.5 && du(ub, a) < 1.5)) return true;
        }
        return false;
    };
    for (r.iterations = 0; r.iterations < 800; ++r.iterations) {
        // Rescale now and then only: every pass would blow the whole lap up by what the
        // eased bends lose.
        if (r.iterations % 50 == 49) scaleTo(goal.length);
        std::vector<Point2> moved = c;
        bool any = false;
        // Bends too tight: ease the control points that shape them.
        r.minRadius = 1e300;
        for (int i = 0; i < m; ++i) {
            double tightest = 1e300;
            // Eight checks per span; the floor on curvature turns a straight into a radius of 1e9
            // instead of dividing by zero.
            for (int k = 0; k < 8; ++k)
                tightest = std::min(tightest, 1 / std::max(1e-9, std::abs(SplineCurvature(c, i + k / 8.0))));
            r.minRadius = std::min(r.minRadius, tightest);
            if (tightest >= goal.minRadius) continue;
            any = true;
            // Points i and i + 1 weigh most in span i. Each moves 6% of the way to the midpoint of
            // its neighbours, 0.6 m if it stands 10 m off; a point between two tight spans is
            // moved twice.
            for (int k = i; k <= i + 1; ++k) {
                const Point2& a = c[static_cast<size_t>(Mod(k - 1, m))];
                const Point2& b = c[static_cast<size_t>(Mod(k, m))];
                const Point2& d = c[static_cast<size_t>(Mod(k + 1, m))];
                Point2& out = moved[static_cast<size_t>(Mod(k, m))];
                out.x += 0.06 * ((a.x + d.x) / 2 - b.x);
                out.y += 0.06 * ((a.y + d.y) / 2 - b.y);
            }
        }
        // Parts of the lap too close together: push them apart.
        auto s = Samples(c, 12);
        const double len = s.back().s;
        std::map<std::pair<int, int>, std::vector<size_t>> grid;
        const double cell = goal.clearance;
        for (size_t i = 0; i < s.size(); ++i)
            grid[{static_cast<int>(std::floor(s[i].p.x / cell)), static_cast<int>(std::floor(s[i].p.y / cell))}]
                .push_back(i);
        r.closePairs = 0;
        std::vector<Point2> pushes(static_cast<size_t>(m));
        std::vector<double> weight(static_cast<size_t>(m), 0);
        for (size_t i = 0; i < s.size(); ++i) {
            int gx = static_cast<int>(std::floor(s[i].p.x / cell)), gy = static_cast<int>(std::floor(s[i].p.y / cell));
            for (int ox = -1; ox <= 1; ++ox)
                for (int oy = -1; oy <= 1; ++oy) {
                    auto it = grid.find({gx + ox, gy + oy});
                    if (it == grid.end()) continue;
                    for (size_t j : it->second) {
                        if (j <= i) continue;
                        double arc = std::abs(s[i].s - s[j].s);
                        arc = std::min(arc, len - arc);
                        // Samples this near along the lap are close by nature, as in a hairpin,
                        // and are left alone.
                        if (arc < goal.clearance * 2.2) continue;
                        double dx = s[i].p.x - s[j].p.x, dy = s[i].p.y - s[j].p.y;
                        double d = std::hypot(dx, dy);
                        if (d >= goal.clearance || nearCrossing(s[i].u, s[j].u)) continue;
                        ++r.closePairs;
                        any = true;
                        // Each side takes half of what is missing: at 20 m with a clearance of 30,
                        // both are asked to move 5 m.
                        double push = 0.5 * (goal.clearance - d) / std::max(d, 1e-3);
                        for (auto [idx, sign] : {std::pair{i, 1.0}, std::pair{j, -1.0}}) {
                            Span sp = SpanAt(s[idx].u, m);
                            double b[4], db[4], ddb[4];
                            Basis(sp.t, b, db, ddb);
                            for (int k = 0; k < 4; ++k) {
                                size_t q = static_cast<size_t>(Mod(sp.first + k, m));
                                pushes[q].x += sign * push * dx * b[k];
                                // A sample is no free point, so its push is shared among the four
                                // control points behind it by their weights there.
                                pushes[q].y += sign * push * dy * b[k];
                                weight[q] += b[k];
                            }
                        }
                    }
                }
        }
        // Each control point moves by the mean of the pushes on it, not their sum.
        for (size_t q = 0; q < pushes.size(); ++q)
            if (weight[q] > 0) {
                // The floor of 1 keeps a weakly involved point from taking the full push: a total
                // weight of 0.2 and a push of 5 m move it 1 m, not 5.
                moved[q].x += pushes[q].x / std::max(1.0, weight[q]);
                moved[q].y += pushes[q].y / std::max(1.0, weight[q]);
            }
        // Without a violation `moved` still equals `c`, so leaving before the assignment loses
        // nothing.
        if (!any) break;
        c = moved;
    }
    scaleTo(goal.length);
    return r;
}

}  // namespace torvex::circuit_fit
