// The online side's screens against a race web service of canned answers: the multiplayer
// menu, the challenge screen and the advert test (the lobby and the online race have their own
// tests).

#include <gtest/gtest.h>

#include <filesystem>

#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "core/replay_files.h"
#include "frontend/ads_controller.h"
#include "frontend/challenge_menu.h"
#include "frontend/menu_context.h"
#include "frontend/menu_multiplayer.h"
#include "frontend/music.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/prefs/temp_dir.h"
#include "platform/ui/widgets.h"
#include "support/fake_race_web.h"

namespace torvex {
namespace {

// Runs the online menu scenes against a fake web service and checks what comes of each press:
// texts, scene changes, stored preferences, log lines and the requests that reached the service.
// In ChallengeScreen, Open loads the scene, runs one frame so that it asks for the challenge, and
// settles the network before handing back the screen, so a canned reply must be set before Open.
// Each visit asks anew, which lets a test go through a table of replies in a loop. MultiplayerMenu
// sets up no service; it loads its scenes directly or walks to them from the main menu.
class ChallengeScreen : public testing::MenuContext {
protected:
    test::FakeRaceWeb service;
    test::FakeRaceWebClient client{rt, service};

    void SetUp() override { ui.SetNetwork(&client.http); }

    /// The challenge screen, once the service's answer has come in.
    ChallengeMenu& Open() {
        ui.Start();
        rt.scenes().LoadSceneNow("Challenge");
        Frames(1);
        ui.SettleNetwork();
        return Screen<ChallengeMenu>();
    }
    static std::string Shown(const Text* t) { return t->visible() ? t->text : "(hidden)"; }
};

TEST_F(ChallengeScreen, ShowsTheChallengeTheServiceSends) {
    struct Case {
        const char* time;  // the record's, in ms
        // Minutes and seconds are not padded, milliseconds take three digits: 65500 ms is 1
        // minute, 5 seconds and 500 ms, shown as "1:5.500".
        const char* shown;
    } cases[] = {
        {"65500", "1:5.500"},
        {"0", "0:0.000"},  // no lap yet
        {"3599999", "59:59.999"},
    };
    for (const auto& c : cases) {
        // The time is sent as quoted text, so turning it into a number is the screen's work. The
        // failing cases of the next test rely on this with "fast" and "-5".
        service.SetReply("/api/challenge/data",
                         test::Reply::With(200, R"({"challenge_id":"Winter Cup","track":"MonacoGP","time":")" +
                                                    std::string(c.time) + R"(","username":"Ana","user_number":"4821"})"));
        // Capture begins before Open, because the body is logged while Open settles the network.
        LogCapture log;
        ChallengeMenu& menu = Open();
        ASSERT_TRUE(menu.held()) << c.time;
        EXPECT_EQ(menu.challenge_id->text, "Name: Winter Cup");
        EXPECT_EQ(menu.track->text, "Track: MonacoGP");
        EXPECT_EQ(menu.best_username->text, "Ana - 4821");
        EXPECT_EQ(menu.best_time->text, c.shown);
        EXPECT_FALSE(menu.loading_text->activeSelf());
        EXPECT_TRUE(log.Contains(R"("time":")" + std::string(c.time))) << "the body goes to the log";
    }
    auto asked = service.RequestsTo("/api/challenge/data");
    ASSERT_EQ(asked.size(), std::size(cases)) << "fetched anew on every visit";
    for (const auto& r : asked) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.Header("Authorization"), test::kFakeApiKey);
    }
}

