#pragma once
// The advert: on the object made with its scene, it initialises the installed advertising
// package (Ads()) with the game's identifier (the `ads_game_id` setting), then loads its unit
// and shows it as soon as it is loaded. The package stays initialised for the rest of the run,
// so a later AdsController does nothing: one advert a run. With no supported package, nothing
// happens at all. What goes wrong is written to the debug log.
//
// The package holds it as a listener weakly: an answer due after its scene has gone is dropped.

#include <string>

#include "platform/ads/ads.h"
#include "platform/engine/component.h"

namespace torvex {

class AdsController : public Component,
                      public AdsInitializationListener,
                      public AdsLoadListener,
                      public AdsShowListener {
public:
    std::string _androidAdUnitId = "Interstitial_Android";
    std::string _iOsAdUnitId = "Interstitial_iOS";
    bool _testMode = false;

    /// Picks the unit for this platform, then InitializeAds().
    void Awake() override;

    void InitializeAds();
    void LoadAd();
    void ShowAd();

    void OnInitializationComplete() override;
    void OnInitializationFailed(AdsInitializationError error, const std::string& message) override;
    void OnUnityAdsAdLoaded(const std::string& adUnitId) override;
    void OnUnityAdsFailedToLoad(const std::string& adUnitId, AdsLoadError error, const std::string& message) override;
    void OnUnityAdsShowFailure(const std::string& adUnitId, AdsShowError error, const std::string& message) override;
    void OnUnityAdsShowStart(const std::string&) override {}
    void OnUnityAdsShowClick(const std::string&) override {}
    void OnUnityAdsShowComplete(const std::string&, AdsShowCompletionState) override {}

private:
    std::string _adUnitId;
    std::string _gameId;
};

}  // namespace torvex
