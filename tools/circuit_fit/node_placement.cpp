/*
 * Chooses where nodes sit along a lap sampled once per metre. Bend radii become a largest allowed
 * gap at each metre, and those gaps either drive a simple walk along the lap or limit a search
 * that matches a given speed table. The search alternates two steps: place the nodes at least cost
 * for the current line from table value to speed, then refit that line to the speeds found. The
 * best-correlated placement of all rounds is kept, because a refit may make the next one worse.
 */
#include "circuit_fit/node_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scenes/circuits/speed_profile.h"

namespace torvex::circuit_fit {
namespace {

constexpr double kMinGap = 4;      // (m)
constexpr int kFirstNodeMin = 3;   // (m) past the line
constexpr int kFirstNodeMax = 45;
constexpr int kLastNodeMin = 3;    // (m) before the line
constexpr int kLastNodeMax = 35;

/// Lowest value of `v` on (from, to], indices wrapping.
double SegMin(const std::vector<double>& v, long from, long to) {
    // The double modulo folds negative metres onto the end of the lap: from -3 to 3 reads n-2,
    // n-1, 0, 1, 2 and 3. An empty range gives infinity.
    const long n = static_cast<long>(v.size());
    double lo = std::numeric_limits<double>::infinity();
    for (long i = from + 1; i <= to; ++i) lo = std::min(lo, v[static_cast<size_t>(((i % n) + n) % n)]);
    return lo;
}

}  // namespace

std::vector<double> MaxGaps(const std::vector<double>& radiusAhead, double sag, double longest) {
    std::vector<double> g;
    // A chord of length c across a bend of radius r strays c²/(8r) from the arc, so c =
    // sqrt(8·r·sag): 50 m and 1 m of sag allow 20 m. The floor sits 2 m above kMinGap so that the
    // search still has some choice in the tightest bends. `longest` must not be below that floor.
    for (double r : radiusAhead) g.push_back(std::clamp(std::sqrt(8 * r * sag), kMinGap + 2, longest));
    return g;
}

std::vector<double> SpacedNodes(const std::vector<double>& maxGap, double lapLength) {
    std::vector<double> nodes;
    const double last = lapLength - kLastNodeMin;
    for (double x = kFirstNodeMin; x <= last;) {
        nodes.push_back(x);
        double step = maxGap[std::min(maxGap.size() - 1, static_cast<size_t>(x))];
        // Near the end the remaining distance is halved, or taken whole once a half would be 4 m
        // or less, so that the last node lands on `last`. With `last` at 97 and long gaps allowed,
        // a node at 80 is followed by 88.5, 92.75 and 97.
        if (x + step > last && x < last - kMinGap) step = std::max(kMinGap, (last - x) / 2 > kMinGap ? (last - x) / 2 : last - x);
        x += step;
    }
    return nodes;
}

TableFit FitTable(const std::vector<double>& profile, const std::vector<double>& drivable,
                  const std::vector<double>& maxGap, std::span<const int> table) {
    const long n = static_cast<long>(profile.size());
    const size_t nodes = table.size();
    const double inf = std::numeric_limits<double>::infinity();
    const double kPenalty = 50;  // per (m/s)² a table entry stands above what is drivable

    double mt = 0, st = 0;
    for (int t : table) mt += t;
    mt /= static_cast<double>(nodes);
    for (int t : table) st += (t - mt) * (t - mt);
    st = std::sqrt(st / static_cast<double>(nodes));
    double mp = 0, sp = 0;
    for (double v : profile) mp += v;
    mp /= static_cast<double>(n);
    for (double v : profile) sp += (v - mp) * (v - mp);
    sp = std::sqrt(sp / static_cast<double>(n));
    // The first guess matches mean and spread of table and profile; the floor on `st` keeps a
    // constant table from dividing by zero.
    double a = sp / std::max(st, 1e-6), b = mp - a * mt;

    TableFit best;
    // State (k, x) means node k stands at metre x. `cost` holds the cheapest way to get there,
    // infinity if there is none, and `from` the position of node k-1 on that way.
    std::vector<double> cost(static_cast<size_t>(n) * nodes), segv(static_cast<size_t>(n) * nodes);
    std::vector<int> from(static_cast<size_t>(n) * nodes);
    auto at = [n](size_t k, long x) { return k * static_cast<size_t>(n) + static_cast<size_t>(x); };
    for (int round = 0; round < 8; ++round) {
        std::fill(cost.begin(), cost.end(), inf);
        auto entry = [&](size_t k, double seg, double loose) {
            double e = a * table[k] + b - seg;
            // An entry needs 1 m/s of room below the drivable speed: 60 against 58 is 3 over and
            // costs 450 on top of the squared misfit.
            double over = std::max(0.0, table[k] + 1.0 - loose);
            return e * e + kPenalty * over * over;
        };
        for (long x = kFirstNodeMin; x <= kFirstNodeMax; ++x) {
            // The last node is not known yet, so the stretch before the first one is taken to
            // start 3 m before the line.
            double seg = SegMin(profile, -kLastNodeMin, x);
            cost[at(0, x)] = entry(0, seg, SegMin(drivable, -kLastNodeMin, x));
            segv[at(0, x)] = seg;
        }
        for (size_t k = 1; k < nodes; ++k) {
            for (long xp = 0; xp < n; ++xp) {
                double base = cost[at(k - 1, xp)];
                if (base == inf) continue;
                double lo = inf, loose = inf;
                long gmax = static_cast<long>(maxGap[static_cast<size_t>(xp)]);
                for (long x = xp + 1; x <= xp + gmax && x < n - kLastNodeMin; ++x) {
                    // The minima grow with x and cover (xp, x], so they must be updated before the
                    // gap check skips positions that are too near.
                    lo = std::min(lo, profile[static_cast<size_t>(x)]);
                    loose = std::min(loose, drivable[static_cast<size_t>(x)]);
                    if (x - xp < static_cast<long>(kMinGap)) continue;
                    double c = base + entry(k, lo, loose);
                    if (c < cost[at(k, x)]) {
                        cost[at(k, x)] = c;
                        segv[at(k, x)] = lo;
                        from[at(k, x)] = static_cast<int>(xp);
                    }
                }
            }
        }
        long end = -1;
        for (long x = n - kLastNodeMax; x <= n - kLastNodeMin; ++x)
            if (x >= 0 && cost[at(nodes - 1, x)] < inf && (end < 0 || cost[at(nodes - 1, x)] < cost[at(nodes - 1, end)]))
                end = x;
        // No chain of allowed gaps reaches the end window with this many nodes; without an earlier
        // round's result, the returned node list is empty.
        if (end < 0) break;
        std::vector<double> placed(nodes);
        long x = end;
        // Walks the predecessors back from the cheapest end; node 0 has none.
        for (size_t k = nodes; k-- > 0;) {
            placed[k] = static_cast<double>(x);
            if (k > 0) x = from[at(k, x)];
        }
        // The speeds a circuit file would store at these nodes, and how well the table follows them.
        std::vector<double> stored, t(table.begin(), table.end());
        for (size_t k = 0; k < nodes; ++k) {
            // The first node's stretch begins at the last node of the previous lap: 4990 on a 5000
            // m lap becomes -10.
            long prev = k > 0 ? static_cast<long>(placed[k - 1]) : static_cast<long>(placed[nodes - 1]) - n;
            stored.push_back(std::floor(SegMin(profile, prev, static_cast<long>(placed[k]))));
        }
        double corr = circuits::Correlation(t, stored);
        if (corr > best.correlation) best = {placed, corr};
        // Refit speed ≈ a·table + b at these nodes.
        double ms = 0;
        for (double v : stored) ms += v;
        ms /= static_cast<double>(nodes);
        double sxy = 0, sxx = 0;
        for (size_t k = 0; k < nodes; ++k) {
            sxy += (t[k] - mt) * (stored[k] - ms);
            sxx += (t[k] - mt) * (t[k] - mt);
        }
        // With equal table entries no slope can be fitted, so the old one stays and only the
        // offset moves.
        a = sxx > 0 ? sxy / sxx : a;
        b = ms - a * mt;
    }
    return best;
}

}  // namespace torvex::circuit_fit
