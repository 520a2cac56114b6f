/*
 * Draws a circuit as one SVG picture by sampling its line and writing the points as polylines and
 * circles. The extent of the line fixes one scale for both axes, and the two mapping lambdas take
 * every drawn position from world metres to pixels. SVG paints in document order, so the order of
 * the calls decides what lies on top: outline, road, barrier lines, pit lane, DRS stretch, then
 * the dots. The text is gathered in memory and written to the path at the end.
 */
#include "circuit_fit/preview.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "scenes/circuits/circuit_layout.h"

namespace torvex::circuit_fit {

void WritePreview(const circuits::CircuitData& data, const std::string& path, const Polyline& outline) {
    circuits::CircuitLayout layout(data);
    const auto& line = layout.line();
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    // Only the centre line is measured, every 5 m; the 40 m padding has to make room for whatever
    // lies beside it.
    for (double s = 0; s < line.length(); s += 5) {
        Vector3 p = line.Position(s);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    // The larger side sets the scale, so shapes are not stretched: 920 m across plus 80 m of
    // padding gives 1 pixel per metre.
    const float pad = 40, scale = 1000 / std::max(maxX - minX + 2 * pad, maxZ - minZ + 2 * pad);
    auto X = [&](const Vector3& p) { return (p.x - minX + pad) * scale; };
    // SVG's y grows downwards, so z is flipped to put the largest z at the top.
    auto Y = [&](const Vector3& p) { return (maxZ - p.z + pad) * scale; };
    std::ostringstream o;
    o << "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000' style='background:white'>\n";
    auto poly = [&](auto point, double from, double span, const char* style) {
        o << "<polyline fill='none' style='" << style << "' points='";
        // `from + x` can run past the lap length when a stretch passes the start of the line.
        for (double x = 0; x <= span; x += 2) {
            Vector3 p = point(from + x);
            o << X(p) << "," << Y(p) << " ";
        }
        o << "'/>\n";
    };
    if (!outline.empty()) {
        o << "<polyline fill='none' stroke='#2a2' stroke-width='1' points='";
        // The outline's y is the world's z; height plays no part in a top view.
        for (const auto& p : outline) o << X(Vector3{static_cast<float>(p.x), 0, static_cast<float>(p.y)}) << ","
                                        << Y(Vector3{static_cast<float>(p.x), 0, static_cast<float>(p.y)}) << " ";
        o << "'/>\n";
    }
    const double lap = line.length(), b = layout.barrierOffset(), side = data.pit.side;
    char width[64];
    // Twice the kerb edge, turned into pixels, so the grey stroke shows the road at true width and
    // not as a symbol.
    std::snprintf(width, sizeof width, "stroke:#bbb;stroke-width:%.2f", 2 * layout.kerbEdge() * scale);
    poly([&](double s) { return line.Position(s); }, 0, lap, width);
    poly([&](double s) { return line.Offset(s, -b); }, 0, lap, "stroke:red;stroke-width:0.7");
    poly([&](double s) { return line.Offset(s, b); }, 0, lap, "stroke:red;stroke-width:0.7");
    poly([&](double s) { return layout.PitLanePoint(s); }, data.pit.entry, layout.pitLength(), "stroke:blue;stroke-width:1.5");
    poly([&](double s) { return line.Position(s); }, data.drsIn, line.Ahead(data.drsIn, data.drsOut),
         "stroke:green;stroke-width:3");
    // Places a dot by distance along the line and sideways offset. Its radius is in pixels and
    // does not change with the size of the circuit.
    auto dot = [&](double s, double d, const char* colour, float r) {
        Vector3 p = line.Offset(s, d);
        o << "<circle cx='" << X(p) << "' cy='" << Y(p) << "' r='" << r << "' fill='" << colour << "'/>\n";
    };
    for (const auto& n : data.nodes) dot(n[0], n[1], "black", 1.2f);
    // The minus puts the brake markers on the barrier line away from the pits, where they do not
    // cover the pit lane.
    for (double s : data.brakeMarkers) dot(s, -side * b, "orange", 3);
    dot(data.finish, 0, "magenta", 6);
    dot(data.s1, 0, "cyan", 5);
    dot(data.s2, 0, "purple", 5);
    dot(data.pit.box, side * layout.PitCentre(data.pit.box), "blue", 4);
    // A stroke along the tangent from the finish shows which way the lap runs.
    Vector3 a = line.Position(data.finish), t = line.Tangent(data.finish);
    o << "<line x1='" << X(a) << "' y1='" << Y(a) << "' x2='" << X(a + t * 60) << "' y2='" << Y(a + t * 60)
      << "' stroke='magenta' stroke-width='2'/>\n";
    o << "<text x='10' y='20' font-size='16'>" << data.number << " " << data.scene << "  " << static_cast<int>(lap)
      << " m</text>\n</svg>\n";
    std::ofstream(path) << o.str();
}

}  // namespace torvex::circuit_fit
