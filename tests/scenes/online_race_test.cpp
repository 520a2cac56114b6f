// The online race with a real net session on 127.0.0.1: the players' cars in the scene, who
// drives which, the online pause menu and reset, and how each online scene gets its game.

#include <gtest/gtest.h>

#include <functional>

#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "frontend/lobby.h"
#include "frontend/options_canvas.h"
#include "online/car_controller_online.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/input/virtual_input.h"
#include "platform/net/net_session.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/widgets.h"
#include "race/pause_control.h"
#include "scenes/online_cars.h"
#include "support/game_context.h"

namespace torvex {
namespace {

// The time step given to the peers a test polls by hand. At 60 frames a second, a wait of 300
// frames lasts 5 s.
constexpr double kFrame = 1.0 / 60;  // (s)

// Serves hosts and joining clients alike. A client that has to reach a given server replaces the 0
// with that server's port.
net::NetConfig Loopback() {
    net::NetConfig c;
    c.port = 0;  // the system's choice: the host's own client follows it
    c.peersPerAddress = 32;
    return c;
}

class OnlineRace : public ::testing::Test {
protected:
    // The order of these members matters. They are destroyed in reverse, so the session stops
    // being the current one before it is destroyed, and both go before the world.
    testing::GameWorld world;
    net::NetSession session{Loopback()};
    net::ScopedNetSession useSession{session};
    /// Whatever else is on the network beside the scene: polled with every frame.
    std::function<void()> alsoPoll;

