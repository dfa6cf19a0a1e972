// The chase camera and its rigs on a scripted car: the car controller is
// switched off so the tests set its speed and pose, the rigid body is
// kinematic so nothing moves unless a test moves it.

#include "GameTest.h"

#include "Camera/VEKO_Camera.h"
#include "Others/VEKO_TrailerController.h"
#include "Camera/VEKO_CinematicCamera.h"
#include "Camera/VEKO_FixedCamera.h"
#include "Camera/VEKO_HoodCamera.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "Base/VEKO_GetBounds.h"

#include "platform/physics/Joints.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

using namespace platform;
using Mode = VEKO_Camera::CameraMode;

namespace {

class CameraTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ground();
        VEKO_SceneManager::Instance();
        car = VEKO::SpawnVKO(Resources::loadTemplate("CityHatch"), Vec3(0, 0.5f, 0), Quat::identity(), false, true,
                             false);
        ASSERT_NE(car, nullptr);
        frames(5);
        car->Rigid()->setKinematic(true);
        car->setEnabled(false); // the test scripts speed and pose from here on
        car->speed = 0.0f;

        Object* rig = runtime->createObject("ChaseCamera");
        Object* lens = runtime->createObject("RenderCamera");
        lens->setParent(rig, false);
        render = lens->addComponent<Camera>();
        camera = rig->addComponent<VEKO_Camera>();
        camera->TPSShake = false; // exact positions below
        frames(1);
    }

    // Frames at 50 Hz with the car held at a scripted speed (km/h).
    void drive(float kmh, int count) {
        for (int i = 0; i < count; ++i) {
            car->speed = kmh;
            frames(1);
        }
    }

    // The authored cars carry hood and wheel mounts; some tests want a car without.
    void removeMounts() {
        // The hood mount sits on the leaning body, wherever the lean put it.
        if (auto* hood = car->object().getComponentInChildren<VEKO_HoodCamera>(true))
            runtime->destroyImmediate(&hood->object());
        if (Object* mount = car->object().find("WheelCamera")) runtime->destroyImmediate(mount);
    }

    VEKO_CarController* car = nullptr;
    VEKO_Camera* camera = nullptr;
    Camera* render = nullptr;
};

TEST_F(CameraTest, TheSceneManagerHandsThePlayerCarToTheCameraWhenItAppears) {
    EXPECT_EQ(VEKO_SceneManager::Instance()->activePlayerCamera.get(), camera);
    EXPECT_EQ(camera->TargetCar(), car);
    EXPECT_NE(camera->pivot.get(), nullptr);
    EXPECT_EQ(render->object().parent(), camera->pivot.get());
}

struct FovCase {
    float kmh;
    float expected; // degrees
};

class ChaseFieldOfView : public CameraTest, public ::testing::WithParamInterface<FovCase> {};

TEST_P(ChaseFieldOfView, WidensWithSpeedUpTo260) {
    drive(GetParam().kmh, 3);
    EXPECT_NEAR(camera->targetFieldOfView, GetParam().expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Tps2, ChaseFieldOfView,
                         ::testing::Values(FovCase{0, 40}, FovCase{130, 50}, FovCase{-130, 50}, FovCase{260, 60},
                                           FovCase{400, 60}));

TEST_F(CameraTest, TheCycleSkipsMissingMountsAndFallsBackFromTheTrailerViewToAVisibleChange) {
    removeMounts();
    std::vector<Mode> seen;
    for (int press = 0; press < 5; ++press) {
        camera->ChangeCamera();
        drive(0, 1);
        seen.push_back(camera->cameraMode);
    }
    // No hood or wheel mount, no trailer: TRUCKTRAILER falls back to TPS in the
    // same update, and the next press moves on instead of showing TPS again.
    EXPECT_EQ(seen, (std::vector<Mode>{Mode::FIXED, Mode::CINEMATIC, Mode::TPS, Mode::FIXED, Mode::CINEMATIC}));
}

TEST_F(CameraTest, EveryPressOfTheCycleChangesTheView) {
    // A wall ahead hides the car from the cinematic rig ten metres in front: that view falls back.
    Object* wall = runtime->createObject("Wall");
    wall->setPosition(Vec3(0, 1, 5));
    wall->addComponent<BoxCollider>()->size = Vec3(10, 6, 0.5f);
    std::vector<Mode> seen{camera->cameraMode};
    for (int press = 0; press < 8; ++press) {
        camera->ChangeCamera();
        drive(0, 3);
        seen.push_back(camera->cameraMode);
    }
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]) << "press " << i << " left the view as it was";
}

