// The service over HTTP on 127.0.0.1: what the game relies on, and every refusal.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "raceweb/lap_lengths.h"
#include "services/raceweb/server_fixture.h"

namespace torvex::raceweb {
namespace {

// A key that was once valid. SetUp adds and then revokes it, so the store knows it, unlike the
// wrong key in the refusal table, which was never added.
constexpr const char* kRevokedKey = "9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d";

/// A lap report form; `changes` replace fields (already URL-encoded), nothing removes one.
std::string LapForm(const std::map<std::string, std::optional<std::string>>& changes = {}) {
    // A list keeps the fields in a fixed order. The default lap is 90000 ms, or 1:30.000, for the
    // challenge that SetUp stores.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"challenge_id", "Monaco+1"}, {"track", "MonacoGP"}, {"username", "Ana"}, {"user_number", "1234"},
        {"time", "90000"}};
    std::string body;
    for (auto& [name, value] : fields) {
        auto change = changes.find(name);
        // An entry with no value leaves its field out, while an empty string sends the field with
        // nothing in it. The refusal cases need both.
        if (change != changes.end() && !change->second) continue;
        // Only the five names above are looked up, so a misspelt name in the changes has no
        // effect. Changing time to 95000 gives a form ending in "&user_number=1234&time=95000".
        body += (body.empty() ? "" : "&") + name + "=" + (change != changes.end() ? *change->second : value);
    }
    return body;
}

// The arguments go in as they stand, so they must already be encoded: the default name decodes to
// "Ana's room". The owner is fixed, and the server list test expects exactly that spelling.
std::string ServerForm(const std::string& ip, const std::string& name = "Ana%27s+room",
                       const std::string& track = "ARG") {
    return "ip=" + ip + "&name=" + name + "&owner=unknow&track=" + track;
}

// Starts each test with a live server whose store holds one valid key, one revoked key and a
// challenge without laps. The tests change things over HTTP or directly in store_, then read them
// back through the helpers here or the store's counts. now_ stands still unless a test moves it.
class RaceService : public ServiceOnLoopback {
protected:
    void SetUp() override {
        ASSERT_TRUE(store_.AddKey("game", HashApiKey(kGameKey), now_));
        ASSERT_TRUE(store_.AddKey("old", HashApiKey(kRevokedKey), now_));
        // The star looks at the answer inside the result, so a call that worked but answered false
        // fails here as well.
        ASSERT_TRUE(*store_.RevokeKey("old"));
        ASSERT_TRUE(store_.SetChallenge({"Monaco 1", "MonacoGP"}, now_));
        // Started last, so the server finds the keys and the challenge in place. Tests that need
        // other options call StartServer again, which replaces the server and keeps the store.
        StartServer();
    }

