// The rewarded advertisements of the menu and of the finish panels, driven
// through the scripted ad provider: payments, once-guards, reloads, loads
// that answer late, and the readiness check while the game is paused.

#include "GameTest.h"

#include "Google/ArcadeADS.h"
#include "Google/LevelsADS.h"
#include "Google/MenuADS.h"
#include "Google/StartAdMob.h"
#include "Levels/Arcade/LevelsArcade.h"
#include "SingleplayerManager.h"

#include "platform/ads/LocalAdProvider.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/audio/AudioListener.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"

using namespace platform;
using platform::ads::ScriptedAdProvider;

namespace {

// Replaces the ad provider for each test with one that answers only when told to, so a test
// decides when a load succeeds, fails or comes late. The provider is owned by AdKit; kit is a
// borrowed pointer that is valid until another provider is set.
class RewardedAdsTest : public game_test::GameTest {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        GameTest::SetUp();
        auto owned = std::make_unique<ScriptedAdProvider>();
        // Taken before the move, which leaves owned empty.
        kit = owned.get();
        ads::AdKit::setProvider(std::move(owned));
    }
    void TearDown() override {
        // The time scale is global, and some tests stop it, so it is restored even when one of
        // them ends early.
        Time::setTimeScale(1.0f);
        GameTest::TearDown();
    }

    struct Widgets {
        ui::Button* button = nullptr;
        Object* loading = nullptr;
        Object* ready = nullptr;
    };
    Widgets MakeWidgets() {
        Widgets w;
        w.button = runtime->createObject("AdButton")->addComponent<ui::Button>();
        w.loading = runtime->createObject("LoadingIcon");
        w.ready = runtime->createObject("AdsIcon");
        return w;
    }
    // Copies the pointers out of the widgets, so one set can serve a second menu after the first
    // was destroyed.
    MenuADS* MakeMenu(Widgets& w) {
        auto* menu = runtime->createObject("MenuAds")->addComponent<MenuADS>();
        menu->buttonCoins = w.button;
        menu->loadingIcon = w.loading;
        menu->adsIcon = w.ready;
        return menu;
    }
    // T needs the fields getDoubleButton, loadingIcon and adsIcon; the level and the arcade
    // controllers both have them.
    template <class T>
    T* MakeDouble(Widgets& w) {
        auto* ads = runtime->createObject("LevelAds")->addComponent<T>();
        ads->getDoubleButton = w.button;
        ads->loadingIcon = w.loading;
        ads->adsIcon = w.ready;
        return ads;
    }
    // The start is answered by hand, which lets a test create a menu first and see that it holds
    // back its load until the kit is up.
    void StartKit() {
        runtime->createObject("Kit")->addComponent<StartAdMob>();
        kit->finishStart();
    }
    static int Coins() { return KeyValueStore::current().getInt("AllCoins", 0); }

    ScriptedAdProvider* kit = nullptr;
};

TEST_F(RewardedAdsTest, MenuWaitsForTheKitThenPaysEveryWatchedAdvertisementOnce) {
    Widgets w = MakeWidgets();
    MenuADS* menu = MakeMenu(w);
    frames(3, kFrame);
    EXPECT_TRUE(kit->loads.empty()) << "no load before the kit has started";
    StartKit();
    frames(2, kFrame);
    ASSERT_EQ(kit->loads.size(), 1u);
    EXPECT_EQ(kit->loads[0].adUnitId, RewardedAdController::REWARDED_AD_UNIT_ID);
    EXPECT_FALSE(w.button->interactable());
    EXPECT_TRUE(w.loading->activeSelf());

    for (size_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(kit->succeedLastLoad());
        // 20 frames of 1/60 s make about 0.33 s, enough for one check to fall within them.
        frames(20, kFrame); // the 0.25 s check
        ASSERT_TRUE(w.button->interactable()) << n;
        EXPECT_TRUE(w.ready->activeSelf());
        EXPECT_FALSE(w.loading->activeSelf());
        menu->MenuCoins();
        // Each successful load adds one advertisement, so the index n picks the one of this round.
        // With n = 0 there are then two loads: the first and the reload after closing.
        ASSERT_TRUE(kit->playThrough(n));
        // The close loaded the next one; the spent one is destroyed.
        EXPECT_EQ(kit->loads.size(), n + 2);
        EXPECT_TRUE(kit->ads[n]->destroyed);
    }
    EXPECT_EQ(Coins(), 3 * 2000);
    // A network repeating the reward of a show it already paid pays nothing.
    EXPECT_TRUE(kit->rewardAgain(2));
    EXPECT_EQ(Coins(), 3 * 2000);
}