TEST_F(ChallengeScreen, AnAnswerThatFailsOrIsNoChallengeLeavesItLoadingAndJoinInert) {
    test::DownServer down;
    struct Case {
        const char* why;
        test::Reply reply;
        bool serviceDown = false;
    } cases[] = {
        {"not JSON", test::Reply::With(200, "<html>busy</html>")},
        {"cut short", test::Reply::With(200, R"({"challenge_id":"Winter Cup","track":"Mon)")},
        {"a field missing", test::Reply::With(200, R"({"challenge_id":"W","track":"MonacoGP","time":"1","username":"A"})")},
        {"a time that is no number", test::Reply::With(200, R"({"challenge_id":"W","track":"MonacoGP","time":"fast",)"
                                                            R"("username":"A","user_number":"1"})")},
        {"a negative time", test::Reply::With(200, R"({"challenge_id":"W","track":"MonacoGP","time":"-5",)"
                                                   R"("username":"A","user_number":"1"})")},
        {"refused", test::Reply::With(401, R"({"error":"unknown key"})")},
        {"down", {}, true},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the HasKey check below cannot be met by a key left over
        // from earlier.
        prefs.DeleteAll();
        service.SetReply("/api/challenge/data", c.reply);
        // Declared outside the if because the driver is given a pointer to its http member, which
        // must stay valid while the case runs. The end of the loop body hands the driver back to
        // the ordinary client before this one is destroyed.
        std::optional<test::FakeRaceWebClient> elsewhere;
        if (c.serviceDown) {
            elsewhere.emplace(rt, service);
            // Just the service's URL is given, pointing at the server that is down; other names
            // count as not set.
            elsewhere->settings = Settings::Load("/nonexistent/settings.conf", [&down](const std::string& name) {
                return name == "TORVEX_RACEWEB_URL" ? std::optional<std::string>(down.Url("/")) : std::nullopt;
            });
            ui.SetNetwork(&elsewhere->http);
        }
        LogCapture log;
        ChallengeMenu& menu = Open();
        EXPECT_FALSE(menu.held()) << c.why;
        EXPECT_TRUE(menu.loading_text->activeSelf()) << c.why;
        for (const Text* t : {menu.challenge_id, menu.track, menu.best_username, menu.best_time})
            EXPECT_EQ(t->text, "") << c.why;
        EXPECT_FALSE(log.lines().empty()) << c.why << ": the failure is logged";
        // A name is typed so that Join cannot be stopped for want of one. The notice expected
        // below must be about the challenge.
        ASSERT_TRUE(ui.Type("username", "Ana"));
        ASSERT_TRUE(ui.Press("Join"));
        EXPECT_EQ(rt.scenes().activeName(), "Challenge") << c.why;
        EXPECT_FALSE(prefs.HasKey(prefkeys::kTipoCarrera)) << c.why;
        EXPECT_EQ(menu.joinNotice->text, ChallengeMenu::kNoChallenge) << c.why << ": and says why";
        ui.SetNetwork(&client.http);
    }
}

TEST_F(ChallengeScreen, JoinStoresTheChallengeAndDrivesItsCircuit) {
    // Taken from the catalogue, so the test follows a renamed scene. It is kept in a string of its
    // own because the table below holds just a pointer to its characters.
    const std::string monaco(CircuitCatalogue::ByChallengeTrack("MonacoGP")->scene);
    struct Case {
        const char* why;
        const char* track;  // the challenge's
        const char* name;   // typed
        const char* scene;  // where Join leads
        // Storing and leaving are separate outcomes: a track with no circuit still has its keys
        // written, but the player stays on the challenge screen. The track is matched with its
        // case, so "monacogp" finds no circuit.
        bool stored;        // the challenge keys written
        const char* says;   // what the screen says, "" nothing
    } cases[] = {
        {"a circuit of the game", "MonacoGP", "Ana", monaco.c_str(), true, ""},
        // Once Join with no name did nothing and said nothing.
        {"no name typed", "MonacoGP", "", "Challenge", false, ChallengeMenu::kNoName},
        {"a track no circuit has", "MonteCarloGP", "Ana", "Challenge", true, ""},
        {"only the case differs", "monacogp", "Ana", "Challenge", true, ""},
    };
    for (const auto& c : cases) {
        prefs.DeleteAll();
        service.SetReply("/api/challenge/data",
                         test::Reply::With(200, R"({"challenge_id":"Winter Cup","track":")" + std::string(c.track) +
                                                    R"(","time":"65500","username":"Bo","user_number":"1234"})"));
        ChallengeMenu& menu = Open();
        ASSERT_TRUE(menu.held()) << c.why;
        ASSERT_TRUE(ui.Type("username", c.name));
        ASSERT_TRUE(ui.Press("Join"));
        EXPECT_EQ(rt.scenes().activeName(), c.scene) << c.why;
        EXPECT_EQ(prefs.HasKey(prefkeys::kTipoCarrera), c.stored) << c.why;
        // A refused Join leaves no challenge keys to compare, so this branch checks the notice
        // instead and moves on to the next case.
        if (!c.stored) {
            EXPECT_TRUE(menu.joinNotice->visible());
            EXPECT_EQ(menu.joinNotice->text, c.says);
            ASSERT_TRUE(ui.Type("username", "A"));
            EXPECT_EQ(menu.joinNotice->text, "") << "typing a name takes the reason away";
            continue;
        }
        // The preferences were cleared and the scene loaded directly, so Join itself must have
        // written this. It is the value that ChallengeMode stores from the multiplayer menu.
        EXPECT_EQ(prefs.GetInt(prefkeys::kTipoCarrera), 6);
        EXPECT_EQ(prefs.GetString(prefkeys::kChallengeTrack), c.track);
        EXPECT_EQ(prefs.GetString(prefkeys::kChallengeId), "Winter Cup");
        EXPECT_EQ(prefs.GetString(prefkeys::kChallengeUsername), c.name);
        // The service sends milliseconds and the store holds seconds: 65500 / 1000 = 65.5.
        EXPECT_FLOAT_EQ(prefs.GetFloat(prefkeys::kChallengeBestTime), 65.5f);
    }
}

