#pragma once
// The game's own advertising package: no network, one "house" card that advertises a part of
// the game itself. Each request is answered at the start of the runtime's next frame (a
// per-frame hook the package adds), never from inside the call.
//
// Show puts the card up among the objects kept across scene loads, so it stays over whatever
// scene comes next until the player closes it:
//   "HouseAd"            the card's root
//     "HouseAdBackdrop"  an Image darkening the whole screen
//     "HouseAdPicture"   an Image of the game's picture, kCardWidth × kCardHeight, centred
//     "HouseAdClose"     the Button "Close" (cancel: Escape and a pad's B press it), in the
//                        picture's top right corner; a press takes the card away and answers
//                        OnUnityAdsShowComplete(COMPLETED)
//     "HouseAdLink"      an invisible Button over the picture; a press answers OnUnityAdsShowClick
// The package draws no art: the game registers the picture under the sprite name it gives.

#include <memory>
#include <string>
#include <string_view>

#include "platform/ads/ads.h"

namespace torvex {

class GameObject;
class Runtime;

class HouseAds final : public AdsPackage {
public:
    static constexpr std::string_view kCardObject = "HouseAd";
    static constexpr float kCardWidth = 1600, kCardHeight = 900;  ///< (reference px) the picture's size on the canvas

    /// `cardSprite` names the picture the card shows. `runtime` must outlive the package.
    HouseAds(Runtime& runtime, std::string cardSprite);
    /// Takes down a card that is still up; its buttons then do nothing.
    ~HouseAds() override;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    bool isInitialized() const override;
    bool isSupported() const override { return true; }
    /// Fails on an empty game identifier. The card is the same in test mode.
    void Initialize(const std::string& gameId, bool testMode, AdsInitializationListener* listener) override;
    /// Fails before initialisation has completed, or for an empty unit.
    void Load(const std::string& adUnitId, AdsLoadListener* listener) override;
    /// Fails before initialisation, for a unit not loaded, and while a card is up.
    void Show(const std::string& adUnitId, AdsShowListener* listener) override;

    /// The card's root while it is up, else null.
    GameObject* card() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // shared with the frame hook and the card's buttons, which hold it weakly
};

}  // namespace torvex
