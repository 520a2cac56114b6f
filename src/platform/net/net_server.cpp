/*
 * Runs the hosting side of a game over ENet. A peer that passes the version and capacity checks
 * becomes a player with one object, and its packets go through the guard before they may change
 * that object. Poll() drives it all: it frees stale handshakes, handles events, drops idle players
 * and sends snapshots at the configured rate. The player and object tables are changed together on
 * joining and leaving, while the ledger of refused messages outlives the players. A stop that
 * tells the clients needs further polls until the host closes.
 */
#include <algorithm>
#include <map>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/net/internal/enet_support.h"
#include "platform/net/net_session.h"

namespace torvex::net {

using internal::AddressText;
using internal::Send;

namespace {

// Exists only for accepted peers. A refused or already removed peer has no entry, which is how
// later events from it are recognised and ignored.
struct Player {
    PlayerId id = 0;
    std::string address;
    PeerRecord record;
    double lastState = 0;  ///< (s) Poll() time of its last state taken, or of its join
};

/// A slot in ENet's peer table that is between a connect request and a finished handshake.
bool InHandshake(const ENetPeer& p) {
    return p.state == ENET_PEER_STATE_CONNECTING || p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
           p.state == ENET_PEER_STATE_CONNECTION_PENDING || p.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

/// Whether to write a refused message to the log: the first few of a peer, then rarely, so a
/// flood cannot fill the log.
bool WorthLogging(uint64_t dropped) { return dropped <= 3 || (dropped & (dropped - 1)) == 0; }

}  // namespace

struct NetServer::Impl {
    NetConfig config;
    HostGuard guard;
    ENetHost* host = nullptr;
    double time = 0;  ///< (s) Poll()'s running total
    double nextSnapshot = 0;
    uint32_t tick = 0;
    PlayerId nextPlayer = 1;
    std::map<ENetPeer*, Player> players;
    std::map<ObjectId, NetObjectView> objects;
    std::map<std::string, PeerDrops> ledger;  ///< by address, kept after a peer leaves
    /// Per peer slot: the handshake it saw (ENet's connect id) and since when.
    std::vector<std::pair<enet_uint32, double>> handshakes;
    bool stopping = false;
    double stopDeadline = 0;
    WireCounts finalWire;

    explicit Impl(const NetConfig& c) : config(c), guard(c.limits) {}
    ~Impl() { Close(); }

    // The counters are read before the host is destroyed, for wire() to report later. The players
    // are keyed by pointers into that host's peer table, so they must go with it; the ledger stays
    // for Drops().
    void Close() {
        if (host) {
            finalWire = internal::Counts(*host);
            enet_host_destroy(host);
        }
        host = nullptr;
        players.clear();
    }

    void Broadcast(const Message& m) {
        for (auto& [peer, player] : players) Send(peer, m, true);
    }

    // Disconnects with a data word that carries the reason and this host's version, so the client
    // can name both versions. No player entry is made.
    void Refuse(ENetPeer* peer, EndReason reason, const std::string& why) {
        Log::Write("net: refused " + AddressText(peer->address) + ": " + why);
        enet_peer_disconnect(peer, internal::EndData(reason, config.protocolVersion));
    }

