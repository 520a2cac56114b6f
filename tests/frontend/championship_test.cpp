// The championship screen: its table, its rounds, its end and prize, the way into a race and
// back, and a store that holds what it should not.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/prefs_keys.h"
#include "frontend/menu_context.h"
#include "frontend/music.h"
#include "platform/engine/log.h"
#include "platform/render/sprite_registry.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "scenes/menus/championship_scene.h"
#include "scenes/race_kit.h"
#include "standings/championship.h"
#include "standings/race_rules.h"

namespace torvex {
namespace {

using Points = std::array<int, 5>;  // You, Tiko, Rovan, Bexo, Quen
using Table = std::vector<std::pair<std::string, std::string>>;

/// A championship under way: the five drivers' points, the next round and "CHAMP".
void Store(PreferenceStore& p, const Points& points, int fecha, int champ = 1) {
    // The player's points sit under a key of their own and the other four under PointsIAKey(1) to
    // PointsIAKey(4), so the index in Points is also the key number: in {30, 30, 55, 12, 55}
    // Rovan's 55 is index 2 and goes to PointsIAKey(2).
    p.SetInt(prefkeys::kPointsDriver, points[0]);
    for (int i = 1; i <= 4; ++i) p.SetInt(prefkeys::PointsIAKey(i), points[static_cast<size_t>(i)]);
    p.SetInt(prefkeys::kFecha, fecha);
    // CHAMP 1 means the prize is still due and 2 that it has been paid, so the default lets a
    // finished season pay out when the screen opens.
    p.SetInt(prefkeys::kChamp, champ);
}

// The fixture opens the screen on whatever the store holds and reads back what it shows. The store
// outlives an opening, so a second Open() sees what the first one wrote, and tests that loop over
// cases wipe it before each.
class ChampionshipScreen : public testing::MenuContext {
protected:
    /// Opens the screen straight, as the finish screen's "Next race" does.
    Championship& Open() {
        // Loading builds the screen anew, so a test that opens it twice takes the new reference
        // and reads the second visit from that one.
        Load("Championship", 2);
        return Screen<Championship>();
    }
    // Reads the labels on the screen rather than the store, top row first, so comparing it with a
    // table checks both the sorting and the text.
    Table Shown() {
        Championship& c = Screen<Championship>();
        Table t;
        for (size_t row = 0; row < 5; ++row) t.push_back({c.driver[row]->text, c.pointsDriver[row]->text});
        return t;
    }
    // Looks for a label whose whole text matches, not a part of one, so the expected string must
    // be complete: "Round 1" would not find "Round 1 of 21".
    bool Says(const std::string& text) const {
        auto texts = ui.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    bool TrophyShown() { return Screen<Championship>().trophie->activeInHierarchy(); }
};

// The cases here are all seasons still running, so whatever the table looks like there must be a
// race on offer, no trophy, no prize and CHAMP at 1.
TEST_F(ChampionshipScreen, OpensOnTheStandingsAndTheNextRound) {
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> store;
        Table table;
        const char* picture;
        const char* round;
    } cases[] = {
        {"an empty store: a championship begins",
         [](PreferenceStore&) {},
         {{"You", "0"}, {"Tiko", "0"}, {"Rovan", "0"}, {"Bexo", "0"}, {"Quen", "0"}},
         "australia",
         "Round 1 of 21"},
        {"ties keep the listing order",
         [](PreferenceStore& p) { Store(p, {30, 30, 55, 12, 55}, 5); },
         {{"Rovan", "55"}, {"Quen", "55"}, {"You", "30"}, {"Tiko", "30"}, {"Bexo", "12"}},
         "españa",
         "Round 5 of 21"},
        {"the player last",
         [](PreferenceStore& p) { Store(p, {10, 20, 30, 40, 50}, 7); },
         {{"Quen", "50"}, {"Bexo", "40"}, {"Rovan", "30"}, {"Tiko", "20"}, {"You", "10"}},
         "canada",
         "Round 7 of 21"},
        {"the last round",
         [](PreferenceStore& p) { Store(p, {200, 210, 190, 180, 170}, 21); },
         {{"Tiko", "210"}, {"You", "200"}, {"Rovan", "190"}, {"Bexo", "180"}, {"Quen", "170"}},
         "abuDhabi",
         "Round 21 of 21"},
        {"points but no round yet",
         [](PreferenceStore& p) {
             // Store writes the points and CHAMP, then the round's key is taken out again. Unlike
             // the empty store, this one has points but no round, and must open on round 1 just
             // the same.
             Store(p, {0, 0, 0, 0, 0}, 0);
             p.DeleteKey(prefkeys::kFecha);
         },
         {{"You", "0"}, {"Tiko", "0"}, {"Rovan", "0"}, {"Bexo", "0"}, {"Quen", "0"}},
         "australia",
         "Round 1 of 21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.DeleteAll();
        c.store(prefs);
        // Read before the screen opens, because opening stores round 1 where there was none. A
        // missing key reads as 0 here, which the check further down turns into an expected 1.
        const int fecha = prefs.GetInt(prefkeys::kFecha);
        Championship& champ = Open();
        EXPECT_EQ(Shown(), c.table);
        EXPECT_EQ(champ.circuitImage->sprite.name, c.picture);
        EXPECT_TRUE(Says(c.round));
        EXPECT_TRUE(Offers("NextRace"));
        EXPECT_FALSE(TrophyShown());
        EXPECT_EQ(champ.prizePaid(), 0);
        EXPECT_EQ(prefs.GetInt(prefkeys::kChamp), 1);
        EXPECT_EQ(prefs.GetInt(prefkeys::kFecha), fecha == 0 ? 1 : fecha) << "a first visit stores round 1";
        // Opening must leave five point keys in the store as integers, also when it began empty.
        // Index 0 is the player's own key, 1 to 4 the other drivers'.
        for (size_t k = 0; k < 5; ++k) {
            const std::string key = k == 0 ? std::string(prefkeys::kPointsDriver) : prefkeys::PointsIAKey(int(k));
            EXPECT_TRUE(prefs.Find(key) && prefs.Find(key)->type() == PrefType::Int) << key;
        }
    }
}

// A stored round of 0 counts as round 1, and 22 is one past the last of the 21 rounds, so there is
// nothing left to load.
TEST_F(ChampionshipScreen, NextRaceLoadsTheRoundsCircuitAndNothingOnceTheSeasonIsOver) {
    struct Case {
        int fecha;
        const char* loads;  // nullptr: stays on the screen
    } cases[] = {{0, "Australia"}, {1, "Australia"}, {2, "Barhein"}, {21, "AbuDhabi"}, {22, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fecha);
        prefs.DeleteAll();
        Store(prefs, {5, 4, 3, 2, 1}, c.fecha);
        Championship& champ = Open();
        // The button and the handler have to agree: it is offered exactly where a press would load
        // a circuit.
        EXPECT_EQ(Offers("NextRace"), c.loads != nullptr);
        champ.NextRace();  // the handler itself, also where no button shows
        // Gives a requested scene change time to happen before the active scene is read. For round
        // 22 it also shows that none follows.
        Frames(2);
        EXPECT_EQ(rt.scenes().activeName(), c.loads ? c.loads : "Championship");
    }
}

// Round 22 with CHAMP 1 is a season that is over and not yet paid. Opening the screen is what
// pays, and it moves CHAMP to 2 so that later openings do not pay again.
TEST_F(ChampionshipScreen, TheSeasonsEndPaysThePrizeByFinalPlaceOnceAndTheChampionSeesTheTrophy) {
    struct Case {
        Points points;
        int place;  // the player's final place
        int prize;
        const char* says;  // nullptr: no prize to announce
    } cases[] = {
        {{300, 200, 100, 50, 25}, 1, 1000, "Champion! +1000 coins"},
        {{300, 300, 100, 50, 25}, 1, 1000, "Champion! +1000 coins"},  // level with Tiko: the listing decides
        {{200, 300, 100, 50, 25}, 2, 500, "Runner-up! +500 coins"},
        {{100, 300, 200, 50, 25}, 3, 250, "Third place! +250 coins"},
        {{50, 300, 200, 100, 25}, 4, 0, nullptr},
        {{0, 300, 200, 100, 25}, 5, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        prefs.DeleteAll();
        Store(prefs, c.points, 22);
        // Starting from 40 coins rather than none shows that the prize is added to the balance and
        // does not replace it: second place ends on 40 + 500 = 540.
        prefs.SetInt(prefkeys::kCoins, 40);
        LogCapture log;
        Championship& champ = Open();
        // Places count from 1 and rows from 0, so third place is row 2. This ties the prize to the
        // table the player sees, including the tie that the listing order settles.
        EXPECT_EQ(Shown()[static_cast<size_t>(c.place - 1)].first, "You");
        EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 40 + c.prize);
        EXPECT_EQ(champ.prizePaid(), c.prize);
        // This is the mark the second opening below relies on. If it stayed at 1, the prize would
        // be paid again on the next visit.
        EXPECT_EQ(prefs.GetInt(prefkeys::kChamp), 2);
        EXPECT_EQ(TrophyShown(), c.place == 1);
        if (c.says) {
            EXPECT_TRUE(Says(c.says));
        }
        // With the season over there is no next round, so both the button and the picture of the
        // next circuit must be gone.
        EXPECT_FALSE(Offers("NextRace"));
        EXPECT_FALSE(champ.imageNext->activeInHierarchy());
        EXPECT_EQ(champ.coinsText->text, std::to_string(40 + c.prize)) << "the balance shown is the new one";
        EXPECT_TRUE(log.Contains("Fecha CHAMP: 22"));
        // The log gives CHAMP as the screen found it, so this opening logs 1 although the store
        // holds 2 by now. The second opening logs 2.
        EXPECT_TRUE(log.Contains("FRAG CHAMP: 1"));

        // Every later visit shows the end again and pays nothing.
        Championship& again = Open();
        EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 40 + c.prize);
        EXPECT_EQ(again.prizePaid(), 0);
        // The trophy belongs to the final table and stays for later visits, while the announcement
        // goes with the payment and must not come back.
        EXPECT_EQ(TrophyShown(), c.place == 1);
        if (c.says) {
            EXPECT_FALSE(Says(c.says));
        }
        EXPECT_TRUE(log.Contains("FRAG CHAMP: 2"));
    }
}

// A value other than 1 or 2, or one of the wrong type, has to be settled as paid: no coins, CHAMP
// stored as 2, and the trophy still shown because it depends on the table and not on CHAMP.
TEST_F(ChampionshipScreen, ACHAMPThatSaysNeitherDueNorPaidNeverPaysThePrizeAgain) {
    // Past bug: such a value was read as absent, stored as 1, and the prize paid once more.
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> spoil;
    } cases[] = {
        {"CHAMP 3", [](PreferenceStore& p) { p.SetInt(prefkeys::kChamp, 3); }},
        {"CHAMP 0", [](PreferenceStore& p) { p.SetInt(prefkeys::kChamp, 0); }},
        {"CHAMP a string", [](PreferenceStore& p) { p.SetString(prefkeys::kChamp, "1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.DeleteAll();
        Store(prefs, {300, 200, 100, 50, 25}, 22);  // over, the player champion
        // Has to come after Store, which writes CHAMP 1 itself and would overwrite the spoiled
        // value.
        c.spoil(prefs);
        prefs.SetInt(prefkeys::kCoins, 40);
        // Capturing starts before the walk through the menus and lasts over both openings, so a
        // line about CHAMP logged at any of these steps is counted.
        LogCapture log;
        ToMainMenu();
        Press({"Play", "Championship"});
        ASSERT_TRUE(ui.Expect("Championship"));
        EXPECT_EQ(Screen<Championship>().prizePaid(), 0);
        EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 40);
        EXPECT_EQ(prefs.GetInt(prefkeys::kChamp), 2);
        EXPECT_TRUE(TrophyShown()) << "the final table is still the player's";
        // By now the store holds a valid 2, so this second visit must neither pay nor log the odd
        // value again.
        Open();
        EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 40);
        int said = 0;
        // starts_with gives a bool, which adds 1 for a matching line and 0 for the rest.
        for (const std::string& line : log.lines()) said += line.starts_with("Championship: CHAMP");
        EXPECT_EQ(said, 1) << "said once";
    }
}

TEST_F(ChampionshipScreen, RestartBeginsANewChampionshipFromAustraliaWithEveryPointGone) {
    Open().TestPoints();  // a finished championship the player leads
    // Opened a second time so that the table and the trophy come from what TestPoints stored.
    Open();
    // The trophy must be there first, or its absence after Restart would prove nothing.
    ASSERT_TRUE(TrophyShown());
    ASSERT_EQ(Shown()[0], (std::pair<std::string, std::string>{"You", "442"}));
    Press({"Restart"});
    ASSERT_TRUE(ui.Expect("Championship"));
    EXPECT_FALSE(TrophyShown());
    // The table stands in its own parentheses because the macro would otherwise split it at the
    // commas inside the braces.
    EXPECT_EQ(Shown(), (Table{{"You", "0"}, {"Tiko", "0"}, {"Rovan", "0"}, {"Bexo", "0"}, {"Quen", "0"}}));
    // The labels could read 0 while the store kept old points, so the stored values of the four
    // other drivers are checked as well.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(prefs.GetInt(prefkeys::PointsIAKey(i)), 0) << i;
    EXPECT_EQ(prefs.GetInt(prefkeys::kFecha), 1);
    EXPECT_EQ(prefs.GetInt(prefkeys::kChamp), 1);
    Press({"NextRace"});
    EXPECT_TRUE(ui.Expect("Australia"));
}

// Walks the whole way round: menus, first round, finish screen and back. The points, the round,
// the music and the list of scenes visited must all fit together at the end.
TEST_F(ChampionshipScreen, AFirstChampionshipFromTheMenusRacesAndComesBackWithThePointsAndTheNextRound) {
    ToMainMenu();
    Press({"Play", "Championship"});
    ASSERT_TRUE(ui.Expect("Championship"));
    // The same pointer is used during the race and again after the return, so the test relies on
    // the music outliving the scene it was found from.
    Music* music = Music::Find(Screen<Championship>());
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->GetIsPlaying());
    Press({"NextRace"});
    ASSERT_TRUE(ui.Expect("Australia")) << "the very first championship starts";
    EXPECT_FALSE(music->GetIsPlaying()) << "paused for the race";
    ASSERT_TRUE(ui.Race());
    const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
    ASSERT_TRUE(race->finish->shown());
    // Taken while the race is still loaded. The next press leaves that scene, and the race's parts
    // must not be used after it.
    const int place = race->player->getPosition();
    Press({"NextRace"});
    ASSERT_TRUE(ui.Expect("Championship"));
    EXPECT_TRUE(music->GetIsPlaying()) << "the screen plays it again";
    EXPECT_EQ(prefs.GetInt(prefkeys::kFecha), 2);
    // The championship began at 0, so after one race the player's total is just the points for
    // that place.
    EXPECT_EQ(prefs.GetInt(prefkeys::kPointsDriver), PointsFor(place));
    Championship& champ = Screen<Championship>();
    EXPECT_EQ(champ.circuitImage->sprite.name, "bahrain");
    EXPECT_TRUE(Says("Round 2 of 21"));
    // The table is the store's points, sorted.
    Table shown = Shown();
    for (size_t row = 0; row < 5; ++row) {
        // Finds the driver's place in the fixed listing from the name in the row, since the rows
        // are sorted and their order says nothing about the key. An unknown name gives the end
        // position, which the check on k stops before a key is built.
        size_t k = std::find(kChampionshipDrivers.begin(), kChampionshipDrivers.end(), shown[row].first) -
                   kChampionshipDrivers.begin();
        ASSERT_LT(k, 5u) << shown[row].first;
        const std::string key = k == 0 ? std::string(prefkeys::kPointsDriver) : prefkeys::PointsIAKey(int(k));
        EXPECT_EQ(shown[row].second, std::to_string(prefs.GetInt(key))) << key;
        if (row > 0) {
            // Compared as numbers, because as text "8" would rank above "10".
            EXPECT_GE(std::stoi(shown[row - 1].second), std::stoi(shown[row].second));
        }
    }
    EXPECT_EQ(ui.scenes(), (std::vector<std::string>{"Splash", "MainMenu", "MenuRaces", "Championship", "Australia",
                                                     "Championship"}));
    Press({"Back"});
    EXPECT_TRUE(ui.Expect("MenuRaces"));
}

// A stored round above 21 is kept and means the season is over, while a negative one or one of the
// wrong type falls back to round 1. A spoiled CHAMP or points value leaves the round at 6.
TEST_F(ChampionshipScreen, AStoreHoldingWhatItShouldNotOpensSoundlyAndKeepsEverythingElse) {
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> spoil;
        int calendar;   // the round the screen goes on with
        bool raceNext;  // a race can be started
    } cases[] = {
        {"Fecha 40", [](PreferenceStore& p) { p.SetInt(prefkeys::kFecha, 40); }, 40, false},
        {"Fecha -3", [](PreferenceStore& p) { p.SetInt(prefkeys::kFecha, -3); }, 1, true},
        {"Fecha a string", [](PreferenceStore& p) { p.SetString(prefkeys::kFecha, "seven"); }, 1, true},
        {"Fecha a float", [](PreferenceStore& p) { p.SetFloat(prefkeys::kFecha, 3.0f); }, 1, true},
        {"CHAMP 7", [](PreferenceStore& p) { p.SetInt(prefkeys::kChamp, 7); }, 6, true},
        {"CHAMP a string", [](PreferenceStore& p) { p.SetString(prefkeys::kChamp, "yes"); }, 6, true},
        {"PointsDriver a string", [](PreferenceStore& p) { p.SetString(prefkeys::kPointsDriver, "many"); }, 6, true},
        {"PointsIA2 a float", [](PreferenceStore& p) { p.SetFloat(prefkeys::PointsIAKey(2), 55.5f); }, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.DeleteAll();
        Store(prefs, {40, 30, 20, 10, 5}, 6);
        prefs.SetInt(prefkeys::kSkin, 12);  // unrelated: must survive
        prefs.SetInt(prefkeys::kCoins, 300);
        c.spoil(prefs);
        // Taken after the spoiling, so it holds the bad value too. A points key holding "many"
        // must therefore still hold "many" afterwards: the screen reads past it without rewriting
        // it.
        std::vector<PrefEntry> before = prefs.Entries();
        ToMainMenu();
        Press({"Play", "Championship"});
        ASSERT_TRUE(ui.Expect("Championship"));
        Championship& champ = Screen<Championship>();
        EXPECT_EQ(champ.calendar(), c.calendar);
        std::set<std::string> names;
        for (const auto& [name, points] : Shown()) {
            names.insert(name);
            // stoi throws on text that does not begin with a number, so a stored "many" must not
            // reach the label.
            EXPECT_NO_THROW((void)std::stoi(points)) << points;
        }
        // A set drops repeats, so five names mean that no driver is missing or listed twice.
        EXPECT_EQ(names.size(), 5u);
        // The next round's picture, or at a season's end none at all.
        EXPECT_EQ(champ.imageNext->activeInHierarchy(), c.raceNext);
        if (c.raceNext) {
            EXPECT_FALSE(champ.circuitImage->sprite.name.empty());
        }
        const int champKey = prefs.GetInt(prefkeys::kChamp);
        EXPECT_TRUE(champKey == 1 || champKey == 2) << champKey;
        EXPECT_EQ(Offers("NextRace"), c.raceNext);
        // Nothing else changed: only the keys the screen mends, and the prize at a season's end.
        for (const PrefEntry& e : before) {
            if (e.key == prefkeys::kFecha || e.key == prefkeys::kChamp || e.key == prefkeys::kTipoCarrera ||
                e.key == prefkeys::kLaps || e.key == prefkeys::kCoins)
                continue;
            auto now = prefs.Find(e.key);
            ASSERT_TRUE(now) << e.key;
            EXPECT_EQ(now->value, e.value) << e.key;
        }
        EXPECT_EQ(prefs.GetInt(prefkeys::kSkin), 12);
        // Only the Fecha 40 case is a finished season. The player leads it with 40 points and has
        // a prize due, so its coins may grow and are not compared.
        if (c.raceNext) {
            EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 300);
            Press({"NextRace"});
            EXPECT_TRUE(rt.scenes().active().FindSystem<RaceParts>()) << "a race, on " << rt.scenes().activeName();
            // Whatever type the round had before, it must be an integer once a race has been
            // started from it.
            EXPECT_EQ(prefs.Find(prefkeys::kFecha)->type(), PrefType::Int);
        }
    }
}

