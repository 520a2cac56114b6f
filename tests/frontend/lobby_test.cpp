// The lobby against a race web service of canned answers and a net session on 127.0.0.1:
// which panel each button leads to, hosting public and private, the server list, the public
// address read that never holds up the scene, and a join that fails.

#include <gtest/gtest.h>

#include <map>

#include "frontend/lobby.h"
#include "frontend/menu_context.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/net/net_session.h"
#include "platform/settings/settings.h"
#include "platform/ui/widgets.h"
#include "support/fake_race_web.h"

namespace torvex {
namespace {

/// The public address as the echo service sends it: with its line feed.
constexpr const char* kEchoed = "203.0.113.5\n";

// Hands Settings::Load a lookup over a fixed map, and a path meant not to exist, so the values
// come from the map. The lambda copies the map, so it does not depend on this function's local.
// BaseUrl must end in a slash, as "ip" is appended to it to reach the "/ip" path that SetUp
// answers. A name outside the map gives nullopt, which means not set.
Settings LobbySettings(const test::FakeRaceWeb& service) {
    std::map<std::string, std::string> env = {{"TORVEX_RACEWEB_URL", service.BaseUrl()},
                                              {"TORVEX_API_KEY", test::kFakeApiKey},
                                              {"TORVEX_IP_ECHO_URL", service.BaseUrl() + "ip"}};
    return Settings::Load("/nonexistent/settings.conf", [env](const std::string& name) {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
}

net::NetConfig LoopbackConfig() {
    net::NetConfig c;
    c.port = 0;  // the system's choice: the host's own client follows it
    c.peersPerAddress = 32;
    return c;
}

// The order of the members matters, because C++ builds them from top to bottom and destroys them
// in reverse. The service must exist before the settings that take its URL and the client that
// talks to it, and the session must outlive the scoped wrapper declared after it.
class Lobby : public testing::MenuContext {
protected:
    test::FakeRaceWeb service;
    ScopedSettings useSettings{LobbySettings(service)};
    test::FakeRaceWebClient client{rt, service};
    std::optional<net::NetSession> session;
    std::optional<net::ScopedNetSession> useSession;

    void SetUp() override {
        service.SetReply("/ip", test::Reply::With(200, kEchoed));
        ui.SetNetwork(&client.http);
        // Polling is registered once for each test while Install may swap the session many times,
        // so it has to follow the session in use and not one particular object.
        net::PollSessionEachFrame(rt);
        Install(LoopbackConfig());
    }
    // Swaps in a new session, and may be called again within a test. The wrapper was made from the
    // old session, so it goes first, then the session itself; the new wrapper comes last because
    // it needs the new session.
    void Install(net::NetConfig config) {
        useSession.reset();
        session.reset();
        session.emplace(std::move(config));
        useSession.emplace(*session);
    }
    /// The lobby, once the service's answers have come in.
    MultiplayerView& Open() {
        ui.Start();
        rt.scenes().LoadSceneNow("TestOnline");
        // This frame lets the scene's components start and send their requests. Settling the
        // network before it would find nothing to wait for.
        Frames(1);
        ui.SettleNetwork();
        return Screen<MultiplayerView>();
    }
    static bool Shown(const GameObject* panel) { return panel->activeSelf(); }
    // Reports a refused field itself, and returns void because ASSERT_TRUE can only be used in a
    // void function.
    void Type(const char* field, const char* text) {
        Status typed = ui.Type(field, text);
        ASSERT_TRUE(typed) << typed.error();
    }
    /// Frames until the session's client has joined or `seconds` of game time have passed.
    void UntilJoined(double seconds = 5) {
        // Counts each frame as a sixtieth of a second, so the default of 5 seconds allows about
        // 300 frames. Running out of time is no failure here, so a caller that needs the join must
        // check the phase afterwards.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            if (session->client() && session->client()->phase() == net::NetClient::Phase::Joined) return;
            Frames(1);
        }
    }
};

TEST(ViewManager, ShowsOnlyTheViewsOfTheKindAskedFor) {
    // Derives from View but is no MultiplayerView, so Show<Other> matches one of the two views and
    // leaves the other out.
    struct Other : View {};
    testing::GameWorld world;
    Scene& scene = world.rt.scenes().active();
    auto& manager = scene.CreateObject("Manager").AddComponent<ViewManager>();
    auto& lobby = scene.CreateObject("Lobby").AddComponent<MultiplayerView>();
    auto& other = scene.CreateObject("Other").AddComponent<Other>();
    manager.views = {&lobby, &other};
    // Asked before Initialize, so adding the component must be enough to make it the instance.
    EXPECT_EQ(ViewManager::Instance(), &manager);
    manager.Initialize();
    EXPECT_TRUE(lobby.IsInitialized());
    EXPECT_TRUE(other.IsInitialized());
    // The type works as a filter: views that are of it are switched on and the others off.
    // Show<View> below therefore brings back the lobby that this call hides.
    manager.Show<Other>();
    EXPECT_FALSE(lobby.gameObject().activeSelf());
    EXPECT_TRUE(other.gameObject().activeSelf());
    manager.Show<View>();  // both are views
    EXPECT_TRUE(lobby.gameObject().activeSelf());
    EXPECT_TRUE(other.gameObject().activeSelf());
}

TEST_F(Lobby, EachButtonLeadsToItsPanelOrScene) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> typed;
        const char* press;
        bool game;          // the game panel is up, the connect panel gone
        const char* scene;  // where the player is after
    } cases[] = {
        {"Host without a name does nothing", {}, "Host", false, "TestOnline"},
        {"Host with a name starts the game", {{"nameServerInput", "Ana"}}, "Host", true, "TestOnline"},
        {"Connect to a typed address", {{"privateIPInput", "127.0.0.1"}}, "Connect", true, "TestOnline"},
        {"Show addresses stays", {}, "GetMyIPs", false, "TestOnline"},
        {"Ok stays", {}, "Ok", false, "TestOnline"},
        {"Back leaves", {}, "BackScene", false, "MenuMulti"},
        {"the public join leaves", {{"ipPublic", "198.51.100.4"}}, "JoinServer", false, "ArgentinaNode"},
    };
    for (const Case& c : cases) {
        // Each case gets its own session, so that a game hosted or joined by the case before is
        // not still running.
        Install(LoopbackConfig());
        MultiplayerView& view = Open();
        // Checked before the press, so that a game panel seen afterwards is the press's doing.
        ASSERT_TRUE(Shown(view.panelConnect)) << c.what;
        ASSERT_FALSE(Shown(view.panelGame)) << c.what;
        for (auto [field, text] : c.typed) Type(field, text);
        Press({c.press});
        EXPECT_EQ(rt.scenes().activeName(), c.scene) << c.what;
        // When the scene has changed, the view went with the old one, so the loop moves on before
        // touching it again.
        if (rt.scenes().activeName() != "TestOnline") continue;
        EXPECT_EQ(Shown(view.panelGame), c.game) << c.what;
        EXPECT_EQ(Shown(view.panelConnect), !c.game) << c.what;
        EXPECT_EQ(Offers("Disconnect"), c.game) << c.what;
    }
    EXPECT_EQ(prefs.GetString("URL"), "http://198.51.100.4:3000");
}

TEST_F(Lobby, HostingPublicRegistersTheGameAndPrivateDoesNot) {
    for (bool isPrivate : {false, true}) {
        Install(LoopbackConfig());
        // The service keeps its requests over both rounds, so only the growth counts: 1 - 0 = 1
        // for the public round and 1 - 1 = 0 for the private one.
        const size_t before = service.RequestsTo("/api/server").size();
        MultiplayerView& view = Open();
        // The private round types no name and must still host, whereas a public game without a
        // name is refused.
        if (!isPrivate) Type("nameServerInput", "Ana's room");
        view.isPrivateToggle->SetIsOn(isPrivate);
        LogCapture log;
        Press({"Host"});
        ASSERT_TRUE(Shown(view.panelGame)) << isPrivate;
        EXPECT_TRUE(session->IsServer()) << isPrivate;
        // Read straight after the press, before any further frame can move the join on and change
        // the text.
        EXPECT_EQ(view.gameStatusText->text, "Joining 127.0.0.1…");
        ui.SettleNetwork();  // the view may be gone with its scene from here on
        UntilJoined();
        ASSERT_TRUE(session->client());
        EXPECT_EQ(session->client()->phase(), net::NetClient::Phase::Joined) << "the host joins its own game";
        // The session reaches Joined before the game has acted on it. Two more frames leave time
        // for the log line and the scene change.
        Frames(2);
        EXPECT_TRUE(log.Contains("Joined 127.0.0.1"));
        EXPECT_EQ(rt.scenes().activeName(), "1-ARG_Online") << "the game goes on in the online race";

        auto sent = service.RequestsTo("/api/server");
        ASSERT_EQ(sent.size() - before, isPrivate ? 0u : 1u);
        if (!isPrivate) {
            auto form = test::DecodeForm(sent.back().body);
            EXPECT_EQ(form, (test::HeaderList{{"ip", "203.0.113.5"}, {"name", "Ana's room"}, {"owner", "unknow"},
                                              {"track", "ARG"}}))
                << "the line feed is not registered";
        }
        Press({"Disconnect"});
        EXPECT_EQ(rt.scenes().activeName(), "MenuMulti");
        // The server need not stop at once with the scene change, so it is given thirty frames,
        // about half a second at sixty a second, before it is checked.
        Frames(30);
        EXPECT_FALSE(session->IsServer()) << "the host's disconnect stops the server";
    }
}

TEST_F(Lobby, ThePublicAddressShowsUnchangedInThePanelAndWithoutItsLineFeedOnRequest) {
    MultiplayerView& view = Open();
    const auto& menu = Screen<TestOnlineMenu>();
    EXPECT_EQ(menu.publicIP->text, std::string("Public IP: ") + kEchoed);
    EXPECT_EQ(view.publicIP(), kEchoed);
    // Empty until asked for, so the text found after the press must have been put there by it.
    EXPECT_EQ(view.publicIPText->text, "");
    Press({"GetMyIPs"});
    EXPECT_EQ(view.publicIPText->text, "PUBLIC IP: 203.0.113.5");
    // The private address depends on the machine running the test, so only its prefix is fixed and
    // a loopback address ruled out.
    EXPECT_TRUE(view.privateIPText->text.starts_with("PRIVATE IP: ")) << view.privateIPText->text;
    EXPECT_EQ(view.privateIPText->text.find("127."), std::string::npos) << "never a loopback address";
}

TEST_F(Lobby, TheServerListFillsFromTheServiceAndTheChosenEntryIsJoined) {
    struct Case {
        const char* what;
        int choose;          // -1: no choice
        const char* typed;   // a direct address, or none
        const char* joined;
    } cases[] = {
        {"no choice joins the first", -1, nullptr, "10.0.0.7"},
        {"the chosen entry", 1, nullptr, "192.168.1.20"},
        {"a typed address wins over the choice", 1, "192.0.2.9", "192.0.2.9"},
    };
    net::NetConfig config = LoopbackConfig();
    config.port = 9;  // discard: the joins are only begun here
    for (const Case& c : cases) {
        Install(config);
        LogCapture log;
        MultiplayerView& view = Open();
        // The options must keep the service's order, because the chosen index also picks the entry
        // in serverLists: choice 1 is "Bo", and entry 1 there is 192.168.1.20.
        EXPECT_EQ(view.dropdown->options, (std::vector<std::string>{"Ana's room", "Bo"})) << c.what;
        ASSERT_TRUE(view.serverLists());
        EXPECT_EQ((*view.serverLists())[1].ip, "192.168.1.20");
        EXPECT_TRUE(log.Contains("Ana's room")) << "the names go to the log";
        if (c.choose >= 0) view.dropdown->SetValue(c.choose);
        // With -1 the dropdown is left alone and max(-1, 0) = 0 expects the first entry, which is
        // why that case joins 10.0.0.7.
        EXPECT_EQ(view.serverSelected(), std::max(c.choose, 0));
        if (c.typed) Type("privateIPInput", c.typed);
        Press({"Connect"});
        // The status names its target as soon as Connect is pressed, so the address that won can
        // be read without a join ever completing.
        EXPECT_EQ(view.gameStatusText->text, std::string("Joining ") + c.joined + "…") << c.what;
    }
}

TEST_F(Lobby, AServerListThatFailsLeavesItEmptyAndConnectInert) {
    struct Case {
        test::Reply reply;
        bool read;  // a list came, with nothing in it to join
    } cases[] = {{test::Reply::With(500, "down"), false},
                 {test::Reply::With(200, R"({"items":[{"name":1}]})"), true},  // its one record broken
                 {test::Reply::With(200, "not json"), false}};
    for (const auto& [reply, read] : cases) {
        service.SetReply("/api/servers", reply);
        LogCapture log;
        MultiplayerView& view = Open();
        EXPECT_TRUE(view.dropdown->options.empty()) << reply.body;
        // An optional tells a list that is empty from one that never came. A broken record is
        // dropped and leaves an empty list, while an error status or a body that is not JSON
        // leaves no list at all.
        EXPECT_EQ(view.serverLists().has_value(), read) << reply.body;
        if (read) {
            EXPECT_TRUE(view.serverLists()->empty());
        }
        EXPECT_FALSE(log.lines().empty()) << "the failure is logged";
        Press({"Connect"});
        EXPECT_TRUE(Shown(view.panelConnect)) << "nothing to join";
    }
}

TEST_F(Lobby, ASilentEchoServiceNeitherHoldsUpTheSceneNorLetsAPublicGameStart) {
    service.SetReply("/ip", test::Reply::NeverAnswer());
    // The service will never end the request, so this limit is what lets SettleNetwork finish,
    // after about 300 ms.
    client.http.SetTimeout(std::chrono::milliseconds(300));
    // Open is not used because it settles the network, and the state before the read has ended is
    // checked first.
    ui.Start();
    rt.scenes().LoadSceneNow("TestOnline");
    Frames(1);  // the scene is up while the read is still out
    MultiplayerView& view = Screen<MultiplayerView>();
    const auto& menu = Screen<TestOnlineMenu>();
    EXPECT_EQ(menu.publicIP->text, "Public IP: reading…");
    EXPECT_FALSE(view.publicIP());

    LogCapture log;
    ui.SettleNetwork();  // the client's time-out ends it
    EXPECT_EQ(menu.publicIP->text, "Public IP: could not be read");
    EXPECT_TRUE(log.Contains("Public address not read"));
    EXPECT_FALSE(view.publicIP());
    Type("nameServerInput", "Ana");
    // A name has been typed, so the missing public address is what holds Host back and not an
    // empty name.
    Press({"Host", "GetMyIPs"});
    EXPECT_TRUE(Shown(view.panelConnect)) << "Host needs the public address";
    EXPECT_EQ(view.publicIPText->text, "") << "nothing to show";
    EXPECT_FALSE(session->IsServer());
}

TEST_F(Lobby, AMatchmakingProbeThatFailsOrIsNeverAnsweredIsOnlyLogged) {
    test::DownServer down;
    service.SetReply("/serverinfo", test::Reply::NeverAnswer());
    client.http.SetTimeout(std::chrono::milliseconds(300));
    // The first URL belongs to a server that is down, the second to one that never answers and so
    // runs into the time-out. Both must end in the same log line.
    for (const std::string& url : {down.Url("/serverinfo"), service.BaseUrl() + "serverinfo"}) {
        ui.Start();
        auto& probe = rt.scenes().active().CreateObject("Probe").AddComponent<GetInfoServer>();
        // Set before the first frame, since the component starts in that frame and asks for
        // whatever URL it holds by then.
        probe.url = url;
        LogCapture log;
        Frames(1);  // it starts, and the frame goes on
        ui.SettleNetwork();
        EXPECT_TRUE(log.Contains("ERROR IN MATCHMACHING SERVER")) << url;
    }
    // The counterpart with a good answer: without it, a component that logged the error on every
    // start would pass too.
    service.SetReply("/serverinfo", test::Reply::With(200, "{}"));
    auto& probe = rt.scenes().active().CreateObject("Probe").AddComponent<GetInfoServer>();
    probe.url = service.BaseUrl() + "serverinfo";
    LogCapture log;
    Frames(1);
    ui.SettleNetwork();
    EXPECT_FALSE(log.Contains("ERROR IN MATCHMACHING SERVER"));
}

TEST_F(Lobby, AJoinThatIsNeverAnsweredSaysSoAndKeepsTheDisconnect) {
    net::NetConfig config = LoopbackConfig();
    config.port = 9;  // discard: nothing answers a game there
    Install(config);
    MultiplayerView& view = Open();
    Type("privateIPInput", "192.0.2.1");  // documentation range: never reached
    Press({"Connect"});
    EXPECT_EQ(view.gameStatusText->text, "Joining 192.0.2.1…");
    // Waits one second past the watch's own limit, so that it has given up by the time the text is
    // read.
    ui.Wait(JoinWatch::kTimeoutS + 1);
    // Just the beginning is fixed, because the reason that follows the colon is the session's to
    // word.
    EXPECT_TRUE(view.gameStatusText->text.starts_with("Could not join 192.0.2.1: ")) << view.gameStatusText->text;
    ASSERT_TRUE(Offers("Disconnect"));
    Press({"Disconnect"});
    EXPECT_EQ(rt.scenes().activeName(), "MenuMulti");
}

}  // namespace
}  // namespace torvex
