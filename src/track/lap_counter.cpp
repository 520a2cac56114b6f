/*
 * Counts a lap when the finish line directly follows the second sector among the known gates.
 */
#include "track/lap_counter.h"

#include "core/names.h"

namespace torvex {

LapCounter::Pass LapCounter::Enter(std::string_view gate) {
    Pass pass;
    if (gate == gates::kFinish) {
        pass.finishLine = true;
        pass.lapDone = check_ == 2;
        // Copied before the reset below, which would lose the lap's time.
        pass.lapClock = lapClock_;
        if (pass.lapDone) ++laps_;
        check_ = 0;
        lapClock_ = 0;
    } else if (gate == gates::kSector1) {
        check_ = 1;
    } else if (gate == gates::kSector2) {
        check_ = 2;
    } else {
        return pass;
    }
    raceStamp_ = raceClock_;
    lapStamp_ = lapClock_;
    return pass;
}

}  // namespace torvex
