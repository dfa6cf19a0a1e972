#pragma once
// A finish panel's rewarded advertisement that doubles the level's reward
// once: loads at first start without waiting for the kit, keeps the
// double-reward button in step with its readiness, and after the reward
// hides the button, stops checking and leaves the game paused.
//
// The readiness check runs in unscaled time: the finish panel shows with the
// game paused (time scale 0), where a scaled wait would never end.

#include "Google/RewardedAdController.h"
#include "IButtonCallTarget.h"

#include "platform/time/Routine.h"

class DoubleRewardADS : public RewardedAdController, public IButtonCallTarget {
    PLATFORM_COMPONENT(DoubleRewardADS)
public:
    void GetDouble();
    void DestroyAd();
    void LoadRewardedAd();
    bool CallBound(const std::string& call, int argument) override;

    // ---- scene data --------------------------------------------------------------
    std::string _adUnitId = REWARDED_AD_UNIT_ID;
    platform::Ref<platform::ui::Button> getDoubleButton;
    platform::Ref<platform::Object> loadingIcon, adsIcon;

    platform::RoutineId checkAdCoroutine = 0; // 0: not running
    bool rewardClaimed = false;

protected:
    // "Levels" or "Arcade", for the log.
    virtual const char* Topic() const = 0;
    virtual const char* DestroyText() const = 0;
    virtual const char* DoubledText() const = 0;
    // Pays the level's reward a second time.
    virtual void DoubleTheReward() = 0;

    void onStart() override;
    void onDestroy() override;

private:
    platform::Routine CheckAdStatus();
    void GiveDoubleReward();
    void StopStatus();
};
