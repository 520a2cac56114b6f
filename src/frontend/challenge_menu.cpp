/*
 * Runs the challenge screen: it fetches a challenge from the race web service, shows it, and hands
 * the player's entry to the race through the preference store. Start() launches FetchChallenge(),
 * whose parsed reply passes through ShowChallenge() into `challenge` and `time`; until then Join()
 * only gives a notice and the ghost toggle only stores its setting. With the toggle on,
 * FetchGhost() downloads the record lap and SaveGhost() writes it under a name built from the
 * challenge's id. Join() stores the race keys first, then loads the circuit's scene.
 */
#include "frontend/challenge_menu.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/circuit_catalogue.h"
#include "core/names.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "core/replay_files.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"
#include "platform/settings/settings.h"
#include "platform/ui/widgets.h"
#include "race/lap_time_text.h"

namespace torvex {
namespace {

constexpr int kFirstPlayerNumber = 1000;
constexpr int kPlayerNumberEnd = 9999;  // exclusive

/// A record's best lap (ms, decimal text) in seconds; nothing for anything but a finite,
/// non-negative number.
std::optional<float> BestLapSeconds(const std::string& ms) {
    double value = 0;
    auto [end, error] = std::from_chars(ms.data(), ms.data() + ms.size(), value);
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // "83456 ms", while "83456" gives 83.456 s. Empty text comes back as an error, and "inf" and
    // "nan", which it does parse, fall to isfinite.
    if (error != std::errc() || end != ms.data() + ms.size() || !std::isfinite(value) || value < 0) return std::nullopt;
    return static_cast<float>(value) / 1000.0f;
}

}  // namespace

void ChallengeMenu::Start() {
    StartRoutine(FetchChallenge());
    auto& prefs = PlayerPrefs();
    if (!prefs.HasKey(prefkeys::kChallengeUserId)) {
        // Drawn once: the number stays the player's on every later visit.
        const int number = runtime().random().Range(kFirstPlayerNumber, kPlayerNumberEnd);
        prefs.SetString(prefkeys::kChallengeUserId, std::to_string(number));
    }
    if (id) id->text = "ID: " + prefs.GetString(prefkeys::kChallengeUserId);
    if (username && prefs.HasKey(prefkeys::kChallengeUsername))
        username->SetText(prefs.GetString(prefkeys::kChallengeUsername));
    if (ghost) {
        // Restored without notifying and before the listener is attached, so opening the screen
        // neither rewrites the setting nor starts a download.
        ghost->SetIsOnWithoutNotify(prefs.GetInt(prefkeys::kChallengeGhost) == 1);
        ghost->onValueChanged.AddListener([this](bool on) { SetGhost(on); });
    }
    if (joinNotice) {
        joinNotice->text = "";
        if (username) username->onValueChanged.AddListener([this](const std::string&) { joinNotice->text = ""; });
    }
}

void ChallengeMenu::SetGhost(bool on) {
    PlayerPrefs().SetInt(prefkeys::kChallengeGhost, on ? 1 : 0);
    // Switched on before the challenge has arrived, nothing is fetched here: FetchChallenge()
    // looks at the toggle once the challenge is shown.
    if (on && challenge) StartRoutine(FetchGhost());
}

Routine ChallengeMenu::FetchGhost() {
    RaceWebService* service = RaceWeb();
    if (!service) {
        Log::Write("Record ghost not fetched: no race web service");
        co_return;
    }
    if (!challenge) co_return;
    // A copy, since `challenge` can be replaced while the routine is suspended below.
    const std::string id = challenge->challenge_id;
    auto request = service->GetRecordReplay();
    co_await *request;
    if (request->status() == 404) {
        Log::Write("Record ghost: the service holds no verified replay of the record");
        co_return;
    }
    if (!request->ok()) co_return;  // the client has logged why
    // The challenge may have changed while the replay came; it is saved only for its own.
    if (challenge && challenge->challenge_id == id) SaveGhost(request->body());
}

bool ChallengeMenu::SaveGhost(std::string_view replay) {
    // Only the magic is looked at here: whoever races against it reads the whole file and
    // refuses a damaged one.
    if (!challenge || replay.substr(0, 8) != "TORVEXRP") {
        Log::Write("Record ghost refused: the service's reply is no replay file");
        return false;
    }
    if (replays.empty()) return false;
    const std::string file = ChallengeGhostFile(replays, challenge->challenge_id);
    // Written under a temporary name and renamed when complete, so a failed write leaves an
    // earlier ghost under the final name as it was.
    const std::string part = file + ".part";
    std::error_code ec;
    std::filesystem::create_directories(replays, ec);
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(replay.data(), static_cast<std::streamsize>(replay.size()));
        // Also catches a file that could not be opened, as the stream has been in a failed state
        // since then. The enclosing block closes the file before the rename.
        if (!out.flush()) {
            Log::Write("Record ghost not saved: cannot write " + part);
            return false;
        }
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
        // Logged before the remove, which reuses `ec` and would overwrite the reason.
        Log::Write("Record ghost not saved: " + file + ": " + ec.message());
        std::filesystem::remove(part, ec);
        return false;
    }
    Log::Write("Record ghost saved: " + file);
    return true;
}

