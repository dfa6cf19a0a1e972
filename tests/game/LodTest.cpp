// Distance level of detail on the authored CityHatch: the bands from the
// LOD factor, what each band switches off, and the held levels.

#include "GameTest.h"

#include "Vehicle/VEKO_AeroDynamics.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_Lod.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelBlur.h"
#include "Vehicle/VEKO_WheelCollider.h"
#include "Vehicle/VEKO_WheelSlipParticles.h"

#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"

using namespace platform;

namespace {

// Places a camera at chosen distances from a car standing on the ground, then reads back the level
// and which of the car's modules are on. SetUp fetches the car and its VEKO_Lod and runs one frame
// before a test makes its camera. After that cameraAt moves the camera and runs frames, and the
// tests compare currentLODLevel and state() with tables of expected values. The band limits are
// checked separately through LevelAt, which needs no camera.
class LodTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        car = carOnGround();
        ASSERT_NE(car, nullptr);
        lod = car->LOD();
        ASSERT_NE(lod, nullptr);
        runtime->tick(0.02f);
    }
    // The scene's main camera, d metres ahead of the car.
    void cameraAt(float d) {
        // Made on the first call and reused, so repeated moves within a test never leave two main
        // cameras.
        if (!camera) {
            camera = runtime->createObject("MainCamera");
            camera->setTag("MainCamera");
        }
        // The offset runs along world z from the object that carries VEKO_Lod, so the distance is
        // exactly d when the frames start.
        camera->setPosition(lod->object().position() + Vec3(0, 0, d));
        runtime->tick(0.02f);
        runtime->tick(0.02f);
    }
    struct State {
        bool align, skid, lights, lamps, audio, aero, stability, damage, particles, blur;
        bool operator==(const State&) const = default;
    };
    State state() {
        State s{};
        // The first wheel stands for the others here; a wheel that differs from it would go
        // unnoticed.
        VEKO_WheelCollider* w = car->AllWheelColliders().front().get();
        s.align = w->alignWheels;
        s.skid = w->drawSkid;
        s.lights = car->Lights()->enabled();
        // Starts false for an empty lamp list, so a car without lamps can't pass as lit. One
        // disabled lamp is enough to make it false.
        s.lamps = !car->Lights()->lights.empty();
        for (const auto& lamp : car->Lights()->lights) s.lamps = s.lamps && lamp->enabled();
        s.audio = car->Audio()->enabled();
        s.aero = car->AeroDynamics()->enabled();
        s.stability = car->Stability()->enabled();
        s.damage = car->Damage()->enabled();
        s.particles = car->Particles()->enabled();
        s.blur = car->OtherAddonsManager()->_wheelBlur->enabled();
        return s;
    }

    VEKO_CarController* car = nullptr;
    VEKO_Lod* lod = nullptr;
    Object* camera = nullptr;
};

TEST_F(LodTest, TheFactorScalesTheBands) {
    struct Case {
        float lodFactor, factor;
        float bandEnds[3]; // m
    } cases[] = {{0.1f, 0.5f, {25, 30, 37.5f}}, {-3.0f, 0.5f, {25, 30, 37.5f}}, {0.8f, 1.2778f, {63.89f, 76.67f, 95.83f}},
                 {1.0f, 1.5f, {75, 90, 112.5f}}, {4.0f, 1.5f, {75, 90, 112.5f}}};
    for (const Case& c : cases) {
        lod->lodFactor = c.lodFactor;
        EXPECT_NEAR(lod->LODFactor(), c.factor, 1e-4f) << c.lodFactor;
        for (int band = 0; band < 3; ++band) {
            EXPECT_EQ(lod->LevelAt(c.bandEnds[band] - 0.02f), band) << c.lodFactor << " band " << band;
            EXPECT_EQ(lod->LevelAt(c.bandEnds[band] + 0.02f), band + 1) << c.lodFactor << " band " << band;
        }
    }
}

TEST_F(LodTest, EachBandSwitchesItsModules) {
    const State all{true, true, true, true, true, true, true, true, true, true};
    // The fifth flag is audio, the one module that stays on in level 1.
    const State near{false, false, false, false, true, false, false, false, false, false};
    const State none{};
    EXPECT_EQ(state(), all) << "no camera: level 0";
    EXPECT_EQ(lod->currentLODLevel, 0);
    struct Case {
        float distance;
        int level;
        // The distances fit the bands of lodFactor 0.8: 70 m lies between 63.89 and 76.67. The
        // rows jump both ways and skip levels, so modules must also come back on when the car is
        // near again.
        State state;
    } cases[] = {{10, 0, all}, {70, 1, near}, {80, 2, none}, {120, 3, none}, {30, 0, all}, {90, 2, none}, {20, 0, all}};
    for (const Case& c : cases) {
        cameraAt(c.distance);
        EXPECT_EQ(lod->currentLODLevel, c.level) << c.distance << " m";
        EXPECT_EQ(state(), c.state) << c.distance << " m";
    }
}

TEST_F(LodTest, AFarCarStopsSmokingAndItsLampsGiveNoLight) {
    car->Lights()->lowBeamHeadlights = true;
    runtime->tick(0.02f);
    runtime->tick(0.5f);
    VEKO_Light* head = car->Lights()->Headlights().front();
    ASSERT_GT(head->GetLight()->intensity, 0.0f);
    VEKO_Particles::WheelParticles& row = car->Particles()->wheelParticles.front();
    // Smoke is started by hand, so the check below sees level 1 stop a running emission and not
    // one that was off anyway.
    row.EnableParticleByIndex(1, 1.0f, 100.0f);
    ASSERT_TRUE(row.allWheelParticles[1]->WheelParticles()->emission.enabled);

    cameraAt(70);
    EXPECT_FALSE(row.allWheelParticles[1]->WheelParticles()->emission.enabled);
    // Checked right after cameraAt's two short frames, so the lamp has to go dark at once and may
    // not fade slowly.
    EXPECT_EQ(head->GetLight()->intensity, 0.0f);
    runtime->tick(0.5f);
    EXPECT_EQ(head->GetLight()->intensity, 0.0f) << "stays dark while far";
    cameraAt(5);
    runtime->tick(0.5f);
    EXPECT_GT(head->GetLight()->intensity, 0.0f) << "lit again when near";
}

TEST_F(LodTest, HeldLevelsIgnoreTheDistance) {
    lod->forceToLatestLevel = true;
    cameraAt(5);
    // Held at 2 and not 3, although LevelAt can return 3 for a distant car.
    EXPECT_EQ(lod->currentLODLevel, 2);
    EXPECT_FALSE(car->Audio()->enabled());
    lod->forceToFirstLevel = true; // wins over the latest level
    cameraAt(200);
    EXPECT_EQ(lod->currentLODLevel, 0);
    EXPECT_TRUE(car->Audio()->enabled());
    EXPECT_TRUE(car->Particles()->enabled());
}

TEST_F(LodTest, ReenablingStartsAgainFromLevelZero) {
    cameraAt(120);
    ASSERT_EQ(lod->currentLODLevel, 3);
    lod->setEnabled(false);
    lod->setEnabled(true);
    // No frame has run since the switch, so the level and the modules must be reset by enabling
    // itself.
    EXPECT_EQ(lod->currentLODLevel, 0);
    EXPECT_TRUE(car->Damage()->enabled());
    runtime->tick(0.02f);
    EXPECT_EQ(lod->currentLODLevel, 3) << "the next frame measures again";
    EXPECT_FALSE(car->Damage()->enabled());
}

} // namespace
