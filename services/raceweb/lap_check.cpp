/*
 * Proves a claimed lap by running the replay's race again and comparing the result with the claim.
 * CheckLapReplay goes from cheap to costly: it decodes the replay, compares challenge, track,
 * driver and circuit, and only then simulates. Each step returns at the first mismatch with a text
 * for the sender, so later steps can rely on what earlier ones established.
 */
#include "raceweb/lap_check.h"

#include <memory>
#include <string>

#include "core/circuit_catalogue.h"
#include "platform/settings/settings.h"
#include "raceweb/results_page.h"
#include "replay/replay.h"
#include "scenes/replay_run.h"

namespace torvex::raceweb {
namespace {

std::string Quoted(std::string_view text) {
    // Appended, not `"\"" + std::string(...)`: GCC 12 warns falsely of overlap there in the
    // sanitized build.
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
}

/// The time the game reports for a lap of `lapTime` seconds: single precision, truncated.
int64_t ReportedMs(float lapTime) { return static_cast<int64_t>(static_cast<long long>(lapTime * 1000.0f)); }

}  // namespace

void PrepareLapChecks() { (void)Settings::Current(); }

Status CheckLapReplay(const Lap& claim, std::string_view bytes) {
    // The frame limit goes to the decoder, so an overlong replay fails before any simulation.
    Result<Replay> replay = DecodeReplay(bytes, kMaxCheckedFrames);
    if (!replay) return Fail(replay.error());
    const RaceSetup& setup = replay->setup;
    if (setup.type != RaceType::Challenge) return Fail("the replay is not of a challenge race");
    if (setup.challenge.id != claim.challengeId)
        return Fail("the replay is of challenge " + Quoted(setup.challenge.id) + ", not " + Quoted(claim.challengeId));
    if (setup.challenge.track != claim.track)
        return Fail("the replay is of track " + Quoted(setup.challenge.track) + ", not " + Quoted(claim.track));
    if (setup.challenge.username != claim.username || setup.challenge.userNumber != claim.userNumber)
        return Fail("the replay was driven by " + Quoted(setup.challenge.username + " - " + setup.challenge.userNumber) +
                    ", not by " + Quoted(claim.username + " - " + claim.userNumber));
    // Looked up by the claim's track, which by now equals the replay's.
    const Circuit* circuit = CircuitCatalogue::ByChallengeTrack(claim.track);
    if (!circuit) return Fail("track " + Quoted(claim.track) + " has no circuit");
    if (replay->scene != circuit->scene)
        return Fail("the replay was raced on " + Quoted(replay->scene) + ", not on " + Quoted(circuit->scene));
    // Laps count from 1; a lower number means that no lap is named.
    if (replay->lap < 1) return Fail("the replay is kept for no lap");

    Result<std::unique_ptr<ReplayRun>> run = ReplayRun::Open(*replay);
    if (!run) return Fail(run.error());
    (*run)->RunToEnd();
    const std::vector<LapDone>& laps = (*run)->laps();
    // Stays null when the simulated race never finishes the lap that the replay names.
    const LapDone* lap = nullptr;
    for (const LapDone& done : laps)
        if (done.lap == replay->lap) lap = &done;
    if (!lap) return Fail("the replay's race completes no lap " + std::to_string(replay->lap) + " (it completes " +
                          std::to_string(laps.size()) + ")");
    if (lap->circuit != circuit->number)
        return Fail("the lap was driven on circuit " + std::to_string(lap->circuit) + ", not on " +
                    std::to_string(circuit->number));
    // Both times are compared as whole milliseconds, after the same truncation: 83.4567 s becomes
    // 83456, so differences below a millisecond do not refuse a lap.
    const int64_t ms = ReportedMs(lap->lapTime);
    if (ReportedMs(replay->lapTime) != ms)
        return Fail("the replay says its lap took " + LapTimeText(ReportedMs(replay->lapTime)) +
                    ", its race runs it in " + LapTimeText(ms));
    // The claim must match exactly; a lap simulated at 83456 ms does not prove a claim of 83455.
    if (ms != claim.timeMs)
        return Fail("the lap re-simulated to " + LapTimeText(ms) + ", not the claimed " + LapTimeText(claim.timeMs));
    return Ok();
}

}  // namespace torvex::raceweb
