/*
 * Runs the joining side of a game over ENet, driven by calls to Poll(). Each poll drains the
 * socket first: the Welcome brings the player id and the rate, object messages add and remove
 * entries, and snapshots fill one buffer per object. Then it moves the playback tick and sends the
 * player's own state. Objects() reads the buffers at that tick. When the session ends the ENet
 * host is destroyed, and later polls return at once.
 */
#include <algorithm>
#include <map>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/net/internal/enet_support.h"
#include "platform/net/net_session.h"
#include "platform/net/snapshot_buffer.h"

namespace torvex::net {

using internal::AddressText;

struct NetClient::Impl {
    struct Object {
        PlayerId owner = 0;
        SnapshotBuffer snapshots;
    };

    NetConfig config;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    std::string hostText;
    Phase phase = Phase::Connecting;
    bool connected = false;  ///< ENet's handshake done (the Welcome may still be on its way)
    std::string endReason;
    std::optional<PlayerId> player;
    uint8_t snapshotHz = 20;
    std::map<ObjectId, Object> objects;
    std::optional<NetState> ownState;
    uint32_t sequence = 0;
    double time = 0;  ///< (s) Poll()'s running total
    double nextSend = 0;
    std::optional<uint32_t> newestTick;
    double playTick = 0;  ///< the host tick shown now, behind the newest
    bool playing = false;
    uint64_t badMessages = 0;
    WireCounts finalWire;
    std::function<void(const NetObjectView&)> onStarted;
    std::function<void(ObjectId)> onGone;

    ~Impl() { Close(); }

    // Takes the traffic counters before the host goes, because wire() still reports them
    // afterwards. The peer lives inside the host, so its pointer is cleared too. A second call
    // does nothing.
    void Close() {
        if (!host) return;
        finalWire = internal::Counts(*host);
        enet_host_destroy(host);
        host = nullptr;
        peer = nullptr;
    }

    // The first end wins. A reason already stored by a Goodbye is kept, so the disconnect that
    // follows it does not replace the text.
    void End(std::string why) {
        if (phase == Phase::Ended) return;
        phase = Phase::Ended;
        if (endReason.empty()) endReason = std::move(why);
        Log::Write("net: session with " + hostText + " ended: " + endReason);
    }

    // Without a finished handshake there was no session to end, so the data word is not read and
    // the player is told the host was not reached.
    void OnDisconnect(enet_uint32 data) {
        if (!connected) {
            End("could not reach a game at " + hostText);
            return;
        }
        const EndReason reason = internal::EndDataReason(data);
        if (reason == EndReason::VersionMismatch)
            End("the host speaks protocol version " + std::to_string(internal::EndDataVersion(data)) + ", this game " +
                std::to_string(config.protocolVersion));
        else
            End(EndReasonText(reason));
    }

    void OnMessage(const Message& m) {
        if (const auto* w = std::get_if<WelcomeMsg>(&m)) {
            player = w->player;
            snapshotHz = w->snapshotHz;
            phase = Phase::Joined;
            Log::Write("net: joined " + hostText + " as player " + std::to_string(w->player));
        } else if (const auto* s = std::get_if<ObjectStartMsg>(&m)) {
            // A host never has more objects than a snapshot holds; one that says so is ignored.
            if (objects.count(s->object) || objects.size() >= kMaxSnapshotObjects) return;
            objects[s->object].owner = s->owner;
            if (onStarted) onStarted({s->object, s->owner, {}, false});
        } else if (const auto* g = std::get_if<ObjectGoneMsg>(&m)) {
            // Erasing first means the handler runs once per known object and no longer finds it in
            // Objects(); a repeated message is ignored.
            if (objects.erase(g->object) && onGone) onGone(g->object);
        } else if (const auto* snap = std::get_if<SnapshotMsg>(&m)) {
            // Snapshots travel unreliably. One that is not newer than the last is dropped, so the
            // buffers receive rising ticks.
            if (newestTick && snap->tick <= *newestTick) return;
            newestTick = snap->tick;
            for (const SnapshotEntry& e : snap->entries) {
                // Object starts come on the other channel, so a snapshot can name an object before
                // its start has arrived; that entry is skipped.
                auto it = objects.find(e.object);
                if (it != objects.end()) it->second.snapshots.Add(snap->tick, e.state);
            }
        } else if (const auto* bye = std::get_if<GoodbyeMsg>(&m)) {
            // Only the text is stored here. The phase changes when the disconnect itself arrives.
            endReason = EndReasonText(bye->reason);
        }
        // A client state is the host's to read; from the host it means nothing.
    }

    /// Moves the shown tick on, keeping it the interpolation delay behind the newest snapshot.
    void Advance(double seconds) {
        if (!newestTick) return;
        // The delay is turned from seconds into ticks: at 20 Hz, a delay of 0.1 s and newest tick
        // 100 give a target of 98.
        const double target = double(*newestTick) - config.interpolationDelayS * snapshotHz;
        // The first snapshot, or a gap of more than one second's worth of ticks, makes playback
        // jump to the target; smaller errors are closed by 5% per poll.
        if (!playing || std::fabs(target - playTick) > snapshotHz) {
            playTick = target;
            playing = true;
        } else {
            playTick += seconds * snapshotHz;
            playTick += (target - playTick) * 0.05;  // drift back toward the delay, gently
        }
        playTick = std::min(playTick, double(*newestTick));
    }

