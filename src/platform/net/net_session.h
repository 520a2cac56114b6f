#pragma once
// Multiplayer sessions on ENet (UDP). The host is the authority: it keeps every networked
// object, takes from each client only its own object's state (HostGuard) and sends snapshots
// of all of them; clients show the other objects interpolated between snapshots.
//
// Everything runs on the main thread: Poll() once per frame, never blocking. Public headers
// hold no ENet types.
//
//   NetSession session(config);
//   session.StartServer();                 // host: serve the game,
//   session.StartClient();                 // and join it as its own player
//   session.StartClient("192.168.1.20");   // or join someone else's
//   each frame: session.Poll(frameSeconds); client->SetOwnState(...); client->Objects()

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/result.h"
#include "platform/net/host_guard.h"
#include "platform/net/net_wire.h"

namespace torvex {
class Runtime;
}

namespace torvex::net {

struct NetConfig {
    std::string address = "127.0.0.1";  ///< the host a plain StartClient() joins
    uint16_t port = 7777;               ///< UDP; 0 lets the system choose (server only)
    size_t maxPlayers = 8;              ///< players in one game, the host's own included
    size_t handshakeSlots = 16;         ///< extra slots for connections still being made
    size_t peersPerAddress = 4;         ///< connections one address may hold at once
    double handshakeSeconds = 2.0;      ///< (s) a half-made connection is dropped after it
    uint32_t timeoutMs = 5000;          ///< (ms) a silent peer is dropped after it
    /// (s) a player whose car sends no state for this long is dropped: ENet's own pings keep
    /// an idle connection alive, and idle ones would hold the seats
    double idleSeconds = 15.0;
    uint8_t snapshotHz = 20;            ///< snapshots (and own-state sends) per second
    double interpolationDelayS = 0.1;   ///< (s) how far behind the newest snapshot clients show
    uint16_t protocolVersion = kProtocolVersion;  ///< what this end speaks (tests vary it)
    GuardLimits limits;

    /// The defaults, serving and joining on `udpPort`.
    static NetConfig OnPort(uint16_t udpPort) {
        NetConfig c;
        c.port = udpPort;
        return c;
    }
};

/// One networked object as this end sees it.
struct NetObjectView {
    ObjectId object = 0;
    PlayerId owner = 0;
    NetState state;
    bool hasState = false;  ///< false until its owner set it or a snapshot brought it
};

/// Messages refused from one peer, for reports.
struct PeerDrops {
    std::string peer;  ///< "address:port"
    PlayerId player = 0;
    uint64_t dropped = 0;
};

/// Byte counts on the wire (UDP payloads, ENet's headers included).
struct WireCounts {
    uint64_t sentBytes = 0;
    uint64_t receivedBytes = 0;
    uint64_t sentPackets = 0;  ///< UDP datagrams
    uint64_t receivedPackets = 0;
};

class NetServer {
public:
    static Result<std::unique_ptr<NetServer>> Start(const NetConfig& config);
    ~NetServer();
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    /// Receives, checks, and sends snapshots at the configured rate.
    void Poll(double seconds);
    /// Tells every client why (a Goodbye and ENet's disconnect), then closes as Poll() sees the
    /// disconnects through, or at the time-out. Without the message the clients just time out.
    void Stop(bool sendDisconnectMessage);
    bool stopped() const;

    uint16_t port() const;
    size_t playerCount() const;
    /// Every object with its authoritative state, in object order.
    std::vector<NetObjectView> Objects() const;
    /// Every peer that ever had a message refused, present or gone.
    std::vector<PeerDrops> Drops() const;
    WireCounts wire() const;
    /// Connections in the middle of a handshake right now.
    size_t handshakesInProgress() const;

private:
    struct Impl;
    explicit NetServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class NetClient {
public:
    enum class Phase { Connecting, Joined, Ended };

    static Result<std::unique_ptr<NetClient>> Start(const std::string& address, const NetConfig& config);
    ~NetClient();
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    void Poll(double seconds);
    /// Leaves the game (the host drops this player's object).
    void Stop();

    Phase phase() const;
    /// Why the session ended (empty while it lasts): the host's reason, or a time-out.
    const std::string& endReason() const;
    std::optional<PlayerId> player() const;
    bool IsOwner(ObjectId object) const;

    /// This player's own object's state, sent to the host at the snapshot rate.
    void SetOwnState(const NetState& state);
    /// Every object: the own one as last set, the others interpolated between snapshots.
    std::vector<NetObjectView> Objects() const;

    /// Once per networked object, when it starts on this client (after the package's own
    /// handling: ownership is known), and when it goes.
    void OnObjectStarted(std::function<void(const NetObjectView&)> handler);
    void OnObjectGone(std::function<void(ObjectId)> handler);
    /// Messages from the host that did not parse (ignored).
    uint64_t droppedMessages() const;
    WireCounts wire() const;

private:
    struct Impl;
    explicit NetClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// The operations a game asks of its networking package, on one configuration.
class NetSession {
public:
    explicit NetSession(NetConfig config) : config_(std::move(config)) {}

    /// Serves a game on the configured port.
    Status StartServer();
    /// Joins the configured address (the host's own player joins its own server this way:
    /// while serving, on the port actually served).
    Status StartClient();
    /// Joins the game at `address` on the configured port.
    Status StartClient(const std::string& address);
    bool IsServer() const { return server_ != nullptr; }
    /// Stops serving; with the flag, the clients are told first.
    void StopServer(bool sendDisconnectMessage);
    void StopClient();
    /// Leaves the game this process is in: a host stops serving and tells its clients, a
    /// client leaves.
    void Leave();
    /// True while this process's player is joining or in a game.
    bool InGame() const { return client_ && client_->phase() != NetClient::Phase::Ended; }
    /// Once per frame: the server first, then the client.
    void Poll(double seconds);
    /// True only on the client that owns `object`.
    bool IsOwner(ObjectId object) const { return client_ && client_->IsOwner(object); }

    NetServer* server() { return server_.get(); }
    NetClient* client() { return client_.get(); }
    const NetConfig& config() const { return config_; }

private:
    Status Join(const std::string& address, const NetConfig& config);

    NetConfig config_;
    std::unique_ptr<NetServer> server_;
    std::unique_ptr<NetClient> client_;
};

/// The process's one session, installed by the app with ScopedNetSession (which the app also
/// polls once per frame); null when none is.
NetSession* Session();

/// Polls the installed session, if any, in every frame's input phase, for the frame's real
/// time. Harmless with none installed.
void PollSessionEachFrame(Runtime& runtime);

class ScopedNetSession {
public:
    explicit ScopedNetSession(NetSession& session);
    ~ScopedNetSession();
    ScopedNetSession(const ScopedNetSession&) = delete;
    ScopedNetSession& operator=(const ScopedNetSession&) = delete;

private:
    NetSession* previous_;
};

}  // namespace torvex::net
