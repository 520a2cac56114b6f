/*
 * Builds the results as one HTML string, from top to bottom, without I/O or kept state. A constant
 * head comes first, then the running challenge with its best laps or a notice that there is none,
 * then the past challenges and the closing tags. Both tables share one row builder that escapes
 * its cells. Nothing is sorted or filtered here: rows appear in the order given.
 */
#include "raceweb/results_page.h"

#include <cstdio>

#include "raceweb/text.h"

namespace torvex::raceweb {
namespace {

// Leaves html, body and main open; ResultsPage closes them at its end. The header row is a table's
// first child, so nth-child(2) colours the first data row, in both tables.
constexpr const char* kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Torvex challenge results</title>
<style>
body { font-family: system-ui, sans-serif; background: #14171c; color: #e8eaed; margin: 0; padding: 2rem; }
main { max-width: 44rem; margin: 0 auto; }
h1 { font-size: 1.8rem; margin: 0 0 .3rem; }
h2 { font-size: 1.2rem; margin: 2rem 0 .6rem; color: #f2c14e; }
p.track { margin: 0; color: #9aa4b1; }
table { width: 100%; border-collapse: collapse; }
th, td { text-align: left; padding: .45rem .6rem; border-bottom: 1px solid #2a2f37; }
th { color: #9aa4b1; font-weight: 600; }
.time { font-variant-numeric: tabular-nums; text-align: right; }
tr:nth-child(2) td { color: #f2c14e; }
p.none { color: #9aa4b1; }
td.verified { color: #6fcf7f; }
p.rule { margin: .2rem 0 0; color: #9aa4b1; font-size: .9rem; }
</style>
</head>
<body>
<main>
)";

// `verified` has three states: absent adds no cell, false an empty one, true the mark. That keeps
// rows as wide as their headers, five cells for best laps and four for past challenges.
void Row(std::string& out, std::initializer_list<std::string> cells, std::string_view timeCell,
         std::optional<bool> verified = std::nullopt) {
    out += "<tr>";
    for (const std::string& cell : cells) out += "<td>" + HtmlEscape(cell) + "</td>";
    out += "<td class=\"time\">" + HtmlEscape(timeCell) + "</td>";
    if (verified) out += *verified ? "<td class=\"verified\">&#10003; verified</td>" : "<td></td>";
    out += "</tr>\n";
}

}  // namespace

// 125042 gives 125042 / 60000 = 2, then 5042 / 1000 = 5, then 42, so "2:5.042". The casts match
// %lld whatever type int64_t is on the platform.
std::string LapTimeText(int64_t ms) {
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms % 60000 / 1000), static_cast<long long>(ms % 1000));
    return text;
}

std::string ResultsPage(const std::optional<Challenge>& current, const std::vector<Lap>& bestLaps,
                        const std::vector<PastChallenge>& past, LapsCounted counted) {
    std::string out = kHead;
    if (current) {
        out += "<h1>" + HtmlEscape(current->id) + "</h1>\n";
        out += "<p class=\"track\">Track: " + HtmlEscape(current->track) + "</p>\n";
        out += "<h2>Best laps</h2>\n";
        // `counted` only adds this sentence; the caller must pass laps already chosen by that
        // rule.
        if (counted == LapsCounted::Verified)
            out += "<p class=\"rule\">Only laps whose replay the service has verified count.</p>\n";
        if (bestLaps.empty()) {
            out += "<p class=\"none\">No lap yet.</p>\n";
        } else {
            out += "<table>\n<tr><th>#</th><th>Driver</th><th>Number</th><th class=\"time\">Lap</th>"
                   "<th>Replay</th></tr>\n";
            int place = 0;
            for (const Lap& lap : bestLaps)
                Row(out, {std::to_string(++place), lap.username, lap.userNumber}, LapTimeText(lap.timeMs), lap.verified);
            out += "</table>\n";
        }
    } else {
        out += "<h1>No challenge running</h1>\n";
    }
    out += "<h2>Past challenges</h2>\n";
    if (past.empty()) {
        out += "<p class=\"none\">None yet.</p>\n";
    } else {
        out += "<table>\n<tr><th>Challenge</th><th>Track</th><th>Winner</th><th class=\"time\">Lap</th></tr>\n";
        for (const PastChallenge& p : past) {
            // Left unescaped because Row escapes it; doing both would show "&amp;" to the reader.
            // Without a winner the time cell stays empty.
            std::string winner = p.winner ? p.winner->username + " - " + p.winner->userNumber : "nobody";
            Row(out, {p.challenge.id, p.challenge.track, winner}, p.winner ? LapTimeText(p.winner->timeMs) : "");
        }
        out += "</table>\n";
    }
    out += "</main>\n</body>\n</html>\n";
    return out;
}

}  // namespace torvex::raceweb
