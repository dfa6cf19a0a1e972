#pragma once
// The main menu's rewarded advertisement: waits for the ad kit, loads one
// advertisement, keeps the coin button in step with its readiness, pays
// numberOfCoins for every advertisement watched (once per show, however
// often the network repeats its reward callback) and loads the next one
// after each close or failed show. Its object carries the tag "Google".

#include "Google/RewardedAdController.h"
#include "IButtonCallTarget.h"

#include "platform/time/Routine.h"

namespace platform::ui {
class Text;
}
class SceneManagement;

class MenuADS : public RewardedAdController, public IButtonCallTarget {
    PLATFORM_COMPONENT(MenuADS)
public:
    static constexpr const char* TAG = "Google";

    void MenuCoins();
    void DestroyAd();
    void StopAds();
    void LoadRewardedAd();
    bool CallBound(const std::string& call, int argument) override;

    // ---- scene data --------------------------------------------------------------
    platform::Ref<SceneManagement> sceneManagement;
    platform::Ref<platform::ui::Button> buttonCoins;
    platform::Ref<platform::Object> loadingIcon, adsIcon;
    platform::Ref<platform::ui::Text> numberCoins;
    int numberOfCoins = 2000;
    std::string rewardedAdUnitId = REWARDED_AD_UNIT_ID;

    platform::RoutineId initializeAdsCoroutine = 0, adsStatusCoroutine = 0; // 0: not running

protected:
    void onStart() override;
    void onDestroy() override;

private:
    platform::Routine InitializeAdsWhenReady();
    platform::Routine CheckAdStatus();
    void DestroyRewardedAd();
    void Pay();
};
