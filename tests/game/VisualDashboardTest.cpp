// The in-car dashboard: steering wheel, needles and labels, interior lamps,
// warning symbols with their blink, and the active wing.

#include "FrameworkTestSupport.h"

#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Visual_Dashboard.h"

#include "platform/core/Object.h"
#include "platform/render/Light.h"
#include "platform/render/TextMesh.h"

namespace {

using platform::Object;
using platform::Quat;
using platform::Vec3;
using D = VEKO_Visual_Dashboard;

// Builds a car with a cockpit of parts for the dashboard to drive, linked by hand. A test that
// needs another authored pose sets it before go() activates the car; hold() then feeds the car its
// state.
class VisualDashboardTest : public framework_test::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        car = carRoot();
        child(car->object(), "OtherAddons")->addComponent<VEKO_OtherAddons>();
        lights = child(car->object(), "Lights")->addComponent<VEKO_Lights>();
        Object* cockpit = child(car->object(), "Cockpit");
        dash = cockpit->addComponent<VEKO_Visual_Dashboard>();
        wheel = child(*cockpit, "SteeringWheel");
        dash->steeringWheel = wheel;
        rpmNeedle = child(*cockpit, "RpmNeedle");
        // The 10 degree rest lets the tests tell a needle turned from its rest pose from one set
        // straight to the dial's angle.
        rpmNeedle->setLocalRotation(Quat::euler(0, 0, 10)); // authored rest pose
        dash->rPMDial.dial = rpmNeedle;
        rpmLabel = child(*cockpit, "RpmLabel")->addComponent<platform::TextMesh>();
        dash->rPMDial.text = rpmLabel;
        // rightBeam takes the right indicator's symbol: the blink test expects it to match
        // leftSignal while the hazard runs.
        for (auto [slot, name] : {std::pair{&dash->lowBeam, "Low"}, {&dash->highBeam, "High"},
                                  {&dash->handBrake, "Handbrake"}, {&dash->leftSignal, "Left"},
                                  {&dash->rightBeam, "Right"}})
            *slot = child(*cockpit, name);
        interior = child(*cockpit, "Dome")->addComponent<platform::Light>();
        interior->setEnabled(false);
        D::InteriorLight l;
        l.lightSource = interior;
        l.intensity = 0.8f;
        dash->interiorLights.push_back(l);
        wing = child(car->object(), "Wing", {0, 1, -2});
        dash->activeSpoiler.spoiler = wing;
        dash->activeSpoiler.raisedEuler = Vec3(-20, 0, 0);
    }
    void go() {
        car->object().setActive(true);
        frames(1);
    }
    // Frames with the car's mirrored state held (its physics step rewrites it).
    void hold(int count, float rpm = 0, float kmh = 0, float steer = 0, float frame = 0.02f) {
        for (int i = 0; i < count; ++i) {
            car->engineRPM = rpm;
            // The speed goes in through the rigidbody in m/s, along the car's forward axis, so 90
            // km/h becomes 25.
            car->getComponent<platform::Rigidbody>()->setVelocity(car->object().forward() * (kmh / 3.6f));
            car->steerAngle = steer;
            runtime->tick(frame);
        }
    }

    VEKO_CarController* car = nullptr;
    VEKO_Lights* lights = nullptr;
    VEKO_Visual_Dashboard* dash = nullptr;
    Object* wheel = nullptr;
    Object* rpmNeedle = nullptr;
    platform::TextMesh* rpmLabel = nullptr;
    platform::Light* interior = nullptr;
    Object* wing = nullptr;
};

