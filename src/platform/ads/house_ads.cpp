/*
 * Stands in for an advert network with a single picture card built from ordinary scene objects.
 * Initialize, Load and Show append a closure to one queue; the Input-phase hook runs that queue,
 * and there the checks are made and the listeners called. Requests run in the order they were
 * made, so Initialize, Load and Show called in a row can all succeed in one delivery. A press on
 * the card comes back through Close or Click, which queue their answers the same way.
 */
#include "platform/ads/house_ads.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/ui/widgets.h"

namespace torvex {

struct HouseAds::Impl {
    Runtime* runtime = nullptr;
    std::string sprite;
    bool initialized = false;
    // A unit stays here from a successful Load until a Show uses it up; loading it twice before
    // that still gives one showing.
    std::set<std::string, std::less<>> loaded;
    GameObject* card = nullptr;
    std::string shownUnit;
    AdsListenerRef<AdsShowListener> shower;
    std::vector<std::function<void()>> queue;  // answers due at the next frame's start

    void Deliver() {
        // Answers asked for while these run wait for the frame after.
        std::vector<std::function<void()>> now = std::exchange(queue, {});
        for (auto& answer : now) answer();
    }
    void PutUpCard(const std::weak_ptr<Impl>& self);
    void Close();
    void Click();
};

namespace {

/// On the card's root: tells the package when the card goes some other way than Close (the
/// runtime ending), so it never points at a gone object.
class CardWatch final : public Component {
public:
    std::function<void(GameObject*)> gone;
    void OnDestroy() override {
        if (gone) gone(&gameObject());
    }
};

}  // namespace

void HouseAds::Impl::PutUpCard(const std::weak_ptr<Impl>& self) {
    Scene& kept = runtime->scenes().kept();
    GameObject& root = kept.CreateObject(std::string(kCardObject));
    // The comparison with g keeps a late notice about an old card from clearing the pointer to a
    // newer one. Once the package is gone, the weak pointer makes the notice do nothing.
    root.AddComponent<CardWatch>().gone = [self](GameObject* g) {
        if (auto impl = self.lock(); impl && impl->card == g) {
            impl->card = nullptr;
            impl->shower = {};
        }
    };
    // Much larger than any screen: it covers a window of any shape.
    auto& backdrop = kept.CreateObject("HouseAdBackdrop", &root.transform()).AddComponent<Image>();
    backdrop.rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 8000, 8000};
    backdrop.color = {0.01f, 0.01f, 0.02f, 0.86f};

    auto& picture = kept.CreateObject("HouseAdPicture", &root.transform()).AddComponent<Image>();
    picture.rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, kCardWidth, kCardHeight};
    picture.sprite = {sprite};

    // Before the link: where the two overlap, the earlier button takes the press.
    auto& close = kept.CreateObject("HouseAdClose", &root.transform()).AddComponent<Button>();
    close.label = "Close";
    close.handler = "CloseAdvert";
    close.cancel = true;
    // From the picture's centre, 1600 / 2 - 36 = 764 and 900 / 2 - 36 = 414, so the button follows
    // the corner if the card's size changes.
    close.rect = {0.5f, 0.5f, 1, 1, kCardWidth / 2 - 36, kCardHeight / 2 - 36, 230, 86};
    close.onClick.AddListener([self] {
        if (auto impl = self.lock()) impl->Close();
    });

    auto& link = kept.CreateObject("HouseAdLink", &root.transform()).AddComponent<Button>();
    link.handler = "ClickAdvert";
    link.color = {1, 1, 1, 0};  // the picture shows through
    link.rect = picture.rect;
    link.onClick.AddListener([self] {
        if (auto impl = self.lock()) impl->Click();
    });
    card = &root;
}

