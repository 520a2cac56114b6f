#pragma once
// The service on 127.0.0.1 (a free port) over an in-memory store, with the test's clock and
// a captured request log.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "raceweb/api_keys.h"
#include "raceweb/server.h"
#include "services/raceweb/memory_storage.h"
#include "services/raceweb/test_client.h"

namespace torvex::raceweb {

inline constexpr const char* kGameKey = "3f2b8c1e-5d4a-4e7b-9c0d-1a2b3c4d5e6f";

class ServiceOnLoopback : public ::testing::Test {
protected:
    /// Options for a test: room for every request a test makes from loopback.
    static ServerOptions TestOptions() {
        ServerOptions options;
        options.port = 0;
        options.threads = 2;
        options.rateLimit = {1000, 1000, 100};
        options.cacheS = 0;  // every request sees the store as the test left it
        options.info = {"test", "memory"};
        return options;
    }

    void StartServer(const ServerOptions& options = TestOptions()) {
        server_.reset();
        Result<std::unique_ptr<Server>> started = Server::Start(
            store_, options, [this] { return now_.load(); },
            [this](std::string_view line) {
                std::lock_guard lock(logMutex_);
                log_.emplace_back(line);
            });
        ASSERT_TRUE(started) << started.error();
        server_ = std::move(*started);
    }

    std::string Url(const std::string& path) const { return "http://" + server_->address() + path; }

    HttpReply Get(const std::string& path, const std::vector<std::string>& headers = {Auth(kGameKey)}) {
        return Fetch("GET", Url(path), "", headers);
    }
    HttpReply Post(const std::string& path, const std::string& body,
                   const std::vector<std::string>& headers = {Auth(kGameKey)}) {
        return Fetch("POST", Url(path), body, headers);
    }
    static std::string Auth(const std::string& key) { return "Authorization: " + key; }

    std::vector<std::string> Log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    // Declared before the server, so they outlive its threads.
    std::mutex logMutex_;
    std::vector<std::string> log_;
    MemoryStorage store_;
    std::atomic<UnixSeconds> now_ = 1'800'000'000;
    std::unique_ptr<Server> server_;
};

}  // namespace torvex::raceweb
