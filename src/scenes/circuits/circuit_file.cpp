/*
 * Turns a circuit's JSON text into a CircuitData and back, refusing input that breaks a bound or
 * contradicts itself. LoadCircuitFile checks the file's type and size, reads it whole and hands
 * the text to ParseCircuit, which looks for repeated keys while parsing and then lets Read fill
 * the data. Read and its helpers report the first problem they meet by throwing a Fault, which
 * ParseCircuit turns into a failed Result. The control points come first, because the centreline
 * built from them gives the lap length that every later lap position is checked against.
 * CircuitToJson writes the same keys that Read expects.
 */
#include "scenes/circuits/circuit_file.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/checksum.h"
#include "scenes/circuits/centreline.h"

namespace torvex::circuits {
namespace {

using nlohmann::json;

/// A fault in the file: its text is the message's tail.
struct Fault {
    // Worded to follow "circuit file <name>: ", which ParseCircuit puts in front, so it names the
    // key or entry but not the file.
    std::string what;
};

// Bounds on every number a file holds, wide enough for any real circuit (the catalogue's lie
// well inside them) and narrow enough that what the builder makes from them stays small: the
// road, its meshes and its ray grids grow with the circuit's extent and its lap.
constexpr double kMaxCoordinate = 3000;     // (m) |x| and |z| of a control point
constexpr double kMaxHeight = 200;          // (m) |y| of a control point
constexpr double kMinSpacing = 0.5;         // (m) between neighbouring control points, in the ground plane
constexpr double kMaxSpacing = 500;         // (m)
constexpr size_t kMaxControlPoints = 1000;
// The lap needs limits of its own: 1000 control points at up to 500 m apart could otherwise make a
// lap of about 500 km inside the coordinate bounds.
constexpr double kMinLap = 100, kMaxLap = 20000;  // (m) of centreline
constexpr double kMinRoadWidth = 2, kMaxRoadWidth = 40;  // (m)
constexpr double kMaxKerb = 5, kMaxRunoff = 50;          // (m)
constexpr double kMinPitWidth = 2, kMaxPitWidth = 20;    // (m)
constexpr size_t kMaxNodes = 5000, kMaxMarkers = 1000;
constexpr int kMaxNumber = 99;       // file names carry two digits
constexpr int kMaxNodeSpeed = 150;   // (m/s)
// (m per control span) the slowest the spline may run: where it stops it turns back on itself,
// and the road's direction there is undefined.
constexpr double kMinSplineSpeed = 0.05;
// 1,048,576 bytes. LoadCircuitFile's message shifts this right by 20 to print "1 MiB", so a limit
// that is not a whole number of MiB would be printed wrongly.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

// The reference points into the parsed document and lasts only as long as it does. `where` is the
// parent's path with its dot, so "road." and "width_m" give "missing 'road.width_m'". A `j` that
// is not an object finds nothing and ends in the same message, which is why callers don't check
// that "road" or "pit" is an object.
const json& Field(const json& j, const char* key, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) throw Fault{"missing '" + where + key + "'"};
    return *it;
}

std::string Text(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// Whole JSON numbers are accepted too and converted, so 9 and 9.0 read alike. No range is applied;
// the caller adds it through Bounded or onLap.
double Number(const json& j, const char* key, const std::string& where = "") {
    const json& v = Field(j, key, where);
    if (!v.is_number()) throw Fault{"'" + where + key + "' is not a number"};
    double d = v.get<double>();
    if (!std::isfinite(d)) throw Fault{"'" + where + key + "' is not finite"};
    return d;
}

/// A number of metres in [lo, hi] (above 0 when `lo` is 0).
double Bounded(const json& j, const char* key, const std::string& where, double lo, double hi) {
    double d = Number(j, key, where);
    // The separate test against 0 makes a lower bound of 0 exclusive while others are inclusive: a
    // kerb of 0 is refused, a road of exactly 2 m passes.
    if (d <= 0 || d < lo || d > hi)
        throw Fault{"'" + where + key + "' must be " + (lo > 0 ? "from " + Text(lo) : std::string("above 0")) +
                    " to " + Text(hi) + " m"};
    return d;
}

/// A whole number in [lo, hi], or `fault`: JSON's integers may be wider than an int, and are
/// refused rather than cut short.
int Whole(const json& v, int lo, int hi, const std::string& fault) {
    std::int64_t i = 0;
    // The parser stores whole numbers without a minus sign as unsigned, and is_number_integer is
    // true of those as well, so the unsigned case has to be tested first. 4294967297, which would
    // become 1 if cut to 32 bits, is refused here. A number written 12.0 is a float and fails in
    // the last branch.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) throw Fault{fault};
        i = static_cast<std::int64_t>(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        i = v.get<std::int64_t>();
    } else {
        throw Fault{fault};
    }
    if (i < lo || i > hi) throw Fault{fault};
    return static_cast<int>(i);
}

// The size limit holds for each list by itself. An empty list is valid and gives an empty vector;
// whether the entries lie on the lap is left to the caller.
std::vector<double> Numbers(const json& j, const char* key, const std::string& where = "") {
    const json& v = Field(j, key, where);
    if (!v.is_array()) throw Fault{"'" + where + key + "' is not a list"};
    if (v.size() > kMaxMarkers) throw Fault{"'" + where + key + "' holds more than " + std::to_string(kMaxMarkers) + " entries"};
    std::vector<double> out;
    for (const json& e : v) {
        if (!e.is_number() || !std::isfinite(e.get<double>())) throw Fault{"'" + where + key + "' holds a non-number"};
        out.push_back(e.get<double>());
    }
    return out;
}

// Checks each point alone, then each pair of neighbours. It has to finish before Read builds the
// Centreline, so that the spline is only made from finite, bounded and separated points.
void ReadControlPoints(const json& j, CircuitData& c) {
    const json& pts = Field(j, "control_points", "");
    if (!pts.is_array() || pts.size() < 8) throw Fault{"'control_points' needs at least 8 points"};
    if (pts.size() > kMaxControlPoints)
        throw Fault{"'control_points' holds more than " + std::to_string(kMaxControlPoints) + " points"};
    for (size_t i = 0; i < pts.size(); ++i) {
        const json& p = pts[i];
        if (!p.is_array() || p.size() != 3) throw Fault{"control point " + std::to_string(i) + " is not [x, y, z]"};
        double v[3];
        for (size_t k = 0; k < 3; ++k) {
            if (!p[k].is_number() || !std::isfinite(p[k].get<double>()))
                throw Fault{"control point " + std::to_string(i) + " holds a non-number"};
            v[k] = p[k].get<double>();
        }
        // Tested while the values are still doubles, before they are narrowed to the floats that
        // are stored.
        if (std::abs(v[0]) > kMaxCoordinate || std::abs(v[2]) > kMaxCoordinate || std::abs(v[1]) > kMaxHeight)
            throw Fault{"control point " + std::to_string(i) + " lies outside " + Text(kMaxCoordinate) +
                        " m of the origin or " + Text(kMaxHeight) + " m of its height"};
        c.controlPoints.push_back({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
    }
    for (size_t i = 0; i < c.controlPoints.size(); ++i) {
        const Vector3& a = c.controlPoints[i];
        // The circuit is a closed loop, so the last point's neighbour is the first. A file that
        // repeats its first point at the end is therefore refused: with nine points, "control
        // points 8 and 0 coincide".
        const Vector3& b = c.controlPoints[(i + 1) % c.controlPoints.size()];
        // Height is left out, so two points one above the other count as coinciding.
        const double apart = std::hypot(a.x - b.x, a.z - b.z);
        const std::string pair = std::to_string(i) + " and " + std::to_string((i + 1) % c.controlPoints.size());
        if (apart < kMinSpacing) throw Fault{"control points " + pair + " coincide"};
        if (apart > kMaxSpacing)
            throw Fault{"control points " + pair + " lie more than " + Text(kMaxSpacing) + " m apart"};
    }
}

// Fills `c` step by step, so after a Fault it is only partly filled and must be thrown away, as
// ParseCircuit does. The order matters: lap positions need the centreline, node offsets need the
// road width, and the count of speeds needs the nodes.
void Read(const json& j, CircuitData& c) {
    if (!j.is_object()) throw Fault{"not a JSON object"};
    const json& format = Field(j, "format", "");
    // Both bounds are the same number, so only that exact version passes.
    Whole(format, kFormatVersion, kFormatVersion, "'format' is not " + std::to_string(kFormatVersion));
    c.number = Whole(Field(j, "number", ""), 1, kMaxNumber,
                     "'number' is not a whole number from 1 to " + std::to_string(kMaxNumber));
    const json& scene = Field(j, "scene", "");
    if (!scene.is_string() || scene.get<std::string>().empty()) throw Fault{"'scene' is not a name"};
    c.scene = scene.get<std::string>();
    const json& direction = Field(j, "direction", "");
    // A JSON value that is not a string compares unequal to both words, so it ends in this fault
    // without a type check of its own.
    if (direction != "clockwise" && direction != "anticlockwise")
        throw Fault{"'direction' is neither \"clockwise\" nor \"anticlockwise\""};
    c.clockwise = direction == "clockwise";

    ReadControlPoints(j, c);
    const Centreline line(c.controlPoints);
    const double lap = line.length();
    if (line.minSpeed() < kMinSplineSpeed) throw Fault{"the centreline turns back on itself"};
    // Seen from above, east to the right and north up: the points must run the way the file
    // says, or the race would run the other way round (gates, pit lane and line all reversed).
    double twiceArea = 0;  // (m²) positive when the points run anticlockwise
    for (size_t i = 0; i < c.controlPoints.size(); ++i) {
        const Vector3& a = c.controlPoints[i];
        const Vector3& b = c.controlPoints[(i + 1) % c.controlPoints.size()];
        // The shoelace sum over x and z. For the square (0,0), (10,0), (10,10), (0,10) the terms
        // are 0, 100, 100 and 0: 200, twice its area, and positive because it runs anticlockwise.
        // The casts make the products in double, since float would lose digits on large
        // coordinates.
        twiceArea += double(a.x) * b.z - double(b.x) * a.z;
    }
    if ((twiceArea < 0) != c.clockwise)
        throw Fault{std::string("the control points run ") + (c.clockwise ? "anticlockwise" : "clockwise") +
                    ", but 'direction' says " + (c.clockwise ? "clockwise" : "anticlockwise")};
    if (lap < kMinLap || lap > kMaxLap)
        throw Fault{"a lap of " + Text(lap) + " m: not from " + Text(kMinLap) + " to " + Text(kMaxLap) + " m"};
    // Accepts 0 but not the lap length itself, which on a closed lap is the same place as 0. It
    // hands the value back so that a check and an assignment fit in one expression; `what` begins
    // the message.
    auto onLap = [lap](double s, const std::string& what) {
        if (s < 0 || s >= lap)
            throw Fault{what + " (" + Text(s) + " m) lies outside the lap of " + Text(lap) + " m"};
        return s;
    };

    const json& road = Field(j, "road", "");
    c.roadWidth = Bounded(road, "width_m", "road.", kMinRoadWidth, kMaxRoadWidth);
    c.kerbWidth = Bounded(road, "kerb_m", "road.", 0, kMaxKerb);
    c.runoffWidth = Bounded(road, "runoff_m", "road.", 0, kMaxRunoff);

    const json& gates = Field(j, "gates_m", "");
    c.finish = onLap(Number(gates, "Finish", "gates_m."), "gate Finish");
    c.s1 = onLap(Number(gates, "S1", "gates_m."), "gate S1");
    c.s2 = onLap(Number(gates, "S2", "gates_m."), "gate S2");
    // Both gates are compared by their distance from Finish, not by their raw positions. The
    // strict comparison also refuses S1 and S2 at one and the same position.
    if (!(line.Ahead(c.finish, c.s1) > 0 && line.Ahead(c.finish, c.s1) < line.Ahead(c.finish, c.s2)))
        throw Fault{"gates are not in the order Finish, S1, S2"};

    const json& drs = Field(j, "drs_m", "");
    // Only the place on the lap is checked for this pair and for the braking zone below; either
    // number of a pair may be the larger.
    c.drsIn = onLap(Number(drs, "in", "drs_m."), "DRS entry");
    c.drsOut = onLap(Number(drs, "out", "drs_m."), "DRS exit");
    const json& braking = Field(j, "first_braking_m", "");
    c.firstBrakingFrom = onLap(Number(braking, "from", "first_braking_m."), "first braking zone");
    c.firstBrakingTo = onLap(Number(braking, "to", "first_braking_m."), "first braking zone");

    const json& markers = Field(j, "brake_markers_m", "");
    for (double s : Numbers(markers, "first_lap", "brake_markers_m."))
        c.brakeMarkersFirstLap.push_back(onLap(s, "a braking marker"));
    for (double s : Numbers(markers, "later_laps", "brake_markers_m."))
        c.brakeMarkers.push_back(onLap(s, "a braking marker"));

    const json& pit = Field(j, "pit", "");
    const json& side = Field(pit, "side", "pit.");
    if (side != "left" && side != "right") throw Fault{"'pit.side' is neither \"left\" nor \"right\""};
    // 1 stands for right and -1 for left; CircuitToJson turns the sign back into the word.
    c.pit.side = side == "right" ? 1 : -1;
    c.pit.entry = onLap(Number(pit, "entry_m", "pit."), "pit entry");
    c.pit.box = onLap(Number(pit, "box_m", "pit."), "pit box");
    c.pit.exit = onLap(Number(pit, "exit_m", "pit."), "pit exit");
    c.pit.width = Bounded(pit, "width_m", "pit.", kMinPitWidth, kMaxPitWidth);
    // Compared by distance from the pit entry. A box exactly at the exit is refused.
    if (!(line.Ahead(c.pit.entry, c.pit.box) < line.Ahead(c.pit.entry, c.pit.exit)))
        throw Fault{"the pit box is not between the pit entry and exit"};

    const json& nodes = Field(j, "nodes", "");
    if (!nodes.is_array() || nodes.empty()) throw Fault{"the racing line has no nodes"};
    if (nodes.size() > kMaxNodes) throw Fault{"the racing line has more than " + std::to_string(kMaxNodes) + " nodes"};
    for (size_t i = 0; i < nodes.size(); ++i) {
        const json& n = nodes[i];
        if (!n.is_array() || n.size() != 2 || !n[0].is_number() || !n[1].is_number() ||
            !std::isfinite(n[0].get<double>()) || !std::isfinite(n[1].get<double>()))
            throw Fault{"node " + std::to_string(i) + " is not [lap position, offset]"};
        double s = onLap(n[0].get<double>(), "node " + std::to_string(i));
        double d = n[1].get<double>();
        // The offset may reach the road's edge but not the kerb: on a 10 m road, 5 and -5 pass and
        // 5.01 is refused. This relies on roadWidth having been read above.
        if (std::abs(d) > c.roadWidth / 2) throw Fault{"node " + std::to_string(i) + " lies off the road"};
        c.nodes.push_back({s, d});
    }
    const json& speeds = Field(j, "node_speeds", "");
    if (!speeds.is_array()) throw Fault{"'node_speeds' is not a list"};
    if (speeds.size() > kMaxNodes) throw Fault{"'node_speeds' holds more than " + std::to_string(kMaxNodes) + " values"};
    for (const json& v : speeds)
        c.nodeSpeeds.push_back(Whole(v, 1, kMaxNodeSpeed,
                                     "'node_speeds' holds a value that is not whole m/s from 1 to " +
                                         std::to_string(kMaxNodeSpeed)));
    // Every node needs a speed, but extra speeds are accepted and kept, so the two lists may
    // differ in length and nodeSpeeds must not be used to count nodes.
    if (c.nodeSpeeds.size() < c.nodes.size())
        throw Fault{"fewer node speeds (" + std::to_string(c.nodeSpeeds.size()) + ") than nodes (" +
                    std::to_string(c.nodes.size()) + ")"};
}

// To the nearest multiple of `unit`, halves away from zero: 12.3456 with a unit of 0.01 becomes
// 1235 units, or 12.35.
double Round(double v, double unit) { return std::round(v / unit) * unit; }

}  // namespace

Result<CircuitData> ParseCircuit(const std::string& text, const std::string& name) {
    // JSON leaves a repeated key to the reader (this one keeps the last): a file that says two
    // things is refused instead. One set of keys per object being read.
    std::vector<std::set<std::string>> keys;
    std::optional<std::string> repeated;
    json j = json::parse(
        text,
        [&](int, json::parse_event_t event, json& parsed) {
            if (event == json::parse_event_t::object_start) keys.emplace_back();
            if (event == json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
            if (event == json::parse_event_t::key && !keys.empty() && !keys.back().insert(parsed.get<std::string>()).second &&
                !repeated)
                repeated = parsed.get<std::string>().substr(0, 40);
            // True keeps the value in the document; a repeat is only noted here and reported once
            // parsing is done. The first repeat is the one kept, cut to 40 characters to keep the
            // message short.
            return true;
        },
        false);
    // The `false` passed to parse turns its exceptions off, so broken JSON arrives as a discarded
    // value. This must be tested before Read uses `j`.
    if (j.is_discarded()) return Fail("circuit file " + name + ": not valid JSON");
    if (repeated) return Fail("circuit file " + name + ": the key '" + *repeated + "' appears twice in one object");
    CircuitData out;
    try {
        // Only Fault is caught below. Any get added to Read or its helpers must follow a type
        // check, as the present ones do, or the JSON library's own exception would escape to the
        // caller.
        Read(j, out);
    } catch (const Fault& f) {
        return Fail("circuit file " + name + ": " + f.what);
    }
    return out;
}

Result<CircuitData> LoadCircuitFile(const std::string& path) {
    // The type and size first: a FIFO or a device in the folder would block or never end.
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    // A missing file is let through so that the open below fails and reports "cannot be read".
    // status follows symbolic links, so a link to a regular file is accepted. When the type can't
    // be determined, the file is refused here.
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular)
        return Fail("circuit file " + path + ": not a regular file");
    // If the size can't be read, file_size returns the largest uintmax_t, so the file is refused
    // as too large rather than read without a limit.
    if (type == std::filesystem::file_type::regular && std::filesystem::file_size(path, ec) > kMaxFileBytes)
        return Fail("circuit file " + path + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
    // Binary mode keeps line endings as they are, so the hash below covers the file's exact bytes
    // on every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("circuit file " + path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    Result<CircuitData> data = ParseCircuit(text.str(), path);
    // Set only here and only on success; data that comes straight from ParseCircuit has no hash
    // filled in by it.
    if (data) data->sourceHash = HashBytes(text.str());
    return data;
}

// Control points are rounded to 3 decimals (1 mm) and other measures to 2 (1 cm), so reading the
// text back gives the rounded values, not always the ones passed in. sourceHash is not written. A
// key added to Read must be added here too, or the output would be refused as missing it.
std::string CircuitToJson(const CircuitData& c) {
    // Written by hand, one list entry per line, so that a change reads well in a diff.
    std::ostringstream o;
    o.setf(std::ios::fixed);
    auto num = [&o](double v, int decimals) {
        // A stream for each number keeps its precision from carrying over into `o`.
        std::ostringstream t;
        t.setf(std::ios::fixed);
        t.precision(decimals);
        double r = Round(v, std::pow(10.0, -decimals));
        // Rounding has to come before the test for zero: -0.004 at 2 decimals rounds to negative
        // zero, which equals 0 and is replaced by plain 0.0, giving "0.00".
        t << (r == 0 ? 0.0 : r);  // no "-0.00"
        o << t.str();
    };
    auto list = [&](const std::vector<double>& v) {
        o << "[";
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) o << ", ";
            num(v[i], 2);
        }
        o << "]";
    };
    o << "{\n";
    o << "  \"format\": " << kFormatVersion << ",\n";
    o << "  \"number\": " << c.number << ",\n";
    // Going through the JSON library quotes the name and escapes quotes and backslashes in it. -1
    // keeps it on one line and `false` leaves non-ASCII letters as UTF-8. dump throws on text that
    // is not valid UTF-8.
    o << "  \"scene\": " << json(c.scene).dump(-1, ' ', false) << ",\n";
    o << "  \"direction\": \"" << (c.clockwise ? "clockwise" : "anticlockwise") << "\",\n";
    o << "  \"control_points\": [\n";
    for (size_t i = 0; i < c.controlPoints.size(); ++i) {
        const Vector3& p = c.controlPoints[i];
        o << "    [";
        num(p.x, 3);
        o << ", ";
        num(p.y, 3);
        o << ", ";
        num(p.z, 3);
        // JSON allows no comma after the last entry, so it is left out there; the nodes below do
        // the same.
        o << "]" << (i + 1 < c.controlPoints.size() ? "," : "") << "\n";
    }
    o << "  ],\n";
    o << "  \"road\": {\"width_m\": ";
    num(c.roadWidth, 2);
    o << ", \"kerb_m\": ";
    num(c.kerbWidth, 2);
    o << ", \"runoff_m\": ";
    num(c.runoffWidth, 2);
    o << "},\n";
    o << "  \"gates_m\": {\"Finish\": ";
    num(c.finish, 2);
    o << ", \"S1\": ";
    num(c.s1, 2);
    o << ", \"S2\": ";
    num(c.s2, 2);
    o << "},\n";
    o << "  \"drs_m\": {\"in\": ";
    num(c.drsIn, 2);
    o << ", \"out\": ";
    num(c.drsOut, 2);
    o << "},\n";
    o << "  \"first_braking_m\": {\"from\": ";
    num(c.firstBrakingFrom, 2);
    o << ", \"to\": ";
    num(c.firstBrakingTo, 2);
    o << "},\n";
    o << "  \"brake_markers_m\": {\"first_lap\": ";
    list(c.brakeMarkersFirstLap);
    o << ", \"later_laps\": ";
    list(c.brakeMarkers);
    o << "},\n";
    o << "  \"pit\": {\"side\": \"" << (c.pit.side > 0 ? "right" : "left") << "\", \"entry_m\": ";
    num(c.pit.entry, 2);
    o << ", \"box_m\": ";
    num(c.pit.box, 2);
    o << ", \"exit_m\": ";
    num(c.pit.exit, 2);
    o << ", \"width_m\": ";
    num(c.pit.width, 2);
    o << "},\n";
    o << "  \"nodes\": [\n";
    for (size_t i = 0; i < c.nodes.size(); ++i) {
        o << "    [";
        num(c.nodes[i][0], 2);
        o << ", ";
        num(c.nodes[i][1], 2);
        o << "]" << (i + 1 < c.nodes.size() ? "," : "") << "\n";
    }
    o << "  ],\n";
    o << "  \"node_speeds\": [";
    // Whole numbers, written unrounded on one line, including any beyond the number of nodes.
    for (size_t i = 0; i < c.nodeSpeeds.size(); ++i) o << (i ? ", " : "") << c.nodeSpeeds[i];
    o << "]\n}\n";
    return o.str();
}

}  // namespace torvex::circuits
