// The advertising package: the unsupported default, and the house package's answers, each a
// frame after its request, and its card.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/ads/house_ads.h"
#include "platform/engine/runtime.h"
#include "platform/ui/widgets.h"

namespace torvex {
namespace {

/// Writes down every answer, as "name unit CODE".
class Spy final : public AdsInitializationListener, public AdsLoadListener, public AdsShowListener {
public:
    // In order of arrival and never cleared, so a test can compare the whole history or just the
    // last entry.
    std::vector<std::string> heard;

    void OnInitializationComplete() override { heard.push_back("initialized"); }
    // The message is written down here but left out for load and show failures, where the code
    // alone is compared.
    void OnInitializationFailed(AdsInitializationError e, const std::string& message) override {
        heard.push_back("initialization failed " + std::string(Name(e)) + " " + message);
    }
    void OnUnityAdsAdLoaded(const std::string& unit) override { heard.push_back("loaded " + unit); }
    // An empty unit leaves two spaces in the text, as in "load failed  INVALID_ARGUMENT".
    void OnUnityAdsFailedToLoad(const std::string& unit, AdsLoadError e, const std::string&) override {
        heard.push_back("load failed " + unit + " " + std::string(Name(e)));
    }
    void OnUnityAdsShowFailure(const std::string& unit, AdsShowError e, const std::string&) override {
        heard.push_back("show failed " + unit + " " + std::string(Name(e)));
    }
    void OnUnityAdsShowStart(const std::string& unit) override { heard.push_back("show started " + unit); }
    void OnUnityAdsShowClick(const std::string& unit) override { heard.push_back("clicked " + unit); }
    void OnUnityAdsShowComplete(const std::string& unit, AdsShowCompletionState s) override {
        heard.push_back("show complete " + unit + " " + std::string(Name(s)));
    }
};

/// The card's parts, found as a player and a key press would find them.
struct Card {
    // Null when no card is up; the other members then keep their defaults. The pointers are a
    // snapshot and are good only as long as the card's objects exist.
    GameObject* root = nullptr;
    std::vector<Image*> images;
    Button* close = nullptr;  ///< the one visible cancel button
    Button* link = nullptr;   ///< the other button
    // Counted because close keeps just the last one found; a test needs this to know there is no
    // second.
    int cancels = 0;

    // Searches the kept scene by object name. Destroyed objects can still be in the list, so they
    // are passed over: a closed card that has not been removed yet does not count as up.
    static Card In(Scene& kept) {
        Card c;
        for (const auto& g : kept.objects())
            if (!g->destroyed() && g->name == HouseAds::kCardObject) c.root = g.get();
        if (!c.root) return c;
        c.images = c.root->GetComponentsInChildren<Image>();
        for (Button* b : c.root->GetComponentsInChildren<Button>()) {
            // A hidden button could not be pressed by a player, so it is neither counted nor
            // offered.
            if (!b->visible()) continue;
            if (b->cancel) {
                c.close = b;
                ++c.cancels;
            } else {
                c.link = b;
            }
        }
        return c;
    }
};

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two scenes, so that a test can load another one while a card is up.
        rt.scenes().Register("menu", [](Scene& s) { s.CreateObject("Menu"); });
        rt.scenes().Register("race", [](Scene& s) { s.CreateObject("Race"); });
        ASSERT_TRUE(rt.scenes().LoadSceneNow("menu"));
    }
    /// Asks, checks nothing answers inside the call, then runs the frame that answers.
    void Ask(const std::function<void()>& request) {
        // heard grows over the whole test, so the check compares sizes and does not expect it to
        // be empty.
        const size_t before = spy.heard.size();
        request();
        EXPECT_EQ(spy.heard.size(), before) << "answered from inside the request";
        rt.RunFrames(1);
    }
    // Takes three frames and leaves "initialized", "loaded" and "show started" in spy.heard, with
    // the card up.
    void ShowCard(const std::string& unit = "U") {
        Ask([&] { house.Initialize("game", false, &spy); });
        Ask([&] { house.Load(unit, &spy); });
        Ask([&] { house.Show(unit, &spy); });
    }

    // The order matters at the end of a test: house is destroyed first, while the listener and the
    // runtime it was given still exist.
    Runtime rt;
    Spy spy;
    HouseAds house{rt, "card_picture"};
};

