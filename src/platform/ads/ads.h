#pragma once
// The advertising package: initialised once with the game's identifier, then asked to load an
// advert unit and to show it. Every answer comes later, through the listener given with the
// request, never from inside the call.
//
// The app installs the package in use with ScopedAds; components reach it through Ads(). With
// none installed Ads() is an UnsupportedAds: not supported, and it does nothing.
//
// Listeners are held weakly: each carries a lifetime token (AdsListener), so a callback that
// falls due after its listener has gone is dropped, not called on a dead object.

#include <memory>
#include <string>
#include <string_view>

namespace torvex {

enum class AdsInitializationError { Unknown, InternalError, InvalidArgument };
enum class AdsLoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class AdsShowError { Unknown, NotInitialized, NotReady, InternalError, InvalidArgument, NoConnection, AlreadyShowing };
enum class AdsShowCompletionState { Unknown, Skipped, Completed };

/// The code's name for the log ("INTERNAL_ERROR", "NO_FILL", "COMPLETED" ...).
std::string_view Name(AdsInitializationError error);
std::string_view Name(AdsLoadError error);
std::string_view Name(AdsShowError error);
std::string_view Name(AdsShowCompletionState state);

/// The lifetime token every listener carries; a package keeps an AdsListenerRef, not the pointer.
class AdsListener {
public:
    virtual ~AdsListener() = default;
    AdsListener(const AdsListener&) = delete;
    AdsListener& operator=(const AdsListener&) = delete;

    /// Expires when the listener is destroyed.
    std::weak_ptr<void> lifetime() const { return alive_; }

protected:
    AdsListener() = default;

private:
    std::shared_ptr<void> alive_ = std::make_shared<char>();
};

class AdsInitializationListener : public virtual AdsListener {
public:
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(AdsInitializationError error, const std::string& message) = 0;
};

class AdsLoadListener : public virtual AdsListener {
public:
    virtual void OnUnityAdsAdLoaded(const std::string& adUnitId) = 0;
    virtual void OnUnityAdsFailedToLoad(const std::string& adUnitId, AdsLoadError error, const std::string& message) = 0;
};

class AdsShowListener : public virtual AdsListener {
public:
    virtual void OnUnityAdsShowFailure(const std::string& adUnitId, AdsShowError error, const std::string& message) = 0;
    virtual void OnUnityAdsShowStart(const std::string& adUnitId) = 0;
    virtual void OnUnityAdsShowClick(const std::string& adUnitId) = 0;
    virtual void OnUnityAdsShowComplete(const std::string& adUnitId, AdsShowCompletionState state) = 0;
};

/// A listener held weakly: get() is null once it has gone (or when there was none).
template <class L>
class AdsListenerRef {
public:
    AdsListenerRef() = default;
    explicit AdsListenerRef(L* listener) : listener_(listener) {
        if (listener) alive_ = listener->lifetime();
    }
    L* get() const { return alive_.expired() ? nullptr : listener_; }

private:
    L* listener_ = nullptr;
    std::weak_ptr<void> alive_;
};

class AdsPackage {
public:
    virtual ~AdsPackage() = default;

    /// Initialisation has completed (it stays so for the rest of the run).
    virtual bool isInitialized() const = 0;
    /// Adverts can be shown on this device at all.
    virtual bool isSupported() const = 0;

    /// Answers OnInitializationComplete or OnInitializationFailed. `testMode`: test adverts only.
    virtual void Initialize(const std::string& gameId, bool testMode, AdsInitializationListener* listener) = 0;
    /// Answers OnUnityAdsAdLoaded or OnUnityAdsFailedToLoad.
    virtual void Load(const std::string& adUnitId, AdsLoadListener* listener) = 0;
    /// Answers OnUnityAdsShowFailure, or OnUnityAdsShowStart, any OnUnityAdsShowClick and at
    /// last OnUnityAdsShowComplete. A unit must be loaded before each show.
    virtual void Show(const std::string& adUnitId, AdsShowListener* listener) = 0;
};

/// No adverts on this device: never initialised, every request ignored, no callback.
class UnsupportedAds final : public AdsPackage {
public:
    bool isInitialized() const override { return false; }
    bool isSupported() const override { return false; }
    void Initialize(const std::string&, bool, AdsInitializationListener*) override {}
    void Load(const std::string&, AdsLoadListener*) override {}
    void Show(const std::string&, AdsShowListener*) override {}
};

/// The installed package, or the unsupported one.
AdsPackage& Ads();

/// Installs `package` as Ads() until it goes out of scope, then puts back the one before.
class ScopedAds {
public:
    explicit ScopedAds(AdsPackage& package);
    ~ScopedAds();
    ScopedAds(const ScopedAds&) = delete;
    ScopedAds& operator=(const ScopedAds&) = delete;

private:
    AdsPackage* previous_;
};

}  // namespace torvex