TEST_F(CameraTest, TheFirstFourPressesVisitTheTrailerView) {
    removeMounts();
    std::vector<Mode> seen;
    for (int press = 0; press < 3; ++press) {
        camera->ChangeCamera();
        seen.push_back(camera->cameraMode);
        drive(0, 1);
    }
    seen.push_back(camera->cameraMode); // after the update: no trailer, back to TPS
    EXPECT_EQ(seen, (std::vector<Mode>{Mode::FIXED, Mode::CINEMATIC, Mode::TRUCKTRAILER, Mode::TPS}));
}

TEST_F(CameraTest, WithMountsTheCycleVisitsTheHoodAndWheelViewsAndCarriesTheCameraOnThem) {
    camera->ChangeCamera();
    drive(0, 1);
    EXPECT_EQ(camera->cameraMode, Mode::FPS);
    const auto* hood = car->object().getComponentInChildren<VEKO_HoodCamera>(true);
    ASSERT_NE(hood, nullptr);
    EXPECT_EQ(camera->object().parent(), &hood->object());
    camera->ChangeCamera();
    drive(0, 1);
    EXPECT_EQ(camera->cameraMode, Mode::WHEEL);
    EXPECT_EQ(camera->object().parent(), car->object().find("WheelCamera"));
    camera->ChangeCamera();
    drive(0, 1);
    EXPECT_EQ(camera->cameraMode, Mode::FIXED);
}

TEST_F(CameraTest, AWallBetweenCarAndCameraPullsTheCameraInFrontOfIt) {
    drive(0, 150); // settle behind the car (looking along +z)
    const Vec3 behind = camera->object().position();
    ASSERT_LT(behind.z, -3.0f);

    Object* wall = runtime->createObject("Wall");
    wall->setPosition(Vec3(0, 1, -3.5f));
    wall->addComponent<BoxCollider>()->size = Vec3(10, 6, 0.5f);
    drive(0, 2);
    // The wall's near face is at z = -3.25; the camera stops 0.2 m in front of it.
    EXPECT_NEAR(camera->occluded.z, -3.05f, 0.03f);
    EXPECT_NEAR(camera->object().position().z, -3.05f, 0.03f);
}

TEST_F(CameraTest, TriggersAndTheCarsOwnPartsDoNotOcclude) {
    drive(0, 150);
    Object* zone = runtime->createObject("Zone");
    zone->setPosition(Vec3(0, 1, -3.5f));
    auto* box = zone->addComponent<BoxCollider>();
    box->size = Vec3(10, 6, 0.5f);
    box->setTrigger(true);
    drive(0, 2);
    EXPECT_EQ(camera->occluded, Vec3::zero());
    // A collider of the car on a layer outside the vehicle layers is still the car's own.
    Object* part = runtime->activeScene().createObject("Spoiler", &car->object());
    part->setLayer(0);
    part->setLocalPosition(Vec3(0, 0.8f, -2.3f)); // a plate just behind the body
    part->addComponent<BoxCollider>()->size = Vec3(1.6f, 2.0f, 0.1f);
    EXPECT_EQ(camera->Occluding(car->CenterPosition(), car->transform().position() + Vec3(0, 1.2f, -6.0f)), Vec3::zero());
    // From the car's centre through its own body: nothing.
    EXPECT_EQ(camera->Occluding(car->CenterPosition(), car->transform().position() + Vec3(0, 0, 2.5f)), Vec3::zero());
}

TEST_F(CameraTest, OrbitSwingsBackTwoSecondsAfterTheLastMoveOnlyWhileDriving) {
    // Facing east, so an orbit that starts from the view's own yaw is non-zero.
    car->transform().setRotation(Quat::euler(0, 90, 0));
    drive(0, 150);
    camera->OnDrag(Vec2(100, 0)); // 100 px at the default speed: 10 degrees
    EXPECT_NEAR(camera->orbitX, 10.0f, 1e-4f);

    drive(0, 150); // 3 s standing still: stays orbited
    EXPECT_NE(camera->orbitX, 0.0f);

    drive(20, 90); // 1.8 s at 20 km/h: the timer was already out, back at once
    EXPECT_EQ(camera->orbitX, 0.0f);
    EXPECT_EQ(camera->orbitY, 0.0f);
}