// The default package takes requests without a word, not even a failure. That differs from the
// house package, which answers "not initialized" and the like.
TEST_F(AdsTest, WithNoneInstalledThePackageIsUnsupportedAndSilent) {
    AdsPackage& none = Ads();
    EXPECT_FALSE(none.isSupported());
    none.Initialize("game", false, &spy);
    none.Load("U", &spy);
    none.Show("U", &spy);
    // Three frames, where the house package would need one, so that a late answer would show up
    // too.
    rt.RunFrames(3);
    EXPECT_FALSE(none.isInitialized());
    EXPECT_TRUE(spy.heard.empty());
    {
        // Installs the package for the length of the block. Nested scopes unwind one by one, so
        // the inner one puts back house and the outer one puts back the default.
        ScopedAds use(house);
        EXPECT_EQ(&Ads(), &house);
        UnsupportedAds other;
        {
            ScopedAds inner(other);
            EXPECT_EQ(&Ads(), &other);
        }
        EXPECT_EQ(&Ads(), &house) << "the one before is put back";
    }
    EXPECT_EQ(&Ads(), &none);
}

// Each row plays a list of requests to a new package, one a frame, and compares everything the
// listener heard. The rows also fix which error wins in which state.
TEST_F(AdsTest, TheHousePackageAnswersEachRequestAtTheNextFrame) {
    struct Case {
        const char* what;
        std::vector<std::function<void(HouseAds&, Spy&)>> requests;  // one a frame
        std::vector<std::string> heard;
    };
    // The returned functions capture their text by value, because the parameter is gone by the
    // time the loop calls them.
    auto init = [](const std::string& id) { return [id](HouseAds& h, Spy& s) { h.Initialize(id, false, &s); }; };
    auto load = [](const std::string& unit) { return [unit](HouseAds& h, Spy& s) { h.Load(unit, &s); }; };
    auto show = [](const std::string& unit) { return [unit](HouseAds& h, Spy& s) { h.Show(unit, &s); }; };
    // Needs a card that is up, so a row may use it only after a successful show.
    auto close = [](HouseAds& h, Spy&) { Card::In(h.card()->scene()).close->Click(); };
    // Two rows need a second look. V is loaded and still refused, because U's card is up. Showing
    // U uses up its load, so after closing, a second show without a new load is NOT_READY. The
    // last row shows that load and show need not wait for the answer to initialising: queued in
    // one frame, they succeed in turn.
    const Case cases[] = {
        {"initialised", {init("game")}, {"initialized"}},
        {"no game identifier", {init("")}, {"initialization failed INVALID_ARGUMENT no game identifier"}},
        {"loaded before initialising", {load("U")}, {"load failed U INITIALIZE_FAILED"}},
        {"shown before initialising", {show("U")}, {"show failed U NOT_INITIALIZED"}},
        {"an empty unit", {init("game"), load("")}, {"initialized", "load failed  INVALID_ARGUMENT"}},
        {"shown unloaded", {init("game"), load("U"), show("V")}, {"initialized", "loaded U", "show failed V NOT_READY"}},
        {"shown", {init("game"), load("U"), show("U")}, {"initialized", "loaded U", "show started U"}},
        {"shown twice while the card is up",
         {init("game"), load("U"), load("V"), show("U"), show("V")},
         {"initialized", "loaded U", "loaded V", "show started U", "show failed V ALREADY_SHOWING"}},
        {"shown again after closing, without a new load",
         {init("game"), load("U"), show("U"), close, show("U")},
         {"initialized", "loaded U", "show started U", "show complete U COMPLETED", "show failed U NOT_READY"}},
        {"requests in one frame answer in order",
         {[](HouseAds& h, Spy& s) {
             h.Initialize("game", false, &s);
             h.Load("U", &s);
             h.Show("U", &s);
         }},
         {"initialized", "loaded U", "show started U"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Local to the row and used instead of the fixture's, so no initialised state or loaded
        // unit carries over.
        Runtime runtime;
        HouseAds h(runtime, "card_picture");
        Spy s;
        for (const auto& request : c.requests) {
            const size_t before = s.heard.size();
            request(h, s);
            EXPECT_EQ(s.heard.size(), before) << "answered from inside the request";
            runtime.RunFrames(1);
        }
        // Two spare frames, so that a repeated or late answer would lengthen the list before it is
        // compared.
        runtime.RunFrames(2);
        EXPECT_EQ(s.heard, c.heard);
        // Works because a row whose initialising succeeds hears that first; the other rows start
        // with a failure.
        EXPECT_EQ(h.isInitialized(), c.heard.front() == "initialized");
    }
}

TEST_F(AdsTest, TheCardStaysOverEveryLoadUntilItsCancelButtonIsPressed) {
    ShowCard();
    Card card = Card::In(rt.scenes().kept());
    ASSERT_NE(card.root, nullptr);
    EXPECT_EQ(house.card(), card.root);
    ASSERT_EQ(card.cancels, 1) << "Escape and a pad's B press the one visible cancel button";
    EXPECT_EQ(card.close->label, "Close");
    ASSERT_NE(card.link, nullptr);
    ASSERT_EQ(card.images.size(), 2u);
    EXPECT_FALSE(card.images[0]->sprite) << "first the backdrop";
    // Larger than 1920 by 1080, so the backdrop reaches past the edges of a screen of that size.
    EXPECT_GT(card.images[0]->rect.width, 1920);
    EXPECT_GT(card.images[0]->rect.height, 1080);
    EXPECT_EQ(card.images[1]->sprite.name, "card_picture") << "then the game's picture over it";

    // Loading a scene replaces the current one. Comparing root pointers afterwards shows that it
    // is the same card, not one built anew.
    rt.scenes().LoadSceneNow("race");
    rt.RunFrames(2);
    EXPECT_EQ(Card::In(rt.scenes().kept()).root, card.root) << "kept across the load";

    card.link->Click();
    EXPECT_EQ(spy.heard.back(), "show started U") << "the click is answered at the next frame";
    rt.RunFrames(1);
    EXPECT_EQ(spy.heard.back(), "clicked U");
    EXPECT_NE(house.card(), nullptr) << "a click on the picture leaves it up";

    // No frame runs between the two presses, so the button is still there to be pressed twice.
    // card() is null straight away, while the objects are looked for only after further frames.
    card.close->Click();
    card.close->Click();  // a second press before the card has gone does nothing more
    EXPECT_EQ(house.card(), nullptr);
    rt.RunFrames(2);
    EXPECT_EQ(Card::In(rt.scenes().kept()).root, nullptr);
    EXPECT_TRUE(rt.scenes().kept().objects().empty());
    // The full history proves that the double press gave a single completion.
    EXPECT_EQ(spy.heard, (std::vector<std::string>{"initialized", "loaded U", "show started U", "clicked U",
                                                   "show complete U COMPLETED"}));
}

TEST_F(AdsTest, AnswersToAListenerThatHasGoneAreDropped) {
    auto gone = std::make_unique<Spy>();
    // The listener is handed over as a plain pointer and destroyed before the frame that would
    // answer it. Initialising must still take effect, without a call through that pointer.
    house.Initialize("game", false, gone.get());
    gone.reset();
    rt.RunFrames(1);
    EXPECT_TRUE(house.isInitialized()) << "the request still stands";

    // The card shows for a listener that goes while it is up; its answers go nowhere.
    gone = std::make_unique<Spy>();
    house.Load("U", gone.get());
    rt.RunFrames(1);
    house.Show("U", gone.get());
    rt.RunFrames(1);
    // Checked before the reset, since the record goes away with the listener.
    ASSERT_EQ(gone->heard, (std::vector<std::string>{"loaded U", "show started U"}));
    gone.reset();
    Card card = Card::In(rt.scenes().kept());
    ASSERT_NE(card.close, nullptr);
    card.link->Click();
    // The card closes as usual even though there is no one left to hear of the click or the
    // completion.
    card.close->Click();
    rt.RunFrames(2);
    EXPECT_EQ(house.card(), nullptr);
}

TEST_F(AdsTest, APackageThatGoesTakesItsCardAlong) {
    // Declared outside the block so that its button can still be pressed after the package has
    // been destroyed.
    Card card;
    {
        // Built on the fixture's runtime, so the kept scene outlives the package and can be
        // searched for leftovers.
        HouseAds short_lived(rt, "card_picture");
        short_lived.Initialize("game", false, &spy);
        rt.RunFrames(1);
        short_lived.Load("U", &spy);
        rt.RunFrames(1);
        short_lived.Show("U", &spy);
        rt.RunFrames(1);
        card = Card::In(rt.scenes().kept());
        ASSERT_NE(card.root, nullptr);
    }
    card.close->Click();  // its package is gone: nothing to tell
    rt.RunFrames(2);
    EXPECT_TRUE(rt.scenes().kept().objects().empty());
    // Neither the package's end nor the press afterwards is reported as a completed show.
    EXPECT_EQ(spy.heard.back(), "show started U");
}

}  // namespace
}  // namespace torvex
