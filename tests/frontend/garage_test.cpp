// The garage and its coin screen.

#include <gtest/gtest.h>

#include "core/prefs_keys.h"
#include "frontend/menu_context.h"
#include "frontend/select.h"
#include "frontend/shop.h"
#include "platform/engine/log.h"
#include "platform/render/livery.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"
#include "vehicles/livery_design.h"

namespace torvex {
namespace {

// Works on the car selection screen directly. Cars count from 1 and liveries from 0, so car n
// wears livery n - 1 throughout these tests.
class Garage : public testing::MenuContext {
protected:
    // Loads the scene again on the current store, so a second call stands for leaving the game and
    // coming back.
    Select& Open() {
        ui.Start();
        rt.scenes().LoadSceneNow("SelectCar");
        Frames(1);
        return Screen<Select>();
    }
    int Livery(Select& s) { return s.car->GetComponent<LiveryRenderer>()->livery; }
};

TEST_F(Garage, AFreshStoreShowsCarOneOfTwentyEighteenWithNothingToSpend) {
    Select& s = Open();
    EXPECT_EQ(s.shownCar(), 1);
    EXPECT_EQ(Livery(s), 0);
    EXPECT_EQ(s.buttonYear->sprite.name, "year2018");
    EXPECT_EQ(s.coinsTxt->text, "0");
    // Cars 1, 12 and 23 are owned from the start without being bought, and later tests use them as
    // cars that can be raced at once.
    for (int n = 1; n <= Select::kCars; ++n) EXPECT_EQ(s.owned(n), n == 1 || n == 12 || n == 23) << n;
    EXPECT_FALSE(s.candado->activeSelf());
}

// The season button goes to the first car of the next season wherever in the current one it is
// pressed: car 5 leads to 13, and car 33, the last of its season, to 34.
TEST_F(Garage, BrowsingGoesRoundAndTheSeasonButtonJumpsToTheNextSeason) {
    struct Case {
        int from;
        const char* press;
        int to;
    } cases[] = {
        {53, "NextCar", 1}, {1, "BackCar", 53}, {7, "NextCar", 8},
        {5, "selectYearEvent", 13}, {13, "selectYearEvent", 24}, {33, "selectYearEvent", 34},
        {40, "selectYearEvent", 44}, {53, "selectYearEvent", 1},  // from 2022 back to 2018
    };
    for (const auto& c : cases) {
        // The garage opens on the stored car even when it is not owned, as with 53, which spares
        // the test from browsing there.
        prefs.SetInt(prefkeys::kSkin, c.from);
        Select& s = Open();
        ASSERT_EQ(s.shownCar(), c.from);
        ASSERT_TRUE(ui.Press(c.press));
        EXPECT_EQ(s.shownCar(), c.to) << c.from << " " << c.press;
        EXPECT_EQ(Livery(s), c.to - 1);
        EXPECT_EQ(s.buttonYear->sprite.name, "year" + std::to_string(LiverySeason(c.to)));
    }
}

TEST_F(Garage, ACarNotOwnedShowsItsPadlockAndPriceAndCannotBeRaced) {
    struct Case {
        int car;
        const char* tag;
    } cases[] = {{2, "price500"}, {4, "price750"}, {8, "price1000"}, {53, "price1000"}};
    for (const auto& c : cases) {
        // No case stores a car, since going on is refused, and the loop below browses until the
        // wanted car shows.
        Select& s = Open();
        while (s.shownCar() != c.car) ASSERT_TRUE(ui.Press("NextCar"));
        EXPECT_TRUE(s.candado->activeSelf()) << c.car;
        EXPECT_TRUE(s.buttonBuy->activeSelf());
        EXPECT_EQ(s.cartelBuy->GetComponent<Image>()->sprite.name, c.tag) << c.car;
        // Going on with a car that is not owned must change nothing but the notice: the scene
        // stays, and moving to another car takes the notice away.
        ASSERT_TRUE(ui.Press("Next"));
        EXPECT_TRUE(s.avisoBuy->activeSelf()) << "buy it first";
        EXPECT_EQ(rt.scenes().activeName(), "SelectCar");
        ASSERT_TRUE(ui.Press("NextCar"));
        EXPECT_FALSE(s.avisoBuy->activeSelf());
    }
}

// The price of car 2 is 500, so 499 is one coin short, 500 is just enough and leaves 0, and 1200
// leaves 700.
TEST_F(Garage, BuyingTakesThePriceOnlyWhenThereIsEnough) {
    struct Case {
        int coins;
        bool bought;
        int left;
    } cases[] = {{499, false, 499}, {500, true, 0}, {1200, true, 700}};
    for (const auto& c : cases) {
        prefs.DeleteAll();
        prefs.SetInt(prefkeys::kCoins, c.coins);
        Select& s = Open();
        ASSERT_TRUE(ui.Press("NextCar"));  // car 2: 500
        ASSERT_TRUE(ui.Press("Buy"));
        EXPECT_EQ(s.owned(2), c.bought) << c.coins;
        // The stored purchase, the balance and the label must agree, also when the purchase is
        // refused.
        EXPECT_EQ(s.balance(), c.left);
        EXPECT_EQ(s.coinsTxt->text, std::to_string(c.left));
    }
}

TEST_F(Garage, EveryChangeToCoinsOrCarsIsStoredAtOnce) {
    // Past bug: the balance and what is owned were stored only when the garage was left, so a
    // quit after buying lost the car and a quit after the gift lost its coins (the gift gone).
    prefs.SetInt(prefkeys::kCoins, 600);
    Select& s = Open();
    ASSERT_TRUE(ui.Press("NextCar"));
    ASSERT_TRUE(ui.Press("Buy"));
    // Buy keys run one behind the cars, so car 2 is key 1.
    EXPECT_EQ(prefs.GetInt(prefkeys::CarBuyKey(1)), 1);
    EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 100);
    // The balance is followed step by step: 600 - 500 = 100, then 1000 from the gift, 1000 free
    // coins and 250 more, which makes 2350. Reading the store after each step shows that none
    // waits for the garage to close.
    ASSERT_TRUE(ui.Press("GetGift"));
    EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 1100);
    EXPECT_EQ(prefs.GetString(prefkeys::kOneYear2019), "OneYear2019");
    s.getFreeCoins();
    EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 2100);
    // Adds to the balance and does not set it: 2100 becomes 2350.
    s.SetNewCoins(250);
    EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 2350);
    EXPECT_EQ(s.coinsTxt->text, "2350");
    // Car 1 needs no key, so keys 1 to 52 cover cars 2 to 53, and those not bought must have an
    // entry too.
    for (int k = 1; k <= 52; ++k) EXPECT_TRUE(prefs.HasKey(prefkeys::CarBuyKey(k))) << k;
    // The game quits here: a new run opens on what was stored.
    Select& again = Open();
    EXPECT_TRUE(again.owned(2));
    EXPECT_EQ(again.balance(), 2350);
    // The string stored when the gift was taken is what keeps it from being offered again.
    EXPECT_FALSE(again.gift->activeSelf());
}