TEST_F(RewardedAdsTest, MenuFailedLoadIsNotRetriedAndAFailedShowReloadsAtOnce) {
    Widgets w = MakeWidgets();
    MakeMenu(w);
    StartKit();
    frames(2, kFrame);
    ASSERT_TRUE(kit->failLoad(0, "No fill"));
    // A full second spans several readiness checks, none of which may ask for a new load.
    frames(60, kFrame);
    EXPECT_EQ(kit->loads.size(), 1u);
    EXPECT_FALSE(w.button->interactable());
    EXPECT_TRUE(log.contains("Rewarded: Failed to load: No fill"));

    // A new menu (the scene loaded again) tries once more; its show fails to open.
    runtime->destroyImmediate(&runtime->findByName("MenuAds")->getComponent<MenuADS>()->object());
    MenuADS* menu = MakeMenu(w);
    frames(2, kFrame);
    ASSERT_EQ(kit->loads.size(), 2u);
    ASSERT_TRUE(kit->succeedLoad(1));
    menu->MenuCoins();
    // Advertisement 0 belongs to load 1, because the failed load 0 produced none. The third load
    // counted below is the reload after the failed show.
    ASSERT_TRUE(kit->failToOpen(0, "Activity gone"));
    EXPECT_EQ(kit->loads.size(), 3u);
    EXPECT_EQ(Coins(), 0);
}

TEST_F(RewardedAdsTest, LoadsAnsweredAfterDestroyAdOrAfterTheControllerAreDropped) {
    Widgets w = MakeWidgets();
    MenuADS* menu = MakeMenu(w);
    StartKit();
    frames(2, kFrame);
    ASSERT_EQ(kit->loads.size(), 1u);
    // The load is still open here. Its later answer must be destroyed, not stored, or a discarded
    // controller would hold an advertisement again.
    menu->DestroyAd();
    ASSERT_TRUE(kit->succeedLoad(0));
    EXPECT_EQ(menu->rewardedAd, nullptr);
    EXPECT_TRUE(kit->ads[0]->destroyed);
    EXPECT_EQ(kit->ads[0]->ad, nullptr) << "the late advertisement is not kept anywhere";
    // DestroyAd stopped the status routine: the button stays as it was.
    frames(30, kFrame);
    EXPECT_FALSE(w.button->interactable());

    // A level controller destroyed while it waits for its load.
    auto* level = MakeDouble<LevelsADS>(w);
    frames(1, kFrame);
    ASSERT_EQ(kit->loads.size(), 2u);
    // The answer arrives after the component is gone, so the callback must not touch it and still
    // has to release the advertisement it was handed.
    runtime->destroyImmediate(&level->object());
    ASSERT_TRUE(kit->succeedLoad(1));
    EXPECT_TRUE(kit->ads[1]->destroyed);
}