    void SetUp() override {
        net::PollSessionEachFrame(world.rt);
        // Stored before any scene is loaded, because the race's set-up is read from the keys while
        // its scene is being built.
        PlayerPrefs().SetInt(prefkeys::kTipoCarrera, RaceType::RaceMulti);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            if (alsoPoll) alsoPoll();
            world.Frames(1);
        }
    }
    OnlineCars& Cars() { return *world.Object("GameController").GetComponent<OnlineCars>(); }
    /// Frames until the scene has `n` cars, for at most 5 s.
    bool UntilCars(size_t n) {
        // The count is looked at before each frame, so a scene that already has `n` cars costs no
        // frame. It must match exactly: one car too many also runs out the wait.
        for (int i = 0; i < 300; ++i) {
            if (world.rt.scenes().active().Find("GameController") && Cars().cars().size() == n) return true;
            Frames(1);
        }
        return false;
    }
    // The pointer leads into the scene's own list, which changes as players join and leave. The
    // tests therefore call this again after running frames, or copy the car.
    const OnlineCars::Car* Other() {
        for (const OnlineCars::Car& c : Cars().cars())
            if (!c.own) return &c;
        return nullptr;
    }
    static Vector3 At(const OnlineCars::Car& car) { return car.body->transform().position(); }
};

TEST_F(OnlineRace, TheOwnCarDrivesByItsInputAndAnotherPlayersCarFollowsTheHost) {
    PlayerPrefs().SetInt(prefkeys::kSound, 1);
    world.Load("1-ARG_Online");
    ASSERT_TRUE(UntilCars(1)) << "the host's own player joins its own game";
    EXPECT_TRUE(session.IsServer());
    const OnlineCars::Car own = *Cars().ownCar();
    const Vector3 start = At(own);
    EXPECT_LT(Distance(start, world.Object("Grid0").transform().position()), 0.5f) << "player 1 starts on slot 0";
    EXPECT_FALSE(own.rigidbody->isKinematic);
    EXPECT_TRUE(own.camera->activeSelf());
    EXPECT_FALSE(world.rt.scenes().active().FindIncludingInactive("OverviewCamera")->activeSelf());

    // A second player, without a scene of its own: it says where its car is.
    net::NetConfig theirs = Loopback();
    // The host was started on port 0, so the number the system gave it is known only from its
    // running server.
    theirs.port = session.server()->port();
    auto joined = net::NetClient::Start("127.0.0.1", theirs);
    ASSERT_TRUE(joined) << joined.error();
    std::unique_ptr<net::NetClient> other = std::move(*joined);
    alsoPoll = [&] { other->Poll(kFrame); };
    ASSERT_TRUE(UntilCars(2));
    // The second car may be in the scene before its client has finished joining, so the client's
    // own phase gets a separate wait. The assertion that follows guards the dereferences of
    // `player()`.
    for (int i = 0; i < 300 && other->phase() != net::NetClient::Phase::Joined; ++i) Frames(1);
    ASSERT_TRUE(other->player());
    // A copy, because the owner's number is still needed at the end, after the car has left the
    // list.
    const OnlineCars::Car them = *Other();
    EXPECT_EQ(them.owner, *other->player());
    EXPECT_TRUE(them.rigidbody->isKinematic) << "another player's car is where the host says";
    EXPECT_FALSE(them.camera->activeSelf()) << "each player sees through its own car's camera only";
    EXPECT_TRUE(them.body->GetComponent<AudioSource>()->enabled);

    const Vector3 slot3 = world.Object("Grid3").transform().position();
    net::NetState state;
    // The position stays fixed while the velocity says 18 m/s, so the two are tested apart: the
    // car must stand on its slot and yet sound as if driving, at a pitch of 18 * 7 / 180 + 0.1 =
    // 0.8.
    state.position = {slot3.x, slot3.y, slot3.z};
    state.velocity = {0, 0, 18};  // (m/s)
    other->SetOwnState(state);
    Frames(60);
    EXPECT_LT(Distance(At(*Other()), slot3), 0.05f) << "it sits where its snapshots put it";
    EXPECT_NEAR(Other()->controller->enginePitch(), 18 * 7 / 180.0f + 0.1f, 1e-4f) << "and sounds at its speed";

    // Throttle moves this player's car, and only this one.
    testing::GameWorld::Hold(axes::kVertical, 1);
    Frames(60);
    testing::GameWorld::Hold(axes::kVertical, 0);
    EXPECT_GT(Distance(At(*Cars().ownCar()), start), 1.0f);
    EXPECT_LT(Distance(At(*Other()), slot3), 0.05f);
    const auto hosted = session.server()->Objects();
    // Checked before the list is indexed. The host's own player joined first, and its car is
    // expected first. The tolerance is a whole metre because the car is moving and the server's
    // state can trail it.
    ASSERT_EQ(hosted.size(), 2u);
    EXPECT_LT(Distance(Vector3{hosted[0].state.position[0], hosted[0].state.position[1], hosted[0].state.position[2]},
                       At(*Cars().ownCar())),
              1.0f)
        << "the host's own car's state reaches its server";

    other->Stop();
    ASSERT_TRUE(UntilCars(1)) << "a player who leaves takes the car away";
    // The car's object may outlast its entry in the list, so it gets one more frame before the
    // scene is searched for it.
    Frames(1);
    EXPECT_FALSE(world.rt.scenes().active().FindIncludingInactive("OnlineCar" + std::to_string(them.owner)));
}

TEST_F(OnlineRace, ThePauseMenuLeavesTheRaceRunningTheResetLeavesTheCarAndQuittingLeavesTheGame) {
    world.Load("1-ARG_Online");
    ASSERT_TRUE(UntilCars(1));
    auto& pause = *world.Object("GameController").GetComponent<PauseControl>();
    testing::GameWorld::Hold(axes::kVertical, 1);
    pause.PauseButton();
    Frames(30);
    EXPECT_TRUE(pause.pauseMenuMultiplayer->activeSelf());
    EXPECT_EQ(world.rt.time().timeScale, 1.0f) << "an online race cannot be frozen";
    // The first 30 frames let the menu open and the car gather speed. Only the next 30, half a
    // second, are measured.
    const Vector3 paused = At(*Cars().ownCar());
    Frames(30);
    EXPECT_GT(Distance(At(*Cars().ownCar()), paused), 0.5f) << "the car drives on behind the menu";

    testing::GameWorld::Hold(axes::kVertical, 0);
    // Three seconds of this with the throttle released bring the car to rest. If it were still
    // rolling, its own motion would look like a move made by the reset.
    testing::GameWorld::Hold(axes::kJump, 1);
    Frames(180);
    testing::GameWorld::Hold(axes::kJump, 0);
    const Vector3 stopped = At(*Cars().ownCar());
    world.Object("Canvas").GetComponent<OptionsCanvas>()->SetRestartButton();
    Frames(10);
    EXPECT_LT(Distance(At(*Cars().ownCar()), stopped), 0.05f) << "the reset leaves the car where it is";

    pause.QuitMultiplayer();
    Frames(60);
    EXPECT_EQ(world.rt.scenes().activeName(), "TestOnline");
    EXPECT_FALSE(session.IsServer()) << "the host who quits stops its game";
    EXPECT_FALSE(session.InGame());
}

TEST_F(OnlineRace, EachOnlineSceneGetsItsGameAsItSays) {
    struct Case {
        const char* scene;
        const char* url;     // stored by the public-server join; null: none
        const char* status;  // the game panel's line once the join is over
    } cases[] = {
        {"ArgentinaNode", "http://127.0.0.1:3000", "Joined 127.0.0.1"},  // the typed public server
        {"ArgentinaNode", nullptr, "Could not join a game: no public server address was typed"},
        {"TestOnlineNode", nullptr, "Joined 127.0.0.1"},  // the session's own address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // A server of its own for each case, outside any session, so that its player count shows
        // only whether this case's join arrived.
        auto served = net::NetServer::Start(Loopback());
        ASSERT_TRUE(served) << served.error();
        std::unique_ptr<net::NetServer> server = std::move(*served);
        alsoPoll = [&] { server->Poll(kFrame); };
        // The join uses this session's port. The typed address in the first case says 3000, yet
        // the player is expected on the server's system-chosen port.
        net::NetSession joining(net::NetConfig::OnPort(server->port()));
        net::ScopedNetSession useJoining(joining);
        // The store outlives each case, so the address typed in the first would let the second
        // join if the key were not deleted.
        if (c.url) PlayerPrefs().SetString(prefkeys::kUrl, c.url);
        else PlayerPrefs().DeleteKey(prefkeys::kUrl);
        world.Load(c.scene);
        const bool joins = std::string(c.status).starts_with("Joined");
        // Where no join is expected this runs the full 5 s, which shows that no car turns up late
        // and that the status line read next is the final one.
        EXPECT_EQ(UntilCars(1), joins);
        EXPECT_EQ(world.Object("GameStatus").GetComponent<Text>()->text, c.status);
        EXPECT_EQ(server->playerCount(), joins ? 1u : 0u);
        // The way out stays, whether the join was made or not.
        world.Object("Disconnect").GetComponent<Button>()->onClick.Invoke();
        Frames(1);
        EXPECT_EQ(world.rt.scenes().activeName(), "MenuMulti");
        // The function refers to this case's server, which is destroyed at the end of the loop's
        // body, so no later frame may call it.
        alsoPoll = nullptr;
    }
}

}  // namespace
}  // namespace torvex
