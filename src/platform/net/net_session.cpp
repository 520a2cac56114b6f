#include "platform/net/net_session.h"

namespace torvex::net {

Status NetSession::StartServer() {
    if (server_) return Fail("already serving a game");
    Result<std::unique_ptr<NetServer>> s = NetServer::Start(config_);
    if (!s) return Fail(s.error());
    server_ = std::move(*s);
    return {};
}

Status NetSession::StartClient() { return StartClient(config_.address); }

Status NetSession::StartClient(const std::string& address) {
    if (client_ && client_->phase() != NetClient::Phase::Ended) return Fail("already in a game");
    Result<std::unique_ptr<NetClient>> c = NetClient::Start(address, config_);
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

void NetSession::Poll(double seconds) {
    if (server_) {
        server_->Poll(seconds);
        if (server_->stopped()) server_.reset();
    }
    if (client_) client_->Poll(seconds);
}

}  // namespace torvex::net