TEST_F(VisualDashboardTest, RevNeedleAndLabel) {
    go();
    // The needle turns -1 degree per 20 RPM: 3000 gives -150 and 812.6 gives -40.63. On the label
    // 812.5 rounds up to 813, and -0.4 shows 0 without a minus sign.
    struct Case {
        float rpm;
        float degrees;
        const char* label;
    };
    // The label is written only when its whole number changes: values either
    // side of a half, and back, must each show their own rounding.
    for (const Case c : {Case{3000, -150, "3000"}, Case{0, 0, "0"}, Case{812.6f, -40.63f, "813"},
                         Case{812.4f, -40.62f, "812"}, Case{812.5f, -40.625f, "813"}, Case{812.49f, -40.6245f, "812"},
                         Case{812.9f, -40.645f, "813"}, Case{-0.4f, 0.02f, "0"}}) {
        car->engineRPM = c.rpm;
        dash->rPMDial.Show(c.rpm);
        // The turn is applied on top of the rest pose, about the needle's own forward axis. It is
        // worked out afresh for each case, so turns that added up from one call to the next would
        // fail.
        const Quat expected = Quat::euler(0, 0, 10) * Quat::angleAxis(c.degrees, Vec3::forward());
        EXPECT_TRUE(Quat::sameRotation(rpmNeedle->localRotation(), expected)) << c.rpm;
        EXPECT_EQ(rpmLabel->text(), c.label);
    }
    hold(1, 3000);
    EXPECT_NEAR(Quat::angle(Quat::euler(0, 0, 10), rpmNeedle->localRotation()), 150.0f, 0.01f);
    EXPECT_EQ(rpmLabel->text(), "3000");
}

TEST_F(VisualDashboardTest, SteeringWheelTurnsThreeTimesTheSteerAngleAboutItsAxisFromItsRestPose) {
    wheel->setLocalRotation(Quat::euler(20, 0, 0)); // tilted column
    go();
    hold(100, 0, 0, 30);
    // Steering by 30 degrees asks for 30 * 3 = 90. With the turn on the right it goes about the
    // tilted column; the other order would turn the wheel about its parent's axis.
    const Quat expected = Quat::euler(20, 0, 0) * Quat::angleAxis(90, -Vec3::forward());
    EXPECT_TRUE(Quat::sameRotation(wheel->localRotation(), expected));
    hold(100, 0, 0, 0);
    EXPECT_TRUE(Quat::sameRotation(wheel->localRotation(), Quat::euler(20, 0, 0)));
}

TEST_F(VisualDashboardTest, RestPoseIsTakenOnceEvenWhenItIsTheIdentity) {
    go(); // the wheel rests at no rotation
    // This frame moves the wheel off its rest. If an identity rest pose counted as not yet taken,
    // it would be read again from the turned wheel, which would then come back to the wrong place.
    hold(1, 0, 0, 30);
    ASSERT_FALSE(Quat::sameRotation(wheel->localRotation(), Quat::identity()));
    hold(200, 0, 0, 0);
    // Back at rest, with no offset left from a rest pose retaken mid-turn.
    EXPECT_NEAR(Quat::angle(Quat::identity(), wheel->localRotation()), 0.0f, 0.05f);
    EXPECT_TRUE(Quat::sameRotation(dash->orgSteeringWheelRot, Quat::identity()));
}

TEST_F(VisualDashboardTest, PartsAtTheirAimWriteNothingAndComeBackWhenMovedByOthers) {
    go();
    hold(100, 3000, 0, 30);
    // An object's own writes: its version less its parent's.
    const auto ownWrites = [](const Object* o) { return o->poseVersion() - o->parent()->poseVersion(); };
    // Counted after 2 s of unchanged inputs, when the parts have reached their aims, so a rise in
    // the next five frames is a needless write.
    const uint64_t wheelWrites = ownWrites(wheel), needleWrites = ownWrites(rpmNeedle), wingWrites = ownWrites(wing);
    hold(5, 3000, 0, 30);
    EXPECT_EQ(ownWrites(wheel), wheelWrites) << "held steering wheel";
    EXPECT_EQ(ownWrites(rpmNeedle), needleWrites) << "needle at steady revs";
    EXPECT_EQ(ownWrites(wing), wingWrites) << "folded wing";

    const Quat turned = Quat::angleAxis(90, -Vec3::forward());
    ASSERT_TRUE(Quat::sameRotation(wheel->localRotation(), turned));
    // Both parts are put where the dashboard does not want them: the wheel at 0 instead of 90
    // degrees, the wing raised while the car stands. Skipping a write must therefore depend on the
    // part's real rotation, not just on an unchanged aim.
    wheel->setLocalRotation(Quat::identity());
    wing->setLocalRotation(Quat::euler(-20, 0, 0));
    hold(400, 3000, 0, 30); // the wing folds slowly
    EXPECT_TRUE(Quat::sameRotation(wheel->localRotation(), turned));
    EXPECT_TRUE(Quat::sameRotation(wing->localRotation(), Quat::identity()));
}

