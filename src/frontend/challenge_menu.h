#pragma once
// The online challenge screen: fetches the race web service's current challenge and shows it,
// keeps the player's name and player number, and joins the challenge on its circuit.

#include <optional>
#include <string>

#include "online/race_web_service.h"
#include "platform/engine/component.h"

namespace torvex {

class GameObject;
class InputField;
class Text;
class Toggle;

class ChallengeMenu : public Component {
public:
    Text* id = nullptr;              ///< "ID: " and the player number
    InputField* username = nullptr;  ///< the player's name
    Text* challenge_id = nullptr;    ///< "Name: " and the challenge's name
    Text* track = nullptr;           ///< "Track: " and its challenge track identifier
    Text* best_username = nullptr;   ///< who holds the record, " - ", their number
    Text* best_time = nullptr;       ///< the record as lap time text
    GameObject* loading_text = nullptr;  ///< shown until the challenge has arrived
    Toggle* ghost = nullptr;             ///< race against the record holder's lap as a ghost
    std::string replays;                 ///< the replays folder the record's ghost is saved in
    Text* joinNotice = nullptr;  ///< why Join did nothing, until the name changes; may be unset

    static constexpr const char* kNoName = "Type your name first";
    static constexpr const char* kNoChallenge = "The challenge has not arrived yet";

    /// Fetches the challenge, and shows the player number (drawn once and stored) and name.
    void Start() override;

    /// Stores the challenge keys and loads its circuit; without a challenge or a name, nothing
    /// but the reason on screen.
    void Join();
    /// The challenge results page, in the system browser.
    void SeeResults();
    void Back();
    /// One fixed lap report without the key; nothing waits for its answer.
    void sendDataTest();

    /// Loads the circuit whose challenge track identifier is exactly `track`; nothing (and a
    /// log line) when no circuit has it.
    void LoadScene(const std::string& track);

    /// Holds `data` and shows it, as the fetch does with the service's reply. A record whose
    /// `time` is not a whole, non-negative number of milliseconds is refused with a log line and
    /// changes nothing. True when held.
    bool ShowChallenge(ChallengeData data);
    /// The ghost toggle's handler: stores the choice (kChallengeGhost) and, when it is on,
    /// fetches the record holder's lap to race against.
    void SetGhost(bool on);
    /// Saves `replay`, the record's replay as the service sent it, as the held challenge's
    /// ghost (ChallengeGhostFile in `replays`), replacing the one before. Bytes that are no
    /// replay file are refused with a log line. True when saved.
    bool SaveGhost(std::string_view replay);

    /// The challenge held, or none while loading or after a failed fetch.
    const std::optional<ChallengeData>& held() const { return challenge; }

private:
    Routine FetchChallenge();
    Routine FetchGhost();

    float time = 0;  ///< (s) the record's best lap
    std::optional<ChallengeData> challenge;
};

}  // namespace torvex
