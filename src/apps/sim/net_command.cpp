/*
 * Plays an online race without a window, as host or as client, and prints what it saw. The session
 * is started first, then the runtime, the preferences and the scene are set up around it. Each
 * turn of the main loop sets the input axes, runs one frame paced to the wall clock and takes a
 * snapshot of the cars. The report is built from the last snapshots, so it still lists the cars
 * after the game has ended and the scene has gone.
 */
#include "apps/sim/net_command.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "apps/sim/args.h"
#include "core/names.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/net/net_session.h"
#include "platform/prefs/player_prefs.h"
#include "platform/settings/settings.h"
#include "scenes/online_cars.h"
#include "scenes/scenes.h"

namespace torvex::sim {
namespace {

constexpr double kFrame = 1.0 / 60;       // (s)
constexpr double kStopGraceS = 3.0;       // (s) for the host's goodbyes to go out

// Gives exit code 2; a session that will not start returns 1 from NetCommand directly.
int Fail(std::ostream& err, const std::string& why) {
    err << "torvex-sim net: " << why << "\n";
    return 2;
}

// Three decimals, rounded as a double so that JSON shows 0.1 and not the longer expansion of the
// float.
double Rounded(float v) { return std::round(double(v) * 1000) / 1000; }

nlohmann::json Point(const Vector3& p) { return {Rounded(p.x), Rounded(p.y), Rounded(p.z)}; }

// Length of the velocity vector: (3, 0, 4) gives 5.
double Speed(const net::NetState& s) {
    const auto& v = s.velocity;
    return Rounded(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

/// Every car as the host keeps it.
nlohmann::json Served(const std::vector<net::NetObjectView>& cars) {
    nlohmann::json out = nlohmann::json::array();
    for (const net::NetObjectView& c : cars)
        out.push_back({{"owner", c.owner},
                       {"position", Point({c.state.position[0], c.state.position[1], c.state.position[2]})},
                       {"speed", Speed(c.state)}});
    return out;
}

/// Every car in this process's scene: where its body is, and its speed as the session has it.
nlohmann::json SceneCars(const OnlineCars& cars, const net::NetClient& client) {
    const std::vector<net::NetObjectView> views = client.Objects();
    nlohmann::json out = nlohmann::json::array();
    for (const OnlineCars::Car& c : cars.cars()) {
        // Stays 0 when the session lists no object matching this car.
        double speed = 0;
        for (const net::NetObjectView& v : views)
            if (v.object == c.object) speed = Speed(v.state);
        out.push_back({{"owner", c.owner}, {"own", c.own}, {"position", Point(c.body->transform().position())},
                       {"speed", speed}});
    }
    return out;
}

// The text form reads its values back out of the report, so both forms agree. It leaves out
// "served", "joined" and "player", which are in the JSON only.
void Print(const nlohmann::json& report, bool json, std::ostream& out) {
    if (json) {
        out << report.dump() << "\n";
        return;
    }
    out << "role " << report["role"].get<std::string>() << ", " << report["cars"].size() << " cars in the scene at the end ("
        << report["most_cars"] << " at most), scene " << report["scene"].get<std::string>() << "\n";
    for (const auto& c : report["cars"])
        out << "car of player " << c["owner"] << (c["own"].get<bool>() ? " (own)" : "") << ": position "
            << c["position"][0] << " " << c["position"][1] << " " << c["position"][2] << " m, speed " << c["speed"]
            << " m/s\n";
    // Present only if the own car appeared in the scene and was seen again after a frame.
    if (report.contains("own_moved")) out << "own car moved " << report["own_moved"] << " m from its grid slot\n";
    for (const auto& [peer, count] : report["dropped"].items()) out << "dropped from " << peer << ": " << count << "\n";
    out << "ended: " << report["ended"].get<std::string>() << "\n";
}

}  // namespace

int NetCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    if (words.empty() || (words[0] != "host" && words[0] != "join")) return Fail(err, "net host or net join ADDRESS");
    const bool hosting = words[0] == "host";
    Args args(std::vector<std::string>(words.begin() + 1, words.end()));
    auto port = args.TakeInt("--port", 1, 65535);
    auto seconds = args.TakeInt("--seconds", 1, 24 * 3600);
    auto driveSeconds = args.TakeInt("--drive-seconds", 0, 24 * 3600);
    auto driver = args.TakeOption("--driver");
    const bool json = args.TakeFlag("--json");
    if (!args.error().empty()) return Fail(err, args.error());
    // The host joins its own server over loopback.
    std::string address = "127.0.0.1";
    // Read after the options have been taken out, so the address may stand before or after them.
    std::vector<std::string> rest = args.rest();
    if (!hosting) {
        // A leftover that starts with "--" is an unknown option and must not be tried as an
        // address.
        if (rest.empty() || rest.front().starts_with("--")) return Fail(err, "join which address?");
        address = rest.front();
        rest.erase(rest.begin());
    }
    if (!rest.empty()) return Fail(err, "unexpected '" + rest.front() + "'");
    if (driver && *driver != "bot" && *driver != "idle") return Fail(err, "--driver is bot or idle, not '" + *driver + "'");
    const bool bot = !driver || *driver == "bot";
    const double runS = seconds ? double(*seconds) : 30.0;
    // With --seconds 60 --drive-seconds 20 the bot holds the throttle for 20 s from the moment its
    // car appears, then brakes for the rest of the run.
    const double driveS = driveSeconds ? double(*driveSeconds) : runS;

    net::NetConfig config;
    // The command line wins over the setting. TakeInt's upper limit of 65535 keeps the narrowing
    // to uint16_t lossless.
    config.port = port ? static_cast<uint16_t>(*port) : Settings::Current().MultiplayerPort();
    net::NetSession session(config);
    if (hosting) {
        // The server has to be up before StartClient below connects to it; from there on both
        // roles take the same path.
        if (Status s = session.StartServer(); !s) {
            err << "torvex-sim net: " << s.error() << "\n";
            return 1;
        }
    }
    if (Status s = session.StartClient(address); !s) {
        err << "torvex-sim net: " << s.error() << "\n";
        return 1;
    }
    net::NetClient& client = *session.client();

    // The game's own online race, with the session already in its game as the lobby leaves it.
    Runtime rt;
    RegisterScenes(rt.scenes());
    Result<PreferenceStore> store = PreferenceStore::InMemory();
    if (!store) return Fail(err, store.error());
    ScopedPlayerPrefs usePrefs(*store);
    // Stored before LoadSceneNow, because scenes read their preferences when they start.
    PlayerPrefs().SetInt(prefkeys::kTipoCarrera, RaceType::RaceMulti);
    net::ScopedNetSession useSession(session);
    net::PollSessionEachFrame(rt);
    rt.scenes().LoadSceneNow(scene_names::kArgOnline);

    // Looked up anew on each use: a frame can change the active scene, and a kept pointer would
    // then dangle. Null when the scene has no game controller or it carries no OnlineCars.
    auto sceneCars = [&rt]() -> const OnlineCars* {
        GameObject* g = rt.scenes().active().Find(objects::kGameController);
        return g ? g->GetComponent<OnlineCars>() : nullptr;
    };
    bool placed = false;
    double joinedAt = 0, now = 0;
    Vector3 ownStart;
    std::optional<float> ownMoved;
    size_t mostCars = 0;
    nlohmann::json lastCars = nlohmann::json::array();
    std::vector<net::NetObjectView> served;
    std::string ended;
    // Keeps its own deadline between calls, hence mutable. The deadline moves 1/60 s from the
    // previous deadline and not from the present time, so oversleeping does not add up; after a
    // slow frame the sleeps return at once until the schedule is caught up.
    auto frame = [&, next = std::chrono::steady_clock::now()]() mutable {
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFrame));
        std::this_thread::sleep_until(next);
        rt.Frame(static_cast<float>(kFrame));
        now += kFrame;
    };
    // now counts simulated time in frame steps, so the default 30 s is about 1800 frames.
    while (now < runS) {
        const OnlineCars* cars = sceneCars();
        const OnlineCars::Car* own = cars ? cars->ownCar() : nullptr;
        // The own car may take some frames to appear. Its first sighting fixes the start position
        // and starts the driving clock, once per run.
        if (own && !placed) {
            placed = true;
            joinedAt = now;
            ownStart = own->body->transform().position();
        }
        // The driver is a foot on the throttle, then on the brake: the car stops on the straight.
        const bool driving = bot && placed && now - joinedAt < driveS;
        const bool braking = bot && placed && !driving;
        // Set before the frame runs, so that the frame sees this turn's input.
        Input().SetAxis(axes::kVertical, driving ? 1.0f : 0.0f);
        Input().SetAxis(axes::kJump, braking ? 1.0f : 0.0f);
        frame();
        // Leaves before the snapshot below, so lastCars keeps the cars of the last frame in which
        // the game was still on.
        if (client.phase() == net::NetClient::Phase::Ended) {
            ended = client.endReason();
            break;
        }
        if (const OnlineCars* c = sceneCars()) {
            lastCars = SceneCars(*c, client);
            mostCars = std::max(mostCars, c->cars().size());
            // Straight-line distance from the start position, not the length of the path driven.
            if (const OnlineCars::Car* o = c->ownCar(); o && placed)
                ownMoved = Distance(o->body->transform().position(), ownStart);
        }
        // Sampled while the server runs, because the report is put together after it has been
        // stopped.
        if (hosting) served = session.server()->Objects();
    }
    nlohmann::json dropped = nlohmann::json::object();
    if (hosting) {
        for (const net::PeerDrops& d : session.server()->Drops()) dropped[d.peer] = d.dropped;
        session.StopServer(true);
        ended = "stopped the game";
        // Stopping needs further frames to complete; the wait ends as soon as the server is down,
        // or after about 180 frames.
        for (double grace = 0; session.IsServer() && grace < kStopGraceS; grace += kFrame) frame();
    } else if (client.phase() != net::NetClient::Phase::Ended) {
        // A client has a single peer, the host, so its count goes under that address and port.
        dropped[address + ":" + std::to_string(config.port)] = client.droppedMessages();
        session.StopClient();
        ended = "left the game";
    } else {
        dropped[address + ":" + std::to_string(config.port)] = client.droppedMessages();
        frame();  // the scene sees the end and goes back to the menu
        frame();
    }
    // The scene name is read after the closing frames, so it can be the menu while "cars" still
    // lists those of the race.
    nlohmann::json report = {{"role", hosting ? "host" : "client"}, {"cars", lastCars}, {"most_cars", mostCars},
                             {"dropped", dropped}, {"ended", ended}, {"joined", placed},
                             {"scene", rt.scenes().activeName()}};
    if (hosting) report["served"] = Served(served);
    if (ownMoved) report["own_moved"] = Rounded(*ownMoved);
    if (client.player()) report["player"] = *client.player();
    Print(report, json, out);
    // A run in which the own car never appeared returns 1 even though the session started.
    return placed ? 0 : 1;
}

}  // namespace torvex::sim
