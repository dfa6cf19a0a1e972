// The trailer on the real physics: hitching through the attachers, the
// cooldown, who may detach, free-rolling and parked wheels, the jack-knife
// push, and the pickup towing it round a corner and backing it up.

#include "AITestSupport.h"

#include "Base/VEKO_GetBounds.h"
#include "Camera/VEKO_Camera.h"

#include "Others/VEKO_TrailerAttacher.h"
#include "Others/VEKO_TrailerController.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/physics/Joints.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace ai_test;
using platform::Object;
using platform::Vec3;

class TrailerTest : public AITest {
protected:
    // A pickup at the origin facing +z and the trailer right behind it, tongue to the hitch.
    void SetUp() override {
        AITest::SetUp();
        navGround();
        pickup = spawn("RanchPickup", Vec3(0, 0.5f, 0));
        ASSERT_NE(pickup, nullptr);
        attacher = pickup->OtherAddonsManager()->TrailAttacher();
        ASSERT_NE(attacher, nullptr);
        const Object* prototype = platform::Resources::loadTemplate("CargoTrailer");
        ASSERT_NE(prototype, nullptr);
        Object* t = platform::instantiate(*prototype, Vec3(0, 0.5f, -10.0f), platform::Quat::identity());
        trailer = t->getComponent<VEKO_TrailerController>();
        ASSERT_NE(trailer, nullptr);
        frames(60, kStep); // settle; the start-up unhitch cooldown runs out
    }
    // Puts the trailer's tongue onto the car's hitch and lets the triggers meet.
    void bringTogether() {
        const Vec3 hitch = attacher->object().position();
        const Vec3 tongue = trailer->attacher->object().position();
        Object& t = trailer->object();
        t.setPosition(t.position() + Vec3(hitch.x - tongue.x, 0, hitch.z - tongue.z));
        trailer->Rigid()->setVelocity(Vec3::zero());
        frames(3, kStep);
    }
    void pullApart() {
        Object& t = trailer->object();
        t.setPosition(t.position() + Vec3(0, 0, -8));
        frames(3, kStep);
    }

    VEKO_CarController* pickup = nullptr;
    VEKO_TrailerAttacher* attacher = nullptr;
    VEKO_TrailerController* trailer = nullptr;
};

TEST_F(TrailerTest, TouchingAttachersHitchAndTheCooldownRefusesAQuickRehitch) {
    ASSERT_FALSE(trailer->attached);
    EXPECT_TRUE(trailer->legs->activeSelf());
    bringTogether();
    ASSERT_TRUE(trailer->attached);
    EXPECT_EQ(trailer->carController.get(), pickup);
    EXPECT_EQ(attacher->attachedTrailer.get(), trailer);
    EXPECT_EQ(pickup->ConnectedTrailer(), trailer);
    EXPECT_FALSE(trailer->legs->activeSelf());

    trailer->DetachTrailer();
    EXPECT_FALSE(trailer->attached);
    EXPECT_EQ(attacher->attachedTrailer.get(), nullptr);
    EXPECT_TRUE(trailer->legs->activeSelf());

    pullApart();
    bringTogether(); // well within 1 s of the detach
    EXPECT_FALSE(trailer->attached);
    EXPECT_EQ(attacher->attachedTrailer.get(), nullptr) << "a refused hitch is not recorded";

    pullApart();
    frames(50, kStep);
    bringTogether();
    EXPECT_TRUE(trailer->attached);
    EXPECT_EQ(attacher->attachedTrailer.get(), trailer);
}

TEST_F(TrailerTest, AnotherCarTouchingATowedTrailerCannotDetachIt) {
    bringTogether();
    ASSERT_TRUE(trailer->attached);
    VEKO_CarController* other = spawn("RanchPickup", Vec3(20, 0.5f, 0));
    ASSERT_NE(other, nullptr);
    VEKO_TrailerAttacher* otherAttacher = other->OtherAddonsManager()->TrailAttacher();
    ASSERT_NE(otherAttacher, nullptr);
    frames(60, kStep);
    // The other car's hitch sweeps over the towed trailer's tongue.
    Object& o = other->object();
    const Vec3 tongue = trailer->attacher->object().position();
    const Vec3 offset = otherAttacher->object().position() - o.position();
    o.setPosition(Vec3(tongue.x - offset.x, o.position().y, tongue.z - offset.z + 0.1f));
    frames(2, kStep);
    EXPECT_EQ(otherAttacher->attachedTrailer.get(), nullptr);
    EXPECT_EQ(other->ConnectedTrailer(), nullptr);
    EXPECT_EQ(trailer->carController.get(), pickup);
    EXPECT_TRUE(trailer->attached);
}

