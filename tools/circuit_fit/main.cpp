// torvex-circuit-fit: authors the circuit files of data/circuits/ from the reference maps.
//
//   torvex-circuit-fit --maps ../shared/tracks --out data/circuits [--only N]... [--preview DIR]
//   torvex-circuit-fit --map ../shared/tracks/06-Monaco.geojson --number 6 --out FILE
//   torvex-circuit-fit --street --number 22 --out FILE
//
// The maps are read here only: what is written is the project's own control points and layout.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "track/racing_line.h"
#include "circuit_fit/author.h"
#include "circuit_fit/preview.h"
#include "circuit_fit/venues.h"

namespace {

using namespace torvex;
using namespace torvex::circuit_fit;

// Builds names such as "06-Monaco.json" from number 6, scene "Monaco" and ".json". The zero
// padding matters for input too: a --maps run finds each .geojson by this same pattern.
std::string FileName(const Venue& v, const char* ext) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", v.number);
    return prefix + std::string(v.scene) + ext;
}

// Takes one venue from outline to written file. False means the map could not be read or the
// output stream failed; the caller turns that into the exit code.
bool AuthorOne(const Venue& venue, const std::string& mapPath, const std::string& outPath, const std::string& preview) {
    Polyline outline;
    // Venue 22 takes its outline from code, so mapPath goes unused here, even in a --maps run.
    if (venue.number == 22) {
        outline = StreetPlan();
    } else {
        std::string error;
        if (!ReadMap(mapPath, outline, error)) {
            std::cerr << "torvex-circuit-fit: " << error << "\n";
            return false;
        }
    }
    AuthorReport report;
    // An empty speed list is valid: Author then spaces the nodes by bend radius alone and leaves
    // the correlation at -2.
    auto data = Author(venue, outline, SpeedForNode::BuiltInSpeeds(venue.scene), report);
    std::ofstream out(outPath, std::ios::binary);
    out << circuits::CircuitToJson(data);
    // Catches a failed open as well, since writing to an unopened stream leaves it in a failed
    // state.
    if (!out) {
        std::cerr << "torvex-circuit-fit: cannot write " << outPath << "\n";
        return false;
    }
    if (!preview.empty()) WritePreview(data, preview + "/" + FileName(venue, ".svg"), report.outline);
    std::printf("%2d %-14s fit radius %5.1f m, eased %3d times  nodes %3zu  min radius %5.1f m  close pairs %3d  grade %4.1f %%  lap %5.1f s", venue.number,
                venue.scene, report.fittedRadius, report.relaxIterations, data.nodes.size(), report.minRadius, report.closePairs, report.maxGrade * 100,
                report.lapSeconds);
    // A real correlation lies between -1 and 1, so -2 can only mean that there was no table to
    // compare with.
    if (report.correlation > -2) std::printf("  correlation %.3f", report.correlation);
    std::printf("\n");
    return true;
}

}  // namespace

// Exit codes: 0 when all went well, 1 when a circuit failed, 2 for bad arguments.
int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    std::string maps, map, out, preview;
    std::vector<int> only;
    int number = 0;
    bool street = false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Moves i on to the option's value, so the loop does not parse that value as an option. An
        // option at the very end yields an empty string, which for --out is caught below.
        auto value = [&]() -> std::string { return i + 1 < a.size() ? a[++i] : std::string(); };
        if (a[i] == "--maps") maps = value();
        else if (a[i] == "--map") map = value();
        else if (a[i] == "--out") out = value();
        else if (a[i] == "--preview") preview = value();
        else if (a[i] == "--only") only.push_back(std::atoi(value().c_str()));
        else if (a[i] == "--number") number = std::atoi(value().c_str());
        else if (a[i] == "--street") street = true;
        else {
            std::cerr << "usage: torvex-circuit-fit --maps DIR --out DIR [--only N]... [--preview DIR]\n"
                         "       torvex-circuit-fit --map FILE --number N --out FILE\n"
                         "       torvex-circuit-fit --street --number 22 --out FILE\n";
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "torvex-circuit-fit: --out is needed\n";
        return 2;
    }
    // Batch mode wins over --map, --number and --street, and here --out is a directory rather than
    // a file.
    if (!maps.empty()) {
        bool ok = true;
        for (const Venue& v : Venues()) {
            if (!only.empty() && std::find(only.begin(), only.end(), v.number) == only.end()) continue;
            // AuthorOne stands left of && so that one failure does not stop the remaining venues;
            // the other way round, they would be skipped.
            ok = AuthorOne(v, maps + "/" + FileName(v, ".geojson"), out + "/" + FileName(v, ".json"), preview) && ok;
        }
        return ok ? 0 : 1;
    }
    const Venue* v = VenueByNumber(number);
    // Without --number, the lookup runs with 0. --street goes only with 22, the one venue for
    // which AuthorOne needs no map.
    if (!v || (map.empty() && !street) || (street && number != 22)) {
        std::cerr << "torvex-circuit-fit: give --map FILE (or --street for 22) and --number 1..29\n";
        return 2;
    }
    return AuthorOne(*v, map, out, preview) ? 0 : 1;
}