TEST_F(CameraTest, OrbitPitchStopsAtItsLimitsBothWays) {
    drive(0, 10);
    struct Case {
        float drag; // px, up on screen
        float pitch;
    };
    for (const Case c : {Case{-100000, camera->maxOrbitY}, Case{100000, camera->minOrbitY}}) {
        camera->OnDrag(Vec2(0, c.drag));
        EXPECT_FLOAT_EQ(camera->orbitY, c.pitch) << c.drag;
        drive(0, 2);
        EXPECT_FLOAT_EQ(camera->orbitY, c.pitch) << "after a frame, " << c.drag;
    }
}

TEST_F(CameraTest, ReversingTurnsTheChaseViewsToLookWhereTheCarGoes) {
    camera->TPSFreeFall = false; // the scripted car is not on its wheels
    struct Case {
        const char* view;
        VEKO_Camera::TPSMode mode;
    };
    for (const Case c : {Case{"TPS1", VEKO_Camera::TPSMode::TPS1}, Case{"TPS2", VEKO_Camera::TPSMode::TPS2}}) {
        SCOPED_TRACE(c.view);
        camera->tPSMode = c.mode;
        car->direction = 1;
        drive(10, 150);
        EXPECT_GT(Vec3::dot(camera->object().forward(), car->transform().forward()), 0.9f);
        for (int i = 0; i < 250; ++i) { // rolling back in reverse
            car->direction = -1;
            drive(-10, 1);
        }
        EXPECT_GT(camera->object().position().z, car->transform().position().z) << "the view does not turn round";
        EXPECT_LT(Vec3::dot(camera->object().forward(), car->transform().forward()), -0.9f);
        car->direction = 1;
    }
}

// With a trailer hitched the trailer view takes over the chase view; backing
// up, it turns round to look where the car and trailer go, as the chase views do.
TEST_F(CameraTest, ReversingTurnsTheTrailerViewToo) {
    VEKO_CarController* pickup = VEKO::SpawnVKO(Resources::loadTemplate("RanchPickup"), Vec3(20, 0.5f, 0),
                                                Quat::identity(), false, true, false);
    ASSERT_NE(pickup, nullptr);
    frames(5);
    pickup->Rigid()->setKinematic(true);
    pickup->setEnabled(false);
    const Object* prototype = Resources::loadTemplate("CargoTrailer");
    ASSERT_NE(prototype, nullptr);
    Object* t = instantiate(*prototype, Vec3(20, 0.5f, -6.0f), Quat::identity());
    VEKO_TrailerController* trailer = t->getComponent<VEKO_TrailerController>();
    ASSERT_NE(trailer, nullptr);
    frames(60); // the start-up unhitch cooldown runs out
    ASSERT_TRUE(trailer->AttachTrailer(pickup));
    ASSERT_EQ(pickup->ConnectedTrailer(), trailer);
    camera->TPSFreeFall = false;
    camera->SetTarget(pickup);
    camera->tPSMode = VEKO_Camera::TPSMode::TPS2;
    pickup->direction = 1;
    for (int i = 0; i < 150; ++i) {
        pickup->speed = 10.0f;
        frames(1);
    }
    ASSERT_EQ(camera->cameraMode, Mode::TRUCKTRAILER);
    EXPECT_GT(Vec3::dot(camera->object().forward(), pickup->transform().forward()), 0.9f);
    for (int i = 0; i < 250; ++i) { // backing up
        pickup->direction = -1;
        pickup->speed = -10.0f;
        frames(1);
    }
    EXPECT_EQ(camera->cameraMode, Mode::TRUCKTRAILER);
    EXPECT_LT(Vec3::dot(camera->object().forward(), pickup->transform().forward()), -0.9f)
        << "the trailer view does not turn round";
}

TEST_F(CameraTest, OrbitWhileDrivingWaitsTwoSeconds) {
    drive(20, 10);
    camera->OnDrag(Vec2(0, -100));
    drive(20, 95); // 1.9 s
    EXPECT_NE(camera->orbitY, 0.0f);
    drive(20, 10);
    EXPECT_EQ(camera->orbitY, 0.0f);
}