    nlohmann::json Record() {
        HttpReply reply = Get("/api/challenge/data");
        EXPECT_EQ(reply.status, 200) << reply.body;
        // This parse throws on a body that is not JSON, which fails the test at that point.
        return nlohmann::json::parse(reply.body);
    }
    nlohmann::json ServerList() {
        HttpReply reply = Get("/api/servers");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return nlohmann::json::parse(reply.body).at("items");
    }
};

TEST_F(RaceService, ChallengeRecordMovesOnlyForAFasterLap) {
    nlohmann::json record = Record();
    // The whole object is compared, so an added or missing field fails too. Numbers are sent as
    // strings, and a time of "0" with an empty name means that nobody holds the record.
    EXPECT_EQ(record, nlohmann::json::parse(
                          R"({"challenge_id":"Monaco 1","track":"MonacoGP","time":"0","username":"","user_number":""})"));

    // The steps run in order against one store, so each starts from the record that the one before
    // it left. A null time stands for the circuit's minimum, which is looked up and not written
    // out.
    struct Step {
        const char* what;
        std::string form;
        const char* holder;  // username holding the record after it
        const char* time;
    };
    std::string n24;
    // The username limit counts characters and not bytes; a limit of 24 bytes would refuse this
    // name.
    for (int i = 0; i < 24; ++i) n24 += "%C3%B1";  // ñ: 24 characters, 48 bytes
    // The time to beat goes from 90000 to 85000 and then to the minimum. The tie at 90000 shows
    // that a lap has to be strictly faster to take the record.
    const Step steps[] = {
        {"first lap takes the record", LapForm(), "Ana", "90000"},
        {"slower lap leaves it", LapForm({{"username", "Bea"}, {"user_number", "2222"}, {"time", "95000"}}), "Ana", "90000"},
        {"tie leaves it with the first", LapForm({{"username", "Cid"}, {"user_number", "3333"}}), "Ana", "90000"},
        {"faster lap, 24 two-byte characters", LapForm({{"username", n24}, {"time", "85000"}}), "ññññññññññññññññññññññññ", "85000"},
        {"the circuit's minimum itself counts",
         LapForm({{"username", "Dee"}, {"time", std::to_string(*MinLapMs("MonacoGP"))}}), "Dee",
         nullptr},
    };
    for (const Step& step : steps) {
        HttpReply reply = Post("/api/challenge", step.form);
        ASSERT_EQ(reply.status, 200) << step.what << ": " << reply.body;
        record = Record();
        EXPECT_EQ(record.at("username"), step.holder) << step.what;
        EXPECT_EQ(record.at("time"), step.time ? step.time : std::to_string(*MinLapMs("MonacoGP"))) << step.what;
    }
    // Slower and tied laps are stored as well; they only leave the record alone.
    EXPECT_EQ(store_.LapCount(), 5u);
    EXPECT_EQ(Record().at("user_number"), "1234");
}

TEST_F(RaceService, ServersAreListedRefreshedAndExpireAfterTenMinutes) {
    // The clock is copied once and the later times are counted from it, so each age below can be
    // read off directly.
    const UnixSeconds start = now_;
    ASSERT_EQ(Post("/api/server", ServerForm("127.0.0.1")).status, 200);
    ASSERT_EQ(Post("/api/server", ServerForm("192.168.1.20", "LAN")).status, 200);  // LAN address from loopback
    EXPECT_EQ(ServerList().size(), 2u);

    now_ = start + 300;
    // The same address and name with a new track, five minutes on: this must renew the entry and
    // change its track.
    HttpReply refresh = Post("/api/server", ServerForm("127.0.0.1", "Ana%27s+room", "MonacoGP"));
    ASSERT_EQ(refresh.status, 200);
    EXPECT_NE(refresh.body.find("registered"), std::string::npos);
    EXPECT_EQ(ServerList().size(), 2u) << "a refresh is not a second entry";

    now_ = start + 601;  // "LAN" last seen at start
    // The LAN entry is 601 seconds old, just past the 600 allowed, while the refreshed one is only
    // 301 seconds old and stays.
    nlohmann::json items = ServerList();
    ASSERT_EQ(items.size(), 1u);
    // The track is the one sent with the refresh, not the ARG of the first registration.
    EXPECT_EQ(items[0], nlohmann::json::parse(R"({"name":"Ana's room","owner":"unknow","track":"MonacoGP","ip":"127.0.0.1"})"));

    // The refresh came at 300, so at 901 that entry is 601 seconds old too. Its age counts from
    // the last registration, not the first.
    now_ = start + 901;
    EXPECT_TRUE(ServerList().empty());
}

TEST_F(RaceService, BadRequestsAreRefusedAndStoreNothing) {
    // None sends no Authorization header at all, while Empty sends one without a value.
    enum class Key { Game, None, Empty, Wrong, Revoked };
    struct Case {
        const char* what;
        const char* method;
        const char* path;
        std::string body;
        int status;
        Key key = Key::Game;
        // One more header line, sent after the one chosen by key. The bearer case sets key to None
        // so that its own Authorization header is the only one.
        std::string header = "";
    };
    // 25 letters is one more than the 24 characters the record test has accepted. The other two
    // are used for the challenge, the server name and the tracks.
    std::string longName(25, 'a'), longId(65, 'a'), longServer(33, 'a');
    // All cases share one server and one store, and none may leave anything behind, so their order
    // doesn't matter. Each takes a valid request and spoils one thing, so the status can be put
    // down to that alone.
    const Case cases[] = {
        // Keys
        {"missing key", "POST", "/api/challenge", LapForm(), 401, Key::None},
        {"empty key", "POST", "/api/challenge", LapForm(), 401, Key::Empty},
        {"wrong key", "POST", "/api/challenge", LapForm(), 401, Key::Wrong},
        {"revoked key", "POST", "/api/challenge", LapForm(), 401, Key::Revoked},
        {"key as a bearer token is not the bare key", "POST", "/api/challenge", LapForm(), 401, Key::None,
         std::string("Authorization: Bearer ") + kGameKey},
        {"server registration without a key", "POST", "/api/server", ServerForm("127.0.0.1"), 401, Key::None},
        {"server list without a key", "GET", "/api/servers", "", 401, Key::None},
        {"challenge without a key", "GET", "/api/challenge/data", "", 401, Key::Wrong},
        // Every lap field missing, empty, too long, of the wrong form or out of range
        {"challenge_id missing", "POST", "/api/challenge", LapForm({{"challenge_id", std::nullopt}}), 400},
        {"challenge_id empty", "POST", "/api/challenge", LapForm({{"challenge_id", ""}}), 400},
        {"challenge_id too long", "POST", "/api/challenge", LapForm({{"challenge_id", longId}}), 400},
        {"track missing", "POST", "/api/challenge", LapForm({{"track", std::nullopt}}), 400},
        {"track empty", "POST", "/api/challenge", LapForm({{"track", ""}}), 400},
        {"track too long", "POST", "/api/challenge", LapForm({{"track", longId}}), 400},
        {"username missing", "POST", "/api/challenge", LapForm({{"username", std::nullopt}}), 400},
        {"username empty", "POST", "/api/challenge", LapForm({{"username", ""}}), 400},
        {"username 25 characters", "POST", "/api/challenge", LapForm({{"username", longName}}), 400},
        {"username with a line feed", "POST", "/api/challenge", LapForm({{"username", "Ana%0A"}}), 400},
        {"username with a C1 control", "POST", "/api/challenge", LapForm({{"username", "Ana%C2%85"}}), 400},
        {"username not UTF-8", "POST", "/api/challenge", LapForm({{"username", "%FF%FEAna"}}), 400},
        {"user_number missing", "POST", "/api/challenge", LapForm({{"user_number", std::nullopt}}), 400},
        {"user_number empty", "POST", "/api/challenge", LapForm({{"user_number", ""}}), 400},
        {"user_number five digits", "POST", "/api/challenge", LapForm({{"user_number", "12345"}}), 400},
        {"user_number three digits", "POST", "/api/challenge", LapForm({{"user_number", "123"}}), 400},
        {"user_number with a letter", "POST", "/api/challenge", LapForm({{"user_number", "12a4"}}), 400},
        {"user_number Arabic-Indic digits", "POST", "/api/challenge", LapForm({{"user_number", "%D9%A1%D9%A2%D9%A3%D9%A4"}}), 400},
        {"time missing", "POST", "/api/challenge", LapForm({{"time", std::nullopt}}), 400},
        {"time empty", "POST", "/api/challenge", LapForm({{"time", ""}}), 400},
        {"time not whole", "POST", "/api/challenge", LapForm({{"time", "90000.5"}}), 400},
        {"time negative", "POST", "/api/challenge", LapForm({{"time", "-90000"}}), 400},
        {"time with a plus sign", "POST", "/api/challenge", LapForm({{"time", "%2B90000"}}), 400},
        {"time in exponent form", "POST", "/api/challenge", LapForm({{"time", "9e4"}}), 400},
        {"time zero", "POST", "/api/challenge", LapForm({{"time", "0"}}), 400},
        {"time 1 ms below the circuit's minimum", "POST", "/api/challenge",
         LapForm({{"time", std::to_string(*MinLapMs("MonacoGP") - 1)}}), 400},
        {"time over an hour", "POST", "/api/challenge", LapForm({{"time", "3600001"}}), 400},
        {"time past 64 bits", "POST", "/api/challenge", LapForm({{"time", "99999999999999999999999"}}), 400},
        {"wrong challenge", "POST", "/api/challenge", LapForm({{"challenge_id", "Monaco+0"}}), 409},
        {"wrong track for the challenge", "POST", "/api/challenge", LapForm({{"track", "SpainGP"}}), 409},
        // Broken forms
        {"broken escape %G1", "POST", "/api/challenge", LapForm({{"username", "%G1"}}), 400},
        {"escape cut short %4", "POST", "/api/challenge", LapForm({{"time", "9000%4"}}), 400},
        {"field twice", "POST", "/api/challenge", LapForm() + "&time=1000000", 400},
        {"JSON instead of a form", "POST", "/api/challenge", R"({"challenge_id":"Monaco 1"})", 400},
        {"body of 5 KiB", "POST", "/api/challenge", LapForm() + "&pad=" + std::string(5 * 1024, 'x'), 413},
        {"body of 5 KiB in chunks, no length told", "POST", "/api/challenge",
         LapForm() + "&pad=" + std::string(5 * 1024, 'x'), 413, Key::Game, "Transfer-Encoding: chunked"},
        {"body of 5 KiB waiting for 100 Continue", "POST", "/api/challenge",
         LapForm() + "&pad=" + std::string(5 * 1024, 'x'), 413, Key::Game, "Expect: 100-continue"},
        // Server registrations
        {"spoofed ip with X-Forwarded-For naming it", "POST", "/api/server", ServerForm("203.0.113.9"), 403,
         Key::Game, "X-Forwarded-For: 203.0.113.9"},
        {"public ip from loopback", "POST", "/api/server", ServerForm("8.8.8.8"), 403},
        {"ip missing", "POST", "/api/server", "name=a&owner=b&track=c", 400},
        {"ip a host name", "POST", "/api/server", ServerForm("localhost"), 400},
        {"ip with a leading zero", "POST", "/api/server", ServerForm("127.0.0.01"), 400},
        {"ip with a line feed", "POST", "/api/server", ServerForm("127.0.0.1%0A"), 400},
        {"name empty", "POST", "/api/server", ServerForm("127.0.0.1", ""), 400},
        {"name 33 characters", "POST", "/api/server", ServerForm("127.0.0.1", longServer), 400},
        {"name not UTF-8", "POST", "/api/server", ServerForm("127.0.0.1", "%C0%AF"), 400},
        {"track too long", "POST", "/api/server", ServerForm("127.0.0.1", "a", longServer), 400},
        {"owner missing", "POST", "/api/server", "ip=127.0.0.1&name=a&track=c", 400},
        // Paths and methods
        {"unknown path", "GET", "/api/nothing", "", 404},
        {"path with a trailing slash", "GET", "/api/challenge/data/", "", 404},
        {"lap report by GET", "GET", "/api/challenge", "", 405},
        {"challenge by POST", "POST", "/api/challenge/data", LapForm(), 405},
        {"ip by DELETE", "DELETE", "/ip", "", 405},
    };
    for (const Case& c : cases) {
        std::vector<std::string> headers;
        switch (c.key) {
            case Key::Game: headers.push_back(Auth(kGameKey)); break;
            case Key::None: break;
            // The semicolon is curl's notation for a header sent with an empty value; with a colon
            // and nothing after it, curl would leave the header out.
            case Key::Empty: headers.push_back("Authorization;"); break;
            // This has the form of a key but was never added to the store.
            case Key::Wrong: headers.push_back(Auth("00000000-0000-4000-8000-000000000000")); break;
            case Key::Revoked: headers.push_back(Auth(kRevokedKey)); break;
        }
        if (!c.header.empty()) headers.push_back(c.header);
        HttpReply reply = Fetch(c.method, Url(c.path), c.body, headers);
        // The client's own error is printed too, which helps when a request got no answer at all.
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body << reply.error;
        // A 405 has to name the methods that the path does take.
        if (reply.status == 405) {
            EXPECT_FALSE(reply.Header("Allow").empty()) << c.what;
        }
        // The first line feed must be the last byte, which means one line with its ending. Replies
        // without a body are passed over.
        if (reply.status >= 400 && !reply.body.empty()) {
            // One line of JSON saying why.
            EXPECT_EQ(reply.body.find('\n'), reply.body.size() - 1) << c.what;
            EXPECT_TRUE(nlohmann::json::parse(reply.body).contains("error")) << c.what;
        }
        // Counted after each case and not once at the end, so the message names the case that
        // stored something.
        EXPECT_EQ(store_.LapCount(), 0u) << c.what;
        EXPECT_EQ(store_.ServerCount(), 0u) << c.what;
    }
    EXPECT_EQ(Record().at("time"), "0");
}

TEST_F(RaceService, ResultsPageEscapesWhatDriversAndAdministratorsWrote) {
    ASSERT_TRUE(store_.SetChallenge({"<script>alert(1)</script>", "MonacoGP"}, now_));
    // The same text as the challenge above, percent-encoded. It has to decode to exactly that
    // name, or the lap would be refused with 409 and never reach the page.
    std::string id = "%3Cscript%3Ealert%281%29%3C%2Fscript%3E";
    // The name decodes to an img tag of 21 characters, within the limit of 24. The service takes
    // it as it is, so the escaping has to happen when the page is written.
    ASSERT_EQ(Post("/api/challenge", LapForm({{"challenge_id", id}, {"username", "%3Cimg+src%3Dx+onerror%3D1%3E"}})).status, 200);
    ASSERT_EQ(Post("/api/challenge", LapForm({{"challenge_id", id}, {"username", "Bo+%22%26%27"}, {"time", "91000"}})).status, 200);

    HttpReply page = Get("/results", {});  // a browser sends no key
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<meta charset=\"utf-8\">"), std::string::npos);
    // This holds for the whole page, so the page can't use a bare script tag of its own without
    // failing here.
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_EQ(page.body.find("<img"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;img src=x onerror=1&gt;"), std::string::npos);
    // Quote, ampersand and apostrophe stand side by side. Replacing the ampersand after the quote
    // would give "&amp;quot;", so this also checks that nothing is escaped twice.
    EXPECT_NE(page.body.find("Bo &quot;&amp;&#39;"), std::string::npos);
    // Ana's default lap of 90000 ms.
    EXPECT_NE(page.body.find("1:30.000"), std::string::npos);  // the lap in the game's own text
    // The challenge from SetUp was replaced at the start of this test, so its name can only appear
    // as an earlier one.
    EXPECT_NE(page.body.find("Monaco 1"), std::string::npos) << "the past challenge";
}

TEST_F(RaceService, OpenRoutesAndPathsAsTheGameWritesThem) {
    // The query string must not keep the path from being recognised, and the route needs no key.
    HttpReply ip = Get("/ip?format=text", {});
    EXPECT_EQ(ip.status, 200);
    EXPECT_EQ(ip.body, "127.0.0.1\n");

    HttpReply info = Get("/serverinfo", {});
    ASSERT_EQ(info.status, 200);
    nlohmann::json card = nlohmann::json::parse(info.body);
    EXPECT_EQ(card.at("name"), "torvex-raceweb");
    EXPECT_EQ(card.at("storage"), "memory");
    EXPECT_EQ(card.at("challenge").at("challenge_id"), "Monaco 1");

    // The game joins its base URL and "api/..." with no slash of its own; the server may hand
    // the path on either way.
    MemoryStorage& store = store_;
    // Called directly and not over HTTP, where the client would send the path with a slash. It
    // shares the fixture's store and clock, and its log lines are dropped.
    Service service(store, [this] { return now_.load(); }, {"test", "memory"}, [](std::string_view) {});
    for (const char* path : {"api/challenge/data", "/api/challenge/data"})
        EXPECT_EQ(service.Handle({"GET", path, kGameKey, "", "127.0.0.1"}).status, 200) << path;
}

// HEAD got 405 on the GET routes; a server that answers GET answers HEAD.
TEST_F(RaceService, HeadAnswersEveryGetRouteAsGetWouldWithoutTheBody) {
    for (const char* path : {"/api/challenge/data", "/api/servers", "/ip", "/serverinfo", "/results"}) {
        // GET and HEAD are asked one after the other with the clock and store unchanged, so the
        // GET reply can serve as the yardstick for the headers.
        const HttpReply get = Get(path), head = Fetch("HEAD", Url(path), "", {Auth(kGameKey)});
        EXPECT_EQ(head.status, 200) << path << ": " << head.error;
        EXPECT_EQ(head.status, get.status) << path;
        EXPECT_EQ(head.Header("Content-Length"), std::to_string(get.body.size())) << path;
        EXPECT_EQ(head.Header("Content-Type"), get.Header("Content-Type")) << path;
        EXPECT_TRUE(head.body.empty()) << path;
    }
    EXPECT_EQ(Fetch("HEAD", Url("/api/challenge/data")).status, 401) << "HEAD needs the key as GET does";
    // HEAD follows GET and not POST, so a path that only takes POST refuses it and doesn't list
    // it.
    const HttpReply post = Fetch("HEAD", Url("/api/challenge"), "", {Auth(kGameKey)});
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.Header("Allow"), "POST");
    EXPECT_EQ(Fetch("DELETE", Url("/ip")).Header("Allow"), "GET, HEAD");
}

TEST_F(RaceService, NoChallengeAndLostStorageAreTheOnlyNon200Answers) {
    // The key is added but no challenge, so the request gets past the key check and the answer is
    // about the challenge.
    MemoryStorage empty;
    ASSERT_TRUE(empty.AddKey("game", HashApiKey(kGameKey), now_));
    Service service(empty, [this] { return now_.load(); }, {"test", "memory"}, [](std::string_view) {});
    Reply none = service.Handle({"GET", "/api/challenge/data", kGameKey, "", "127.0.0.1"});
    EXPECT_EQ(none.status, 404);
    // An unknown path also gives 404, so the message is what tells the two apart.
    EXPECT_EQ(nlohmann::json::parse(none.body).at("error"), "no challenge is set");

    // The fixture's options set cacheS to 0, so each request goes to the store and meets the
    // failure at once.
    store_.broken = true;
    EXPECT_EQ(Get("/api/challenge/data").status, 503);
    EXPECT_EQ(Post("/api/challenge", LapForm()).status, 503);
    store_.broken = false;
    // The same server answers again once the store does, without a restart.
    EXPECT_EQ(Get("/api/challenge/data").status, 200);
    bool logged = false;
    for (const std::string& line : Log()) logged = logged || line.find("storage failure") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(RaceService, LapOfAChallengeReplacedWhileItWasCheckedIsRefusedNotAFailure) {
    // The hook runs when the lap is about to be stored, after the service has compared it with
    // "Monaco 1". That puts the change of challenge in the gap between the check and the write.
    store_.beforeReport = [this] { ASSERT_TRUE(store_.SetChallenge({"Monaco 2", "MonacoGP"}, now_)); };
    HttpReply reply = Post("/api/challenge", LapForm());
    // The driver gets the same 409 as for any lap of another challenge, and not the 503 of a
    // storage failure.
    EXPECT_EQ(reply.status, 409) << reply.body;
    EXPECT_EQ(store_.LapCount(), 0u);
}

TEST_F(RaceService, CachedChallengeShowsItsOwnNewRecordAtOnce) {
    ServerOptions options = TestOptions();
    // An hour, while the test never moves now_, so what is kept doesn't grow old by itself.
    options.cacheS = 3600;
    StartServer(options);
    // This first read also fills the cache with the empty record, which the checks below depend
    // on.
    EXPECT_EQ(Record().at("time"), "0");
    // A lap stored by another process is seen once the moment passes, not before...
    ASSERT_TRUE(store_.ReportLap({"Monaco 1", "MonacoGP", "Elsewhere", "9999", 80000, now_}));
    // The store already holds the 80000 lap, but the answer is still the one kept from before.
    EXPECT_EQ(Record().at("time"), "0");
    // ...but a record this service stored is seen by the next request.
    ASSERT_EQ(Post("/api/challenge", LapForm({{"time", "70000"}})).status, 200);
    // 70000 beats the 80000 lap from elsewhere too, so this is the record whether or not that lap
    // has been read by now.
    EXPECT_EQ(Record().at("time"), "70000");
    // Within the moment, neither the key nor the challenge needs the store.
    store_.broken = true;
    // The game's key and the challenge were both read by earlier requests, so this succeeds with
    // the store down.
    EXPECT_EQ(Get("/api/challenge/data").status, 200);
    // Whether an unknown key is valid can only be asked of the store, so with the store down the
    // answer is 503 and not 401.
    EXPECT_EQ(Get("/api/challenge/data", {Auth("00000000-0000-4000-8000-000000000000")}).status, 503)
        << "an unknown key is never taken from the cache";
}

TEST_F(RaceService, CachedResultsShowTheirOwnNewLapsAtOnceAndOthersOnceTheMomentPasses) {
    ServerOptions options = TestOptions();
    options.cacheS = 3600;
    StartServer(options);
    // Looks for the name in both the page and the JSON and expects them to agree, so a lap showing
    // in one but not the other fails. Neither request sends a key.
    auto shows = [this](const char* name) {
        const HttpReply page = Get("/results", {});
        const HttpReply json = Get("/api/challenge/results", {});
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(json.status, 200);
        const bool inPage = page.body.find(name) != std::string::npos, inJson = json.body.find(name) != std::string::npos;
        EXPECT_EQ(inPage, inJson) << name;
        return inPage;
    };
    // This call matters beyond its result: it makes the service keep both answers before the
    // outside lap is stored.
    EXPECT_FALSE(shows("Elsewhere"));
    // A lap stored by another process waits for the moment to pass...
    ASSERT_TRUE(store_.ReportLap({"Monaco 1", "MonacoGP", "Elsewhere", "9999", 80000, now_}));
    EXPECT_FALSE(shows("Elsewhere"));
    // ...a lap this service stored is on the next page, and the other's with it.
    ASSERT_EQ(Post("/api/challenge", LapForm({{"username", "Ownlap"}, {"time", "90000"}})).status, 200);
    // Storing its own lap makes the service read the results afresh. A fresh read takes in all
    // laps in the store, which is why "Elsewhere" turns up below although its time hasn't come.
    EXPECT_TRUE(shows("Ownlap"));
    EXPECT_TRUE(shows("Elsewhere"));
    // Kept, the page needs no store; a failure is never kept.
    store_.broken = true;
    // The calls just above filled the cache again, so both answers come from there while the store
    // fails.
    EXPECT_TRUE(shows("Ownlap"));
}

TEST_F(RaceService, RequestLogHoldsNoKeyAndNoFormValue) {
    // A name that no key, path or address contains, so finding it in a log line could only mean
    // that a form value was written.
    ASSERT_EQ(Post("/api/challenge", LapForm({{"username", "Zebedee"}})).status, 200);
    // The refused request matters as well: a rejected key must not be written to the log either.
    ASSERT_EQ(Post("/api/challenge", LapForm(), {Auth(kRevokedKey)}).status, 401);
    std::vector<std::string> log = Log();
    bool seen = false;
    for (const std::string& line : log) {
        EXPECT_EQ(line.find(kGameKey), std::string::npos) << line;
        EXPECT_EQ(line.find(kRevokedKey), std::string::npos) << line;
        EXPECT_EQ(line.find("Zebedee"), std::string::npos) << line;
        // Compared as a whole line, so anything added to the format fails here, even if it is
        // harmless.
        seen = seen || line == "POST /api/challenge 200 127.0.0.1";
    }
    EXPECT_TRUE(seen) << "one line per request: method, path, status, caller";
    // The keys in this file are 36 characters long, so one stored as it is would not pass for a
    // hash of 64.
    for (const std::string& hash : store_.Hashes()) EXPECT_EQ(hash.size(), 64u) << "keys are stored as hashes";
}

}  // namespace
}  // namespace torvex::raceweb
