/*
 * Runs a finish panel's reward from load to payment. The start requests an advertisement and
 * launches a routine that refreshes the button; GetDouble shows the advertisement, and its reward
 * callback pays through the subclass's DoubleTheReward. The rewardClaimed flag ties these
 * together: once true it ends the routine, refuses further shows and blocks a second payment.
 */
#include "Google/DoubleRewardADS.h"

#include "Levels/LevelPause.h"

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"

namespace Log = platform::Log;

void DoubleRewardADS::onStart() {
    LoadRewardedAd();
    checkAdCoroutine = startRoutine(CheckAdStatus());
}

void DoubleRewardADS::onDestroy() {
    StopStatus();
    RewardedAdController::onDestroy();
}

void DoubleRewardADS::LoadRewardedAd() {
    // Releasing first also cancels a load still under way, so two calls in a row end with one
    // advertisement at most.
    ReleaseAd();
    const std::string topic = Topic();
    Log::info("Loading " + topic + " rewarded ad.");
    RequestLoad(
        _adUnitId,
        [this, topic](std::unique_ptr<platform::ads::RewardedAd> ad) {
            Log::info(topic + " rewarded ad loaded: " + ad->responseInfo());
            rewardedAd = std::move(ad);
            RegisterEvents({"Rewarded ad paid ", topic + " rewarded ad impression recorded.",
                            topic + " rewarded ad clicked.", topic + " rewarded ad opened.",
                            topic + " rewarded ad closed.", topic + " rewarded ad failed to open: ", "."},
                           [this] { LoadRewardedAd(); });
        },
        [topic](const std::string& error) { Log::error(topic + " rewarded ad failed to load: " + error); });
}

platform::Routine DoubleRewardADS::CheckAdStatus() {
    while (!rewardClaimed) {
        ShowReadiness(AdReady(), getDoubleButton.get(), loadingIcon.get(), adsIcon.get());
        co_await platform::WaitRealSeconds(STATUS_INTERVAL);
    }
    // The routine ends by itself here, so its id is cleared and StopStatus will not try to stop a
    // finished routine.
    checkAdCoroutine = 0;
}

void DoubleRewardADS::GetDouble() {
    if (rewardClaimed || !AdReady()) return;
    // The token is tested before this is used, since the reward may arrive after the component is
    // gone.
    rewardedAd->show([this, alive = AliveToken()](const platform::ads::Reward&) {
        if (!alive.expired()) GiveDoubleReward();
    });
}

void DoubleRewardADS::GiveDoubleReward() {
    if (rewardClaimed) return;
    // Set before paying, so a repeated callback returns at the check above.
    rewardClaimed = true;
    StopStatus();
    if (platform::ui::Button* button = getDoubleButton.get()) button->object().setActive(false);
    DoubleTheReward();
    LevelPause::Pause();
    Log::info(DoubledText());
}

void DoubleRewardADS::StopStatus() {
    if (checkAdCoroutine) stopRoutine(checkAdCoroutine);
    checkAdCoroutine = 0;
}

void DoubleRewardADS::DestroyAd() {
    Log::info(DestroyText());
    ReleaseAd();
}

bool DoubleRewardADS::CallBound(const std::string& call, int) {
    if (call == "GetDouble") GetDouble();
    else if (call == "DestroyAd") DestroyAd();
    else return false;
    return true;
}

PLATFORM_REGISTER_COMPONENT(DoubleRewardADS, RewardedAdController) {
    t.field("_adUnitId", &DoubleRewardADS::_adUnitId);
    t.field("getDoubleButton", &DoubleRewardADS::getDoubleButton);
    t.field("loadingIcon", &DoubleRewardADS::loadingIcon);
    t.field("adsIcon", &DoubleRewardADS::adsIcon);
}
