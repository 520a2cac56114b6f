// The advert on a menu: AdsController through the house package, once a run; nothing with
// the unsupported package; the log lines of every failure; and a controller whose scene goes
// before the answers come.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/house_ads.h"
#include "platform/engine/log.h"
#include "platform/settings/settings.h"
#include "platform/ui/widgets.h"
#include "scenes/house_ad.h"
#include "support/game_context.h"

namespace torvex {
namespace {

/// Passes requests on to `inner` and its answers back to the asker, and notes each answer.
class Overheard final : public AdsPackage, AdsInitializationListener, AdsLoadListener, AdsShowListener {
public:
    explicit Overheard(AdsPackage& inner) : inner_(inner) {}
    std::vector<std::string> heard;

    bool isInitialized() const override { return inner_.isInitialized(); }
    bool isSupported() const override { return inner_.isSupported(); }
    void Initialize(const std::string& id, bool testMode, AdsInitializationListener* l) override {
        // The asker is stored before the request goes on, so even an answer given inside the inner
        // call would find it.
        init_ = AdsListenerRef(l);
        inner_.Initialize(id, testMode, this);
    }
    void Load(const std::string& unit, AdsLoadListener* l) override {
        load_ = AdsListenerRef(l);
        inner_.Load(unit, this);
    }
    void Show(const std::string& unit, AdsShowListener* l) override {
        show_ = AdsListenerRef(l);
        inner_.Show(unit, this);
    }

private:
    void OnInitializationComplete() override {
        // Noted before the asker is looked up, so an answer is recorded even when get() gives null
        // and nobody is left to receive it. The other callbacks keep the same order.
        heard.push_back("initialization complete");
        if (auto* l = init_.get()) l->OnInitializationComplete();
    }
    void OnInitializationFailed(AdsInitializationError e, const std::string& m) override {
        heard.push_back("initialization failed");
        if (auto* l = init_.get()) l->OnInitializationFailed(e, m);
    }
    void OnUnityAdsAdLoaded(const std::string& unit) override {
        heard.push_back("loaded");
        if (auto* l = load_.get()) l->OnUnityAdsAdLoaded(unit);
    }
    void OnUnityAdsFailedToLoad(const std::string& unit, AdsLoadError e, const std::string& m) override {
        heard.push_back("load failed");
        if (auto* l = load_.get()) l->OnUnityAdsFailedToLoad(unit, e, m);
    }
    void OnUnityAdsShowFailure(const std::string& unit, AdsShowError e, const std::string& m) override {
        heard.push_back("show failed");
        if (auto* l = show_.get()) l->OnUnityAdsShowFailure(unit, e, m);
    }
    void OnUnityAdsShowStart(const std::string& unit) override {
        heard.push_back("show started");
        if (auto* l = show_.get()) l->OnUnityAdsShowStart(unit);
    }
    void OnUnityAdsShowClick(const std::string& unit) override {
        heard.push_back("clicked");
        if (auto* l = show_.get()) l->OnUnityAdsShowClick(unit);
    }
    void OnUnityAdsShowComplete(const std::string& unit, AdsShowCompletionState s) override {
        heard.push_back("show complete " + std::string(Name(s)));
        if (auto* l = show_.get()) l->OnUnityAdsShowComplete(unit, s);
    }