TEST_F(VisualDashboardTest, WingRisesAtActivateSpeedAndLowersTenBelowIt) {
    go();
    struct Case {
        float kmh;
        bool raised;
    };
    // The order matters, as the state depends on the one before: the wing goes up at 100 km/h,
    // stays up at 95 and 90.5, and drops at 90. With a single threshold it would flutter around
    // that speed.
    for (const Case c : {Case{99, false}, Case{100, true}, Case{95, true}, Case{90.5f, true}, Case{90, false},
                         Case{50, false}})
    {
        hold(1, 0, c.kmh);
        EXPECT_EQ(dash->activeSpoiler.raised, c.raised) << c.kmh;
    }
    // The flag flips within one frame but the wing takes time to swing, so its angle is checked
    // after 4 s.
    hold(200, 0, 120);
    EXPECT_TRUE(Quat::sameRotation(wing->localRotation(), Quat::euler(-20, 0, 0)));
}

TEST_F(VisualDashboardTest, SymbolsAndInteriorLamps) {
    go();
    lights->lowBeamHeadlights = true;
    // The handbrake symbol shows at 0.5 and is hidden at 0.1, so a slight pull does not light it.
    car->handbrakeInput_P = 0.5f;
    hold(1);
    EXPECT_TRUE(dash->lowBeam->activeSelf());
    EXPECT_FALSE(dash->highBeam->activeSelf());
    EXPECT_TRUE(dash->handBrake->activeSelf());
    EXPECT_TRUE(interior->enabled());
    EXPECT_FLOAT_EQ(interior->intensity, 0.8f);
    lights->lowBeamHeadlights = false;
    lights->highBeamHeadlights = true;
    car->handbrakeInput_P = 0.1f;
    hold(1);
    EXPECT_FALSE(dash->lowBeam->activeSelf());
    EXPECT_TRUE(dash->highBeam->activeSelf());
    EXPECT_FALSE(dash->handBrake->activeSelf());
    // The lamp goes dark although the high beam is on: its brightness follows the low beam.
    EXPECT_FLOAT_EQ(interior->intensity, 0.0f);
}

TEST_F(VisualDashboardTest, IndicatorSymbolsBlinkHalfASecondOnAndOff) {
    go();
    lights->indicatorsAll = true;
    // Phases of 0.5 s: the first off, then on, then off again; both symbols with the hazard.
    int onFrames = 0;
    for (int i = 1; i <= 100; ++i) {
        hold(1);
        const bool on = dash->leftSignal->activeSelf();
        EXPECT_EQ(dash->rightBeam->activeSelf(), on) << i;
        onFrames += on ? 1 : 0;
        const int phase = i % 25; // frames into the current half second
        // Frames next to a phase change are skipped, since summed 0.02 s steps may switch a frame
        // early or late. In between, i = 30 gives 30 / 25 = 1, on, and i = 60 gives 2, off.
        if (phase > 1 && phase < 24) {
            EXPECT_EQ(on, (i / 25) % 2 == 1) << "frame " << i;
        }
    }
    EXPECT_NEAR(onFrames, 50, 2);
    lights->indicatorsAll = false;
    lights->indicatorsLeft = true;
    hold(60);
    int leftOn = 0;
    // 50 frames are one full blink period, so about 25 are lit wherever in the blink the count
    // begins.
    for (int i = 0; i < 50; ++i) {
        hold(1);
        leftOn += dash->leftSignal->activeSelf() ? 1 : 0;
        EXPECT_FALSE(dash->rightBeam->activeSelf());
    }
    EXPECT_NEAR(leftOn, 25, 2);
    lights->indicatorsLeft = false;
    hold(1);
    EXPECT_FALSE(dash->leftSignal->activeSelf());
}

} // namespace
