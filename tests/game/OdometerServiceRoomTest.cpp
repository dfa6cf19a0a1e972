// The odometer service in the room scene: another player's copy of a car the
// local player owns gets no panel; the local car's panel hides the room's
// chat button and closing it brings the button back.

#include "RoomSceneTestSupport.h"

#include "VaruService.h"

#include "platform/math/Quat.h"

using namespace platform;

namespace {

class OdometerServiceRoomTest : public game_test::RoomSceneTest {};

TEST_F(OdometerServiceRoomTest, OnlyTheOwnersCarGetsThePanelAndTheChatButtonHidesWhileItIsOpen) {
    ASSERT_TRUE(enterRoomScene());
    auto* service = runtime->findFirstOfType<VaruService>();
    ASSERT_NE(service, nullptr) << "the room scene has the odometer service";
    ASSERT_TRUE(pump([&] { return manager->chatButtonShown; }));
    manager->ShowChat();
    ASSERT_TRUE(manager->chatPanelOpen);

    // A's copy of a CityHatch: the model B owns too, so only the owner check keeps it out.
    ASSERT_TRUE(adaJoins());
    const int view = ada->instantiate("CityHatch", Vec3(0, 0.6f, 200), Quat::identity());
    ASSERT_TRUE(pump([&] { return manager->remoteCars.count(view) > 0 && manager->remoteCars[view].get(); }));
    auto* copy = manager->remoteCars[view]->getComponent<VEKO_CarController>();
    ASSERT_NE(copy, nullptr);
    service->ShowChangeOdometerPanel(copy);
    EXPECT_FALSE(service->IsPanelShown());
    EXPECT_TRUE(manager->chatButtonShown);
    EXPECT_TRUE(manager->chatPanelOpen);

    service->ShowChangeOdometerPanel(localCar());
    ASSERT_TRUE(service->IsPanelShown());
    EXPECT_FALSE(manager->chatButtonShown);
    EXPECT_FALSE(manager->chatPanelOpen) << "an open chat would cover the panel";

    service->OnCancelClicked();
    EXPECT_FALSE(service->IsPanelShown());
    EXPECT_TRUE(manager->chatButtonShown);
    // A second close (a confirm without coins closes too) shows nothing it did not hide.
    manager->HideChatButton();
    service->ClosePanel();
    EXPECT_FALSE(manager->chatButtonShown);
}

} // namespace
