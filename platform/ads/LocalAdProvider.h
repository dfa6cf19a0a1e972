#pragma once
// The provider of builds without an ad network: loading takes a moment, and
// a show covers the screen with a placeholder advertisement (its own canvas
// above every other, catching every press) that counts down in real time,
// so it runs while the game is paused, then pays the reward and closes.

#include "platform/ads/AdKit.h"

namespace platform::ads {

class LocalAdProvider final : public AdProvider {
public:
    static constexpr float kLoadSeconds = 0.5f; // unscaled s from load to loaded
    static constexpr float kShowSeconds = 3.0f; // unscaled s the placeholder stays up
    static constexpr int kSortingOrder = 32000; // above every canvas of the game
    static constexpr const char* kOverlayName = "LocalAdvertisement";

    void start(std::function<void()> done) override;
    void loadRewarded(const std::string& adUnitId, LoadCallback callback) override;
};

} // namespace platform::ads