// The race type chosen earlier decides the next scene: 6 goes to TestOnlineNode, while 1, 2 and 4
// go to circuit selection.
TEST_F(Garage, GoingOnWithAnOwnedCarStoresItAndOpensCircuitSelection) {
    struct Case {
        int raceType;
        const char* next;  // scene asked for
    } cases[] = {{1, "SelectCircuit"}, {2, "SelectCircuit"}, {4, "SelectCircuit"}, {6, "TestOnlineNode"}};
    for (const auto& c : cases) {
        prefs.DeleteAll();
        prefs.SetInt(prefkeys::kTipoCarrera, c.raceType);
        Open();
        for (int i = 0; i < 11; ++i) ASSERT_TRUE(ui.Press("NextCar"));  // car 12, always owned
        // Started just before the press, so a digit in an earlier log line cannot pass for the
        // race type.
        LogCapture log;
        ASSERT_TRUE(ui.Press("Next"));
        EXPECT_EQ(prefs.GetInt(prefkeys::kSkin), 12);
        EXPECT_TRUE(log.Contains(std::to_string(c.raceType)));
        EXPECT_EQ(rt.scenes().activeName(), c.next) << c.raceType;
    }
}

TEST_F(Garage, TheCoinScreenShowsTheBalanceAndSellsNothing) {
    prefs.SetInt(prefkeys::kCoins, 725);
    Open();
    ASSERT_TRUE(ui.Press("GetCoins"));
    ASSERT_TRUE(ui.Expect("Shop"));
    Shop& shop = Screen<Shop>();
    EXPECT_EQ(shop.textCoins->text, "725");
    // A press on a pack must bring up the notice and leave the 725 coins as they were.
    for (const char* pack : {"Coin100", "Coin500", "Coin1000", "Coin2500", "Coin5000"}) {
        ASSERT_TRUE(ui.Press(pack));
        EXPECT_TRUE(shop.notice->visible()) << pack;
        EXPECT_EQ(shop.notice->text, Shop::kNothingSold);
        EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 725);
    }
    ASSERT_TRUE(ui.Press("Back"));
    EXPECT_EQ(rt.scenes().activeName(), "SelectCar");
}