Routine ChallengeMenu::FetchChallenge() {
    RaceWebService* service = RaceWeb();
    if (!service) {
        Log::Write("Challenge not fetched: no race web service");
        co_return;
    }
    auto request = service->GetChallengeData();
    co_await *request;
    if (!request->ok()) co_return;  // the client has logged why; the screen stays loading
    Log::Write(BodyForLog(request->body()));
    // The order matters: ShowChallenge() sets `challenge`, which FetchGhost() needs, and a refused
    // reply stops the chain before any download.
    if (auto data = ParseChallengeData(request->body()); data && ShowChallenge(std::move(*data)) && ghost &&
                                                            ghost->isOn())
        StartRoutine(FetchGhost());
}

bool ChallengeMenu::ShowChallenge(ChallengeData data) {
    // Checked before anything is touched, so a refused reply leaves the texts and any earlier
    // challenge alone.
    std::optional<float> best = BestLapSeconds(data.time);
    if (!best) {
        Log::Write("Challenge reply refused: its time is not a number of milliseconds");
        return false;
    }
    time = *best;
    if (challenge_id) challenge_id->text = "Name: " + data.challenge_id;
    if (track) track->text = "Track: " + data.track;
    if (best_username) best_username->text = data.username + " - " + data.user_number;
    if (best_time) best_time->text = LapTimeText(time);
    if (loading_text) loading_text->SetActive(false);
    // Moved last, because the texts above still read from `data`.
    challenge = std::move(data);
    return true;
}

void ChallengeMenu::Join() {
    // A missing challenge is reported ahead of a missing name; null means both are there.
    const char* why = !challenge ? kNoChallenge : !username || username->text().empty() ? kNoName : nullptr;
    if (why) {
        if (joinNotice) joinNotice->text = why;
        return;
    }
    auto& prefs = PlayerPrefs();
    prefs.SetInt(prefkeys::kTipoCarrera, RaceType::Challenge);
    prefs.SetString(prefkeys::kChallengeTrack, challenge->track);
    prefs.SetString(prefkeys::kChallengeId, challenge->challenge_id);
    prefs.SetString(prefkeys::kChallengeUsername, username->text());
    prefs.SetFloat(prefkeys::kChallengeBestTime, time);
    LoadScene(challenge->track);
}

void ChallengeMenu::LoadScene(const std::string& trackId) {
    // The service's track name is matched exactly, case included; without a match the menu stays
    // up.
    const Circuit* circuit = CircuitCatalogue::ByChallengeTrack(trackId);
    if (!circuit) {
        Log::Write("Challenge track '" + BodyForLog(trackId) + "' is no circuit of the game");
        return;
    }
    runtime().scenes().LoadScene(circuit->scene);
}

void ChallengeMenu::SeeResults() { App::OpenURL(Settings::Current().ChallengeResultsUrl()); }

void ChallengeMenu::Back() { runtime().scenes().LoadScene(scene_names::kMenuMulti); }

void ChallengeMenu::sendDataTest() {
    RaceWebService* service = RaceWeb();
    if (!service) {
        Log::Write("Test report not sent: no race web service");
        return;
    }
    service->PostTestReport();  // the client sees it through; the answer is not read
}

}  // namespace torvex
