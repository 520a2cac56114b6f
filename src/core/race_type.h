#pragma once
// The race mode, stored under "TipoCarrera".

namespace torvex {

struct RaceType {
    enum : int {
        Race = 1,
        TimeTrial = 2,
        Championship = 3,
        TimeTrialMulti = 4,
        RaceMulti = 5,
        Challenge = 6,
    };
};

}  // namespace torvex