TEST_F(ChallengeScreen, ThePlayerNumberIsDrawnOnceAndTheNameKept) {
    ChallengeMenu& first = Open();
    // Nothing has been typed or joined yet, so opening the screen is enough to draw and store the
    // number.
    ASSERT_TRUE(prefs.HasKey(prefkeys::kChallengeUserId));
    const std::string number = prefs.GetString(prefkeys::kChallengeUserId);
    const int value = std::stoi(number);
    EXPECT_GE(value, 1000);
    EXPECT_LE(value, 9998);
    // Going back from int to text catches what stoi lets pass: "1234x" would also read as 1234,
    // but does not compare equal.
    EXPECT_EQ(std::to_string(value), number);
    EXPECT_EQ(first.id->text, "ID: " + number);
    EXPECT_EQ(first.username->text(), "") << "no name yet";

    // Put into the store directly; the field takes it up when the screen is built again, which
    // leaving and coming back brings about.
    prefs.SetString(prefkeys::kChallengeUsername, "Bo");
    ASSERT_TRUE(ui.Press("Back"));
    ASSERT_TRUE(ui.Expect("MenuMulti"));
    ASSERT_TRUE(ui.Press("ChallengeMode"));
    // Fetched afresh, because the first screen went away with its scene and its reference must not
    // be used any more.
    ChallengeMenu& again = Screen<ChallengeMenu>();
    EXPECT_EQ(prefs.GetString(prefkeys::kChallengeUserId), number);
    EXPECT_EQ(again.id->text, "ID: " + number);
    EXPECT_EQ(again.username->text(), "Bo");

    prefs.SetString(prefkeys::kChallengeUserId, "7");  // what is stored is shown, not drawn anew
    // 7 lies outside the drawn range of 1000 to 9998, so a newly drawn number could not pass for
    // it.
    EXPECT_EQ(Open().id->text, "ID: 7");
}

TEST_F(ChallengeScreen, TypingTellsEachCharacterAsKeysWouldThenEndsTheEdit) {
    ChallengeMenu& menu = Open();
    // Filled before the listeners are added, so this change is not recorded, and the clearing that
    // Type does first has something to clear.
    menu.username->SetText("Bo");
    std::vector<std::string> changes, ends;
    menu.username->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    menu.username->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
    ASSERT_TRUE(ui.Type("username", "Añá"));
    // What it held goes first; a character of two bytes arrives whole.
    EXPECT_EQ(changes, (std::vector<std::string>{"", "A", "Añ", "Añá"}));
    // The edit ends once, after the last character, and carries the whole text.
    EXPECT_EQ(ends, (std::vector<std::string>{"Añá"}));
    ASSERT_TRUE(ui.Type("username", std::string(30, 'x')));
    // Of thirty characters typed 24 are kept; the surplus is dropped by the field and is no error
    // to the driver, whose Type still succeeds.
    EXPECT_EQ(menu.username->text(), std::string(24, 'x')) << "the longest name the service takes";
}