    void SendOwnState() {
        if (phase != Phase::Joined || !ownState || !player || !peer) return;
        if (time < nextSend) return;
        // Stepping from the planned time keeps the average rate, and the lower bound stops a long
        // burst after a stall: at 20 Hz, with nextSend at 1.0 and time at 3.0, it becomes 2.95
        // rather than 1.05.
        nextSend = std::max(nextSend + 1.0 / snapshotHz, time - 1.0 / snapshotHz);
        internal::Send(peer, ClientStateMsg{++sequence, *player, *ownState}, false);
    }

    void Poll(double seconds) {
        if (!host) return;
        time += seconds;
        ENetEvent event;
        // The host is tested each round because a disconnect event closes it inside the loop.
        while (host && internal::ServiceHost(host, &event) > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT: connected = true; break;
                case ENET_EVENT_TYPE_RECEIVE: {
                    Result<Message> m = ParseMessage({event.packet->data, event.packet->dataLength});
                    enet_packet_destroy(event.packet);
                    if (m)
                        OnMessage(*m);
                    else if (++badMessages <= 3)
                        Log::Write("net: ignored a message from the host: " + m.error());
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT:
                    OnDisconnect(event.data);
                    Close();
                    break;
                case ENET_EVENT_TYPE_NONE: break;
            }
        }
        // Runs after the events, so the target uses the newest tick this poll received.
        Advance(seconds);
        SendOwnState();
        if (host) enet_host_flush(host);
    }
};

NetClient::NetClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NetClient::~NetClient() = default;

Result<std::unique_ptr<NetClient>> NetClient::Start(const std::string& address, const NetConfig& config) {
    if (Status s = internal::EnsureEnet(); !s) return Fail(s.error());
    ENetAddress to{};
    // Numbers only: a name lookup would block the frame.
    const std::string ip = address == "localhost" ? "127.0.0.1" : address;
    // The test for a dot turns away a bare number such as 5, which some address parsers accept as
    // a whole address.
    if (enet_address_set_host_ip(&to, ip.c_str()) != 0 || ip.find('.') == std::string::npos)
        return Fail("'" + address + "' is not an IPv4 address");
    to.port = config.port;
    if (config.port == 0) return Fail("no port to join on");
    auto impl = std::make_unique<Impl>();
    impl->config = config;
    impl->snapshotHz = config.snapshotHz;
    impl->hostText = AddressText(to);
    // No local address is bound and there is a single peer slot: this host only makes the one
    // outgoing connection.
    impl->host = enet_host_create(nullptr, 1, internal::kChannels, 0, 0);
    if (!impl->host) return Fail("cannot open a UDP socket to join " + impl->hostText);
    impl->host->maximumPacketSize = kMaxPacketBytes;
    impl->peer = enet_host_connect(impl->host, &to, internal::kChannels, internal::ConnectData(config.protocolVersion));
    if (!impl->peer) return Fail("cannot start a connection to " + impl->hostText);
    // With minimum and maximum equal, the time without an acknowledgement decides alone when the
    // connection is given up.
    enet_peer_timeout(impl->peer, ENET_PEER_TIMEOUT_LIMIT, config.timeoutMs, config.timeoutMs);
    Log::Write("net: joining " + impl->hostText);
    return std::unique_ptr<NetClient>(new NetClient(std::move(impl)));
}

void NetClient::Poll(double seconds) { impl_->Poll(seconds); }

// The disconnect has to be flushed before Close() destroys the socket, or the host would learn of
// it only by timeout. It does not wait for an answer, and calling it again changes nothing.
void NetClient::Stop() {
    if (impl_->peer) {
        enet_peer_disconnect(impl_->peer, internal::EndData(EndReason::Left));
        enet_host_flush(impl_->host);
    }
    impl_->End(EndReasonText(EndReason::Left));
    impl_->Close();
}

NetClient::Phase NetClient::phase() const { return impl_->phase; }
const std::string& NetClient::endReason() const { return impl_->endReason; }
std::optional<PlayerId> NetClient::player() const { return impl_->player; }

bool NetClient::IsOwner(ObjectId object) const {
    auto it = impl_->objects.find(object);
    return impl_->player && it != impl_->objects.end() && it->second.owner == *impl_->player;
}

void NetClient::SetOwnState(const NetState& state) { impl_->ownState = state; }

std::vector<NetObjectView> NetClient::Objects() const {
    std::vector<NetObjectView> out;
    for (const auto& [id, o] : impl_->objects) {
        NetObjectView v{id, o.owner, {}};
        // The player's own object is shown from the local state, without the interpolation delay;
        // the others come from their buffers at the playback tick.
        if (IsOwner(id) && impl_->ownState) {
            v.state = *impl_->ownState;
            v.hasState = true;
        } else if (auto s = o.snapshots.At(impl_->playTick)) {
            v.state = *s;
            v.hasState = true;
        }
        out.push_back(v);
    }
    return out;
}

void NetClient::OnObjectStarted(std::function<void(const NetObjectView&)> handler) { impl_->onStarted = std::move(handler); }
void NetClient::OnObjectGone(std::function<void(ObjectId)> handler) { impl_->onGone = std::move(handler); }

uint64_t NetClient::droppedMessages() const { return impl_->badMessages; }

WireCounts NetClient::wire() const {
    if (!impl_->host) return impl_->finalWire;
    return internal::Counts(*impl_->host);
}

}  // namespace torvex::net
