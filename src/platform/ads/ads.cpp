/*
 * Keeps a pointer per thread to the advertising package in use and turns the package's result
 * codes into fixed log text. ScopedAds writes the pointer and Ads() reads it, with a shared
 * do-nothing package standing in while it is null. Scopes must end in reverse order of creation,
 * on the thread that made them, because each puts back the pointer it found.
 */
#include "platform/ads/ads.h"

namespace torvex {
namespace {

thread_local AdsPackage* gInstalled = nullptr;  // per thread, like the player's store

AdsPackage& Fallback() {
    // One object can serve every thread because UnsupportedAds has no state.
    static UnsupportedAds none;
    return none;
}

}  // namespace

std::string_view Name(AdsInitializationError error) {
    switch (error) {
    case AdsInitializationError::Unknown: return "UNKNOWN";
    case AdsInitializationError::InternalError: return "INTERNAL_ERROR";
    case AdsInitializationError::InvalidArgument: return "INVALID_ARGUMENT";
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // about a code lacking its case.
    return "UNKNOWN";
}

std::string_view Name(AdsLoadError error) {
    switch (error) {
    case AdsLoadError::Unknown: return "UNKNOWN";
    case AdsLoadError::InitializeFailed: return "INITIALIZE_FAILED";
    case AdsLoadError::InternalError: return "INTERNAL_ERROR";
    case AdsLoadError::InvalidArgument: return "INVALID_ARGUMENT";
    case AdsLoadError::NoFill: return "NO_FILL";
    case AdsLoadError::Timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}

std::string_view Name(AdsShowError error) {
    switch (error) {
    case AdsShowError::Unknown: return "UNKNOWN";
    case AdsShowError::NotInitialized: return "NOT_INITIALIZED";
    case AdsShowError::NotReady: return "NOT_READY";
    case AdsShowError::InternalError: return "INTERNAL_ERROR";
    case AdsShowError::InvalidArgument: return "INVALID_ARGUMENT";
    case AdsShowError::NoConnection: return "NO_CONNECTION";
    case AdsShowError::AlreadyShowing: return "ALREADY_SHOWING";
    }
    return "UNKNOWN";
}

std::string_view Name(AdsShowCompletionState state) {
    switch (state) {
    case AdsShowCompletionState::Unknown: return "UNKNOWN";
    case AdsShowCompletionState::Skipped: return "SKIPPED";
    case AdsShowCompletionState::Completed: return "COMPLETED";
    }
    return "UNKNOWN";
}

AdsPackage& Ads() { return gInstalled ? *gInstalled : Fallback(); }

// Only the address is kept, so the package must outlive the scope.
ScopedAds::ScopedAds(AdsPackage& package) : previous_(gInstalled) { gInstalled = &package; }
ScopedAds::~ScopedAds() { gInstalled = previous_; }

}  // namespace torvex
