// The car's effects as the player sees them, drawn offscreen on the demo
// ground: a hard launch and a braking slide leave tyre smoke behind the
// car, and fast wheels show their blur discs while wheels at rest show
// none. With EFFECTS_SCREENSHOT set the smoke picture is also written there.

#include "DemoRenderTest.h"

#include "Vehicle/VEKO_Lod.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelBlur.h"
#include "Vehicle/VEKO_WheelSlipParticles.h"

#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

using namespace platform;

namespace {

class EffectsRenderTest : public game_test::DemoRenderTest {
protected:
    EffectsRenderTest() : DemoRenderTest("EFFECTS_SCREENSHOT") {}
    void SetUp() override {
        DemoRenderTest::SetUp();
        // The test's own camera stands in for the chase camera, which then
        // stays behind: the car must not switch itself to a far level.
        car->LOD()->forceToFirstLevel = true;
        ASSERT_TRUE(runUntil([&] { return car->engineRPM > 500.0f; }, 5.0f)) << "the engine runs";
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
    if (const char* shot = screenshotPath()) {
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