TEST_F(ChallengeScreen, TheRecordsLapIsOfferedAsAGhostAndSavedWhenTheToggleIsOn) {
    test::TempDir dir;
    // No challenge reply is set in this test, so the fake service's default challenge must have
    // the id "Winter Cup" for the saved file to be found at this path.
    const std::string file = ChallengeGhostFile(dir.File("replays"), "Winter Cup");
    // Eight letters and then each byte value from 0 to 255 once, 264 bytes in all. A save that
    // treated the body as text could stop at the zero byte or alter line ends, and the byte
    // comparison below would show it.
    std::string replay = "TORVEXRP";
    for (int b = 0; b < 256; ++b) replay += static_cast<char>(b);
    struct Case {
        const char* what;
        test::Reply reply;
        bool saved;
        const char* logged;
    } cases[] = {
        {"the record's replay", test::Reply::With(200, replay), true, "Record ghost saved: "},
        {"no verified replay", test::Reply::With(404, R"({"error":"the record has no verified replay"})"), false,
         "no verified replay"},
        {"a reply that is no replay", test::Reply::With(200, "<html>proxy error</html>"), false,
         "Record ghost refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file saved by an earlier case would otherwise make the two refused replies look saved.
        std::filesystem::remove(file);
        service.SetReply("/api/challenge/record/replay", c.reply);
        ChallengeMenu& menu = Open();
        ASSERT_TRUE(menu.ghost);
        EXPECT_FALSE(menu.ghost->isOn()) << "off on a fresh store";
        // Pointed at the temporary folder before the toggle goes on, because the fetch that
        // follows saves there.
        menu.replays = dir.File("replays");
        LogCapture log;
        menu.ghost->SetIsOn(true);
        Frames(1);  // the fetch starts
        ui.SettleNetwork();
        EXPECT_EQ(PlayerPrefs().GetInt(prefkeys::kChallengeGhost), 1);
        EXPECT_EQ(std::filesystem::exists(file), c.saved);
        if (c.saved) {
            EXPECT_EQ(test::ReadBytes(file), replay);
        }
        EXPECT_TRUE(log.Contains(c.logged));
        menu.ghost->SetIsOn(false);
        EXPECT_EQ(PlayerPrefs().GetInt(prefkeys::kChallengeGhost), 0);
        // Switching off leaves a 0 behind, so the key is removed to give the next case the fresh
        // store its first check speaks of.
        PlayerPrefs().DeleteKey(prefkeys::kChallengeGhost);
    }
    auto asked = service.RequestsTo("/api/challenge/record/replay");
    ASSERT_EQ(asked.size(), std::size(cases)) << "fetched only when turned on";
    EXPECT_EQ(asked[0].Header("Authorization"), test::kFakeApiKey);

    // Once on, the next visit shows it on and fetches the ghost as the challenge arrives.
    PlayerPrefs().SetInt(prefkeys::kChallengeGhost, 1);
    EXPECT_TRUE(Open().ghost->isOn());
    Frames(1);
    ui.SettleNetwork();
    // The three requests of the loop plus one from this visit, made without touching the toggle.
    EXPECT_EQ(service.RequestsTo("/api/challenge/record/replay").size(), std::size(cases) + 1);
}

// Bytes such as spaces, dots, slashes and percent signs are written as % and two hex digits, so
// the ids tried here stay single file names inside the folder. Escaping the percent sign keeps ids
// apart: "a%20b" becomes "a%2520b", whereas "a b" would become "a%20b". Letters beyond ASCII go
// byte by byte, so "ñ" gives %C3%B1.
TEST(ChallengeGhostFile, IsOneFileInTheFolderForEachChallengeId) {
    const std::pair<const char*, const char*> names[] = {
        {"Winter Cup", "replays/record-Winter%20Cup.replay"},
        {"Winter_Cup", "replays/record-Winter_Cup.replay"},  // not the same file as the one above
        {"../../etc/passwd", "replays/record-%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.replay"},
        {"week-1", "replays/record-week-1.replay"},
        {"a%20b", "replays/record-a%2520b.replay"},  // an id that looks escaped stays its own
        {"ñ", "replays/record-%C3%B1.replay"},
    };
    for (const auto& [id, file] : names) EXPECT_EQ(ChallengeGhostFile("replays", id), file) << id;
}

TEST_F(ChallengeScreen, ResultsOpenTheResultsPageAndTheTestLapGoesWithoutTheKey) {
    std::vector<std::string> opened;
    // Stands in for the system's browser: it records the address and returns true, as for a page
    // that opened.
    App::SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Open();
    ASSERT_TRUE(ui.Press("SeeResults"));
    // Taken off before the checks, because the opener refers to the local vector while App holds
    // on to it beyond this test.
    App::SetUrlOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{Settings::Current().ChallengeResultsUrl()}));

    ASSERT_TRUE(ui.Press("sendDataTest"));
    ui.SettleNetwork();
    auto laps = service.RequestsTo("/api/challenge");
    // Open has already asked for /api/challenge/data, so a count of one also shows that RequestsTo
    // matches the whole path and not its beginning.
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(laps[0].method, "POST");
    // nullopt means that the header was not sent at all, which differs from one sent empty.
    EXPECT_EQ(laps[0].Header("Authorization"), std::nullopt);
    EXPECT_EQ(test::DecodeForm(laps[0].body), (test::HeaderList{{"username", "Test"},
                                                                {"user_number", "1"},
                                                                {"track", "Test"},
                                                                {"time", "1235465"},
                                                                {"challenge_id", "TEST1"}}));
    EXPECT_EQ(rt.scenes().activeName(), "Challenge");
}

