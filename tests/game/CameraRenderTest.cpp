// What the player sees: the demo scene drawn offscreen through the chase
// camera a few seconds into the scripted road test. The car's red paint
// fills the middle of the chase view and is gone from it on the hood; the
// wheel view shows the road beside the car more than the car itself.

#include "GameTest.h"

#include "Camera/VEKO_Camera.h"
#include "Demo/DemoDriver.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/scene/Scenes.h"

using namespace platform;

namespace {

constexpr int kWidth = 192;  // pixels
constexpr int kHeight = 108; // pixels

bool isPaint(const Color& c) { return c.r > 0.45f && c.g < 0.25f && c.b < 0.25f; }

// Share of the lower half of the picture (below the HUD, where the road
// lies) taken by the car itself: its paint, or its black tyres and trim.
float carInLowerHalf(const Image& image) {
    int car = 0, total = 0;
    for (int y = image.height / 2; y < image.height; ++y) // rows run from the top
        for (int x = 0; x < image.width; ++x, ++total) {
            const Color c = image.pixel(x, y);
            if (isPaint(c) || (c.r + c.g + c.b) / 3.0f < 0.08f) ++car;
        }
    return total ? static_cast<float>(car) / static_cast<float>(total) : 0.0f;
}

// Share of paint-coloured pixels in the middle third of the picture.
float paintInMiddleThird(const Image& image) {
    int paint = 0;
    int total = 0;
    for (int y = image.height / 3; y < 2 * image.height / 3; ++y)
        for (int x = image.width / 3; x < 2 * image.width / 3; ++x, ++total)
            if (isPaint(image.pixel(x, y))) ++paint;
    return total ? static_cast<float>(paint) / static_cast<float>(total) : 0.0f;
}

class CameraRenderTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        context = OffscreenContext::create(kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(renderer.init());
        Screen::setSize(kWidth, kHeight);
        ASSERT_TRUE(Scenes::loadImmediate("Demo"));
        const Object* spawn = runtime->findWithTag("SpawnPoint");
        ASSERT_NE(spawn, nullptr);
        car = VEKO::SpawnVKO(Resources::loadTemplate("CityHatch"), spawn->position(), spawn->rotation(), true, true,
                             false);
        ASSERT_NE(car, nullptr);
        runtime->createObject("DemoDriver")->addComponent<DemoDriver>()->car = car;
        camera = VEKO_SceneManager::Instance()->activePlayerCamera.get();
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override {
        Screen::reset();
        GameTest::TearDown();
    }

    Image draw() {
        renderer.render(*context);
        return context->readPixels();
    }

    std::unique_ptr<OffscreenContext> context;
    SceneRenderer renderer;
    VEKO_CarController* car = nullptr;
    VEKO_Camera* camera = nullptr;
};

TEST_F(CameraRenderTest, TheChaseViewCentresTheCarAndTheHoodViewLeavesItOut) {
    frames(150, 1.0f / 50.0f); // 3 s into the road test
    ASSERT_GT(car->absoluteSpeed(), 10.0f);
    ASSERT_EQ(camera->cameraMode, VEKO_Camera::CameraMode::TPS);
    const float chase = paintInMiddleThird(draw());
    EXPECT_GT(chase, 0.15f);

    camera->ChangeCamera(VEKO_Camera::CameraMode::FPS);
    frames(5, 1.0f / 50.0f);
    ASSERT_EQ(camera->cameraMode, VEKO_Camera::CameraMode::FPS);
    const float hood = paintInMiddleThird(draw());
    EXPECT_LT(hood, 0.01f);
}

TEST_F(CameraRenderTest, TheWheelViewShowsTheRoadMoreThanTheCarsOwnSide) {
    frames(150, 1.0f / 50.0f);
    camera->ChangeCamera(VEKO_Camera::CameraMode::WHEEL);
    frames(5, 1.0f / 50.0f);
    ASSERT_EQ(camera->cameraMode, VEKO_Camera::CameraMode::WHEEL);
    const Image view = draw();
    EXPECT_LT(carInLowerHalf(view), 0.2f) << "the car's own side and wheel fill the wheel view";
}

} // namespace
