/*
 * Queues starts and loads and answers them when a test calls the matching method. Each delivered
 * advertisement shares an AdState with the provider; the state outlives the advertisement, and its
 * pointer and flags decide whether playThrough or failToOpen may still raise events.
 */
#include "platform/ads/ScriptedAdProvider.h"

namespace platform::ads {
namespace {

class ScriptedAd final : public RewardedAd {
public:
    explicit ScriptedAd(std::shared_ptr<ScriptedAdProvider::AdState> state) : m_state(std::move(state)) {
        m_state->ad = this;
    }
    ~ScriptedAd() override { m_state->ad = nullptr; }
    bool canShowAd() const override { return !m_state->destroyed && !m_state->showing && !m_state->shown; }
    void show(std::function<void(const Reward&)> onReward) override {
        // Counted before the check, so refused calls show up in the count too.
        ++m_state->showCalls;
        if (!canShowAd()) return;
        m_state->showing = true;
        m_state->onReward = std::move(onReward);
    }
    void destroy() override { m_state->destroyed = true; }
    std::string responseInfo() const override { return "ScriptedAdapter"; }

private:
    std::shared_ptr<ScriptedAdProvider::AdState> m_state;
};

} // namespace

void ScriptedAdProvider::start(std::function<void()> done) {
    ++startCalls;
    m_startDone.push_back(std::move(done));
}

void ScriptedAdProvider::loadRewarded(const std::string& adUnitId, LoadCallback callback) {
    loads.push_back({adUnitId, std::move(callback), false});
}

void ScriptedAdProvider::finishStart() {
    std::vector<std::function<void()>> done;
    // Swapped out first: a start made from inside a callback joins the new list and waits for the
    // next finishStart, and does not disturb this loop.
    done.swap(m_startDone);
    for (auto& fn : done) fn();
}

bool ScriptedAdProvider::succeedLoad(size_t i) {
    if (i >= loads.size() || loads[i].answered) return false;
    // Marked before the callback runs, so answering the same load from inside it returns false.
    loads[i].answered = true;
    auto state = std::make_shared<AdState>();
    ads.push_back(state);
    LoadCallback callback = loads[i].callback; // the callback may ask for another load
    callback(std::make_unique<ScriptedAd>(state), nullptr);
    return true;
}

bool ScriptedAdProvider::failLoad(size_t i, const std::string& message) {
    if (i >= loads.size() || loads[i].answered) return false;
    loads[i].answered = true;
    const AdError error{3, message};
    LoadCallback callback = loads[i].callback;
    callback(nullptr, &error);
    return true;
}

bool ScriptedAdProvider::playThrough(size_t n, int64_t valueMicros, const std::string& currency) {
    if (n >= ads.size()) return false;
    // A copy of the pointer, since a handler that gets another advertisement delivered may grow
    // ads and move its elements.
    std::shared_ptr<AdState> s = ads[n];
    if (!s->ad || s->destroyed || !s->showing) return false;
    // The flags change before any event, so a show called from a handler is refused.
    s->showing = false;
    s->shown = true;
    // Each step checks again: a handler may delete or destroy the advertisement.
    auto alive = [&] { return s->ad && !s->destroyed; };
    s->ad->onAdFullScreenContentOpened.raise();
    if (alive()) s->ad->onAdImpressionRecorded.raise();
    if (alive()) s->ad->onAdPaid.raise(AdValue{valueMicros, currency});
    if (alive() && s->onReward) s->onReward(Reward{});
    if (alive()) s->ad->onAdFullScreenContentClosed.raise();
    return true;
}

bool ScriptedAdProvider::failToOpen(size_t n, const std::string& message) {
    if (n >= ads.size()) return false;
    std::shared_ptr<AdState> s = ads[n];
    if (!s->ad || s->destroyed || !s->showing) return false;
    // shown stays false, so the same advertisement can be shown again after a failure.
    s->showing = false;
    s->ad->onAdFullScreenContentFailed.raise(AdError{1, message});
    return true;
}

bool ScriptedAdProvider::rewardAgain(size_t n) {
    // Neither destroyed nor ad is checked: the reward runs even when the advertisement is
    // destroyed or deleted.
    if (n >= ads.size() || !ads[n]->shown || !ads[n]->onReward) return false;
    // Kept by the state: the callback outlives the advertisement's holder.
    std::function<void(const Reward&)> reward = ads[n]->onReward;
    reward(Reward{});
    return true;
}

} // namespace platform::ads
