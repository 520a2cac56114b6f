/*
 * Runs the multiplayer lobby and the start of the online race, both through the process's one net
 * session. Web requests run as coroutines that leave their results in members or texts, and the
 * buttons act on what has arrived by then. MultiplayerView and OnlineGame each start or join a
 * game, then hand its address to a JoinWatch, which their Update steps until it reports joined or
 * failed. The session lives on across the scene change from lobby to race, so OnlineGame first
 * checks whether a game is already under way.
 */
#include "frontend/lobby.h"

#include <algorithm>
#include <cstdio>

#include "core/names.h"
#include "core/prefs_keys.h"
#include "frontend/music.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/net/local_address.h"
#include "platform/net/net_session.h"
#include "platform/prefs/player_prefs.h"
#include "platform/settings/settings.h"
#include "platform/ui/widgets.h"

namespace torvex {
namespace {

/// A GET through the race web service's client (ended by its time-out); null, with a log line
/// saying what was not asked, when the app installed no service.
std::shared_ptr<HttpRequest> GetThroughService(const std::string& url, const char* what) {
    RaceWebService* service = RaceWeb();
    if (!service) {
        Log::Write(std::string(what) + " not asked: no race web service");
        return nullptr;
    }
    return service->http().Get(url);
}

// Keeps a reply body on one line when it is shown or registered as an address; other white space
// stays.
std::string WithoutLineFeeds(std::string text) {
    std::erase(text, '\n');
    return text;
}

std::string SecondsText(double seconds) {
    char out[32];
    // Rounds to whole seconds, so 10.0 reads "10 s".
    std::snprintf(out, sizeof out, "%.0f s", seconds);
    return out;
}

}  // namespace

void View::Show() { gameObject().SetActive(true); }
void View::Hide() { gameObject().SetActive(false); }

void ViewManager::OnDestroy() {
    // Another manager's Awake may have taken over instance_ before this one is destroyed; clearing
    // it regardless would lose the newer one.
    if (instance_ == this) instance_ = nullptr;
}

void ViewManager::Initialize() {
    for (View* v : views) v->Initialize();
}

void MultiplayerView::Start() {
    // The two requests are independent: either may end first or fail without stopping the other.
    // Connect needs only the list or a typed address, while Host needs the public address.
    StartRoutine(ServerListRoutine());
    StartRoutine(ReadPublicIP());
}

void MultiplayerView::Initialize() {
    if (hostButton) hostButton->onClick.AddListener([this] { Host(); });
    if (connectButton) connectButton->onClick.AddListener([this] { Connect(); });
    if (getMyIPsButton) getMyIPsButton->onClick.AddListener([this] { ShowAddresses(); });
    // The base call sets the flag that IsInitialized() reports, here once the buttons are bound.
    View::Initialize();
}

void MultiplayerView::BackScene() { runtime().scenes().LoadScene(scene_names::kMenuMulti); }

Routine MultiplayerView::ServerListRoutine() {
    if (dropdown) dropdown->options.clear();
    std::shared_ptr<HttpRequest> request = RaceWeb() ? RaceWeb()->GetServers() : nullptr;
    if (request) co_await *request;
    if (!request) Log::Write("Server list not asked: no race web service");
    if (!request || !request->ok()) co_return;  // the client has logged why; the list stays empty
    Log::Write(BodyForLog(request->body()));
    if (auto servers = ParseServerList(request->body())) ShowServers(std::move(*servers));
}

void MultiplayerView::ShowServers(std::vector<ServerList> servers) {
    if (dropdown) dropdown->options.clear();
    // Names go in by list order, so an index in the drop-down is also the index into serverLists_
    // that Connect uses.
    for (const ServerList& s : servers) {
        Log::Write(BodyForLog(s.name));
        if (dropdown) dropdown->options.push_back(s.name);
    }
    serverLists_ = std::move(servers);
    // Until the player changes the choice, serverSelected_ keeps its value, which starts at 0, the
    // first server.
    if (dropdown) dropdown->onValueChanged.AddListener([this](int chosen) { serverSelected_ = chosen; });
}

Routine MultiplayerView::ReadPublicIP() {
    auto request = GetThroughService(Settings::Current().IpEchoUrl(), "Public address");
    if (!request) co_return;
    co_await *request;
    if (!request->ok()) {
        Log::Write("Public address not read: " + request->error());
        co_return;
    }
    publicIP_ = request->body();
}

void MultiplayerView::Host() {
    if (!publicIP_) return;
    const bool isPrivate = isPrivateToggle && isPrivateToggle->isOn();
    const std::string name = nameServerInput ? nameServerInput->text() : "";
    if (!isPrivate && name.empty()) return;
    if (!isPrivate) StartRoutine(SendServerData(name));
    net::NetSession* session = net::Session();
    Status started = session ? session->StartServer() : Status(Fail("no network session"));
    // The host also plays as a client of its own server, so the client starts only once the server
    // is up.
    if (started) started = session->StartClient();
    BeginGame(session ? session->config().address : "", started, "Could not host: ");
}

// The name is taken by value: a coroutine keeps such a parameter in its own frame, where it stays
// valid after Host's local string is gone.
Routine MultiplayerView::SendServerData(std::string name) {
    if (dropdown) dropdown->options.clear();
    RaceWebService* service = RaceWeb();
    if (!service) {
        Log::Write("Server not registered: no race web service");
        co_return;
    }
    auto request = service->PostServer({WithoutLineFeeds(publicIP_.value_or("")), std::move(name), "unknow", "ARG"});
    co_await *request;
    Log::Write(BodyForLog(request->body()));
}

void MultiplayerView::Connect() {
    std::string address;
    // A typed address wins over the list. The chosen index is checked against the list's size
    // because it starts at 0 even when the list is empty.
    if (privateIPInput && !privateIPInput->text().empty()) {
        address = privateIPInput->text();
    } else if (serverLists_ && serverSelected_ >= 0 && static_cast<size_t>(serverSelected_) < serverLists_->size()) {
        address = (*serverLists_)[static_cast<size_t>(serverSelected_)].ip;
    } else {
        return;
    }
    net::NetSession* session = net::Session();
    BeginGame(address, session ? session->StartClient(address) : Status(Fail("no network session")),
              "Could not join " + address + ": ");
}

void MultiplayerView::BeginGame(const std::string& address, const Status& started, const std::string& failure) {
    // The panels switch before the result is looked at, because the status text that tells of a
    // failure is on the game panel.
    if (panelGame) panelGame->SetActive(true);
    if (camera) camera->SetActive(false);
    if (panelConnect) panelConnect->SetActive(false);
    if (!started) {
        SayGame(failure + started.error());
        return;
    }
    // Begun only when the session took the join; after a failed start there is nothing for Update
    // to follow.
    join_.Begin(address);
    SayGame("Joining " + address + "…");
}

void MultiplayerView::Update() {
    if (!join_.following()) return;
    std::string line;
    // Unscaled time keeps the time-out in real seconds, whatever the game's time scale is.
    const JoinWatch::Outcome outcome = join_.Step(runtime().time().unscaledDeltaTime, line);
    if (outcome == JoinWatch::Outcome::Waiting) return;
    SayGame(line);
    // A failed join loads nothing: the game panel stays up with the reason on it.
    if (outcome == JoinWatch::Outcome::Joined) runtime().scenes().LoadScene(scene_names::kArgOnline);
}

void JoinWatch::Begin(std::string address) {
    address_ = std::move(address);
    // Each join gets the full time-out, even when it replaces one still being followed.
    seconds_ = 0;
}

JoinWatch::Outcome JoinWatch::Step(double seconds, std::string& line) {
    if (!address_) return Outcome::Waiting;
    seconds_ += seconds;
    // Session and client are looked up afresh at each step, since either may have gone since the
    // last one.
    net::NetSession* session = net::Session();
    net::NetClient* client = session ? session->client() : nullptr;
    const std::string address = *address_;
    // Failure is the default: only a joined client changes it, and only the still-waiting case
    // returns early, leaving the watch running. The client's phase is tested before the time-out,
    // so a join made in the very step that reaches ten seconds still counts.
    Outcome outcome = Outcome::Failed;
    if (!client) {
        line = "Could not join " + address + ": the session ended";
    } else if (client->phase() == net::NetClient::Phase::Joined) {
        line = "Joined " + address;
        outcome = Outcome::Joined;
    } else if (client->phase() == net::NetClient::Phase::Ended) {
        line = "Could not join " + address + ": " + client->endReason();
    } else if (seconds_ >= kTimeoutS) {
        // Gives up the attempt itself, so that a late answer cannot join a game already reported
        // as failed.
        session->StopClient();
        line = "Could not join " + address + ": no answer in " + SecondsText(kTimeoutS);
    } else {
        return Outcome::Waiting;
    }
    // Ends the watch, so an outcome is reported once and later steps answer Waiting.
    address_.reset();
    return outcome;
}

void MultiplayerView::SayGame(const std::string& line) {
    Log::Write(BodyForLog(line));
    if (gameStatusText) gameStatusText->text = line;
}

void MultiplayerView::ShowAddresses() {
    if (!publicIP_) return;
    if (publicIPText) publicIPText->text = "PUBLIC IP: " + WithoutLineFeeds(*publicIP_);
    // The local address may not be found; its text is then left as it was.
    if (auto local = net::LocalAddress(); local && privateIPText) privateIPText->text = "PRIVATE IP: " + *local;
}

void TestOnlineMenu::Start() {
    if (publicIP) publicIP->text = "Public IP: reading…";
    StartRoutine(ReadPublicIP());
    if (auto local = net::LocalAddress(); local && lanIP) lanIP->text = "LAN IP: " + *local;
    // The music may be missing from the scene, and it is paused only when it is playing.
    if (Music* music = Music::Find(*this); music && music->GetIsPlaying()) music->Pause();
}

Routine TestOnlineMenu::ReadPublicIP() {
    auto request = GetThroughService(Settings::Current().IpEchoUrl(), "Public address");
    if (request) co_await *request;
    // Without a service there is no request to take an error from, yet the text must still stop
    // saying that it is being read.
    if (!request || !request->ok()) {
        if (request) Log::Write("Public address not read: " + request->error());
        if (publicIP) publicIP->text = "Public IP: could not be read";
        co_return;
    }
    if (publicIP) publicIP->text = "Public IP: " + request->body();
}

void TestOnlineMenu::Ok() {
    if (panel) panel->SetActive(false);
}

void TestOnlineMenu::Back() { runtime().scenes().LoadScene(scene_names::kMenuMulti); }

void TestOnlineMenu::JoinDiscord() { App::OpenURL(Settings::Current().ChatInviteUrl()); }

void GetInfoServer::Start() { StartRoutine(Probe()); }

Routine GetInfoServer::Probe() {
    auto request = GetThroughService(url, "Matchmaking server");
    if (request) co_await *request;
    // A missing service and a failed request end in the same line; a good answer leaves no trace.
    if (!request || !request->ok()) Log::Write("ERROR IN MATCHMACHING SERVER");
}

void JoinPublicServer::JoinServer() {
    const std::string typed = ipPublic ? ipPublic->text() : "";
    Log::Write("HOST " + BodyForLog(typed));
    // OnlineGame takes this form apart again, so the prefix and the port here must match what it
    // strips.
    PlayerPrefs().SetString(prefkeys::kUrl, "http://" + typed + ":3000");
    runtime().scenes().LoadScene(scene_names::kArgentinaNode);
}

void OnlineGame::Start() {
    net::NetSession* session = net::Session();
    if (!session) {
        Say("No network here: go back and try again");
        return;
    }
    if (session->InGame()) return;  // joined in the lobby
    std::string address;
    Status started;
    switch (begin) {
        case Begin::Host:
            address = session->config().address;
            // A default Status counts as success, so a server that is already running goes
            // straight on to starting its client.
            started = session->IsServer() ? Status{} : session->StartServer();
            if (started) started = session->StartClient();
            break;
        case Begin::JoinUrl: {
            // The lobby stored "http://ADDRESS:3000"; the game itself is on the session's port.
            std::string url = PlayerPrefs().GetString(prefkeys::kUrl);
            if (url.starts_with("http://")) url.erase(0, 7);
            if (size_t colon = url.find(':'); colon != std::string::npos) url.erase(colon);
            address = url;
            started = address.empty() ? Status(Fail("no public server address was typed"))
                                      : session->StartClient(address);
            break;
        }
        case Begin::JoinConfigured:
            address = session->config().address;
            started = session->StartClient();
            break;
    }
    if (!started) {
        Say("Could not join " + (address.empty() ? std::string("a game") : address) + ": " + started.error());
        return;
    }
    join_.Begin(address);
    Say("Joining " + address + "…");
}

void OnlineGame::Update() {
    std::string line;
    // Needs no check for a running watch, as Step answers Waiting when there is none. The player
    // is already in the race's scene, so a made join only changes the status line.
    if (join_.Step(runtime().time().unscaledDeltaTime, line) != JoinWatch::Outcome::Waiting) Say(line);
}

void OnlineGame::Say(const std::string& line) {
    Log::Write(BodyForLog(line));
    if (statusText) statusText->text = line;
}

void MultiplayerGame::Start() {
    if (disconnectButton) disconnectButton->onClick.AddListener([this] { Disconnect(); });
}

void MultiplayerGame::Disconnect() {
    // The session belongs to the process, not to the scene, so it has to be left explicitly before
    // the menu loads.
    if (net::NetSession* session = net::Session()) session->Leave();
    runtime().scenes().LoadScene(scene_names::kMenuMulti);
}

}  // namespace torvex
