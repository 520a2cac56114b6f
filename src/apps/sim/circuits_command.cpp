/*
 * Checks each catalogue circuit and prints the reports as a table or as one JSON array. The
 * reports are all gathered before the first one is printed, with an in-memory preference store
 * installed while the checks run. Both output forms share one loop, which also folds each report's
 * ok() into the exit code.
 */
#include "apps/sim/circuits_command.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>

#include "apps/sim/args.h"
#include "core/circuit_catalogue.h"
#include "platform/prefs/player_prefs.h"
#include "scenes/circuits/circuit_checks.h"
#include "scenes/circuits/circuit_scenes.h"

namespace torvex::sim {
namespace {

// Nearest multiple of unit: 1234.56 with unit 0.1 becomes 12346 units, about 1234.6.
double Round(double v, double unit) { return std::round(v / unit) * unit; }

std::string Join(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ",") + n;
    // An empty list shows as "-", so the column is never blank.
    return s.empty() ? "-" : s;
}

const char* YesNo(bool b) { return b ? "yes" : "NO"; }

/// `name` padded to `width` characters as shown (UTF-8: "GranBretaña" is 11 wide, 12 bytes).
std::string Padded(const std::string& name, size_t width) {
    size_t shown = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes of "ñ"
    // add one. A printf width counts bytes and would pad such a name one column short.
    for (unsigned char ch : name) shown += (ch & 0xC0) != 0x80;
    return name + std::string(width > shown ? width - shown : 0, ' ');
}

}  // namespace

int CircuitsCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    Args args(words);
    bool json = args.TakeFlag("--json");
    // TakeFlag sets no error and removes one occurrence, so the message names the first leftover
    // word, which may be a second --json.
    if (!args.error().empty() || !args.rest().empty()) {
        err << "torvex-sim circuits: unexpected '" << (args.rest().empty() ? args.error() : args.rest().front()) << "'\n";
        return 2;
    }
    // The scenes read preferences when they start: a store of their own, in memory.
    PreferenceStore store = PreferenceStore::InMemory();
    // Installed before the first check, and declared after the store so that it is destroyed
    // first.
    ScopedPlayerPrefs usePrefs(store);

    std::vector<circuits::CircuitReport> reports;
    for (const Circuit& c : CircuitCatalogue::All())
        reports.push_back(circuits::CheckCircuit(c.number, c.scene, circuits::CircuitFilePath(c.number, c.scene)));

    bool allOk = true;
    nlohmann::json rows = nlohmann::json::array();
    char line[400];
    if (!json) {
        // These widths mirror the row format in the loop below; a column changed in one has to
        // change in the other.
        std::snprintf(line, sizeof line, "%-3s %-14s %8s %5s %7s %6s %-14s %6s %4s %6s %6s %6s %6s %s\n", "No", "Scene",
                      "Length", "Nodes", "Rmin", "Width", "Gates", "DRS", "Pit", "OnRoad", "Reach", "Miss", "Lap", "OK");
        out << line;
    }
    for (const auto& r : reports) {
        // Done ahead of both continue statements, so a report counts toward the exit code however
        // it is printed.
        allOk = allOk && r.ok();
        if (json) {
            rows.push_back({{"number", r.number},
                            {"scene", r.scene},
                            {"length_m", Round(r.lengthM, 0.1)},
                            {"nodes", r.nodes},
                            {"min_radius_m", Round(r.minRadiusM, 0.1)},
                            {"road_width_m", Round(r.roadWidthM, 0.1)},
                            {"gates", r.gates},
                            {"drs_length_m", Round(r.drsLengthM, 0.1)},
                            {"pit_lane_ok", r.pitLaneOk},
                            {"nodes_on_road", r.nodesOnRoad},
                            {"nodes_reachable", r.nodesReachable},
                            {"max_miss_m", Round(r.maxMissM, 0.01)},
                            {"ok", r.ok()}});
            continue;
        }
        // A circuit with a fault gets this one line in place of its table row.
        if (!r.fault.empty()) {
            out << r.number << " " << r.scene << ": " << r.fault << "\n";
            continue;
        }
        std::snprintf(line, sizeof line, "%-3d %s %8.1f %5d %7.1f %6.1f %-14s %6.1f %4s %6s %6s %6.2f %6.1f %s\n",
                      r.number, Padded(r.scene, 14).c_str(), r.lengthM, r.nodes, r.minRadiusM, r.roadWidthM, Join(r.gates).c_str(),
                      r.drsLengthM, YesNo(r.pitLaneOk), YesNo(r.nodesOnRoad), YesNo(r.nodesReachable), r.maxMissM,
                      r.lapSeconds, r.ok() ? "ok" : "FAIL");
        out << line;
        for (const auto& p : r.problems) out << "    " << p << "\n";
    }
    if (json) {
        // Written once after the loop, so the output is a single JSON document.
        out << rows.dump(2) << "\n";
    } else {
        // The correlation, like the lap time and the problem list, appears in the text form only.
        for (const auto& r : reports)
            if (r.builtInCorrelation) {
                std::snprintf(line, sizeof line, "%s: built-in node speeds against the curvature's: r = %.3f\n",
                              r.scene.c_str(), *r.builtInCorrelation);
                out << line;
            }
    }
    return allOk ? 0 : 1;
}

}  // namespace torvex::sim
