#pragma once
// On the player's car: finds the running circuit's time-trial leaderboard identifier.

#include <string>

#include "platform/engine/component.h"

namespace torvex {

class TimesTimetrial : public Component {
public:
    std::string circuit;  ///< the running scene's name
    std::string key;      ///< the leaderboard identifier; empty when the circuit has none

    void Start() override;
    const std::string& GetKey() const { return key; }
};

}  // namespace torvex
