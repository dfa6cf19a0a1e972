// The village drawn offscreen at the quality level's shadows: the player's
// car casts a shadow on the ground around it. A pixel of the car's shadow
// is one the car does not cover (the same with and without the car while
// shadows are off) that is darker with the car than without it while
// shadows are on.

#include "GameTest.h"

#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Object.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/scene/Scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace platform;

constexpr int kWidth = 320;  // pixels
constexpr int kHeight = 180; // pixels

float brightness(const Color& c) { return c.r + c.g + c.b; }

class VillageShadowTest : public game_test::GameTest {
protected:
    void TearDown() override {
        QualitySettings::reset();
        GameTest::TearDown();
    }
};

TEST_F(VillageShadowTest, ThePlayersCarCastsAShadowOnTheGround) {
    QualitySettings::reset();
    ASSERT_NE(QualitySettings::shadows(), ShadowQuality::Disable) << "the default level draws shadows";
    ASSERT_TRUE(Scenes::loadImmediate("Village"));
    VEKO_SceneManager* manager = VEKO_SceneManager::Existing();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(runUntil([&] { return manager->activePlayerVehicle.get() != nullptr; }, 5.0f));
    for (int i = 0; i < 100; ++i) runtime->tick(0.02f); // the car at rest on its wheels, the camera behind it
    VEKO_CarController* car = manager->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);

    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    std::vector<MeshRenderer*> body = car->object().getComponentsInChildren<MeshRenderer>(false);
    ASSERT_FALSE(body.empty());
    const auto frame = [&](bool shadows, bool carShown) {
        QualitySettings::setShadows(shadows ? ShadowQuality::All : ShadowQuality::Disable);
        for (MeshRenderer* r : body) r->setEnabled(carShown);
        renderer.render(*runtime, *context);
        return context->readPixels();
    };
    const Image litWithCar = frame(false, true), litWithout = frame(false, false);
    const Image shadedWithCar = frame(true, true), shadedWithout = frame(true, false);

    int shadowPixels = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool carCovers = std::abs(brightness(litWithCar.pixel(x, y)) - brightness(litWithout.pixel(x, y))) > 0.02f;
            if (carCovers) continue;
            if (brightness(shadedWithCar.pixel(x, y)) < brightness(shadedWithout.pixel(x, y)) - 0.15f) ++shadowPixels;
        }
    EXPECT_GT(shadowPixels, 30);
}

} // namespace