TEST_F(CameraTest, TopViewSizeAndLeadGrowWithSpeed) {
    camera->useTopCameraMode = true;
    camera->useOrthoForTopCamera = true;
    camera->ChangeCamera(Mode::TOP);
    drive(0, 2);
    EXPECT_NEAR(camera->targetFieldOfView, 10.0f, 1e-4f);
    drive(100, 200);
    EXPECT_TRUE(render->orthographic());
    EXPECT_NEAR(camera->targetFieldOfView, 20.0f, 1e-4f);
    EXPECT_NEAR(render->orthographicSize(), 20.0f, 0.01f);
    EXPECT_NEAR(camera->topCameraDistanceOffset, 10.0f, 1e-4f);
    EXPECT_NEAR(camera->pivot->localPosition().z, -100.0f, 1e-4f);
}

struct RerigCase {
    Mode mode;
    float fov; // degrees, set at once
};

class Rerig : public CameraTest, public ::testing::WithParamInterface<RerigCase> {};

TEST_P(Rerig, SetsTheFieldOfViewOfTheMode) {
    camera->cameraMode = GetParam().mode;
    camera->ResetCamera();
    EXPECT_NEAR(camera->targetFieldOfView, GetParam().fov, 1e-4f);
    EXPECT_NEAR(render->fieldOfView(), GetParam().fov, 1e-4f);
    EXPECT_FALSE(render->orthographic());
}

INSTANTIATE_TEST_SUITE_P(Modes, Rerig,
                         ::testing::Values(RerigCase{Mode::TPS, 40}, RerigCase{Mode::FPS, 60},
                                           RerigCase{Mode::WHEEL, 60}, RerigCase{Mode::FIXED, 60},
                                           RerigCase{Mode::CINEMATIC, 30}, RerigCase{Mode::TOP, 10},
                                           RerigCase{Mode::TRUCKTRAILER, 40}));

TEST_F(CameraTest, RerigOnTheFixedRigParentsTheCameraAndLetsTheRigTrack) {
    camera->cameraMode = Mode::FIXED;
    camera->ResetCamera();
    VEKO_FixedCamera* fixed = VEKO_FixedCamera::Instance();
    EXPECT_EQ(camera->object().parent(), &fixed->object());
    EXPECT_TRUE(fixed->canTrackNow);
    camera->cameraMode = Mode::TPS;
    camera->ResetCamera();
    EXPECT_FALSE(fixed->canTrackNow);
    EXPECT_EQ(camera->object().parent(), nullptr);
}

TEST_F(CameraTest, AutoFocusEndsExactlyOnTheCarsSizeAfterTwoSeconds) {
    camera->SetTarget(car);
    const float e = VEKO_GetBounds::MaxBoundsExtent(car->object());
    ASSERT_GT(e, 0.5f);
    drive(0, 50); // 1.0 s: half-way in time, half-way by the smoothstep
    const float midDistance = camera->TPSDistance;
    EXPECT_GT(midDistance, std::min(6.5f, 2.75f * e));
    EXPECT_LT(midDistance, std::max(6.5f, 2.75f * e));
    drive(0, 51);
    EXPECT_FLOAT_EQ(camera->TPSDistance, 2.75f * e);
    EXPECT_FLOAT_EQ(camera->TPSHeight, 0.65f * e);
}

TEST_F(CameraTest, TiltStaysWithinItsMaximumAtAnyLateralSpeed) {
    car->Rigid()->setKinematic(false);
    car->Rigid()->setVelocity(Vec3(80, 0, 0)); // sliding sideways, far past the clamp
    car->speed = 0;
    frames(1);
    EXPECT_LE(std::fabs(camera->TPSTiltAngle), 15.0f * 10.0f * 0.04f + 1e-4f);
    EXPECT_GT(std::fabs(camera->TPSTiltAngle), 0.0f);
}

TEST_F(CameraTest, LookBackInTps1NeverDividesByZero) {
    camera->tPSMode = VEKO_Camera::TPSMode::TPS1;
    camera->TPSRotationDamping = 1.5f; // 1 - damping would run backwards
    VEKO_InputManager::OnLookBackCamera.raise(true);
    drive(30, 100);
    const Vec3 p = camera->object().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // Looking back: the camera sits ahead of the car, facing it.
    EXPECT_GT(p.z, car->transform().position().z + 3.0f);
}