    // Held by reference, so the wrapped package must outlive this one.
    AdsPackage& inner_;
    AdsListenerRef<AdsInitializationListener> init_;
    AdsListenerRef<AdsLoadListener> load_;
    AdsListenerRef<AdsShowListener> show_;
};

/// A supported package that answers the next frame, failing at one step with a given code.
class FailingAds final : public AdsPackage {
public:
    enum class At { Initialize, Load, Show };
    FailingAds(Runtime& rt, At at) : at_(at) {
        // The hook keeps `this`, so the runtime must not run another frame once this package is
        // destroyed.
        rt.AddHook(FramePhase::Input, [this] {
            // The queue is swapped for an empty one before any answer runs. A listener that makes
            // its next request from inside an answer then adds to the new queue, which leaves this
            // loop's vector untouched and puts that answer off to the following frame.
            for (auto& answer : std::exchange(due_, {})) answer();
        });
    }
    bool isInitialized() const override { return initialized_; }
    bool isSupported() const override { return true; }
    void Initialize(const std::string&, bool, AdsInitializationListener* l) override {
        // The listener is kept as a plain pointer until the next frame, so the asker must still
        // exist then.
        due_.push_back([this, l] {
            if (at_ == At::Initialize) return l->OnInitializationFailed(AdsInitializationError::InternalError, "no service");
            // Set before the callback, so a listener that asks isInitialized() from inside it gets
            // true. A failed initialization leaves it false.
            initialized_ = true;
            l->OnInitializationComplete();
        });
    }
    void Load(const std::string& unit, AdsLoadListener* l) override {
        // The unit name is captured by value because the caller's string may be gone by the next
        // frame.
        due_.push_back([this, unit, l] {
            if (at_ == At::Load) return l->OnUnityAdsFailedToLoad(unit, AdsLoadError::NoFill, "nothing to show");
            l->OnUnityAdsAdLoaded(unit);
        });
    }
    void Show(const std::string& unit, AdsShowListener* l) override {
        // Fails whatever at_ holds: a show is only reached when the two earlier steps succeeded,
        // so At::Show needs no test of its own.
        due_.push_back([unit, l] { l->OnUnityAdsShowFailure(unit, AdsShowError::NoConnection, "offline"); });
    }

private:
    At at_;
    bool initialized_ = false;
    std::vector<std::function<void()>> due_;
};

class HouseAdvert : public testing::GameContext {
protected:
    void SetUp() override {
        Settings::SetCurrent(Settings());  // the built-in game identifier, whatever this machine's settings say
        rt.scenes().Register("AdMenu", [](Scene& s) { AddHouseAdvert(s); });
        rt.scenes().Register("Elsewhere", [](Scene& s) { s.CreateObject("Elsewhere"); });
    }

    /// The visible cancel buttons among the kept objects: what Escape would press.
    std::vector<Button*> CancelButtons() {
        std::vector<Button*> out;
        // Only kept objects are searched, because the card has to survive a scene load; a button
        // in the current scene is not counted.
        for (const auto& g : rt.scenes().kept().objects())
            if (auto* b = g->GetComponent<Button>(); b && !g->destroyed() && b->cancel && b->visible()) out.push_back(b);
        return out;
    }
    GameObject* Card() { return rt.scenes().Find(HouseAds::kCardObject); }
    /// Frames until the card is up, at most `most`.
    bool FramesUntilCard(int most) {
        // The card is looked for before each frame, so the loop stops on the frame that brings it
        // up and runs none if it is already there.
        for (int i = 0; i < most && !Card(); ++i) Frames(1);
        return Card() != nullptr;
    }

    // Captures for the whole test, so tests that check one stage clear it first.
    LogCapture log;
};

TEST_F(HouseAdvert, TheHouseCardShowsOnceARun) {
    // Order matters: the wrapper refers to the house package and the scope to the wrapper.
    // Destruction runs in reverse, so each goes before what it refers to.
    HouseAds house(rt, std::string(house_ad::kCardSprite));
    Overheard ads(house);
    ScopedAds use(ads);

    // Zero frames leaves the first request made but unanswered, which the empty log below
    // confirms.
    Load("AdMenu", 0);
    EXPECT_TRUE(log.lines().empty()) << "nothing answers at once";
    ASSERT_TRUE(FramesUntilCard(5));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Ads initialization complete.", "Loading Ad: Interstitial_Android",
                                                     "OnUnityAdsAdLoaded", "Showing Ad: Interstitial_Android"}));
    bool pictured = false;
    // Any one image with the picture is enough, as the card may hold others.
    for (const Image* i : Card()->GetComponentsInChildren<Image>()) pictured |= i->sprite.name == house_ad::kCardSprite;
    EXPECT_TRUE(pictured) << "the card shows the game's picture";

    Load("Elsewhere", 2);
    ASSERT_NE(Card(), nullptr) << "kept across the load";
    const auto cancels = CancelButtons();
    // Must be exactly one: front() below needs an element, and Escape should have a single button
    // to press.
    ASSERT_EQ(cancels.size(), 1u);
    cancels.front()->Click();
    Frames(2);
    EXPECT_EQ(Card(), nullptr);
    EXPECT_TRUE(CancelButtons().empty());
    EXPECT_EQ(ads.heard, (std::vector<std::string>{"initialization complete", "loaded", "show started",
                                                   "show complete COMPLETED"}));

    // The menu again: the package is initialised, so its new controller asks for nothing.
    log.Clear();
    // Ten frames is twice what the card was allowed the first time, so a late second showing would
    // be caught.
    Load("AdMenu", 10);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(Card(), nullptr);
    // Still the four answers from the first showing, so the second visit led to no new one.
    EXPECT_EQ(ads.heard.size(), 4u);
}

