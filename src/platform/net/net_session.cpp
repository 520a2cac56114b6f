/*
 * Holds at most one server and one client and passes calls on to them, returning a failed start as
 * a Status. Stopping a server only begins its shutdown: Poll must keep running until the server
 * reports stopped, and until then StartServer refuses a new game. Separately, one process-wide
 * pointer names the session that the frame hook polls.
 */
#include "platform/net/net_session.h"

#include "platform/engine/runtime.h"

namespace torvex::net {

Status NetSession::StartServer() {
    if (server_) return Fail("already serving a game");
    Result<std::unique_ptr<NetServer>> s = NetServer::Start(config_);
    if (!s) return Fail(s.error());
    server_ = std::move(*s);
    return {};
}

Status NetSession::StartClient() {
    if (!server_) return StartClient(config_.address);
    // With a configured port of 0 the system picks the number, so it has to come from the running
    // server.
    NetConfig own = config_;
    own.port = server_->port();
    return Join(config_.address, own);
}

Status NetSession::StartClient(const std::string& address) { return Join(address, config_); }

Status NetSession::Join(const std::string& address, const NetConfig& config) {
    // An ended client stays, its end reason still readable, until a later join succeeds; a failed
    // start leaves it in place.
    if (client_ && client_->phase() != NetClient::Phase::Ended) return Fail("already in a game");
    Result<std::unique_ptr<NetClient>> c = NetClient::Start(address, config);
    if (!c) return Fail(c.error());
    client_ = std::move(*c);
    return {};
}

void NetSession::StopServer(bool sendDisconnectMessage) {
    if (server_) server_->Stop(sendDisconnectMessage);
    if (client_) client_->Stop();
}

void NetSession::StopClient() {
    if (client_) client_->Stop();
}

void NetSession::Leave() {
    if (IsServer()) StopServer(true);
    else StopClient();
}

void NetSession::Poll(double seconds) {
    if (server_) {
        server_->Poll(seconds);
        if (server_->stopped()) server_.reset();
    }
    if (client_) client_->Poll(seconds);
}

namespace {
NetSession* installed = nullptr;
}

NetSession* Session() { return installed; }

void PollSessionEachFrame(Runtime& runtime) {
    runtime.AddHook(FramePhase::Input, [&runtime] {
        if (installed) installed->Poll(runtime.time().unscaledDeltaTime);
    });
}

ScopedNetSession::ScopedNetSession(NetSession& session) : previous_(installed) { installed = &session; }

// Putting the previous pointer back lets scopes nest, as long as they end in reverse order.
ScopedNetSession::~ScopedNetSession() { installed = previous_; }

}  // namespace torvex::net
