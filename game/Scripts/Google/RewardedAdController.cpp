/*
 * Holds one advertisement at a time for its subclasses and guards it against late answers. A
 * subclass requests a load, stores what onLoaded hands it in rewardedAd, and only then calls
 * RegisterEvents, which does nothing without a held advertisement. m_loadGeneration tells a
 * current load from a stale one, and m_alive tells whether the controller still exists.
 */
#include "Google/RewardedAdController.h"

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"

using platform::ads::AdError;
using platform::ads::AdValue;
using platform::ads::RewardedAd;

void RewardedAdController::RequestLoad(const std::string& unit,
                                       std::function<void(std::unique_ptr<RewardedAd>)> onLoaded,
                                       std::function<void(const std::string&)> onFailed) {
    // Example: a first load runs as generation 2 after ReleaseAd made the counter 1; a reload
    // moves it to 3 and then 4, so an answer still carrying 2 is dropped.
    const uint64_t generation = ++m_loadGeneration;
    std::weak_ptr<char> alive = m_alive;
    platform::ads::AdKit::provider().loadRewarded(
        unit, [this, alive, generation, onLoaded = std::move(onLoaded),
               onFailed = std::move(onFailed)](std::unique_ptr<RewardedAd> ad, const AdError* error) {
            // The expired() test comes first: once the controller is gone, m_loadGeneration must
            // not be read.
            if (alive.expired() || generation != m_loadGeneration) {
                if (ad) ad->destroy();
                platform::Log::info("Rewarded: a load answered after it was cancelled; dropped.");
                return;
            }
            // A missing advertisement counts as a failure even without an error, and then gets a
            // text of its own.
            if (!ad || error) {
                onFailed(error ? error->message : std::string("no advertisement"));
                return;
            }
            onLoaded(std::move(ad));
        });
}

void RewardedAdController::RegisterEvents(const Texts& texts, std::function<void()> reload) {
    RewardedAd* ad = rewardedAd.get();
    if (!ad) return;
    // The events belong to the advertisement, which this controller owns:
    // they die with it, so they may capture this.
    ad->onAdPaid.subscribe(this, [texts](const AdValue& v) {
        // The amount is printed in micros as it arrives, so 5000 appears as 5000 and not as 0.005.
        platform::Log::info(texts.paidPrefix + std::to_string(v.valueMicros) + " " + v.currencyCode + texts.paidSuffix);
    });
    ad->onAdImpressionRecorded.subscribe(this, [texts] { platform::Log::info(texts.impression); });
    ad->onAdClicked.subscribe(this, [texts] { platform::Log::info(texts.clicked); });
    ad->onAdFullScreenContentOpened.subscribe(this, [texts] { platform::Log::info(texts.opened); });
    ad->onAdFullScreenContentClosed.subscribe(this, [texts, reload] {
        platform::Log::info(texts.closed);
        reload();
    });
    ad->onAdFullScreenContentFailed.subscribe(this, [texts, reload](const AdError& e) {
        platform::Log::error(texts.failedToOpen + e.message);
        reload();
    });
}

bool RewardedAdController::ReleaseAd() {
    // Bumped even when nothing is held, because a load may still be pending.
    ++m_loadGeneration;
    if (!rewardedAd) return false;
    rewardedAd->destroy();
    rewardedAd.reset();
    return true;
}

void RewardedAdController::ShowReadiness(bool ready, platform::ui::Button* button, platform::Object* loadingIcon,
                                         platform::Object* adsIcon) {
    if (button) button->setInteractable(ready);
    if (loadingIcon) loadingIcon->setActive(!ready);
    if (adsIcon) adsIcon->setActive(ready);
}

void RewardedAdController::onDestroy() { ReleaseAd(); }

PLATFORM_REGISTER_COMPONENT(RewardedAdController, platform::Component) {}
