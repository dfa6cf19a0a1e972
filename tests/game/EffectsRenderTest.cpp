// The car's effects as the player sees them, drawn offscreen on the demo
// ground: a hard launch leaves tyre smoke behind the car, and fast wheels
// show their blur discs while wheels at rest show none. With
// EFFECTS_SCREENSHOT set the smoke picture is also written there.

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Lod.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelBlur.h"
#include "Vehicle/VEKO_WheelSlipParticles.h"

#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/scene/Scenes.h"

#include <cstdlib>

using namespace platform;

namespace {

class EffectsRenderTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const char* shot = std::getenv("EFFECTS_SCREENSHOT");
        width = shot ? 1280 : 320;
        height = shot ? 720 : 180;
        context = OffscreenContext::create(width, height);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(renderer.init());
        Screen::setSize(width, height);
        ASSERT_TRUE(Scenes::loadImmediate("Demo"));
        car = VEKO::SpawnVKO(Resources::loadTemplate("CityHatch"), Vec3(200, 0.5f, -450), Quat::identity(), true, true,
                             true);
        ASSERT_NE(car, nullptr);
        inputs = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(inputs);
        // The test's own camera stands in for the chase camera, which then
        // stays behind: the car must not switch itself to a far level.
        car->LOD()->forceToFirstLevel = true;
        ASSERT_TRUE(runUntil([&] { return car->engineRPM > 500.0f; }, 5.0f)) << "the engine runs";
    }
    void TearDown() override {
        Screen::reset();
        GameTest::TearDown();
    }
    Image draw(const Vec3& from, const Vec3& at) {
        for (Camera* c : runtime->findAllOfType<Camera>()) c->setEnabled(false);
        if (!view) view = runtime->createObject("EffectsView");
        if (!view->getComponent<Camera>()) view->addComponent<Camera>();
        view->getComponent<Camera>()->setEnabled(true);
        view->setPosition(from);
        view->lookAt(at);
        renderer.render(*context);
        return context->readPixels();
    }
    // Pixels of a that differ from b by more than 0.1 in summed channels.
    static int changed(const Image& a, const Image& b) {
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const Color p = a.pixel(x, y), q = b.pixel(x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.1f;
            }
        return n;
    }
    std::vector<ParticleSystem*> smoke() {
        std::vector<ParticleSystem*> out;
        for (VEKO_WheelSlipParticles* e : runtime->findAllOfType<VEKO_WheelSlipParticles>(true))
            if (ParticleSystem* p = e->WheelParticles()) out.push_back(p);
        return out;
    }
    int smokeParticles() {
        int n = 0;
        for (ParticleSystem* p : smoke()) n += p->particleCount();
        return n;
    }
    void showBlurDiscs(bool shown) {
        for (const VEKO_WheelBlur::Wheel& w : car->OtherAddonsManager()->_wheelBlur->wheelBlurRenderers)
            w.blurredWheel->setEnabled(shown);
    }

    std::unique_ptr<OffscreenContext> context;
    SceneRenderer renderer;
    VEKO_CarController* car = nullptr;
    std::shared_ptr<VEKO_Inputs> inputs;
    Object* view = nullptr;
    int width = 320, height = 180;
};

TEST_F(EffectsRenderTest, AHardLaunchAndABrakingSlideLeaveTyreSmokeBehindTheCar) {
    // Full throttle from rest without traction control: the driven wheels spin.
    car->Stability()->TCS = false;
    inputs->throttleInput = 1.0f;
    frames(150);
    EXPECT_GT(smokeParticles(), 0) << "the spinning tyres smoke";
    // Then every wheel locked until the car stops.
    inputs->throttleInput = 0.0f;
    inputs->brakeInput = 1.0f;
    inputs->handbrakeInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return car->Rigid()->velocity().magnitude() < 0.5f; }, 8.0f));
    ASSERT_GT(smokeParticles(), 10) << "the sliding tyres smoke";

    const Vec3 at = car->object().position() - car->object().forward() * 3.0f + Vec3(0, 0.6f, 0);
    const Vec3 eye = car->object().position() - car->object().forward() * 10.0f + car->object().right() * 5.0f +
                     Vec3(0, 3.0f, 0);
    const Image smoky = draw(eye, at);
    if (const char* shot = std::getenv("EFFECTS_SCREENSHOT")) {
        EXPECT_TRUE(smoky.writePng(shot));
    }
    for (ParticleSystem* p : smoke()) p->clear();
    const Image clean = draw(eye, at);
    EXPECT_GT(changed(smoky, clean), smoky.width * smoky.height / 100) << "smoke covers part of the view";
}

TEST_F(EffectsRenderTest, FastWheelsShowTheirBlurAndWheelsAtRestDoNot) {
    auto side = [&] {
        const Vec3 c = car->object().position() + Vec3(0, 0.4f, 0);
        return std::make_pair(c + car->object().right() * -4.5f + Vec3(0, 0.3f, 0), c);
    };
    auto [eye0, at0] = side();
    const Image restDiscs = draw(eye0, at0);
    showBlurDiscs(false);
    const Image restBare = draw(eye0, at0);
    EXPECT_LT(changed(restDiscs, restBare), 5) << "at rest the discs show nothing";
    showBlurDiscs(true);

    inputs->throttleInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return car->speed >= 90.0f; }, 25.0f));
    auto [eye, at] = side();
    const Image blurred = draw(eye, at);
    showBlurDiscs(false);
    const Image bare = draw(eye, at);
    EXPECT_GT(changed(blurred, bare), 150) << "the spinning wheels are covered by their discs";
}

} // namespace