class MultiplayerMenu : public testing::MenuContext {};

TEST_F(MultiplayerMenu, EachModeStoresItsRaceTypeAndOpensItsScene) {
    struct Case {
        const char* press;
        int raceType;  // 0: left as it was (2 before the press)
        const char* next;
    } cases[] = {
        {"TimeTrialMulti", 4, "SelectCar"},
        {"RaceMulti", 5, "TestOnline"},
        {"ChallengeMode", 6, "Challenge"},  // both 6, different screens
        {"NewTestOnline", 6, "SelectCar"},
        {"LoadOnlineV3", 0, "1-ARG_Online"},
        {"TestPubli", 0, "Yodo1Test"},
        {"Back", 0, "MenuRaces"},
    };
    for (const auto& c : cases) {
        prefs.DeleteAll();
        // No case expects a stored 2, so a button that leaves the race type alone can be told from
        // one that writes it.
        prefs.SetInt(prefkeys::kTipoCarrera, 2);
        ui.Start();
        // Loaded anew for each case, since the press before has led away from this menu.
        rt.scenes().LoadSceneNow("MenuMulti");
        Frames(1);
        ASSERT_TRUE(ui.Press(c.press)) << c.press;
        EXPECT_EQ(prefs.GetInt(prefkeys::kTipoCarrera), c.raceType ? c.raceType : 2) << c.press;
        EXPECT_EQ(rt.scenes().activeName(), c.next) << c.press;
    }
}

TEST_F(MultiplayerMenu, PausesTheMenusMusicUntilTheModeMenuAgain) {
    ToMainMenu();
    // The pointer is used again after several scene changes, so the Music object has to outlive
    // the scene it was found in.
    Music* music = rt.scenes().Find("Music")->GetComponent<Music>();
    ASSERT_TRUE(music->GetIsPlaying());
    Press({"Play", "Multiplayer"});
    ASSERT_TRUE(ui.Expect("MenuMulti"));
    EXPECT_FALSE(music->GetIsPlaying());
    EXPECT_FALSE(Screen<MenuMultiplayer>().loadingScreen->activeSelf());
    Press({"ChallengeMode", "Back"});  // the challenge leaves it paused
    EXPECT_FALSE(music->GetIsPlaying());
    // The Back before this one led from the challenge to the multiplayer menu; this one goes on to
    // the mode menu, where the music resumes.
    Press({"Back"});
    ASSERT_TRUE(ui.Expect("MenuRaces"));
    EXPECT_TRUE(music->GetIsPlaying());
}

TEST_F(MultiplayerMenu, TheAdvertTestShowsTheAdvertInTestModeAndLeadsBack) {
    ui.Start();
    rt.scenes().LoadSceneNow("Yodo1Test");
    Frames(1);
    const GameObject* ads = rt.scenes().active().FindIncludingInactive("Ads");
    ASSERT_TRUE(ads);
    ASSERT_TRUE(ads->GetComponent<AdsController>());
    EXPECT_TRUE(ads->GetComponent<AdsController>()->_testMode);
    // The whole list is compared, so a further handler or another order would fail as well.
    EXPECT_EQ(ui.Handlers(), (std::vector<std::string>{"LoadAd", "BackRaces"}));
    // Captured after the scene has started, so the line found must come from the press and not
    // from an advert loaded at the start.
    LogCapture log;
    ASSERT_TRUE(ui.Press("LoadAd"));
    EXPECT_TRUE(log.Contains("Loading Ad: ")) << "asked again on request";
    ASSERT_TRUE(ui.Press("BackRaces"));
    EXPECT_EQ(rt.scenes().activeName(), "MenuMulti");
}

}  // namespace
}  // namespace torvex
