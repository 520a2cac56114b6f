#pragma once
// The multiplayer lobby: the views a ViewManager starts with the scene, the server-list view
// that hosts or joins a game through the process's net session, the addresses panel, the
// matchmaking probe, the public-server join, and the game panel's disconnect.
//
// Nothing here waits on the network while a scene starts: the server list, the public address
// and the probe are requests of the race web service's HttpClient, ended by its time-out.

#include <optional>
#include <string>
#include <vector>

#include "online/race_web_service.h"
#include "platform/engine/component.h"
#include "platform/engine/result.h"

namespace torvex {

class Button;
class Dropdown;
class GameObject;
class InputField;
class Text;
class Toggle;

/// Base of the lobby's views.
class View : public Component {
public:
    bool IsInitialized() const { return isInitialized_; }
    virtual void Initialize() { isInitialized_ = true; }
    virtual void Show();
    virtual void Hide();

private:
    bool isInitialized_ = false;
};

class ViewManager : public Component {
public:
    /// The scene's manager, or null.
    static ViewManager* Instance() { return instance_; }

    std::vector<View*> views;

    void Awake() override { instance_ = this; }
    void OnDestroy() override;
    void Start() override { Initialize(); }

    /// Initializes every view, in order.
    void Initialize();
    /// Shows the views that are a T, hides every other one.
    template <class T>
    void Show() {
        for (View* v : views) {
            if (dynamic_cast<T*>(v)) v->Show();
            else v->Hide();
        }
    }

private:
    static inline ViewManager* instance_ = nullptr;
};

/// Follows one join of the process's net session until it is made or has failed.
class JoinWatch {
public:
    /// (s) a join still not made after this has failed.
    static constexpr double kTimeoutS = 10.0;

    enum class Outcome { Waiting, Joined, Failed };
    void Begin(std::string address);
    bool following() const { return address_.has_value(); }
    /// Advances the watch by `seconds`; once the join is made or has failed, `line` says so
    /// and the watch ends. A join with no answer in time is given up.
    Outcome Step(double seconds, std::string& line);

private:
    std::optional<std::string> address_;
    double seconds_ = 0;  // (s) since the join began
};

/// The server list, hosting and joining. Once the game is joined it goes on in the online
/// race's scene.
class MultiplayerView : public View {
public:
    GameObject* panelConnect = nullptr;  ///< the host/join panel, hidden once a game starts
    GameObject* panelGame = nullptr;     ///< shown once a game starts
    GameObject* camera = nullptr;        ///< the menu camera, hidden once a game starts
    Button* hostButton = nullptr;
    Button* connectButton = nullptr;
    Button* getMyIPsButton = nullptr;
    Dropdown* dropdown = nullptr;  ///< the public servers by name
    InputField* nameServerInput = nullptr;
    Toggle* isPrivateToggle = nullptr;  ///< on: the hosted game is not registered
    InputField* privateIPInput = nullptr;  ///< an address to join directly
    Text* publicIPText = nullptr;
    Text* privateIPText = nullptr;
    Text* gameStatusText = nullptr;  ///< on the game panel: joining, joined, or why not

    /// Asks for the server list and for the public address; neither holds up the start.
    void Start() override;
    /// Follows the join until it is made or has failed.
    void Update() override;
    /// Binds the host, connect and show-addresses buttons.
    void Initialize() override;

    void BackScene();
    /// Serves a game and joins it; registers it with the race web service unless private.
    /// Nothing without the public address, or without a name for a public game.
    void Host();
    /// Joins the typed address, else the chosen list entry; nothing without either.
    void Connect();
    void ShowAddresses();

    const std::optional<std::string>& publicIP() const { return publicIP_; }
    int serverSelected() const { return serverSelected_; }
    const std::optional<std::vector<ServerList>>& serverLists() const { return serverLists_; }
    /// Fills the list and the drop-down as the service's reply does.
    void ShowServers(std::vector<ServerList> servers);

private:
    Routine ServerListRoutine();
    Routine ReadPublicIP();
    Routine SendServerData(std::string name);
    /// Switches to the game panel and follows the join to `address`; when the session did not
    /// take it (`started`), says so after `failure` instead.
    void BeginGame(const std::string& address, const Status& started, const std::string& failure);
    void SayGame(const std::string& line);

    std::optional<std::string> publicIP_;
    int serverSelected_ = 0;
    std::optional<std::vector<ServerList>> serverLists_;
    JoinWatch join_;
};

/// The addresses panel: the public address as the echo service reads it, and the local one.
class TestOnlineMenu : public Component {
public:
    GameObject* panel = nullptr;
    Text* publicIP = nullptr;
    Text* lanIP = nullptr;

    void Start() override;
    void Ok();
    void Back();
    void JoinDiscord();

private:
    Routine ReadPublicIP();
};

/// Asks the matchmaking server on this machine for its information; only a failure is told.
class GetInfoServer : public Component {
public:
    /// The matchmaking server's information, on this machine.
    std::string url = "http://127.0.0.1:3000/serverinfo";

    void Start() override;

private:
    Routine Probe();
};

/// Stores a typed game server's address and goes to its scene.
class JoinPublicServer : public Component {
public:
    InputField* ipPublic = nullptr;
    void JoinServer();
};

/// The online race's start and its status line: a player who comes without a game hosts or
/// joins one, as the scene says; one who comes from the lobby is in the game already.
class OnlineGame : public Component {
public:
    enum class Begin {
        Host,            ///< serve a game on this machine and join it
        JoinUrl,         ///< join the public server stored under "URL"
        JoinConfigured,  ///< join the address the network session is configured with
    };
    Begin begin = Begin::Host;
    Text* statusText = nullptr;  ///< joining, joined, or why not; may be unset

    void Start() override;
    void Update() override;

private:
    void Say(const std::string& line);
    JoinWatch join_;
};

/// The game panel's disconnect: the host stops serving (telling its clients), a client leaves.
class MultiplayerGame : public Component {
public:
    Button* disconnectButton = nullptr;
    void Start() override;
    void Disconnect();
};

}  // namespace torvex
