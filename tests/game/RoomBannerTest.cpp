// The join and leave banners of the room scene: shown when another player
// comes or goes, gone again a few seconds later so they never stay over the road.

#include "RoomSceneTestSupport.h"

#include <chrono>

using namespace platform;

namespace {

class RoomBannerTest : public game_test::RoomSceneTest {
protected:
    void SetUp() override {
        RoomSceneTest::SetUp();
        // The manager's banner, below its own object so it is kept across the room scene's load.
        Object* banner = runtime->createObject("Banner");
        banner->setParent(&manager->object());
        banner->setActive(false);
        manager->banner = banner;
    }
    bool bannerShown() { return shown(manager->banner); }
    // Frames of 0.02 s (the runtime's clock, real time included) until the banner hides; the frames run.
    int framesUntilHidden(int most) {
        for (int i = 1; i <= most; ++i) {
            if (ada) ada->service();
            runtime->tick(0.02f);
            if (!bannerShown()) return i;
        }
        return most + 1;
    }
};

TEST_F(RoomBannerTest, AJoinBannerGoesAfterItsSecondsAndALeaveBannerTakesItsOwn) {
    ASSERT_TRUE(enterRoomScene());
    EXPECT_FALSE(bannerShown());
    ASSERT_TRUE(adaJoins());
    ASSERT_TRUE(pump([&] { return bannerShown(); }));
    EXPECT_EQ(manager->bannerName, "Ada");
    const int showing = static_cast<int>(VEKO_PhotonManager::kBannerSeconds / 0.02f); // frames
    const int joinFrames = framesUntilHidden(showing + 10);
    EXPECT_GE(joinFrames, showing - 5) << "the join banner went too soon";
    EXPECT_LE(joinFrames, showing + 5) << "the join banner stays";

    ASSERT_TRUE(ada->leaveRoom()); // the leave banner has its own full time
    ASSERT_TRUE(pump([&] { return bannerShown(); }));
    EXPECT_FALSE(manager->bannerJoined);
    const int leaveFrames = framesUntilHidden(showing + 10);
    EXPECT_GE(leaveFrames, showing - 5) << "the leave banner went too soon";
    EXPECT_LE(leaveFrames, showing + 5) << "the leave banner stays";
}

} // namespace