TEST_F(ChampionshipScreen, DressedEveryPictureItNamesIsDrawnAndTheTrophyIsNotReplaced) {
    // The registry is shared beyond this scene, so the trophy is taken out first. Finding it later
    // then shows that loading the dressed scene put it there.
    Sprites().Remove(menus::kTrophySprite);
    rt.scenes().DressScenes(true);
    Store(prefs, {300, 200, 100, 50, 25}, 22);
    Scene& scene = Load("Championship", 2);
    for (const auto& g : scene.objects()) {
        for (const auto& comp : g->components()) {
            Sprite s;
            if (auto* i = dynamic_cast<Image*>(comp.get())) s = i->sprite;
            if (auto* b = dynamic_cast<Button*>(comp.get())) s = b->sprite;
            // Components that are neither an Image nor a Button leave the sprite empty, and an
            // empty sprite names no picture to look up.
            if (s) {
                EXPECT_NE(Sprites().Find(s.name), nullptr) << g->name << " shows " << s.name;
            }
        }
    }
    // The loop above meets just the pictures on show, and a finished season shows no next circuit,
    // so the full list of round pictures is checked separately.
    for (const Sprite& s : Screen<Championship>().pictures) EXPECT_NE(Sprites().Find(s.name), nullptr) << s.name;
    const SpriteRegistry::Entry* trophy = Sprites().Find(menus::kTrophySprite);
    ASSERT_NE(trophy, nullptr);
    // A cup: clear in the corners, gold in the middle.
    const RgbaImage& img = trophy->image;
    EXPECT_EQ(img.at(0, 0)[3], 0);
    EXPECT_EQ(img.at(img.width - 1, img.height - 1)[3], 0);
    const uint8_t* mid = img.at(img.width / 2, img.height / 3);
    EXPECT_EQ(mid[3], 255);
    // The bytes widen to int before the sum, so a blue of 200 gives 280 and fails the check
    // instead of wrapping round to a small number.
    EXPECT_GT(mid[0], mid[2] + 80) << "gold: far more red than blue";
    // Copied as a number because the pointer leads into the registry, and the second load could
    // change the entry it points to.
    const uint64_t revision = trophy->revision;
    Load("Championship", 1);
    EXPECT_EQ(Sprites().Find(menus::kTrophySprite)->revision, revision) << "registered once";
}

}  // namespace
}  // namespace torvex
