#include "online/challenge_laps.h"

#include <exception>
#include <string>

#include "online/race_web_service.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "track/race_car.h"

namespace torvex {

void ChallengeLaps::Start() {
    TORVEX_ASSERT(car, "the challenge's lap reports know the player's car");
    // Milliseconds as the lap report has always sent them: single precision, truncated.
    car->onLap.AddListener(
        [this](const LapDone& lap) { reportTimeAPI(static_cast<long long>(lap.lapTime * 1000.0f)); });
}

void ChallengeLaps::reportTimeAPI(long long ms) {
    try {
        StartRoutine(PublishTime(ms));
    } catch (const std::exception& e) {
        Log::Write(std::string("Lap report not started: ") + e.what());
    }
}

Routine ChallengeLaps::PublishTime(long long ms) {
    Log::Write("Report Time: " + std::to_string(ms));
    RaceWebService* service = RaceWeb();
    if (!service) {
        Log::Write("Lap report not sent: no race web service");
        co_return;
    }
    // The answer isn't read: a lost report is lost, and the client has logged why.
    auto request =
        service->PostLapReport({challenge.id, challenge.track, challenge.username, challenge.userNumber, ms});
    co_await *request;
}

}  // namespace torvex