TEST_F(CameraTest, TheCameraFreezesWhileTheGameIsPaused) {
    drive(50, 20);
    const Vec3 before = camera->object().position();
    Time::setTimeScale(0.0f);
    car->transform().setPosition(car->transform().position() + Vec3(5, 0, 0));
    drive(50, 20);
    EXPECT_EQ(camera->object().position(), before);
    Time::setTimeScale(1.0f);
}

// ---- rigs ------------------------------------------------------------------------

class FixedRigTest : public CameraTest {
protected:
    VEKO_FixedCamera* rigAt(const Vec3& position) {
        camera->ChangeCamera(Mode::FIXED);
        frames(1); // the camera re-rigs onto the fixed rig
        VEKO_FixedCamera* fixed = VEKO_FixedCamera::Instance();
        fixed->object().setPosition(position);
        return fixed;
    }
};

TEST_F(FixedRigTest, FieldOfViewNarrowsWithDistance) {
    VEKO_FixedCamera* fixed = rigAt(car->transform().position() + Vec3(0, 0, 4.99f));
    frames(1);
    EXPECT_NEAR(camera->targetFieldOfView, 70.0f + (20.0f - 70.0f) * 1.5f * fixed->distance / 50.0f, 1e-3f);
    fixed->object().setPosition(car->transform().position() + Vec3(0, 0, 40));
    frames(1);
    EXPECT_NEAR(camera->targetFieldOfView, 20.0f, 1e-3f);
}

TEST_F(FixedRigTest, PastFiftyMetresTheRigJumpsAheadOfTheCar) {
    VEKO_FixedCamera* fixed = rigAt(car->transform().position() + Vec3(0, 0, -60));
    frames(1);
    const Vec3 offset = fixed->object().position() - car->transform().position();
    // Open road ahead: 45 m along a heading at most 15 degrees off, 2.5-7.5 m up.
    const Vec3 flat(offset.x, 0, offset.z);
    EXPECT_NEAR(flat.magnitude(), 45.0f, 0.05f);
    EXPECT_LE(std::fabs(std::atan2(flat.x, flat.z)) * math::RAD2DEG, 15.0f + 1e-3f);
    EXPECT_GE(offset.y, 2.5f - 1e-3f);
    EXPECT_LE(offset.y, 7.5f + 1e-3f);
}

TEST_F(CameraTest, TheCinematicRigStaysTenMetresAheadFacingTheCar) {
    VEKO_CinematicCamera* rig = VEKO_CinematicCamera::Instance();
    for (int i = 0; i < 200; ++i) frames(1);
    const Vec3 offset = rig->object().position() - car->transform().position();
    EXPECT_NEAR(offset.magnitude(), 10.0f, 0.01f);
    EXPECT_GT(offset.z, 9.9f);
    EXPECT_NE(rig->Pivot(), nullptr);
}

TEST_F(CameraTest, AHoodMountWithAnUnconnectedJointAndNoCarIsStripped) {
    Object* mount = runtime->createObject("HoodMount");
    mount->addComponent<Rigidbody>();
    mount->addComponent<ConfigurableJoint>();
    mount->addComponent<VEKO_HoodCamera>();
    frames(2);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Hood camera on HoodMount has a ConfigurableJoint with no connected body. "
                                              "Removing joint and rigidbody."));
    EXPECT_EQ(mount->getComponent<ConfigurableJoint>(), nullptr);
    EXPECT_EQ(mount->getComponent<Rigidbody>(), nullptr);
}

} // namespace

namespace {

TEST_F(CameraTest, PointerMovementOrbitsOnlyWhileTheHoldActionIsHeld) {
    car->transform().setRotation(Quat::euler(0, 90, 0));
    drive(0, 100);
    auto record = std::make_shared<VEKO_Inputs>();
    record->mouseInput = Vec2(3, 0);
    VEKO_InputManager::Instance()->OverrideInputs(record);
    drive(0, 1);
    EXPECT_EQ(camera->orbitX, 0.0f);
    VEKO_InputManager::OnHoldOrbitCamera.raise(true);
    drive(0, 1);
    EXPECT_NE(camera->orbitX, 0.0f);
}

} // namespace
