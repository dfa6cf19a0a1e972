// What a player sees of the effects, drawn offscreen on the demo car: the
// police light bar glows red or blue when switched on, and exhaust smoke
// rises behind a car revving at a standstill. With EFFECTS_SCREENSHOT set,
// a braking slide with the police bar lit is also written there (the
// README's picture).

#include "DemoRenderTest.h"

#include "UI/VEKO_UIManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SirenManager.h"
#include "Upgrades/VEKO_PoliceLights.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Exhaust.h"

#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"

using namespace platform;

namespace {

class LightBarsRenderTest : public game_test::DemoRenderTest {
protected:
    LightBarsRenderTest() : DemoRenderTest("EFFECTS_SCREENSHOT") {}
    void SetUp() override {
        DemoRenderTest::SetUp();
        auto* sirens = dynamic_cast<VEKO_VehicleUpgrade_SirenManager*>(
            car->Customizer()->Manager(VEKO_UpgradeComponent::Slot::Siren));
        ASSERT_NE(sirens, nullptr);
        frames(10);
        sirens->UpgradeWithoutSave(0);
        frames(1);
        police = car->object().getComponentInChildren<VEKO_PoliceLights>(false);
        ASSERT_NE(police, nullptr);
    }
    // Pixels that turned clearly redder or bluer than in the reference.
    static int strobePixels(const Image& image, const Image& reference) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const Color c = image.pixel(x, y), r = reference.pixel(x, y);
                if (c.r - r.r > 0.2f || c.b - r.b > 0.2f) ++n;
            }
        return n;
    }
    Vec3 roof() const { return car->object().position() + Vec3(0, 1.3f, 0); }

    VEKO_PoliceLights* police = nullptr;
};

TEST_F(LightBarsRenderTest, ThePoliceBarGlowsOnlyWhenSwitchedOn) {
    // Only the bar changes between the pictures: no exhaust smoke drifting through.
    auto* exhaust = car->object().getComponentInChildren<VEKO_Exhaust>(true);
    ASSERT_NE(exhaust, nullptr);
    exhaust->setEnabled(false);
    exhaust->particle->stop(true);
    car->Rigid()->setKinematic(true); // the car holds still between the pictures
    frames(25);
    const Vec3 eye = roof() + Vec3(0, 2.5f, -3.5f);
    const Image dark = draw(eye, roof());
    police->SetSiren(SirenMode::On);
    int litMost = 0;
    for (int i = 0; i < 40; ++i) { // 0.8 s: several red flashes
        frames(1);
        litMost = std::max(litMost, strobePixels(draw(eye, roof()), dark));
    }
    police->SetSiren(SirenMode::Off);
    frames(5);
    const int after = strobePixels(draw(eye, roof()), dark);
    EXPECT_GT(litMost, width * height / 400) << "lit " << litMost;
    EXPECT_LT(after, litMost / 10) << "switched off, the bar is dark again";
}

TEST_F(LightBarsRenderTest, ACarRevvingAtAStandstillPuffsExhaustSmoke) {
    auto* exhaust = car->object().getComponentInChildren<VEKO_Exhaust>(true);
    ASSERT_NE(exhaust, nullptr);
    inputs->brakeInput = 1.0f;
    inputs->handbrakeInput = 1.0f;
    inputs->throttleInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return exhaust->particle->particleCount() > 10; }, 4.0f));
    const Vec3 pipe = exhaust->object().position();
    const Vec3 eye = pipe + Vec3(2.5f, 1.2f, -3.0f);
    const Image smoky = draw(eye, pipe + Vec3(0, 0.4f, -0.5f));
    exhaust->particle->clear();
    exhaust->particle->stop(true);
    const Image clean = draw(eye, pipe + Vec3(0, 0.4f, -0.5f));
    int changed = 0;
    for (int y = 0; y < smoky.height; ++y)
        for (int x = 0; x < smoky.width; ++x) {
            const Color a = smoky.pixel(x, y), b = clean.pixel(x, y);
            if (std::abs((a.r + a.g + a.b) - (b.r + b.g + b.b)) > 0.06f) ++changed;
        }
    // The soft puffs change about 300 pixels of this picture; nothing drawn changes none.
    EXPECT_GT(changed, smoky.width * smoky.height / 400) << "changed " << changed;
}

TEST_F(LightBarsRenderTest, ABrakingSlideWithThePoliceBarLit) {
    const char* shot = screenshotPath();
    if (!shot) GTEST_SKIP() << "set EFFECTS_SCREENSHOT to write the picture";
    // Fitted in the loadout, so the HUD shows the police button, and switched on there.
    car->Customizer()->GetLoadout().siren = 0;
    car->Customizer()->Save();
    if (VEKO_UIManager* hud = VEKO_UIManager::Instance()) {
        hud->ShowSirenButton();
        hud->SwitchPoliceLight();
    }
    police = car->object().getComponentInChildren<VEKO_PoliceLights>(false);
    ASSERT_NE(police, nullptr);
    ASSERT_TRUE(police->GetSiren());
    inputs->throttleInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return car->speed >= 60.0f; }, 20.0f));
    inputs->throttleInput = 0.0f;
    inputs->handbrakeInput = 1.0f;
    inputs->steerInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return car->absoluteSpeed() < 20.0f; }, 8.0f));
    inputs->steerInput = 0.0f;
    inputs->throttleInput = 0.4f;
    // A frame with the red strobe lit.
    frames(10);
    ASSERT_FALSE(police->redLights.empty());
    ASSERT_TRUE(runUntil([&] { return police->redLights[0]->intensity > 0.9f; }, 2.0f));
    // This one frame does not draw the minimap's camera (it draws at its own rate), so its corner would be blank.
    if (Object* minimap = runtime->findByName("Minimap", true)) minimap->setActive(false);
    const Vec3 at = car->object().position();
    const Vec3 back = -car->object().forward();
    const Vec3 side = car->object().right();
    EXPECT_TRUE(draw(at + back * 6.5f + side * 3.5f + Vec3(0, 3.2f, 0), at + back * 1.5f).writePng(shot));
}

} // namespace
