#include "apps/sim/net_command.h"

#include <chrono>
#include <cmath>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "apps/sim/args.h"
#include "platform/net/net_session.h"
#include "platform/settings/settings.h"

namespace torvex::sim {
namespace {

constexpr double kFrame = 1.0 / 60;       // (s)
constexpr float kLoopRadiusM = 40.0f;     // (m)
constexpr float kLoopSpeedMS = 20.0f;     // (m/s)
constexpr double kStopGraceS = 3.0;       // (s) for the host's goodbyes to go out

int Fail(std::ostream& err, const std::string& why) {
    err << "torvex-sim net: " << why << "\n";
    return 2;
}

/// A stand-in car: round a circle of its own (each player's centre apart), facing its way.
class LoopCar {
public:
    void Place(net::PlayerId player) {
        centre_ = {float(player) * 100.0f, 0.5f, 0.0f};
        angleRad_ = 0;
    }
    net::NetState Step(bool driving, double seconds) {
        if (driving) angleRad_ += float(kLoopSpeedMS / kLoopRadiusM * seconds);
        net::NetState s;
        s.position = {centre_[0] + kLoopRadiusM * std::cos(angleRad_), centre_[1], centre_[2] + kLoopRadiusM * std::sin(angleRad_)};
        const float speed = driving ? kLoopSpeedMS : 0.0f;
        s.velocity = {-std::sin(angleRad_) * speed, 0.0f, std::cos(angleRad_) * speed};
        const float yaw = -angleRad_;  // about +y, so the nose follows the circle
        s.rotation = {0.0f, std::sin(yaw / 2), 0.0f, std::cos(yaw / 2)};
        s.controls = {driving ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
        return s;
    }

private:
    std::array<float, 3> centre_{};
    float angleRad_ = 0;
};

nlohmann::json Cars(const std::vector<net::NetObjectView>& cars) {
    nlohmann::json out = nlohmann::json::array();
    auto mm = [](float v) { return std::round(double(v) * 1000) / 1000; };
    for (const net::NetObjectView& c : cars) {
        const auto& v = c.state.velocity;
        out.push_back({{"owner", c.owner},
                       {"position", {mm(c.state.position[0]), mm(c.state.position[1]), mm(c.state.position[2])}},
                       {"speed", mm(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]))}});
    }
    return out;
}

void Print(const nlohmann::json& report, bool json, std::ostream& out) {
    if (json) {
        out << report.dump() << "\n";
        return;
    }
    out << "role " << report["role"].get<std::string>() << ", " << report["cars"].size() << " cars at the end ("
        << report["most_cars"] << " at most)\n";
    for (const auto& c : report["cars"])
        out << "car of player " << c["owner"] << ": position " << c["position"][0] << " " << c["position"][1] << " "
            << c["position"][2] << " m, speed " << c["speed"] << " m/s\n";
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
    std::string address = "127.0.0.1";
    std::vector<std::string> rest = args.rest();
    if (!hosting) {
        if (rest.empty() || rest.front().starts_with("--")) return Fail(err, "join which address?");
        address = rest.front();
        rest.erase(rest.begin());
    }
    if (!rest.empty()) return Fail(err, "unexpected '" + rest.front() + "'");
    if (driver && *driver != "bot" && *driver != "idle") return Fail(err, "--driver is bot or idle, not '" + *driver + "'");
    const bool bot = !driver || *driver == "bot";
    const double runS = seconds ? double(*seconds) : 30.0;
    const double driveS = driveSeconds ? double(*driveSeconds) : runS;

    net::NetConfig config;
    config.port = port ? static_cast<uint16_t>(*port) : Settings::Current().MultiplayerPort();
    net::NetSession session(config);
    if (hosting) {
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
    LoopCar car;
    bool placed = false;
    double joinedAt = 0, now = 0;
    size_t mostCars = 0;
    std::vector<net::NetObjectView> lastCars;
    std::string ended;
    auto frame = [&, next = std::chrono::steady_clock::now()]() mutable {
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFrame));
        std::this_thread::sleep_until(next);
        session.Poll(kFrame);
        now += kFrame;
    };
    while (now < runS) {
        if (client.phase() == net::NetClient::Phase::Joined) {
            if (!placed) {
                car.Place(*client.player());
                placed = true;
                joinedAt = now;
            }
            client.SetOwnState(car.Step(bot && now - joinedAt < driveS, kFrame));
        }
        frame();
        if (client.phase() == net::NetClient::Phase::Ended) {
            ended = client.endReason();
            break;
        }
        lastCars = hosting ? session.server()->Objects() : client.Objects();
        mostCars = std::max(mostCars, lastCars.size());
    }
    nlohmann::json dropped = nlohmann::json::object();
    if (hosting) {
        for (const net::PeerDrops& d : session.server()->Drops()) dropped[d.peer] = d.dropped;
        session.StopServer(true);
        ended = "stopped the game";
        for (double grace = 0; session.IsServer() && grace < kStopGraceS; grace += kFrame) frame();
    } else {
        dropped[address + ":" + std::to_string(config.port)] = client.droppedMessages();
        if (client.phase() != net::NetClient::Phase::Ended) {
            session.StopClient();
            ended = "left the game";
        }
    }
    nlohmann::json report = {{"role", hosting ? "host" : "client"}, {"cars", Cars(lastCars)}, {"most_cars", mostCars},
                             {"dropped", dropped},                  {"ended", ended},         {"joined", placed}};
    if (client.player()) report["player"] = *client.player();
    Print(report, json, out);
    return placed ? 0 : 1;
}

}  // namespace torvex::sim
