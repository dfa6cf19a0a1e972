/*
 * Serves rewarded advertisements without a network, with every delayed step run as a frame task: a
 * task that returns false runs again, one that returns true is finished. A load waits for its time
 * and hands over a LocalRewardedAd; showing that draws an overlay and starts a countdown task. The
 * task and the advertisement share a small state object, through which the task learns that the
 * advertisement is gone. AdKit's process-wide provider slot lives here too and creates this
 * provider on demand.
 */
#include "platform/ads/LocalAdProvider.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Runtime.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace platform::ads {
namespace {

// Unscaled time, so loads and countdowns go on while the game's time scale is 0.
double Now() { return Runtime::current().time().unscaledTime; }

// A lookup that hands back the key itself counts as missing: if "ads.title" comes back as
// "ads.title", the fallback is shown.
std::string Localized(const char* key, const char* fallback) {
    if (!Localization::isInitialized()) return fallback;
    std::string text = Localization::get(key);
    return text == key ? fallback : text;
}

ui::RectTransform* AddRect(Object& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size) {
    auto* rect = o.addComponent<ui::RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

Object* Child(Object& parent, const char* name) {
    Object* o = Runtime::current().createObject(name);
    o->setParent(&parent, false);
    return o;
}

// The box is 1.6 times the font size high, so size 30 gets 48 units. Labels take no raycasts,
// which leaves presses to the backdrop.
ui::Text* AddLabel(Object& parent, const char* name, const std::string& value, float y, float size) {
    Object* o = Child(parent, name);
    AddRect(*o, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, {1000, size * 1.6f});
    auto* text = o->addComponent<ui::Text>();
    text->text = value;
    text->fontSize = size;
    text->color = Color::white();
    text->alignment = TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    return text;
}

// An advertisement good for one show: shown is set when the show starts and is not reset, even
// when the overlay vanishes early.
class LocalRewardedAd final : public RewardedAd {
public:
    // Shared with the frame task of a running show, which outlives nothing:
    // it stops as soon as the advertisement is destroyed or deleted.
    struct State {
        LocalRewardedAd* ad = nullptr;
        bool destroyed = false;
        bool shown = false;
    };

    LocalRewardedAd() : m_state(std::make_shared<State>()) { m_state->ad = this; }
    ~LocalRewardedAd() override {
        // Clearing the pointer makes a countdown task that is still queued end at its next run
        // instead of using a deleted object.
        m_state->ad = nullptr;
        CloseOverlay();
    }

    bool canShowAd() const override { return !m_state->destroyed && !m_state->shown; }
    std::string responseInfo() const override { return "LocalAdProvider placeholder"; }
    void destroy() override {
        m_state->destroyed = true;
        CloseOverlay();
    }

    void show(std::function<void(const Reward&)> onReward) override {
        if (!canShowAd()) {
            onAdFullScreenContentFailed.raise(AdError{1, "The advertisement was already shown or destroyed."});
            return;
        }
        m_state->shown = true;
        OpenOverlay();
        onAdFullScreenContentOpened.raise();
        if (!Alive(m_state)) return;
        onAdImpressionRecorded.raise();
        const double endAt = Now() + LocalAdProvider::kShowSeconds;
        // The task captures the state and not this, because the advertisement may be deleted
        // between two frames.
        std::shared_ptr<State> state = m_state;
        Runtime::current().addFrameTask([state, endAt, onReward = std::move(onReward)] {
            if (!Alive(state)) return true;
            LocalRewardedAd& ad = *state->ad;
            const double left = endAt - Now();
            if (left > 0.0) {
                // Rounded up, so 2.4 s left reads 3 and the display does not reach 0 while time
                // remains.
                if (ui::Text* t = ad.m_countdown.get())
                    t->text = Localized("ads.reward_in", "Reward in") + " " +
                              std::to_string(static_cast<int>(std::ceil(left)));
                // The scene was left under the placeholder: it closes without paying.
                if (ad.m_overlay.get()) return false;
                ad.onAdFullScreenContentClosed.raise();
                return true;
            }
            // The overlay goes first, so the handlers below run with the placeholder already
            // closed.
            ad.CloseOverlay();
            // 1000 millionths is 0.001 USD. The handlers may destroy or delete the advertisement,
            // so the steps after this go through state and check it again instead of using ad.
            ad.onAdPaid.raise(AdValue{1000, "USD"});
            if (Alive(state) && onReward) onReward(Reward{});
            if (Alive(state)) state->ad->onAdFullScreenContentClosed.raise();
            return true;
        });
    }

private:
    static bool Alive(const std::shared_ptr<State>& s) { return s->ad && !s->destroyed; }

    void OpenOverlay() {
        Object* root = Runtime::current().createObject(LocalAdProvider::kOverlayName);
        AddRect(*root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        auto* canvas = root->addComponent<ui::Canvas>();
        canvas->referenceResolution = Vec2(1280, 720);
        canvas->matchWidthOrHeight = 0.5f;
        canvas->sortingOrder = LocalAdProvider::kSortingOrder;
        Object* backdrop = Child(*root, "Backdrop");
        AddRect(*backdrop, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        backdrop->addComponent<ui::Image>()->color = Color(0.06f, 0.09f, 0.16f, 1.0f); // catches every press
        Object* card = Child(*root, "Card");
        AddRect(*card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {760, 300});
        auto* cardImage = card->addComponent<ui::Image>();
        cardImage->color = Color(0.16f, 0.42f, 0.78f, 1.0f);
        cardImage->raycastTarget = false;
        AddLabel(*root, "Title", Localized("ads.title", "ADVERTISEMENT"), 70, 56);
        AddLabel(*root, "Body", Localized("ads.body", "Your reward is on its way"), 0, 28);
        // Starts empty; the first run of the countdown task fills it in.
        m_countdown = AddLabel(*root, "Countdown", "", -70, 30);
        m_overlay = root;
    }

    // May run twice, from destroy and then from the destructor: the reference is emptied, so the
    // second call finds nothing. The runtime is asked for with currentOrNull because an
    // advertisement can be deleted when there is none.
    void CloseOverlay() {
        if (Object* o = m_overlay.get())
            if (Runtime* rt = Runtime::currentOrNull()) rt->destroy(o);
        m_overlay = {};
    }

    std::shared_ptr<State> m_state;
    Ref<Object> m_overlay;
    Ref<ui::Text> m_countdown;
};

} // namespace

void LocalAdProvider::start(std::function<void()> done) {
    // Ready from the next frame on, like a network that answers at once.
    Runtime::current().addFrameTask([done = std::move(done)] {
        if (done) done();
        return true;
    });
}

void LocalAdProvider::loadRewarded(const std::string& adUnitId, LoadCallback callback) {
    if (adUnitId.empty()) {
        const AdError error{2, "No ad unit identifier."};
        // The task holds its own copy of error, and the callback gets a pointer to that copy,
        // valid only during the call; a callback that needs it longer must copy it.
        Runtime::current().addFrameTask([callback = std::move(callback), error] {
            callback(nullptr, &error);
            return true;
        });
        return;
    }
    const double readyAt = Now() + kLoadSeconds;
    // The task captures nothing of the provider, so a load in progress is still answered after
    // setProvider replaces it. Asked at 10.0 s, it is answered in the first frame at 10.5 s or
    // later.
    Runtime::current().addFrameTask([callback = std::move(callback), readyAt] {
        if (Now() < readyAt) return false;
        callback(std::make_unique<LocalRewardedAd>(), nullptr);
        return true;
    });
}

namespace AdKit {
namespace {
// A static inside a function is built at first use, so the slot works whatever the order in which
// other statics are initialised.
std::unique_ptr<AdProvider>& Slot() {
    static std::unique_ptr<AdProvider> provider;
    return provider;
}
} // namespace

AdProvider& provider() {
    std::unique_ptr<AdProvider>& p = Slot();
    if (!p) p = std::make_unique<LocalAdProvider>();
    return *p;
}

// This deletes the previous provider, so a reference obtained earlier from provider() must not be
// used afterwards. A null slot is filled again by the next provider() call.
void setProvider(std::unique_ptr<AdProvider> provider) { Slot() = std::move(provider); }

} // namespace AdKit
} // namespace platform::ads