TEST_F(TrailerTest, TowedWheelsRollFreeAndAnUnhitchedTrailerIsParked) {
    bringTogether();
    ASSERT_TRUE(trailer->attached);
    frames(2, kStep);
    for (const auto& wheel : trailer->trailerWheels) {
        EXPECT_EQ(wheel.wheelCollider->motorTorque, 0.0f) << "no drive of its own";
        EXPECT_EQ(wheel.wheelCollider->brakeTorque, 0.0f);
    }
    trailer->DetachTrailer();
    frames(2, kStep);
    for (const auto& wheel : trailer->trailerWheels) {
        EXPECT_EQ(wheel.wheelCollider->motorTorque, 0.0f);
        EXPECT_EQ(wheel.wheelCollider->brakeTorque, VEKO_TrailerController::kParkedBrakeTorque);
    }
    const float timer = trailer->timer;
    trailer->DetachTrailer();
    EXPECT_EQ(trailer->timer, timer) << "detaching an unhitched trailer changes nothing";
}

TEST_F(TrailerTest, JackKnifePushOpposesTheSwingPastTheLimit) {
    struct Row {
        float swing, acceleration;
    };
    for (const Row r : {Row{100, -50}, Row{-100, 50}, Row{90, 0}, Row{-45, 0}, Row{135, -225}})
        EXPECT_FLOAT_EQ(VEKO_TrailerController::JackKnifeAcceleration(r.swing, 90.0f), r.acceleration) << r.swing;

    bringTogether();
    ASSERT_TRUE(trailer->attached);
    EXPECT_NEAR(trailer->SwingAngle(), 0.0f, 2.0f);
    // Swung past a tight limit and spinning further: the step slows the spin.
    trailer->maxAngle = 0.5f;
    trailer->object().setRotation(platform::Quat::euler(0, 10, 0));
    trailer->Rigid()->setAngularVelocity(Vec3(0, 1, 0));
    frames(3, kStep);
    EXPECT_LT(trailer->Rigid()->angularVelocity().y, 0.9f);
}

TEST_F(TrailerTest, ASteeringAxleFollowsItsSlipAndShiftsItsWheelsAlongTheArc) {
    for (auto& wheel : trailer->trailerWheels) wheel.steering = true;
    const Vec3 restLeft = trailer->trailerWheels[0].wheelCollider->object().localPosition();
    frames(10, kStep);
    ASSERT_TRUE(trailer->isSleeping);
    EXPECT_EQ(trailer->trailerWheels[0].wheelCollider->steerAngle, 0.0f) << "at rest nothing moves";
    EXPECT_EQ(trailer->trailerWheels[0].wheelCollider->object().localPosition(), restLeft);

    // Rolling forward while sliding to the right.
    bool steered = false;
    for (int i = 0; i < 40 && !steered; ++i) {
        trailer->Rigid()->setVelocity(Vec3(1.5f, 0, 4));
        frames(1, kStep);
        steered = std::fabs(trailer->trailerWheels[0].wheelCollider->steerAngle) > 1.0f;
    }
    ASSERT_TRUE(steered);
    for (const auto& wheel : trailer->trailerWheels) {
        const float a = wheel.wheelCollider->steerAngle;
        EXPECT_GT(a, 0.0f) << "steers with the slide";
        EXPECT_LE(a, wheel.maxSteerAngle);
        const Vec3& rest = wheel.localPosition;
        const Vec3 now = wheel.wheelCollider->object().localPosition();
        EXPECT_NEAR(now.x, rest.x - 0.01f * a, 1e-4f);
        EXPECT_NEAR(now.z, rest.x >= 0.0f ? rest.z - 0.015f * a : rest.z + 0.015f * a, 1e-4f);
    }
}

