#include "Google/StartAdMob.h"

#include "platform/ads/AdKit.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

namespace {
bool s_starting = false; // a start was asked for and has not reported yet
}

void StartAdMob::Reset() {
    IsInitialized = false;
    s_starting = false;
}

void StartAdMob::onCreate() {
    if (IsInitialized || s_starting) return;
    s_starting = true;
    // The kit outlives this component: the callback touches only statics.
    platform::ads::AdKit::provider().start([] {
        if (!s_starting) return; // reset meanwhile
        s_starting = false;
        IsInitialized = true;
        platform::Log::info("AdMob: SDK initialized successfully.");
    });
}

PLATFORM_REGISTER_COMPONENT(StartAdMob, platform::Component) {}