    void OnConnect(ENetPeer* peer, enet_uint32 data) {
        const uint16_t version = static_cast<uint16_t>(data & 0xffff);
        // The high half of the data must be the tag and the low half the version: version 3
        // arrives as 0x54560003.
        if ((data & 0xffff0000u) != internal::kConnectTag || version != config.protocolVersion) {
            Refuse(peer, EndReason::VersionMismatch,
                   "protocol version " + std::to_string(version) + ", this host speaks " + std::to_string(config.protocolVersion));
            return;
        }
        if (players.size() >= config.maxPlayers) {
            Refuse(peer, EndReason::Full, "the game is full (" + std::to_string(config.maxPlayers) + " players)");
            return;
        }
        enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, config.timeoutMs, config.timeoutMs);
        Player p;
        p.id = nextPlayer++;
        p.address = AddressText(peer->address);
        p.record = guard.NewPeer(p.id);
        p.lastState = time;
        // Trimming comes before the insertion, so the newcomer's own entry cannot be removed as
        // that of a peer that is gone.
        TrimLedger();
        // The key includes the port, so a player who returns from another port gets a new entry,
        // while the same address and port reuse the old one.
        PeerDrops& entry = ledger[p.address];
        entry.peer = p.address;
        entry.player = p.id;
        // The package's object for each player: one per player, owned by it.
        NetObjectView object{p.id, p.id, {}};
        Send(peer, WelcomeMsg{p.id, config.snapshotHz}, true);
        // The newcomer is told of the existing objects before it enters either table, and of its
        // own by the broadcast after, so it hears of each once. When player 3 joins players 1 and
        // 2, it gets the Welcome, starts for 1 and 2, then the start for 3 that everyone gets.
        for (const auto& [id, o] : objects) Send(peer, ObjectStartMsg{id, o.owner}, true);
        players.emplace(peer, p);
        objects[object.object] = object;
        Broadcast(ObjectStartMsg{object.object, object.owner});
        Log::Write("net: player " + std::to_string(p.id) + " joined from " + p.address);
    }

    /// Keeps the ledger of past peers bounded for a host that runs long: the gone ones that
    /// sent nothing bad go first, then the gone ones.
    void TrimLedger() {
        // Two passes, each stopping as soon as fewer than 256 entries are left, which makes room
        // for one more. Entries of connected players are kept in both, so the limit gives way if
        // they alone exceed it.
        constexpr size_t kKept = 256;
        auto connected = [this](const std::string& address) {
            for (const auto& [peer, player] : players)
                if (player.address == address) return true;
            return false;
        };
        for (bool clean : {true, false})
            for (auto it = ledger.begin(); it != ledger.end() && ledger.size() >= kKept;)
                it = (!connected(it->first) && (!clean || it->second.dropped == 0)) ? ledger.erase(it) : std::next(it);
    }

    // Does nothing for a peer without an entry, so the disconnect event that follows an idle or
    // abuse removal is harmless.
    void Forget(ENetPeer* peer, const std::string& why) {
        auto it = players.find(peer);
        if (it == players.end()) return;
        // A copy, because the erase destroys the entry and its fields are still needed. Erasing
        // before the broadcast also keeps the message from going to the peer that left.
        const Player p = it->second;
        players.erase(it);
        objects.erase(p.record.object);
        if (!stopping) Broadcast(ObjectGoneMsg{p.record.object});
        Log::Write("net: player " + std::to_string(p.id) + " (" + p.address + ") " + why);
    }

    void OnReceive(ENetPeer* peer, const ENetPacket& packet) {
        auto it = players.find(peer);
        // Once stopping, the objects are already cleared; taking a state then would create one
        // again.
        if (it == players.end() || stopping) return;
        Player& p = it->second;
        NetState state;
        std::string why;
        const Verdict v = guard.Receive(p.record, {packet.data, packet.dataLength}, state, why);
        if (v == Verdict::Accepted) {
            // The object comes from the peer's record, not from the packet, so a packet cannot
            // choose which object is written.
            NetObjectView& o = objects[p.record.object];
            o.state = state;
            o.hasState = true;
            p.lastState = time;
            return;
        }
        ledger[p.address].dropped = p.record.dropped;
        // Refusals 1, 2, 3, 4, 8, 16 and so on are logged: 8 & 7 is 0, while 5 & 4 is not.
        if (WorthLogging(p.record.dropped))
            Log::Write("net: dropped a message from player " + std::to_string(p.id) + ": " + why + " (" +
                       std::to_string(p.record.dropped) + " so far)");
        if (v == Verdict::Disconnect) {
            enet_peer_disconnect(peer, internal::EndData(EndReason::Abuse));
            // Forget() erases the entry `p` refers to, so `p` must not be used after it.
            Forget(peer, "disconnected: keeps sending bad messages");
        }
    }

