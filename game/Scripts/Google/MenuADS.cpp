/*
 * Pays coins for watched advertisements. The start waits in a routine for StartAdMob's flag, then
 * loads an advertisement and launches a second, endless routine that refreshes the button.
 * MenuCoins shows the advertisement; its reward callback pays the coins, and a close or failed
 * show loads the next. DestroyAd winds everything down: routines first, then the advertisement.
 */
#include "Google/MenuADS.h"

#include "Google/StartAdMob.h"
#include "Levels/LevelCoins.h"
#include "SceneManagement.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Log = platform::Log;

void MenuADS::onStart() {
    // With the default of 2000 the label reads "+ 2000".
    if (platform::ui::Text* t = numberCoins.get()) t->text = "+ " + std::to_string(numberOfCoins);
    initializeAdsCoroutine = startRoutine(InitializeAdsWhenReady());
}

void MenuADS::onDestroy() {
    // Stops the routines as well; the base call that follows then finds no advertisement left to
    // release.
    DestroyAd();
    RewardedAdController::onDestroy();
}

platform::Routine MenuADS::InitializeAdsWhenReady() {
    while (!StartAdMob::IsInitialized) co_await platform::NextFrame{};
    // Cleared once the wait is over, so a later DestroyAd does not try to stop a routine that has
    // finished.
    initializeAdsCoroutine = 0;
    Log::info("MenuADS: AdMob is ready.");
    LoadRewardedAd();
    // The id check keeps a second status loop from starting beside a running one.
    if (!adsStatusCoroutine) adsStatusCoroutine = startRoutine(CheckAdStatus());
}

void MenuADS::LoadRewardedAd() {
    // LoadRewardedAd is public and can be called before the kit has started; nothing is requested
    // then.
    if (!StartAdMob::IsInitialized) {
        Log::warning("Rewarded: AdMob is not initialized.");
        return;
    }
    DestroyRewardedAd();
    Log::info("Rewarded: Loading...");
    RequestLoad(
        rewardedAdUnitId,
        [this](std::unique_ptr<platform::ads::RewardedAd> ad) {
            rewardedAd = std::move(ad);
            Log::info("Rewarded: Loaded successfully.");
            RegisterEvents({"Rewarded paid: ", "Rewarded impression recorded.", "Rewarded clicked.",
                            "Rewarded opened.", "Rewarded closed.", "Rewarded failed: ", ""},
                           [this] { LoadRewardedAd(); });
        },
        [](const std::string& error) { Log::error("Rewarded: Failed to load: " + error); });
}

platform::Routine MenuADS::CheckAdStatus() {
    for (;;) {
        ShowReadiness(AdReady(), buttonCoins.get(), loadingIcon.get(), adsIcon.get());
        co_await platform::WaitSeconds(STATUS_INTERVAL);
    }
}

void MenuADS::MenuCoins() {
    if (!AdReady()) return;
    // One payment per show: a network that repeats its reward callback pays nothing more.
    auto paid = std::make_shared<bool>(false);
    // The paid flag is created anew for each show and shared by repeated calls of this callback,
    // so the next advertisement can pay again.
    rewardedAd->show([this, paid, alive = AliveToken()](const platform::ads::Reward&) {
        if (alive.expired()) return;
        if (*paid) {
            Log::warning("MenuADS: the reward of this advertisement was already paid.");
            return;
        }
        *paid = true;
        Pay();
    });
}

void MenuADS::Pay() {
    Log::info("Reward received.");
    LevelCoins::Add(numberOfCoins);
    if (SceneManagement* menu = sceneManagement.get()) menu->UpdateUI();
}

void MenuADS::DestroyRewardedAd() {
    if (ReleaseAd()) Log::info("Rewarded: Destroyed.");
}

// Ends only the readiness loop; a held advertisement and a pending load stay.
void MenuADS::StopAds() {
    if (adsStatusCoroutine) stopRoutine(adsStatusCoroutine);
    adsStatusCoroutine = 0;
}

void MenuADS::DestroyAd() {
    Log::info("AdMob: Destroying all ads.");
    StopAds();
    if (initializeAdsCoroutine) stopRoutine(initializeAdsCoroutine);
    initializeAdsCoroutine = 0;
    DestroyRewardedAd();
    Log::info("AdMob: All ads destroyed.");
}

bool MenuADS::CallBound(const std::string& call, int) {
    if (call == "MenuCoins") MenuCoins();
    else if (call == "DestroyAd") DestroyAd();
    else return false;
    return true;
}

PLATFORM_REGISTER_COMPONENT(MenuADS, RewardedAdController) {
    t.field("sceneManagement", &MenuADS::sceneManagement);
    t.field("buttonCoins", &MenuADS::buttonCoins);
    t.field("loadingIcon", &MenuADS::loadingIcon);
    t.field("adsIcon", &MenuADS::adsIcon);
    t.field("numberCoins", &MenuADS::numberCoins);
    t.field("numberOfCoins", &MenuADS::numberOfCoins);
    t.field("rewardedAdUnitId", &MenuADS::rewardedAdUnitId);
}
