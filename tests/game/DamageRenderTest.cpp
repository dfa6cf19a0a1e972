// A crashed car as the player sees it, drawn offscreen: after a 50 km/h hit
// on a wall the front bumper hangs from one end and the front is dented, so
// the picture of the front differs from the one before. With
// DAMAGE_SCREENSHOT set the picture after the crash is also written there
// (tools/make_damage_screenshot.sh makes docs/damage.png so).

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "Others/VEKO_DetachablePart.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/scene/Scenes.h"

#include <cstdlib>

using namespace platform;

namespace {

constexpr int kWidth = 320;  // pixels
constexpr int kHeight = 180; // pixels

class DamageRenderTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const char* shot = std::getenv("DAMAGE_SCREENSHOT");
        width = shot ? 1280 : kWidth;
        height = shot ? 720 : kHeight;
        context = OffscreenContext::create(width, height);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(renderer.init());
        Screen::setSize(width, height);
        ASSERT_TRUE(Scenes::loadImmediate("Demo"));
        // Open ground east of the spawn, heading north.
        car = VEKO::SpawnVKO(Resources::loadTemplate("CityHatch"), Vec3(200, 0.5f, -450), Quat::identity(), true, true,
                             true);
        ASSERT_NE(car, nullptr);
        inputs = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(inputs);
        frames(10);
    }
    void TearDown() override {
        Screen::reset();
        GameTest::TearDown();
    }

    // A camera ahead and to the left of the car's front, looking at it.
    Image drawFront() {
        for (Camera* c : runtime->findAllOfType<Camera>()) c->setEnabled(false);
        if (!view) {
            view = runtime->createObject("DamageView");
            view->addComponent<Camera>();
        }
        view->getComponent<Camera>()->setEnabled(true);
        Object& root = car->object();
        view->setPosition(root.transformPoint(Vec3(-2.2f, 1.0f, 4.4f)));
        view->lookAt(root.transformPoint(Vec3(-0.2f, 0.4f, 1.5f)));
        renderer.render(*context);
        return context->readPixels();
    }

    std::unique_ptr<OffscreenContext> context;
    SceneRenderer renderer;
    VEKO_CarController* car = nullptr;
    std::shared_ptr<VEKO_Inputs> inputs;
    Object* view = nullptr;
    int width = kWidth, height = kHeight;
};

TEST_F(DamageRenderTest, ACrashedFrontShowsItsDentsAndAHangingBumper) {
    const Image before = drawFront();
    inputs->throttleInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return car->speed >= 50.0f; }, 20.0f));
    inputs->throttleInput = 0.0f;
    Object* wall = runtime->createObject("Wall");
    wall->setPosition(car->object().transformPoint(Vec3(0, 1.0f, 4.5f)));
    wall->addComponent<BoxCollider>()->size = Vec3(8, 2, 1);
    ASSERT_TRUE(runUntil([&] { return car->Rigid()->velocity().magnitude() < 0.5f; }, 3.0f));
    frames(60); // the bumper settles on its hinge
    runtime->destroyImmediate(wall); // out of the picture
    frames(1);

    Object* bumper = game_test::BodyPart(car->object(), "FrontBumper");
    ASSERT_NE(bumper, nullptr);
    const VEKO_DetachablePart* part = bumper->getComponent<VEKO_DetachablePart>();
    ASSERT_TRUE(part->IsLoose()) << part->strength;
    // It hangs from its left end: the right end has dropped.
    const Vec3 leftEnd = car->object().inverseTransformPoint(bumper->transformPoint(Vec3(0, 0, 0)));
    const Vec3 rightEnd = car->object().inverseTransformPoint(bumper->transformPoint(Vec3(1.5f, 0, 0)));
    EXPECT_LT(rightEnd.y, leftEnd.y - 0.1f);

    const Image after = drawFront();
    if (const char* shot = std::getenv("DAMAGE_SCREENSHOT")) {
        EXPECT_TRUE(after.writePng(shot));
    }
    // The front of the car looks different: a good share of the picture changed.
    int changed = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const Color a = before.pixel(x, y), b = after.pixel(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.15f) ++changed;
        }
    EXPECT_GT(changed, after.width * after.height / 100);
}

} // namespace