    void DropIdle() {
        // Collected first, because Forget() erases from `players` and would invalidate the
        // iterator of a loop over it.
        std::vector<ENetPeer*> idle;
        for (const auto& [peer, player] : players)
            if (time - player.lastState > config.idleSeconds) idle.push_back(peer);
        for (ENetPeer* peer : idle) {
            enet_peer_disconnect(peer, internal::EndData(EndReason::Idle));
            Forget(peer, "dropped: sent no state for " + std::to_string(static_cast<int>(config.idleSeconds)) + " s");
        }
    }

    /// Frees slots whose handshake has not finished in time, so half-open connections cannot
    /// hold the table.
    void ReapHandshakes() {
        handshakes.resize(host->peerCount, {0, 0.0});
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer& peer = host->peers[i];
            auto& [connectId, since] = handshakes[i];
            if (!InHandshake(peer)) {
                connectId = 0;
                continue;
            }
            // A different connect id means the slot was reused by another handshake, so its clock
            // starts anew instead of inheriting the old one's age.
            if (connectId != peer.connectID) {
                connectId = peer.connectID;
                since = time;
            } else if (time - since > config.handshakeSeconds) {
                // A reset frees the slot at once, without telling the other side and without a
                // disconnect event here. No player exists yet, so there is nothing to forget.
                enet_peer_reset(&peer);
                connectId = 0;
            }
        }
    }

    void SendSnapshot() {
        SnapshotMsg snap;
        // Counts up before use, so the first snapshot is tick 1. Clients discard any tick that is
        // not newer than their last.
        snap.tick = ++tick;
        for (const auto& [id, o] : objects) {
            if (snap.entries.size() == kMaxSnapshotObjects) break;
            // Until its owner has said where it is, a car is nowhere: not at the origin.
            if (!o.hasState) continue;
            snap.entries.push_back({id, o.state});
        }
        std::vector<uint8_t> bytes = EncodeMessage(snap);
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), 0);
        if (!packet) return;
        // One packet shared by every peer: ENet counts its references.
        for (auto& [peer, player] : players) enet_peer_send(peer, internal::kStateChannel, packet);
        // A count of zero means no peer queued the packet, so nobody else will free it. Otherwise
        // ENet frees it after the last use.
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }

    void Poll(double seconds) {
        if (!host) return;
        time += seconds;
        ReapHandshakes();
        ENetEvent event;
        while (host && internal::ServiceHost(host, &event) > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    // A peer that connects during the stop is turned away with the reason, so the
                    // player table can only shrink.
                    if (stopping)
                        enet_peer_disconnect(event.peer, internal::EndData(EndReason::HostStopped));
                    else
                        OnConnect(event.peer, event.data);
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    OnReceive(event.peer, *event.packet);
                    // The guard reads the packet's bytes in place, so they are released only after
                    // OnReceive() returns.
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT: {
                    const EndReason r = internal::EndDataReason(event.data);
                    Forget(event.peer, r == EndReason::Left ? "left" : "timed out or disconnected");
                    break;
                }
                case ENET_EVENT_TYPE_NONE: break;
            }
        }
        if (stopping) {
            // Closes when every player's disconnect has come through, or at the deadline if some
            // client never answers.
            if (players.empty() || time >= stopDeadline) Close();
            return;
        }
        for (auto& [peer, player] : players) guard.Elapse(player.record, seconds);
        DropIdle();
        // The floor of 1 avoids a division by zero when the configured rate is 0.
        const double period = 1.0 / std::max<int>(1, config.snapshotHz);
        if (time >= nextSnapshot) {
            SendSnapshot();
            // Keeps the average rate, yet drops the backlog after a stall: at 20 Hz, with
            // nextSnapshot at 1.0 and time at 3.0, the next one is due from 2.95, not 1.05.
            nextSnapshot = std::max(nextSnapshot + period, time - period);
        }
        enet_host_flush(host);
    }

    // Without the message the host closes at once and clients notice only by timeout. With it, the
    // caller must go on calling Poll() until stopped() is true.
    void Stop(bool sendDisconnectMessage) {
        if (!host || stopping) return;
        if (!sendDisconnectMessage) {
            Close();
            return;
        }
        stopping = true;
        stopDeadline = time + 2.0;
        for (auto& [peer, player] : players) {
            Send(peer, GoodbyeMsg{EndReason::HostStopped}, true);
            // The delayed form lets the queued Goodbye go out first; a plain disconnect would
            // discard it.
            enet_peer_disconnect_later(peer, internal::EndData(EndReason::HostStopped));
        }
        // Players leave the table as their disconnects are acknowledged; Poll() closes then.
        objects.clear();
        enet_host_flush(host);
        Log::Write("net: server stopping, the clients are told");
    }
};

