/*
 * Turns a longitude/latitude line into a ring of points in metres, and offers the ring measures
 * that go with it. The rings are implicitly closed: area, length and resampling join the last
 * point to the first by wrapping the index, so a stored duplicate of the start would add a
 * needless tiny edge. Resampling takes its step from the ring's length, so the spacing comes out
 * even across the closing edge too.
 */
#include "circuit_fit/map_trace.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace torvex::circuit_fit {

bool ReadMap(const std::string& path, Polyline& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value that is not an object, so it ends in
    // the "no LineString" error below.
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    const nlohmann::json* geometry = nullptr;
    if (j.is_object() && j.contains("features") && j["features"].is_array() && !j["features"].empty())
        geometry = &j["features"][0]["geometry"];
    else if (j.is_object() && j.contains("geometry"))
        geometry = &j["geometry"];
    if (!geometry || !geometry->is_object() || (*geometry)["type"] != "LineString") {
        error = path + ": no LineString in it";
        return false;
    }
    const auto& coords = (*geometry)["coordinates"];
    if (!coords.is_array() || coords.size() < 10) {
        error = path + ": too few points";
        return false;
    }
    // Flat projection about the first point: well under a metre over a circuit.
    const double lon0 = coords[0][0].get<double>(), lat0 = coords[0][1].get<double>();
    // A degree of longitude shrinks with the cosine of latitude: at 60° the factor is 0.5, so it
    // spans 55,660 m instead of 111,320.
    const double k = std::cos(lat0 * 3.14159265358979323846 / 180);
    out.clear();
    for (const auto& c : coords)
        out.push_back({(c[0].get<double>() - lon0) * k * 111320.0, (c[1].get<double>() - lat0) * 110540.0});
    // GeoJSON rings often repeat the start as their end; within a metre it is dropped, because the
    // wrap-around supplies that edge.
    if (std::hypot(out.back().x - out.front().x, out.back().y - out.front().y) < 1.0) out.pop_back();
    return true;
}

Polyline StreetPlan() {
    // Corners of the city blocks, in metres, clockwise: a long boulevard north, a loop of
    // right-angle streets round the old quarter, a tight lakeside wiggle, back along the avenue.
    return {{0, 0},       {0, 620},     {20, 700},    {90, 730},    {230, 730},   {250, 700},
            {250, 600},   {280, 570},   {360, 570},   {390, 600},   {390, 700},   {420, 730},
            {520, 720},   {560, 680},   {560, 560},   {500, 500},   {430, 470},   {430, 380},
            {540, 330},   {560, 260},   {520, 200},   {430, 180},   {400, 120},   {400, 40},
            {360, 0},     {260, -20},   {200, 20},    {150, 90},    {100, 70},    {80, -40},
            {40, -70}};
}

double SignedArea(const Polyline& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point2& u = p[i];
        const Point2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

double PolylineLength(const Polyline& p) {
    double l = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point2& u = p[i];
        const Point2& v = p[(i + 1) % p.size()];
        l += std::hypot(v.x - u.x, v.y - u.y);
    }
    return l;
}

// A B C D becomes A D C B. Needs at least one point, since the range starts after the first.
void Reverse(Polyline& p) { std::reverse(p.begin() + 1, p.end()); }

Polyline Resample(const Polyline& p, double spacing) {
    Polyline out;
    const double total = PolylineLength(p);
    // Rounding to a whole count makes the steps fill the ring exactly: 1000 m at 3 m gives 333
    // points 3.003 m apart.
    const int n = std::max(8, static_cast<int>(std::round(total / spacing)));
    const double step = total / n;
    size_t seg = 0;
    double segStart = 0;
    for (int i = 0; i < n; ++i) {
        double s = i * step;
        // `seg` and `segStart` carry over between points, as `s` only grows; the edges are walked
        // once, not searched again for each point.
        for (;;) {
            const Point2& u = p[seg % p.size()];
            const Point2& v = p[(seg + 1) % p.size()];
            double len = std::hypot(v.x - u.x, v.y - u.y);
            if (s <= segStart + len || seg + 1 >= p.size() * 2) {
                double f = len > 0 ? (s - segStart) / len : 0;
                out.push_back({u.x + f * (v.x - u.x), u.y + f * (v.y - u.y)});
                break;
            }
            segStart += len;
            ++seg;
        }
    }
    return out;
}

}  // namespace torvex::circuit_fit
