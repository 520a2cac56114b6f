#pragma once
// The challenge's lap reports: every lap the player's car completes in a challenge is posted to
// the race web service, a new best or not, each report on its own routine that ends when its
// request does. The car only announces its laps; this sends them.

#include "core/race_setup.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace torvex {

class RaceCar;

class ChallengeLaps : public Component {
public:
    RaceCar* car = nullptr;    ///< required: the player's car, whose laps are reported
    ChallengeEntry challenge;  ///< who they are reported for, sent as it is

    void Start() override;

private:
    /// Starts the report routine for a lap of `time` ms; a routine that cannot start is logged
    /// and the race goes on.
    void reportTimeAPI(long long time);
    Routine PublishTime(long long time);
};

}  // namespace torvex