NetServer::NetServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NetServer::~NetServer() = default;

Result<std::unique_ptr<NetServer>> NetServer::Start(const NetConfig& config) {
    if (Status s = internal::EnsureEnet(); !s) return Fail(s.error());
    // Each player owns one object and all objects must fit one snapshot, so the snapshot's
    // capacity limits the players too.
    if (config.maxPlayers == 0 || config.maxPlayers > kMaxSnapshotObjects)
        return Fail("a game holds 1 to " + std::to_string(kMaxSnapshotObjects) + " players");
    auto impl = std::make_unique<Impl>(config);
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = config.port;
    // The slots beyond maxPlayers let peers finish a handshake while the game is full, so they can
    // be refused with a reason.
    impl->host = enet_host_create(&address, config.maxPlayers + config.handshakeSlots, internal::kChannels, 0, 0);
    if (!impl->host) return Fail("cannot serve on UDP port " + std::to_string(config.port) + ": in use or not allowed");
    // Limits how many peers one IP address may hold at a time, so a single machine need not take
    // up the table.
    impl->host->duplicatePeers = config.peersPerAddress;
    impl->host->maximumPacketSize = kMaxPacketBytes;
    Log::Write("net: serving on UDP port " + std::to_string(config.port));
    return std::unique_ptr<NetServer>(new NetServer(std::move(impl)));
}

void NetServer::Poll(double seconds) { impl_->Poll(seconds); }
void NetServer::Stop(bool sendDisconnectMessage) { impl_->Stop(sendDisconnectMessage); }
bool NetServer::stopped() const { return impl_->host == nullptr; }

uint16_t NetServer::port() const {
    if (!impl_->host) return 0;
    ENetAddress a{};
    // The socket is asked because a configured port of 0 lets the system choose one; the
    // configured value is only the fallback.
    if (enet_socket_get_address(impl_->host->socket, &a) != 0) return impl_->config.port;
    return a.port;
}

size_t NetServer::playerCount() const { return impl_->players.size(); }

std::vector<NetObjectView> NetServer::Objects() const {
    std::vector<NetObjectView> out;
    for (const auto& [id, o] : impl_->objects) out.push_back(o);
    return out;
}

std::vector<PeerDrops> NetServer::Drops() const {
    std::vector<PeerDrops> out;
    for (const auto& [address, d] : impl_->ledger) out.push_back(d);
    return out;
}

WireCounts NetServer::wire() const {
    if (!impl_->host) return impl_->finalWire;
    return internal::Counts(*impl_->host);
}

size_t NetServer::handshakesInProgress() const {
    if (!impl_->host) return 0;
    size_t n = 0;
    for (size_t i = 0; i < impl_->host->peerCount; ++i) n += InHandshake(impl_->host->peers[i]) ? 1 : 0;
    return n;
}

}  // namespace torvex::net