TEST_F(TrailerTest, PickupTowsTheTrailerRoundACornerAndBacksItUp) {
    bringTogether();
    ASSERT_TRUE(trailer->attached);
    // Sixty metres north, then a right-angle turn east.
    loop({Vec3(0, 0, 30), Vec3(0, 0, 60), Vec3(10, 0, 70), Vec3(40, 0, 72), Vec3(90, 0, 72), Vec3(200, 0, 72)});
    VEKO_AI* ai = addAI(*pickup, VEKO_AI::BehaviourType::FollowWaypoints);
    ai->waypointReachThreshold = 10.0f;
    float worstSwing = 0.0f;
    const bool turned = runUntil(
        [&] {
            worstSwing = std::max(worstSwing, std::fabs(trailer->SwingAngle()));
            return pickup->object().position().x > 60.0f;
        },
        60.0f);
    ASSERT_TRUE(turned) << "pickup at " << pickup->object().position().x << ", " << pickup->object().position().z;
    EXPECT_TRUE(trailer->attached);
    EXPECT_LT(worstSwing, trailer->maxAngle);
    // The trailer follows round: it heads east too.
    EXPECT_GT(trailer->object().forward().x, 0.9f);
    EXPECT_GT(trailer->object().position().x, 45.0f);

    // Stop, then back up a few metres: the brake held at a standstill engages reverse.
    ai->setEnabled(false);
    auto record = std::make_shared<VEKO_Inputs>();
    VEKO_Input* input = pickup->Inputs();
    pickup->externalControl = true;
    record->brakeInput = 1.0f;
    const bool stopped = runUntil(
        [&] {
            input->OverrideInputs(record);
            return std::fabs(pickup->speed) < 0.5f;
        },
        20.0f);
    ASSERT_TRUE(stopped);
    const Vec3 stop = pickup->object().position();
    const bool backed = runUntil(
        [&] {
            input->OverrideInputs(record);
            worstSwing = std::max(worstSwing, std::fabs(trailer->SwingAngle()));
            return Vec3::distance(pickup->object().position(), stop) > 5.0f;
        },
        20.0f);
    ASSERT_TRUE(backed) << "speed " << pickup->speed << " gear " << pickup->currentGear;
    EXPECT_LT(pickup->object().position().x, stop.x) << "backwards, west";
    EXPECT_LT(worstSwing, trailer->maxAngle);
    EXPECT_TRUE(trailer->attached);
}

} // namespace

namespace {

TEST_F(TrailerTest, TheChaseCameraFramesCarAndTrailerWhileHitchedAndReturnsOnDetach) {
    const platform::Object* rig = platform::Resources::loadTemplate("VEKO_ChaseCamera");
    ASSERT_NE(rig, nullptr);
    VEKO_Camera* camera = platform::instantiate(*rig, Vec3(0, 2, -8), platform::Quat::identity())->getComponent<VEKO_Camera>();
    ASSERT_NE(camera, nullptr);
    camera->SetTarget(pickup);
    frames(2, kStep);
    EXPECT_EQ(camera->cameraMode, VEKO_Camera::CameraMode::TPS);

    bringTogether();
    ASSERT_TRUE(trailer->attached);
    frames(2, kStep);
    EXPECT_EQ(camera->cameraMode, VEKO_Camera::CameraMode::TRUCKTRAILER);
    // The trailer's framing: auto-focus over car and trailer together, beyond the car's own.
    frames(160, kStep);
    EXPECT_GT(camera->TPSDistance, 2.75f * VEKO_GetBounds::MaxBoundsExtent(pickup->object()));

    trailer->DetachTrailer();
    frames(2, kStep);
    EXPECT_EQ(camera->cameraMode, VEKO_Camera::CameraMode::TPS);
}

} // namespace

