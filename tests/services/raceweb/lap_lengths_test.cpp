// The service's lap lengths against the circuit files they come from: a circuit redrawn in
// its file must be measured into the table again.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/circuit_catalogue.h"
#include "raceweb/lap_lengths.h"
#include "scenes/circuits/centreline.h"
#include "scenes/circuits/circuit_file.h"

namespace torvex::raceweb {
namespace {

// Checks both directions: a circuit file whose track has no length fails inside the loop, and a
// catalogue track without a file shows as a lower count at the end.
TEST(LapLengths, EveryChallengeTrackWithinOnePercentOfItsCircuitFile) {
    int measured = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TORVEX_CIRCUITS_DIR)) {
        if (entry.path().extension() != ".json") continue;
        Result<circuits::CircuitData> data = circuits::LoadCircuitFile(entry.path().string());
        ASSERT_TRUE(data) << data.error();
        const Circuit* circuit = CircuitCatalogue::BySceneName(data->scene);
        ASSERT_NE(circuit, nullptr) << entry.path();
        if (circuit->challengeTrack.empty()) continue;
        double length = circuits::Centreline(data->controlPoints).length();
        std::optional<double> table = LapLengthM(circuit->challengeTrack);
        if (!table) {
            // Records the failure and goes on, so one run can name several tracks that lack a
            // length. Such a track is not counted, so the final comparison fails too.
            ADD_FAILURE() << "no lap length for " << circuit->challengeTrack << " (" << length << " m)";
            continue;
        }
        // The tolerance follows the measured length: 30 m for a circuit of 3,000 m.
        EXPECT_NEAR(*table, length, length * 0.01) << circuit->challengeTrack;
        ++measured;
    }
    int tracks = 0;
    for (const Circuit& circuit : CircuitCatalogue::All()) tracks += circuit.challengeTrack.empty() ? 0 : 1;
    EXPECT_EQ(measured, tracks) << "a challenge track without a circuit file";
}

TEST(LapLengths, MinimumIsTheLengthAt90MetresPerSecondRoundedUp) {
    std::optional<double> length = LapLengthM("MonacoGP");
    ASSERT_TRUE(length);
    std::optional<int64_t> min = MinLapMs("MonacoGP");
    ASSERT_TRUE(min);
    // The two bounds together pin the rounding up: for 3,000 m the quotient is 33,333.3 ms, so
    // only 33,334 passes both.
    EXPECT_GE(static_cast<double>(*min), *length / 90.0 * 1000.0);
    EXPECT_LT(static_cast<double>(*min) - 1, *length / 90.0 * 1000.0);
    EXPECT_FALSE(MinLapMs("Monaco"));  // scene names are not track identifiers
}

}  // namespace
}  // namespace torvex::raceweb
