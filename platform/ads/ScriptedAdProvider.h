#pragma once
// A provider for tests: nothing happens until the test says so. Starts and
// loads wait until the test finishes them; the advertisement delivered last
// shows only when the test plays it through or lets it fail to open. The
// test reaches delivered advertisements through their index, which stays
// valid (reporting them gone) after their holder deleted them.

#include "platform/ads/AdKit.h"

#include <memory>
#include <vector>

namespace platform::ads {

class ScriptedAdProvider final : public AdProvider {
public:
    struct AdState {
        RewardedAd* ad = nullptr; // null once its holder deleted it
        bool destroyed = false;
        bool showing = false; // show called, not yet played through or failed
        bool shown = false;   // played through
        int showCalls = 0;
        std::function<void(const Reward&)> onReward;
    };

    struct PendingLoad {
        std::string adUnitId;
        LoadCallback callback;
        bool answered = false;
    };

    void start(std::function<void()> done) override;
    void loadRewarded(const std::string& adUnitId, LoadCallback callback) override;

    // Runs every start callback received so far.
    void finishStart();
    // Answers load i (in the order asked); false when there is no such
    // unanswered load. A success delivers advertisement number ads.size().
    bool succeedLoad(size_t i);
    bool failLoad(size_t i, const std::string& message);
    bool succeedLastLoad() { return !loads.empty() && succeedLoad(loads.size() - 1); }

    // The player watches advertisement n to the end: opened, impression,
    // paid, reward, closed. False when it is gone, destroyed or not showing.
    bool playThrough(size_t n, int64_t valueMicros = 1500, const std::string& currency = "USD");
    // Advertisement n could not open: failed.
    bool failToOpen(size_t n, const std::string& message);
    // The network calls the reward of advertisement n's last show once more,
    // as some do after a close; false when it was never shown.
    bool rewardAgain(size_t n);

    std::vector<PendingLoad> loads;
    std::vector<std::shared_ptr<AdState>> ads; // every delivered advertisement
    int startCalls = 0;

private:
    std::vector<std::function<void()>> m_startDone;
};

} // namespace platform::ads