namespace {

// Car and trailer are drawn at the same moment between two physics steps, so
// at 60 frames a second over 20 ms steps the hitch they share stays joined on
// screen at speed.
TEST_F(TrailerTest, TheDrawnHitchStaysJoinedAtSpeed) {
    bringTogether();
    ASSERT_TRUE(trailer->attached);
    platform::ConfigurableJoint* joint = trailer->Joint();
    ASSERT_NE(joint, nullptr);
    // 94 km/h on both bodies, the wheels rolling with the road.
    const float v = 94.0f / 3.6f;
    for (platform::Rigidbody* body : {pickup->Rigid(), trailer->Rigid()}) body->setVelocity(Vec3(0, 0, v));
    for (const auto& w : pickup->AllWheelColliders()) w.get()->WheelCollider()->state().spin = v / w.get()->WheelCollider()->radius;
    for (const auto& w : trailer->trailerWheels)
        if (platform::WheelCollider* c = w.wheelCollider.get()) c->state().spin = v / c->radius;
    auto record = std::make_shared<VEKO_Inputs>();
    record->throttleInput = 1.0f;
    pickup->externalControl = true;
    float worst = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        pickup->Inputs()->OverrideInputs(record);
        runtime->tick(1.0f / 60.0f);
        const Vec3 onCar = pickup->object().transformPoint(joint->connectedAnchor);
        const Vec3 onTrailer = joint->object().transformPoint(joint->anchor);
        worst = std::max(worst, Vec3::distance(onCar, onTrailer));
    }
    EXPECT_GT(pickup->speed, 85.0f);
    EXPECT_LT(worst, 0.02f);
}

} // namespace

namespace {

// The hitch joint holds the trailer at the car's hitch point, not at the
// car's centre: the joined anchors sit as far back as the car's attacher.
TEST_F(TrailerTest, TheJointHoldsTheTrailerAtTheCarsHitchPoint) {
    bringTogether();
    ASSERT_TRUE(trailer->attached);
    platform::ConfigurableJoint* joint = trailer->Joint();
    ASSERT_NE(joint, nullptr);
    const Vec3 hitch = pickup->object().inverseTransformPoint(attacher->object().position());
    ASSERT_LT(hitch.z, -1.0f) << "the pickup's hitch is at its tail";
    EXPECT_NEAR(joint->connectedAnchor.z, hitch.z, 0.3f);
    frames(25, kStep);
    // The trailer's anchor is held there.
    const Vec3 onCar = pickup->object().transformPoint(joint->connectedAnchor);
    EXPECT_LT(Vec3::distance(onCar, joint->object().transformPoint(joint->anchor)), 0.05f);
}

// The trailer's lamps take the towing car as theirs while hitched and no
// car once unhitched.
TEST_F(TrailerTest, TheTrailersLampsFollowTheTowingCar) {
    Object* lamp = runtime->activeScene().createObject("Lamp", &trailer->object());
    auto* light = lamp->addComponent<VEKO_Light>();
    trailer->GetAllLights();
    ASSERT_EQ(trailer->allLights.size(), 1u);
    bringTogether();
    ASSERT_TRUE(trailer->attached);
    frames(2, kStep);
    EXPECT_EQ(light->CarController(), pickup);
    trailer->DetachTrailer();
    frames(2, kStep);
    EXPECT_EQ(light->CarController(), nullptr);
}

// Past the jack-knife limit the swing's spin loses a share every step
// beside the push back; short of it, it keeps it.
TEST_F(TrailerTest, PastTheJackKnifeLimitTheSwingIsDamped) {
    float spin[2] = {0, 0}; // short of, past the limit
    for (int past = 0; past < 2; ++past) {
        if (past == 1) {
            TearDown();
            SetUp();
        }
        bringTogether();
        ASSERT_TRUE(trailer->attached);
        frames(10, kStep);
        // The limit just under or over the swing it rests at.
        const float swing = std::fabs(trailer->SwingAngle());
        trailer->maxAngle = past == 1 ? swing - 0.01f : swing + 1.0f;
        trailer->Rigid()->setAngularVelocity(Vec3(0, 0.3f, 0));
        frames(1, kStep);
        spin[past] = trailer->Rigid()->angularVelocity().y;
    }
    EXPECT_GT(spin[0], 0.0f);
    EXPECT_LT(spin[1], 0.97f * spin[0]);
}

} // namespace
