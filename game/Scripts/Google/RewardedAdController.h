#pragma once
// What the three rewarded-advertisement controllers share: the one
// advertisement they hold, its loading, and the button that follows its
// readiness. A load answered after the controller dropped or replaced its
// advertisement (DestroyAd, a newer load) or after the controller is gone
// is discarded, and the advertisement it brings is destroyed.

#include "platform/ads/AdKit.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::ui {
class Button;
}

#ifndef GAME_REWARDED_AD_UNIT_ID
#define GAME_REWARDED_AD_UNIT_ID "local-rewarded"
#endif

class RewardedAdController : public platform::Component {
    PLATFORM_COMPONENT(RewardedAdController)
public:
    // The rewarded ad unit of this build, shared by every controller.
    static constexpr const char* REWARDED_AD_UNIT_ID = GAME_REWARDED_AD_UNIT_ID;
    static constexpr float STATUS_INTERVAL = 0.25f; // s between readiness checks

    std::unique_ptr<platform::ads::RewardedAd> rewardedAd;

    // An advertisement is held and can show.
    bool AdReady() const { return rewardedAd && rewardedAd->canShowAd(); }

protected:
    // What a subclass says in the log, and what it does on each event.
    struct Texts {
        std::string paidPrefix;   // followed by value, a space, the currency and paidSuffix
        std::string impression, clicked, opened, closed;
        std::string failedToOpen; // followed by the error's text
        std::string paidSuffix;
    };

    // Asks the kit for an advertisement of unit; onLoaded runs with it only
    // while this controller still waits for that very load.
    void RequestLoad(const std::string& unit, std::function<void(std::unique_ptr<platform::ads::RewardedAd>)> onLoaded,
                     std::function<void(const std::string&)> onFailed);
    // Logs each event with texts; a close or a failed show calls reload.
    void RegisterEvents(const Texts& texts, std::function<void()> reload);
    // Destroys and forgets the held advertisement and drops a pending load;
    // true when one was held.
    bool ReleaseAd();
    // Button interactable and the two icons as the readiness says.
    static void ShowReadiness(bool ready, platform::ui::Button* button, platform::Object* loadingIcon,
                              platform::Object* adsIcon);

    // Expires with the controller: callbacks that may arrive later check it.
    std::weak_ptr<char> AliveToken() const { return m_alive; }

    void onDestroy() override;

private:
    std::shared_ptr<char> m_alive = std::make_shared<char>(0); // expires with the controller
    uint64_t m_loadGeneration = 0;                              // bumped by every release and request
};
