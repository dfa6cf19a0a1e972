#pragma once
// Rewarded advertisements behind one small interface, so that an ad
// network's kit can sit behind it: start the kit once, load a rewarded
// advertisement for a unit, ask whether it can show, show it with a reward
// callback, destroy it.
//
// Every callback and event is delivered on the main thread from the frame
// loop; a provider whose network calls from other threads posts them there.
// One show raises, in this order: opened, impression recorded, paid, the
// reward callback, closed. A show that cannot open raises only failed.
// Once destroyed, an advertisement raises nothing more.
//
// The provider is process-wide: the local one (a full-screen placeholder
// drawn by our interface) unless another is set.

#include "platform/core/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::ads {

struct AdError {
    int code = 0;
    std::string message;
};

struct AdValue {
    int64_t valueMicros = 0;  // paid value in millionths of the currency unit
    std::string currencyCode; // "USD"
};

struct Reward {
    std::string type = "coins";
    double amount = 1.0;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual bool canShowAd() const = 0;
    // Shows the advertisement full screen; onReward runs when it was watched.
    virtual void show(std::function<void(const Reward&)> onReward) = 0;
    // Releases it; nothing is raised after this.
    virtual void destroy() = 0;
    // Which network and adapter served it, for the log.
    virtual std::string responseInfo() const = 0;

    Event<const AdValue&> onAdPaid;
    Event<> onAdImpressionRecorded;
    Event<> onAdClicked;
    Event<> onAdFullScreenContentOpened;
    Event<> onAdFullScreenContentClosed;
    Event<const AdError&> onAdFullScreenContentFailed;
};

// Exactly one of ad and error is set.
using LoadCallback = std::function<void(std::unique_ptr<RewardedAd> ad, const AdError* error)>;

class AdProvider {
public:
    virtual ~AdProvider() = default;
    // Starts the network; done runs once it is ready.
    virtual void start(std::function<void()> done) = 0;
    // Loads one rewarded advertisement; callback runs once, later.
    virtual void loadRewarded(const std::string& adUnitId, LoadCallback callback) = 0;
};

namespace AdKit {
AdProvider& provider();
// nullptr goes back to the local provider (test fixtures).
void setProvider(std::unique_ptr<AdProvider> provider);
} // namespace AdKit

} // namespace platform::ads