// Once the garage came back from the coin screen on car 1, whatever it had shown.
TEST_F(Garage, BackFromTheCoinScreenShowsTheCarItShowed) {
    // Two cars are kept apart here: the one on show, which must survive the trip to the coin
    // screen, and the one raced, which browsing must not change.
    struct Case {
        const char* what;
        int skin;   // stored before, 0: none
        int steps;  // NextCar presses before Coins
        int shown;  // the car on show when Coins is pressed
    } cases[] = {
        {"a car not owned, on a fresh store", 0, 6, 7},
        {"an owned car other than the one raced", 1, 11, 12},
        {"the car raced itself", 23, 0, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.DeleteAll();
        // With 0 the key stays absent, so the garage opens on car 1: six presses then reach car 7.
        if (c.skin) prefs.SetInt(prefkeys::kSkin, c.skin);
        Select& s = Open();
        for (int i = 0; i < c.steps; ++i) ASSERT_TRUE(ui.Press("NextCar"));
        ASSERT_EQ(s.shownCar(), c.shown);
        ASSERT_TRUE(ui.Press("GetCoins"));
        ASSERT_TRUE(ui.Expect("Shop"));
        ASSERT_TRUE(ui.Press("Back"));
        ASSERT_TRUE(ui.Expect("SelectCar"));
        Select& back = Screen<Select>();
        EXPECT_EQ(back.shownCar(), c.shown);
        EXPECT_EQ(Livery(back), c.shown - 1);
        // The padlock has to match the car that came back: car 7 is locked, while 12 and 23 are
        // owned from the start.
        EXPECT_EQ(back.candado->activeSelf(), !back.owned(c.shown));
        // A missing key is read as 0, the table's sign for no stored car, so this also catches the
        // trip writing one.
        EXPECT_EQ(prefs.HasKey(prefkeys::kSkin) ? prefs.GetInt(prefkeys::kSkin) : 0, c.skin) << "the car raced stays";
        // Opened again another way, the garage shows the car raced.
        EXPECT_EQ(Open().shownCar(), c.skin ? c.skin : 1);
    }
}

// Once "Buy this car first..." ran under the way-on button and was cut off.
TEST_F(Garage, TheBuyFirstNoticeLiesClearOfEveryButtonAndOnTheScreen) {
    Select& s = Open();
    ASSERT_TRUE(ui.Press("NextCar"));  // car 2, not owned: the buy button shows too
    ASSERT_TRUE(ui.Press("Next"));
    ASSERT_TRUE(s.avisoBuy->activeSelf());
    const Text& notice = *s.avisoBuy->GetComponent<Text>();
    // Both the notice and the buttons are laid out at the reference size, so their edges can be
    // compared directly.
    const ScreenRect n = LayoutRect(notice.rect, kReferenceWidth, kReferenceHeight);
    EXPECT_GE(n.x, 0);
    EXPECT_GE(n.y, 0);
    EXPECT_LE(n.right(), kReferenceWidth);
    EXPECT_LE(n.bottom(), kReferenceHeight);
    // A generous width per character for the game's sans-serif face.
    EXPECT_LE(0.55f * notice.fontSize * static_cast<float>(notice.text.size()), n.width) << "the text fits its box";
    for (Widget* w : VisibleWidgets(rt.scenes().active())) {
        if (!dynamic_cast<Button*>(w)) continue;
        const ScreenRect b = LayoutRect(w->rect, kReferenceWidth, kReferenceHeight);
        // Two boxes are apart when one ends before the other begins, across or down. Touching
        // edges count as apart: a notice ending at 300 and a button starting at 300 do not
        // overlap.
        const bool apart = n.right() <= b.x || b.right() <= n.x || n.bottom() <= b.y || b.bottom() <= n.y;
        EXPECT_TRUE(apart) << "under " << w->gameObject().name;
    }
}

}  // namespace
}  // namespace torvex