void HouseAds::Impl::Close() {
    if (!card) return;
    card->scene().Destroy(*card);
    card = nullptr;
    // Unit and listener travel in the closure, since a Show waiting ahead in the same queue may
    // overwrite both members before this answer runs.
    queue.push_back([unit = shownUnit, ref = std::exchange(shower, {})] {
        if (auto* l = ref.get()) l->OnUnityAdsShowComplete(unit, AdsShowCompletionState::Completed);
    });
}

void HouseAds::Impl::Click() {
    if (!card) return;
    // The listener is copied, not moved out: the card stays up, so more clicks and the final close
    // still need it.
    queue.push_back([unit = shownUnit, ref = shower] {
        if (auto* l = ref.get()) l->OnUnityAdsShowClick(unit);
    });
}

HouseAds::HouseAds(Runtime& runtime, std::string cardSprite) : impl_(std::make_shared<Impl>()) {
    impl_->runtime = &runtime;
    impl_->sprite = std::move(cardSprite);
    // The hook holds the state weakly, so it does nothing after the package is gone. While a batch
    // runs, the locked pointer keeps Impl alive for the raw pointers in the closures.
    runtime.AddHook(FramePhase::Input, [weak = std::weak_ptr<Impl>(impl_)] {
        if (auto impl = weak.lock()) impl->Deliver();
    });
}

HouseAds::~HouseAds() {
    if (impl_->card) impl_->card->scene().Destroy(*impl_->card);
}

bool HouseAds::isInitialized() const { return impl_->initialized; }

GameObject* HouseAds::card() const { return impl_->card; }

void HouseAds::Initialize(const std::string& gameId, bool /*testMode*/, AdsInitializationListener* listener) {
    Impl* impl = impl_.get();  // the answers live in the queue it owns
    impl->queue.push_back([impl, gameId, ref = AdsListenerRef(listener)] {
        AdsInitializationListener* l = ref.get();
        if (gameId.empty()) {
            if (l) l->OnInitializationFailed(AdsInitializationError::InvalidArgument, "no game identifier");
            return;
        }
        // Set before the listener runs, so it already sees isInitialized() true. A later call with
        // an empty identifier fails but does not take this back.
        impl->initialized = true;
        if (l) l->OnInitializationComplete();
    });
}

void HouseAds::Load(const std::string& adUnitId, AdsLoadListener* listener) {
    Impl* impl = impl_.get();
    impl->queue.push_back([impl, unit = adUnitId, ref = AdsListenerRef(listener)] {
        AdsLoadListener* l = ref.get();
        if (!impl->initialized) {
            if (l) l->OnUnityAdsFailedToLoad(unit, AdsLoadError::InitializeFailed, "the package is not initialised");
            return;
        }
        if (unit.empty()) {
            if (l) l->OnUnityAdsFailedToLoad(unit, AdsLoadError::InvalidArgument, "no advert unit");
            return;
        }
        impl->loaded.insert(unit);
        if (l) l->OnUnityAdsAdLoaded(unit);
    });
}

void HouseAds::Show(const std::string& adUnitId, AdsShowListener* listener) {
    Impl* impl = impl_.get();
    impl->queue.push_back([impl, self = std::weak_ptr<Impl>(impl_), unit = adUnitId, ref = AdsListenerRef(listener)] {
        AdsShowListener* l = ref.get();
        auto fail = [&](AdsShowError error, const std::string& message) {
            if (l) l->OnUnityAdsShowFailure(unit, error, message);
        };
        if (!impl->initialized) return fail(AdsShowError::NotInitialized, "the package is not initialised");
        if (impl->card) return fail(AdsShowError::AlreadyShowing, "an advert is on screen already");
        // Last of the checks because it uses the unit up: a Show refused for a card on screen
        // leaves the unit loaded for another try. After one showing the same unit needs a new
        // Load.
        if (impl->loaded.erase(unit) == 0) return fail(AdsShowError::NotReady, "advert unit '" + unit + "' is not loaded");
        impl->PutUpCard(self);
        impl->shownUnit = unit;
        impl->shower = ref;
        if (l) l->OnUnityAdsShowStart(unit);
    });
}

}  // namespace torvex
