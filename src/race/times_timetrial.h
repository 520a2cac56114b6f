#pragma once
// On the player's car: finds the running circuit's time-trial leaderboard identifier, and in
// time trial keeps the circuit's best lap in the store (the circuit selection shows it).

#include <string>
#include <string_view>

#include "platform/engine/component.h"

namespace torvex {

class PreferenceStore;

class TimesTimetrial : public Component {
public:
    std::string circuit;  ///< the running scene's name
    std::string key;      ///< the leaderboard identifier; empty when the circuit has none

    void Start() override;
    const std::string& GetKey() const { return key; }

    /// (s) the circuit `scene`'s best time-trial lap in `store`; 0 for none.
    static float StoredBest(const PreferenceStore& store, std::string_view scene);
};

}  // namespace torvex
