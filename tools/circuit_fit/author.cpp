#include "circuit_fit/author.h"

#include <algorithm>
#include <cmath>

#include "circuit_fit/node_placement.h"
#include "circuit_fit/outline_ease.h"
#include "circuit_fit/spline_fit.h"
#include "scenes/circuits/centreline.h"
#include "scenes/circuits/circuit_layout.h"
#include "scenes/circuits/speed_profile.h"

namespace torvex::circuit_fit {
namespace {

using circuits::Centreline;
using circuits::CircuitData;
using circuits::CircuitLayout;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiusGoal = 13.0;   // (m) a metre over the rule, for rounding
constexpr double kKerb = 0.7;          // (m)
constexpr double kMaxGrade = 0.05;     // gentle: 5 %
constexpr double kBridgeRise = 4.5;    // (m) the upper road at a crossing
constexpr double kBridgeDip = 2.5;     // (m) the lower road under it
constexpr double kBridgeReach = 150;   // (m) along the lap either side of the crossing
constexpr double kPitMin = 70, kPitMax = 220;  // (m) of lane either side of the line
constexpr double kPitRadius = 70;      // (m) tightest bend beside the lane
constexpr double kZoneDrop = 6;        // (m/s) a braking zone worth a marker
constexpr double kFirstLapEarlier = 15;  // (m) the opening lap's boards stand further back

Vector3 V(double x, double y, double z) { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
double RoundTo(double v, double unit) { return std::round(v / unit) * unit; }

/// Parameter distance on a closed spline of m spans.
double ParamGap(double a, double b, int m) {
    double d = std::abs(a - b);
    return std::min(d, m - d);
}

/// Heights at the control points: a gentle rise and fall, and bridges where the lap crosses
/// itself (the later pass goes over).
std::vector<double> Heights(const Venue& venue, const std::vector<Point2>& c,
                            const std::vector<std::pair<double, double>>& crossings, double hills) {
    const int m = static_cast<int>(c.size());
    const double perSpan = SplineLength(c) / m;
    const double p1 = 0.7 * venue.number, p2 = 1.3 * venue.number;
    std::vector<double> y(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) {
        double u = 2 * kPi * (k + 1) / m;  // control point k shapes the curve near parameter k+1
        y[static_cast<size_t>(k)] = hills * (0.6 * std::sin(u + p1) + 0.4 * std::sin(2 * u + p2));
    }
    const double reach = kBridgeReach / perSpan;
    auto bump = [&](double u, double at) {
        double g = ParamGap(u, at, m) / reach;
        return g < 1 ? 0.5 * (1 + std::cos(kPi * g)) : 0.0;
    };
    for (const auto& [lower, upper] : crossings)
        for (int k = 0; k < m; ++k)
            y[static_cast<size_t>(k)] += kBridgeRise * bump(k + 1, upper) - kBridgeDip * bump(k + 1, lower);
    return y;
}

double MaxGrade(const Centreline& line) {
    double worst = 0;
    for (double s = 0; s < line.length(); s += 2)
        worst = std::max(worst, std::abs(double{line.Position(s + 2).y} - line.Position(s).y) / 2);
    return worst;
}

/// Lateral room on one side: every point out to `reach` metres is farther than `room` from any
/// other part of the lap.
bool SideClear(const Centreline& line, double s, int side, double reach, double room) {
    for (double d = 2; d <= reach; d += 2) {
        Vector3 p = line.Offset(s, side * d);
        for (double o = 0; o < line.length(); o += 3) {
            double arc = std::min(line.Ahead(s, o), line.Ahead(o, s));
            if (arc < 80) continue;
            Vector3 q = line.Position(o);
            if (std::hypot(p.x - q.x, p.z - q.z) < room) return false;
        }
    }
    return true;
}

double RadiusBetween(const Centreline& line, double from, double span) {
    double r = 1e9;
    for (double x = 0; x <= span; x += 2) r = std::min(r, 1 / std::max(1e-9, std::abs(line.Curvature(from + x))));
    return r;
}

void PlacePit(const Venue& venue, const Centreline& line, CircuitData& c, const CircuitLayout& layout) {
    const double reach = layout.barrierOffset() + CircuitLayout::kBarrierThickness * 2 + 0.5 + c.pit.width;
    const double room = layout.barrierOffset() + 1.5;
    int side = venue.pitSide;
    if (side == 0) {
        int score[2] = {0, 0};
        for (int k = 0; k < 2; ++k)
            for (double x = -kPitMin; x <= kPitMin; x += 20)
                if (SideClear(line, c.finish + x, k == 0 ? 1 : -1, reach, room)) ++score[k];
        // Ties: the lane on the inside of the lap, as at most venues.
        if (score[0] == score[1]) side = c.clockwise ? 1 : -1;
        else side = score[0] > score[1] ? 1 : -1;
    }
    c.pit.side = side;
    auto fits = [&](double s) {
        bool straight = RadiusBetween(line, s - 10, 20) >= kPitRadius ||
                        line.Curvature(s) * side < 0;  // a bend away from the lane is harmless
        return straight && SideClear(line, s, side, reach, room);
    };
    double before = kPitMin, after = kPitMin;
    while (before < kPitMax && fits(c.finish - before - 10)) before += 10;
    while (after < kPitMax && fits(c.finish + after + 10)) after += 10;
    c.pit.entry = line.Wrap(c.finish - before);
    c.pit.exit = line.Wrap(c.finish + after);
    CircuitLayout placed(c);
    double wall = line.Ahead(placed.pitWallFrom(), placed.pitWallTo());
    double box = placed.pitWallFrom() + wall / 2;
    if (std::abs(line.Ahead(c.finish, box)) < 12 || line.Ahead(box, c.finish) < 12) box += 15;
    c.pit.box = line.Wrap(box);
}

struct Zone {
    double start, end;  // lap positions: braking starts, the bend's slowest point
};

std::vector<Zone> BrakingZones(const std::vector<double>& v) {
    const size_t n = v.size();
    std::vector<Zone> zones;
    // Walk from a point that is not inside a zone: the fastest metre.
    size_t origin = static_cast<size_t>(std::max_element(v.begin(), v.end()) - v.begin());
    for (size_t k = 0; k < n;) {
        size_t i = (origin + k) % n;
        if (v[(i + 1) % n] < v[i] - 1e-9) {
            size_t j = k;
            while (j < n && v[(origin + j + 1) % n] <= v[(origin + j) % n] + 1e-9) ++j;
            size_t e = (origin + j) % n;
            if (v[i] - v[e] >= kZoneDrop) zones.push_back({static_cast<double>(i), static_cast<double>(e)});
            k = j + 1;
        } else {
            ++k;
        }
    }
    return zones;
}

/// The longest run at the top speed (or nearly straight when none is long).
std::pair<double, double> LongestStraight(const Centreline& line, const std::vector<double>& v, double top) {
    const size_t n = v.size();
    auto longest = [&](auto fast) {
        size_t bestStart = 0, bestLen = 0;
        size_t origin = 0;
        while (origin < n && fast(origin)) ++origin;  // start in a slow metre
        for (size_t k = 0; k < n;) {
            size_t i = (origin + k) % n;
            if (!fast(i)) {
                ++k;
                continue;
            }
            size_t j = k;
            while (j < n && fast((origin + j) % n)) ++j;
            if (j - k > bestLen) {
                bestLen = j - k;
                bestStart = i;
            }
            k = j;
        }
        return std::pair<double, double>{static_cast<double>(bestStart), static_cast<double>(bestStart + bestLen)};
    };
    auto run = longest([&](size_t i) { return v[i] >= top - 0.01; });
    if (run.second - run.first < 150)
        run = longest([&](size_t i) { return std::abs(line.Curvature(static_cast<double>(i))) < 1 / 250.0; });
    return run;
}

}  // namespace

CircuitData Author(const Venue& venue, Polyline outline, std::span<const int> builtIn, AuthorReport& report) {
    // Racing direction: clockwise seen from above has negative signed area (y north).
    if ((SignedArea(outline) < 0) != venue.clockwise) Reverse(outline);
    const Point2 origin = outline.front();
    for (auto& p : outline) p = {p.x - origin.x, p.y - origin.y};
    const double barrier = venue.roadWidth / 2 + kKerb + venue.runoff;
    const double clearance = 2 * (barrier + CircuitLayout::kBarrierThickness) + 2;

    // Scale, ease and fit; then scale again by what the fitted spline measures, since easing
    // and fitting both shorten the lap.
    double k = venue.length / PolylineLength(outline);
    std::vector<Point2> ctrl;
    Polyline samples;
    Point2 start;
    for (int round = 0; round < 3; ++round) {
        Polyline scaled = outline;
        for (auto& p : scaled) p = {p.x * k, p.y * k};
        Polyline dense = Resample(scaled, 2.0);
        Smooth(dense, 3);
        EaseBends(dense, kRadiusGoal + 3);
        EaseCrowding(dense, clearance);
        EaseBends(dense, kRadiusGoal + 3);
        samples = dense;
        start = dense[static_cast<size_t>(std::lround(venue.startShift / 2.0)) % dense.size()];
        ctrl = FitSpline(Resample(dense, 4.0), venue.controlPoints);
        k *= venue.length / SplineLength(ctrl);
    }

    CircuitData c;
    c.number = venue.number;
    c.scene = venue.scene;
    c.clockwise = venue.clockwise;
    c.roadWidth = venue.roadWidth;
    c.kerbWidth = kKerb;
    c.runoffWidth = venue.runoff;

    RelaxGoal goal;
    goal.length = venue.length;
    goal.minRadius = kRadiusGoal;
    goal.clearance = clearance;
    goal.crossings = SelfCrossings(ctrl);
    report.outline = samples;
    {
        double r = 1e9;
        for (int i = 0; i < venue.controlPoints * 16; ++i) r = std::min(r, 1 / std::max(1e-9, std::abs(SplineCurvature(ctrl, i / 16.0))));
        report.fittedRadius = r;
    }
    RelaxResult relaxed = Relax(ctrl, goal);
    report.closePairs = relaxed.closePairs;
    report.relaxIterations = relaxed.iterations;
    goal.crossings = SelfCrossings(ctrl);

    // Heights, eased until no grade is steeper than the rule.
    double hills = venue.hills;
    std::vector<Vector3> points;
    for (int attempt = 0; attempt < 12; ++attempt) {
        std::vector<double> y = Heights(venue, ctrl, goal.crossings, hills);
        points.clear();
        // Game axes: x east, z north.
        for (size_t i = 0; i < ctrl.size(); ++i)
            points.push_back(V(RoundTo(ctrl[i].x, 0.001), RoundTo(y[i], 0.001), RoundTo(ctrl[i].y, 0.001)));
        report.maxGrade = MaxGrade(Centreline(points));
        if (report.maxGrade <= kMaxGrade) break;
        hills *= 0.8;
    }
    c.controlPoints = points;
    const Centreline line(points);
    report.minRadius = line.MinRadius();
    const double lap = line.length();

    c.finish = line.Project(V(start.x, 0, start.y)).s;
    c.s1 = line.Wrap(c.finish + lap / 3);
    c.s2 = line.Wrap(c.finish + 2 * lap / 3);
    const CircuitLayout layout(c);
    PlacePit(venue, line, c, layout);

    const circuits::SpeedModel model;
    const std::vector<double> v = circuits::SpeedProfile(line, model, 1.0);
    const size_t n = v.size();
    auto zones = BrakingZones(v);
    for (const Zone& z : zones) {
        c.brakeMarkers.push_back(line.Wrap(z.start));
        c.brakeMarkersFirstLap.push_back(line.Wrap(z.start - kFirstLapEarlier));
    }
    std::sort(c.brakeMarkers.begin(), c.brakeMarkers.end());
    std::sort(c.brakeMarkersFirstLap.begin(), c.brakeMarkersFirstLap.end());
    // The first braking zone after the line (the grid lies behind it).
    const Zone* first = nullptr;
    for (const Zone& z : zones)
        if (!first || line.Ahead(c.finish, z.start) < line.Ahead(c.finish, first->start)) first = &z;
    if (first) {
        c.firstBrakingFrom = line.Wrap(first->start - 10);
        c.firstBrakingTo = line.Wrap(first->end);
    } else {
        c.firstBrakingFrom = line.Wrap(c.finish + 100);
        c.firstBrakingTo = line.Wrap(c.finish + 150);
    }
    auto [from, to] = LongestStraight(line, v, model.top);
    c.drsIn = line.Wrap(from + 20);
    c.drsOut = line.Wrap(to - 10);

    // Profiles from the line on, a metre apart.
    std::vector<double> ahead(n), loose(n), radius(n);
    circuits::SpeedModel looser{11.0, 9.0, 45.0};
    const std::vector<double> vl = circuits::SpeedProfile(line, looser, 1.0);
    for (size_t i = 0; i < n; ++i) {
        double s = c.finish + static_cast<double>(i);
        size_t j = static_cast<size_t>(std::floor(line.Wrap(s))) % n;
        ahead[i] = v[j];
        loose[i] = vl[j];
        radius[i] = RadiusBetween(line, s, 30);
    }
    std::vector<double> nodes;
    if (!builtIn.empty()) {
        // A fixed count: looser spacing, so that the table's nodes reach round the lap.
        TableFit fit = FitTable(ahead, loose, MaxGaps(radius, 1.0, 45), builtIn);
        nodes = fit.nodes;
    } else {
        nodes = SpacedNodes(MaxGaps(radius, 0.5, 30), static_cast<double>(n));
    }
    std::vector<double> nodeS;
    for (double x : nodes) {
        double s = line.Wrap(c.finish + x);
        c.nodes.push_back({RoundTo(s, 0.01), 0.0});
        nodeS.push_back(c.nodes.back()[0]);
    }
    c.nodeSpeeds = circuits::NodeSpeeds(v, 1.0, lap, nodeS);
    if (!builtIn.empty()) {
        std::vector<double> a(builtIn.begin(), builtIn.end()), b(c.nodeSpeeds.begin(), c.nodeSpeeds.end());
        report.correlation = circuits::Correlation(a, b);
        report.lapSeconds = circuits::LapTime(lap, nodeS, builtIn);
    } else {
        report.lapSeconds = circuits::LapTime(lap, nodeS, c.nodeSpeeds);
    }
    return c;
}

}  // namespace torvex::circuit_fit
