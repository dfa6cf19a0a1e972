// The authored dashboard's ABS, ESP and TCS lamps each follow their own aid
// acting, and no other.

#include "HUDTestSupport.h"

#include "UI/VEKO_UIManager.h"
#include "Vehicle/VEKO_Stability.h"

#include "platform/data/Resources.h"
#include "platform/ui/Image.h"

using namespace platform;
using game_test::HUDTest;

namespace {

TEST_F(HUDTest, EachAidLampFollowsItsOwnAid) {
    Object* root = instantiate(*Resources::loadTemplate("VEKO_HUD"));
    ASSERT_NE(root, nullptr);
    hud = root->getComponent<VEKO_UIManager>();
    ASSERT_NE(hud, nullptr);
    hold(0, 0, 1);
    VEKO_Stability* stability = car->Stability();
    ASSERT_NE(stability, nullptr);
    bool* flags[] = {&stability->ABSEngaged, &stability->ESPEngaged, &stability->TCSEngaged};
    ui::Image* lamps[] = {hud->ABS.get(), hud->ESP.get(), hud->TCS.get()};
    const char* names[] = {"ABS", "ESP", "TCS"};
    for (int acting = 0; acting < 3; ++acting) {
        SCOPED_TRACE(names[acting]);
        for (int i = 0; i < 3; ++i) *flags[i] = i == acting;
        runtime->tick(0.001f); // a frame without a physics step: the flags stay as set
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(lamps[i], nullptr);
            EXPECT_EQ(lamps[i]->enabled(), i == acting) << names[i] << " lamp";
        }
    }
}

} // namespace