TEST_F(HouseAdvert, WithTheUnsupportedPackageNothingHappens) {
    // No ScopedAds is in force here, so this checks that the default package is the unsupported
    // one before relying on it.
    ASSERT_FALSE(Ads().isSupported());
    Load("AdMenu", 10);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(rt.scenes().kept().objects().empty());
}

TEST_F(HouseAdvert, EachFailureWritesItsLine) {
    // The lines are the entire expected log, so a retry or any further step after the failure
    // would fail the comparison. Each later case repeats the successful steps before its own
    // failure.
    struct Case {
        FailingAds::At at;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {FailingAds::At::Initialize, {"Ads initialization failed: INTERNAL_ERROR - no service"}},
        {FailingAds::At::Load,
         {"Ads initialization complete.", "Loading Ad: Interstitial_Android",
          "Error loading Ad Unit: Interstitial_Android - NO_FILL - nothing to show"}},
        {FailingAds::At::Show,
         {"Ads initialization complete.", "Loading Ad: Interstitial_Android", "OnUnityAdsAdLoaded",
          "Showing Ad: Interstitial_Android", "Error showing Ad Unit Interstitial_Android: NO_CONNECTION - offline"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        // A new world for each case, because the package's frame hook stays with its runtime and
        // would otherwise be called after that package is gone.
        testing::GameWorld world;
        world.rt.scenes().Register("AdMenu", [](Scene& s) { AddHouseAdvert(s); });
        FailingAds failing(world.rt, c.at);
        ScopedAds use(failing);
        log.Clear();
        world.Load("AdMenu", 10);
        EXPECT_EQ(log.lines(), c.lines);
    }
}

TEST_F(HouseAdvert, AControllerWhoseSceneHasGoneHearsNothing) {
    // Left while its initialisation, its load, its show is on the way, and with the card up.
    for (int frames = 0; frames <= 3; ++frames) {
        SCOPED_TRACE(frames);
        testing::GameWorld world;
        world.rt.scenes().Register("AdMenu", [](Scene& s) { AddHouseAdvert(s); });
        world.rt.scenes().Register("Elsewhere", [](Scene& s) { s.CreateObject("Elsewhere"); });
        HouseAds house(world.rt, std::string(house_ad::kCardSprite));
        ScopedAds use(house);
        // The frame count picks the moment of leaving: 0 leaves with initialization pending, 1
        // with the load, 2 with the show, and 3 with the card up.
        world.Load("AdMenu", frames);
        world.Load("Elsewhere", 0);
        // Cleared after the scene change, so lines the controller wrote while it was alive do not
        // count.
        log.Clear();
        // Gives answers still on the way time to arrive with their controller gone.
        world.Frames(5);
        // Whether a card is up depends on how far the pass got. If there is one, every button is
        // clicked, so the closing answer is also sent with no controller to hear it.
        if (GameObject* card = house.card())
            for (Button* b : card->GetComponentsInChildren<Button>()) b->Click();
        world.Frames(2);
        EXPECT_TRUE(log.lines().empty()) << "a gone controller was called";
        // The package must still finish by itself: a card left up would show that closing depends
        // on the controller.
        EXPECT_EQ(house.card(), nullptr);
    }
}

}  // namespace
}  // namespace torvex