TEST_F(RewardedAdsTest, LevelDoubleRewardPaysOncePausedAndItsCheckRunsAtTimeScaleZero) {
    auto* controller = runtime->createObject("Singleplayer")->addComponent<SingleplayerManager>();
    Widgets w = MakeWidgets();
    auto* ads = MakeDouble<LevelsADS>(w);
    frames(1, kFrame);
    ASSERT_EQ(kit->loads.size(), 1u) << "the level controller loads without waiting for the kit";

    // A finished level: paid once, game paused. The load answers only now.
    controller->currentLevelReward = 700;
    controller->currentLevelIncome = 500;
    controller->currentLevelBonus = 200;
    KeyValueStore::current().setInt("AllCoins", 1700);
    Time::setTimeScale(0.0f);
    AudioListener::setPaused(true);
    ASSERT_TRUE(kit->succeedLoad(0));
    frames(20, kFrame);
    ASSERT_TRUE(w.button->interactable()) << "the readiness check waits in real time";

    ads->GetDouble();
    ASSERT_TRUE(kit->playThrough(0));
    EXPECT_EQ(Coins(), 2400);
    EXPECT_TRUE(ads->rewardClaimed);
    EXPECT_FALSE(w.button->object().activeSelf());
    // Closing the advertisement must leave the game as it found it: time stopped and sound paused
    // behind the finish panel.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::paused());

    // The close reloaded; a second tap on a ready advertisement pays nothing.
    ASSERT_TRUE(kit->succeedLastLoad());
    ads->GetDouble();
    // The claimed flag stops the second tap before the advertisement is shown, so the player does
    // not watch one for nothing.
    EXPECT_EQ(kit->ads.back()->showCalls, 0);
    EXPECT_EQ(Coins(), 2400);
    EXPECT_TRUE(kit->rewardAgain(0));
    EXPECT_EQ(Coins(), 2400);
}

TEST_F(RewardedAdsTest, ArcadeDoubleRewardGoesToTheScenesLevelController) {
    auto* level = runtime->createObject("Arcade")->addComponent<LevelsArcade>();
    Widgets w = MakeWidgets();
    auto* ads = MakeDouble<ArcadeADS>(w);
    frames(1, kFrame);
    // The controller finds the level by itself; the level object was created first so that there
    // is one to find.
    EXPECT_EQ(ads->levelsArcade.get(), level);
    level->levelEnded = true;
    level->levelCompleted = true;
    level->income = 100;
    level->bonus = 90;
    ASSERT_TRUE(kit->succeedLoad(0));
    ads->GetDouble();
    ASSERT_TRUE(kit->playThrough(0));
    // The store starts without coins and the level pays nothing here, so 100 + 90 = 190 is the
    // advertisement's payment alone.
    EXPECT_EQ(Coins(), 190);
    ads->GetDouble();
    EXPECT_EQ(Coins(), 190);
}

TEST_F(RewardedAdsTest, LocalProviderCoversTheScreenInRealTimeThenRewardsAndCloses) {
    // Replaces the scripted provider, so kit must not be used from here on.
    ads::AdKit::setProvider(nullptr); // the build's own provider
    Widgets w = MakeWidgets();
    MenuADS* menu = MakeMenu(w);
    runtime->createObject("Kit")->addComponent<StartAdMob>();
    ASSERT_TRUE(runUntil([&] { return menu->AdReady() && w.button->interactable(); }, 2.0f));

    Time::setTimeScale(0.0f); // it counts real time
    menu->MenuCoins();
    frames(1, kFrame);
    Object* overlay = runtime->findByName(ads::LocalAdProvider::kOverlayName, false);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(Coins(), 0);
    // The show time is turned into frames, with five extra to absorb rounding and the frame on
    // which it closes.
    frames(static_cast<int>(ads::LocalAdProvider::kShowSeconds / kFrame) + 5, kFrame);
    EXPECT_EQ(Coins(), 2000);
    EXPECT_EQ(runtime->findByName(ads::LocalAdProvider::kOverlayName, false), nullptr);
    EXPECT_FALSE(menu->AdReady()) << "the next one is loading";
    Time::setTimeScale(1.0f);
    EXPECT_TRUE(runUntil([&] { return menu->AdReady(); }, 2.0f));
}

} // namespace
