/*
 * Drives one advert as a chain of callbacks: each request to the package names this object as its
 * listener, and a good answer starts the next step, from initialising to loading to showing. A
 * failure at any step logs its reason and ends the chain, since nothing here retries. Awake has to
 * pick the unit identifier first, because both loading and showing read it.
 */
#include "frontend/ads_controller.h"

#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "platform/settings/settings.h"

namespace torvex {

void AdsController::Awake() {
    _adUnitId = App::IsIOS() ? _iOsAdUnitId : _androidAdUnitId;
    InitializeAds();
}

void AdsController::InitializeAds() {
    _gameId = Settings::Current().AdsGameId();
    AdsPackage& ads = Ads();
    // When the package is already initialised no request is made, so no callback arrives to start
    // a load.
    if (!ads.isInitialized() && ads.isSupported()) ads.Initialize(_gameId, _testMode, this);
}

void AdsController::LoadAd() {
    Log::Write("Loading Ad: " + _adUnitId);
    Ads().Load(_adUnitId, this);
}

void AdsController::ShowAd() {
    Log::Write("Showing Ad: " + _adUnitId);
    Ads().Show(_adUnitId, this);
}

void AdsController::OnInitializationComplete() {
    Log::Write("Ads initialization complete.");
    LoadAd();
}

void AdsController::OnInitializationFailed(AdsInitializationError error, const std::string& message) {
    Log::Write("Ads initialization failed: " + std::string(Name(error)) + " - " + message);
}

void AdsController::OnUnityAdsAdLoaded(const std::string&) {
    Log::Write("OnUnityAdsAdLoaded");
    ShowAd();
}

void AdsController::OnUnityAdsFailedToLoad(const std::string& adUnitId, AdsLoadError error, const std::string& message) {
    Log::Write("Error loading Ad Unit: " + adUnitId + " - " + std::string(Name(error)) + " - " + message);
}

void AdsController::OnUnityAdsShowFailure(const std::string& adUnitId, AdsShowError error, const std::string& message) {
    Log::Write("Error showing Ad Unit " + adUnitId + ": " + std::string(Name(error)) + " - " + message);
}

}  // namespace torvex
