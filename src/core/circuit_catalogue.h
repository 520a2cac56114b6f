#pragma once
// The 29 circuits: selection number, scene name, championship calendar number, challenge
// track identifier, leaderboard setting and whether the AI brings its own node speeds.
// One read-only table; every screen that needs a circuit looks it up here.

#include <optional>
#include <span>
#include <string_view>

namespace torvex {

struct Circuit {
    int number;                           ///< 1..29, the order of circuit selection
    std::string_view scene;               ///< scene name, as loaded and reported
    std::string_view selectionSprite;     ///< circuit picture in circuit selection
    std::string_view selectionBackground; ///< its background picture
    int calendar;                         ///< 1..21 in the championship, 0 when not in it
    std::string_view championshipSprite;  ///< empty when not in the championship
    std::string_view challengeTrack;      ///< the race web service's name; empty when none
    std::string_view leaderboardSetting;  ///< setting holding the time-trial leaderboard id; empty when none
    bool builtInNodeSpeeds;               ///< the AI replaces the scene's node speeds
};

class CircuitCatalogue {
public:
    static constexpr int kCount = 29;
    static constexpr int kCalendarRounds = 21;

    static std::span<const Circuit> All();
    /// Circuit selection: numbers 1..29.
    static const Circuit* BySelection(int number);
    /// The championship: calendar numbers 1..21.
    static const Circuit* ByCalendar(int calendar);
    /// A challenge's track identifier, compared exactly (case and all).
    static const Circuit* ByChallengeTrack(std::string_view track);
    static const Circuit* BySceneName(std::string_view scene);
    /// The leaderboard setting of a circuit scene; nothing when it has none.
    static std::optional<std::string_view> LeaderboardSetting(std::string_view scene);
};

}  // namespace torvex
