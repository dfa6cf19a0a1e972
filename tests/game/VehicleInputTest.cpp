// The car's input module: where its record comes from, the dead zones, the
// shaping, and the driving events it handles for its car.

#include "TestRuntime.h"

#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Inputs/VEKO_InputManager.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "Others/VEKO_TrailerController.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Recorder.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/physics/WheelCollider.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::Object;
using platform::Vec3;
using GearState = VEKO_Gearbox::GearState;
using TransmissionType = VEKO_Gearbox::TransmissionType;
using DNRPGear = VEKO_Gearbox::SemiAutomaticDNRPGear;

// The shift tests count frames by this: 20 frames make 0.4 s, twice the 0.2 s a gear shift takes.
constexpr float kFrame = 0.02f; // s

// Bits for makeCar, joined with |. A mask of 0 still gives a car with its controller and input
// module, and kAllParts sets every bit, so a part added to the list later is built by default.
enum Parts : unsigned {
    kGearbox = 1u << 0,
    kEngine = 1u << 1,
    kStability = 1u << 2,
    kLights = 1u << 3,
    kAddons = 1u << 4,
    kAxles = 1u << 5,
    kAllParts = ~0u,
};

// Handles to one built car. A part left out of the mask stays null here, so a test may touch just
// the parts it asked makeCar for. The objects are made by the runtime and the struct frees
// nothing.
struct TestCar {
    Object* root = nullptr;
    VEKO_CarController* car = nullptr;
    VEKO_Input* input = nullptr;
    VEKO_Gearbox* gearbox = nullptr;
    VEKO_Engine* engine = nullptr;
    VEKO_Stability* stability = nullptr;
    VEKO_Lights* lights = nullptr;
    VEKO_Recorder* recorder = nullptr;
    VEKO_TrailerAttacher* attacher = nullptr;
    VEKO_Axle* frontAxle = nullptr;
    // The slot is axle * 2 + side, with front and left as 0, so rear right is 1 * 2 + 1 = 3.
    VEKO_WheelCollider* wheels[4] = {}; // front left, front right, rear left, rear right
};

// A plain owner that drives a car through the override operation.
struct OverridingDriver {
    // The module is handed this same shared record, not a snapshot of it. Change its fields in
    // place to steer the car; pointing this member at a new record would need another takeOver.
    VEKO_InputsPtr record = std::make_shared<VEKO_Inputs>();
    void takeOver(VEKO_Input& input) { input.OverrideInputs(record); }
    void handBack(VEKO_Input& input) { input.DisableOverrideInputs(); }
};

// Frames only: with no physics step the car's mirror of the drivetrain holds
// what the test (or mirrorDrivetrain) puts there, and the speed stays set.
class VehicleInputTest : public testing_support::RuntimeTest {
protected:
    // Events and settings are static and outlive a test, so they are reset here as well as in
    // TearDown. The base class goes first because the lines below need its runtime.
    void SetUp() override {
        RuntimeTest::SetUp();
        VEKO_InputManager::ResetEvents();
        VEKO_Events::ResetAll();
        VEKO_RuntimeSettings::Clear();
        // Puts the first physics step far out of reach: even the longest test here runs for less
        // than a second of frames. A step would overwrite the speed and drivetrain values the
        // tests set by hand.
        runtime->time().fixedDeltaTime = 1000.0f;
        // The handler captures this fixture, so the event must not be raised after the fixture is
        // gone. Messages pile up in the list until a test clears it.
        VEKO_Events::OnVEKOUIInformer.subscribe(this, [this](const std::string& text) { informed.push_back(text); });
        // The test plays the player: it writes the record the manager hands out.
        VEKO_InputManager::Instance()->OverrideInputs(std::make_shared<VEKO_Inputs>());
    }
    // Undoes SetUp in reverse: the static state goes first, while the runtime still exists, and
    // the base class comes last.
    void TearDown() override {
        VEKO_InputManager::ResetEvents();
        VEKO_Events::ResetAll();
        VEKO_RuntimeSettings::Clear();
        RuntimeTest::TearDown();
    }

    // The parent is set before the position, so the offset counts from the parent and not from the
    // world origin.
    Object* child(Object* parent, const char* name, Vec3 localPosition = {}) {
        Object* object = runtime->createObject(name);
        object->setParent(parent, false);
        object->setLocalPosition(localPosition);
        return object;
    }

    // Built inactive and switched on at once, as a car template is.
    TestCar makeCar(unsigned parts = kAllParts) {
        TestCar t;
        t.root = runtime->createObject("Car");
        t.root->setActive(false);
        t.car = t.root->addComponent<VEKO_CarController>();
        t.car->ineffectiveBehavior = true; // the module's own shaping settings stay
        t.input = child(t.root, "Input")->addComponent<VEKO_Input>();
        if (parts & kGearbox) t.gearbox = child(t.root, "Gearbox")->addComponent<VEKO_Gearbox>();
        if (parts & kEngine) t.engine = child(t.root, "Engine")->addComponent<VEKO_Engine>();
        if (parts & kStability) t.stability = child(t.root, "Stability")->addComponent<VEKO_Stability>();
        if (parts & kLights) t.lights = child(t.root, "Lights")->addComponent<VEKO_Lights>();
        if (parts & kAddons) {
            // The recorder and the trailer attacher hang below the add-ons object rather than
            // directly below the car, and one bit brings all three.
            Object* addons = child(t.root, "Addons");
            addons->addComponent<VEKO_OtherAddons>();
            t.recorder = child(addons, "Recorder")->addComponent<VEKO_Recorder>();
            t.attacher = child(addons, "TrailerAttacher")->addComponent<VEKO_TrailerAttacher>();
        }
        if (parts & kAxles) {
            Object* axles = child(t.root, "Axles");
            axles->addComponent<VEKO_Axles>();
            const float z[2] = {1.4f, -1.3f}; // m, front then rear
            // Pass 0 builds the front axle at z = 1.4 and pass 1 the rear one at z = -1.3, each
            // with its left wheel at x = -0.8 and its right wheel at 0.8.
            for (int a = 0; a < 2; ++a) {
                auto* axle = child(axles, a == 0 ? "Front" : "Rear")->addComponent<VEKO_Axle>();
                for (int side = 0; side < 2; ++side) {
                    Object* wheelObject = child(&axle->object(), side == 0 ? "L" : "R", {side == 0 ? -0.8f : 0.8f, 0, z[a]});
                    // The physics wheel sits on the same object as the car's own wheel component;
                    // setSideSlip reaches it through that component's WheelCollider().
                    wheelObject->addComponent<platform::WheelCollider>();
                    auto* wheel = wheelObject->addComponent<VEKO_WheelCollider>();
                    (side == 0 ? axle->leftWheelCollider : axle->rightWheelCollider) = wheel;
                    t.wheels[a * 2 + side] = wheel;
                }
                if (a == 0) t.frontAxle = axle;
            }
        }
        // Has to come last. Switched on any earlier, the car would come alive with part of its
        // modules still to be added.
        t.root->setActive(true);
        return t;
    }

    VEKO_InputManager& manager() { return *VEKO_InputManager::Instance(); }
    // A reference into the record the manager holds. Assigning a whole VEKO_Inputs through it
    // overwrites the fields but keeps the record itself, so a module that already points at it
    // sees the new values.
    VEKO_Inputs& playerRecord() { return *manager().GetInputs(); }

    // What the car's physics step copies from the gearbox.
    static void mirrorDrivetrain(TestCar& t) {
        // Without a gearbox the mirrored fields are left alone, which lets a test set reversingNow
        // itself and have it last through drive.
        if (!t.gearbox) return;
        t.car->shiftingNow = t.gearbox->shiftingNow;
        t.car->reversingNow = t.gearbox->currentGearState.gearState == GearState::InReverseGear;
        t.car->currentGear = t.gearbox->currentGear;
    }
    // Mirrors before each frame, so the module sees the gear state the previous frame left, and
    // once more at the end, so the car's fields agree with the gearbox when the test checks them.
    // A gear state set just before the call therefore counts from the first frame.
    void drive(TestCar& t, int frameCount = 1) {
        for (int i = 0; i < frameCount; ++i) {
            mirrorDrivetrain(t);
            runtime->tick(kFrame);
        }
        mirrorDrivetrain(t);
    }

    // Holds a steady filtered slip reading on a wheel (its physics wheel on the ground).
    static void setSideSlip(VEKO_WheelCollider& wheel, float slip, float steerAngle = 0.0f) {
        // The raw reading and the filtered one get the same slip. With the two equal, smoothing
        // one towards the other changes nothing, and the value stays put over the frames that
        // follow.
        platform::WheelCollider* physicsWheel = wheel.WheelCollider();
        physicsWheel->state().grounded = true;
        physicsWheel->state().hit.sidewaysSlip = slip;
        physicsWheel->steerAngle = steerAngle;
        wheel._filteredSidewaysSlip = slip;
    }

    // Decides whether driving events send informer texts; the events act on the car either way.
    // Tests that expect texts switch it on after their first frame, so the list starts with what
    // they raise themselves.
    static void setDebugger(bool on) { VEKO_RuntimeSettings::VEKOSettingsInstance()->useInputDebugger = on; }

    std::vector<std::string> informed; // informer messages, in order
};

// ---- dead zones ------------------------------------------------------------------

TEST(VehicleInputDeadzone, RescalesOutsideTheZone) {
    struct Case {
        float input, deadzone, expected;
    };
    // Outside the zone the rest of the travel is stretched back to the full range, with the sign
    // kept: (0.525 - 0.05) / (1 - 0.05) = 0.475 / 0.95 = 0.5. A value right on the edge gives 0,
    // so the output grows from zero without a jump. A zone of 1 would make that divisor 0.
    const Case cases[] = {
        {0.03f, 0.05f, 0.0f},  {0.525f, 0.05f, 0.5f}, {-1.0f, 0.05f, -1.0f}, {-0.525f, 0.05f, -0.5f},
        {0.05f, 0.05f, 0.0f},  {1.0f, 0.0f, 1.0f},    {0.3f, 0.0f, 0.3f},
        // A zone covering the whole travel, and nonsense input, give no input rather than NaN.
        {1.0f, 1.0f, 0.0f},    {0.5f, 2.0f, 0.0f},    {NAN, 0.05f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VEKO_Input::ApplyDeadzone(c.input, c.deadzone), c.expected, 1e-5f)
            << "input " << c.input << " zone " << c.deadzone;
}

// The values are picked so that a mixed-up zone shows. The clutch has no zone and keeps its 0.4,
// where a zone of 0.05 would give about 0.37, while the handbrake's 0.03 lies inside its zone and
// must come out as exactly 0.
TEST_F(VehicleInputTest, EachValueGoesThroughItsOwnDeadzone) {
    TestCar t = makeCar(kGearbox);
    // On an automatic, the pressed brake could start a shift into reverse, which would disturb the
    // pedal values under test.
    t.gearbox->transmissionType = TransmissionType::Manual;
    t.input->clutchDeadzone = 0.0f;
    playerRecord() = VEKO_Inputs(0.525f, 0.525f, -1.0f, 0.03f, 0.4f, 0.525f, {3, 4});
    drive(t);
    EXPECT_NEAR(t.input->throttleInput, 0.5f, 1e-5f);
    EXPECT_NEAR(t.input->brakeInput, 0.5f, 1e-5f);
    EXPECT_NEAR(t.input->steerInput, -1.0f, 1e-5f);
    EXPECT_EQ(t.input->handbrakeInput, 0.0f);
    EXPECT_NEAR(t.input->clutchInput, 0.4f, 1e-5f);
    EXPECT_NEAR(t.input->nosInput, 0.5f, 1e-5f);
}

// ---- where the record comes from --------------------------------------------------

TEST_F(VehicleInputTest, ReadsThePlayersRecordByReference) {
    TestCar t = makeCar(kGearbox);
    drive(t);
    // Compares pointers, not contents: the module holds the manager's own record, which is why the
    // write below reaches it without a new hand-over.
    EXPECT_EQ(t.input->inputs, manager().GetInputs());
    playerRecord().throttleInput = 1.0f;
    drive(t);
    EXPECT_FLOAT_EQ(t.input->throttleInput, 1.0f);
}

// Comparing the throttle alone would miss a module that holds the player's record and merely
// zeroes the result, so the pointers are compared too. The second frame catches a record picked up
// late.
TEST_F(VehicleInputTest, UncontrollableCarDoesNotTakeThePlayersRecord) {
    TestCar t = makeCar(kGearbox);
    playerRecord().throttleInput = 1.0f;
    t.car->canControl = false;
    drive(t, 2);
    EXPECT_NE(t.input->inputs, manager().GetInputs());
    EXPECT_EQ(t.input->throttleInput, 0.0f);
}

// A change of control empties the record but leaves the override standing, so the car neither
// keeps the old throttle nor falls back to the player. The owner has to call OverrideInputs again
// before its record counts.
TEST_F(VehicleInputTest, ControlChangeWhileOverriddenStartsFromAnEmptyRecord) {
    TestCar t = makeCar(kGearbox);
    OverridingDriver ai;
    ai.record->throttleInput = 0.6f;
    t.car->externalControl = true;
    drive(t);
    ai.takeOver(*t.input);
    drive(t);
    EXPECT_NEAR(t.input->throttleInput, VEKO_Input::ApplyDeadzone(0.6f, 0.05f), 1e-5f);

    t.car->canControl = false;
    drive(t);
    EXPECT_NE(t.input->inputs, ai.record);
    EXPECT_EQ(t.input->throttleInput, 0.0f);
    // The flag alone therefore doesn't prove that the owner's record is in use; here it is set
    // while the module reads an empty one.
    EXPECT_TRUE(t.input->overridePlayerInputs);

    ai.takeOver(*t.input);
    drive(t);
    EXPECT_NEAR(t.input->throttleInput, VEKO_Input::ApplyDeadzone(0.6f, 0.05f), 1e-5f);
}

// An owner that takes the car over must be able to give it back whole:
// after the release the player's record drives the car again.
TEST_F(VehicleInputTest, OverrideAndReleaseRoundTrip) {
    TestCar t = makeCar(kGearbox);
    playerRecord().throttleInput = 1.0f;
    OverridingDriver driver;
    driver.record->throttleInput = 0.525f;

    driver.takeOver(*t.input);
    drive(t);
    EXPECT_NEAR(t.input->throttleInput, 0.5f, 1e-5f);
    // (0.81 - 0.05) / 0.95 = 0.8, reached with no second takeOver.
    driver.record->throttleInput = 0.81f; // the owner's later writes are seen
    drive(t);
    EXPECT_NEAR(t.input->throttleInput, 0.8f, 1e-5f);

    // The flag drops within the call; the player's record is checked after one more frame.
    driver.handBack(*t.input);
    EXPECT_FALSE(t.input->overridePlayerInputs);
    drive(t);
    EXPECT_EQ(t.input->inputs, manager().GetInputs());
    EXPECT_FLOAT_EQ(t.input->throttleInput, 1.0f);
    driver.record->throttleInput = 0.3f; // no longer read
    drive(t);
    EXPECT_FLOAT_EQ(t.input->throttleInput, 1.0f);
}

// After this release neither record may drive: the owner has let go and the player is not allowed
// in. If the owner's record stayed behind, the car would go on at its 0.6 throttle with nobody in
// charge.
TEST_F(VehicleInputTest, ReleaseWhileThePlayerCannotDriveDropsTheOwnersRecord) {
    TestCar t = makeCar(kGearbox);
    playerRecord().throttleInput = 1.0f;
    OverridingDriver driver;
    driver.record->throttleInput = 0.6f;
    t.car->canControl = false;
    drive(t);
    driver.takeOver(*t.input);
    drive(t);
    // The override came after the loss of control had been handled, so it holds although
    // canControl is false.
    EXPECT_GT(t.input->throttleInput, 0.0f);

    driver.handBack(*t.input);
    drive(t);
    EXPECT_EQ(t.input->throttleInput, 0.0f);

    t.car->canControl = true;
    drive(t);
    EXPECT_FLOAT_EQ(t.input->throttleInput, 1.0f);
}

// The overload without an argument reads the flag and the one with a bool sets it. The owner's
// record is left at zero throttle, so a reading of 1.0 can only come from the player's.
TEST_F(VehicleInputTest, ClearingTheOverrideFlagReleasesLikeDisableOverrideInputs) {
    TestCar t = makeCar(kGearbox);
    playerRecord().throttleInput = 1.0f;
    OverridingDriver driver;
    driver.takeOver(*t.input);
    EXPECT_TRUE(t.input->overrideInternalInputs());
    t.input->overrideInternalInputs(false);
    drive(t);
    EXPECT_FLOAT_EQ(t.input->throttleInput, 1.0f);
}

TEST_F(VehicleInputTest, DisablingAndEnablingClearsTheValues) {
    TestCar t = makeCar(kGearbox);
    playerRecord().throttleInput = 1.0f;
    drive(t);
    t.input->setEnabled(false);
    // Checked with no frame in between: disabling clears the values and lets go of the player's
    // record by itself, since a disabled module gets no further frame to do it in.
    EXPECT_EQ(t.input->throttleInput, 0.0f);
    EXPECT_NE(t.input->inputs, manager().GetInputs());
    t.input->setEnabled(true);
    // Enabling does not bring the old throttle back; the value returns with the next frame's
    // reading.
    EXPECT_EQ(t.input->throttleInput, 0.0f);
    drive(t);
    EXPECT_FLOAT_EQ(t.input->throttleInput, 1.0f);
}

// ---- shaping ----------------------------------------------------------------------

TEST_F(VehicleInputTest, AutomaticReverseFromTheBrakeAndBack) {
    TestCar t = makeCar(kGearbox);
    // Slow enough for a held brake to be taken as a wish to reverse.
    t.car->speed = 1.0f; // km/h
    playerRecord().brakeInput = 0.8f;
    drive(t);
    // One frame only starts the shift. The gear state is checked after it has run out.
    EXPECT_TRUE(t.gearbox->shiftingNow);
    drive(t, 20); // past the 0.2 s shift
    EXPECT_EQ(t.gearbox->currentGearState.gearState, GearState::InReverseGear);
    EXPECT_FALSE(t.gearbox->shiftingNow);

    playerRecord().brakeInput = 0.0f;
    // With the brake released and the car creeping back at 2 km/h, the module shifts forward again
    // unasked. The next test shows that it doesn't at 10 km/h.
    t.car->speed = -2.0f;
    drive(t, 20);
    EXPECT_EQ(t.gearbox->currentGearState.gearState, GearState::InForwardGear);
    EXPECT_EQ(t.gearbox->currentGear, 0);
}

// No pedal is pressed, as in the second half of the test above, so the speed is what keeps the
// gear. The shiftingNow check rules out a shift that is still under way after the 20 frames.
TEST_F(VehicleInputTest, AutomaticReverseStaysWhileRollingBackFast) {
    TestCar t = makeCar(kGearbox);
    t.gearbox->currentGearState.gearState = GearState::InReverseGear;
    t.car->speed = -10.0f;
    drive(t, 20);
    EXPECT_EQ(t.gearbox->currentGearState.gearState, GearState::InReverseGear);
    EXPECT_FALSE(t.gearbox->shiftingNow);
}

TEST_F(VehicleInputTest, NoAutomaticReverseOnAManualGearbox) {
    TestCar t = makeCar(kGearbox);
    t.gearbox->transmissionType = TransmissionType::Manual;
    playerRecord().brakeInput = 1.0f;
    // Long enough for a shift to start and finish, so a wrongly started one would show in the gear
    // state.
    drive(t, 20);
    EXPECT_EQ(t.gearbox->currentGearState.gearState, GearState::InForwardGear);
    EXPECT_FALSE(t.gearbox->shiftingNow);
}

// In reverse the brake pedal drives the car backwards and the throttle pedal slows it. A manual
// gearbox keeps the pedals as they are, and a car with no gearbox goes by its reversingNow field.
TEST_F(VehicleInputTest, ReversingSwapsThrottleAndBrake) {
    struct Case {
        const char* name;
        bool gearbox;
        TransmissionType type;
        bool swapped;
    };
    const Case cases[] = {
        {"automatic", true, TransmissionType::Automatic, true},
        {"no gearbox", false, TransmissionType::Automatic, true},
        {"manual", true, TransmissionType::Manual, false},
    };
    for (const Case& c : cases) {
        TestCar t = makeCar(c.gearbox ? kGearbox : 0u);
        if (t.gearbox) {
            t.gearbox->transmissionType = c.type;
            t.gearbox->currentGearState.gearState = GearState::InReverseGear;
        } else {
            t.car->reversingNow = true;
        }
        // The two pedals differ so that a swap shows. The dead zone would turn 0.9 into about
        // 0.895 and 0.2 into about 0.158, far enough off to tell raw values from zoned ones.
        playerRecord() = VEKO_Inputs(0.2f, 0.9f, 0, 0, 0, 0, {});
        drive(t);
        if (c.swapped) {
            // Raw record values, without the dead zone.
            EXPECT_FLOAT_EQ(t.input->throttleInput, 0.9f) << c.name;
            EXPECT_FLOAT_EQ(t.input->brakeInput, 0.2f) << c.name;
        } else {
            EXPECT_NEAR(t.input->throttleInput, VEKO_Input::ApplyDeadzone(0.2f, 0.05f), 1e-5f) << c.name;
            EXPECT_NEAR(t.input->brakeInput, VEKO_Input::ApplyDeadzone(0.9f, 0.05f), 1e-5f) << c.name;
        }
        // Each case builds its own car; the old one goes at once so that it doesn't listen to the
        // same record and events during the next case.
        runtime->destroyImmediate(t.root);
    }
}

TEST_F(VehicleInputTest, NoThrottleWhileShiftingUnlessReversing) {
    TestCar t = makeCar(kGearbox);
    t.gearbox->transmissionType = TransmissionType::Manual;
    playerRecord().throttleInput = 1.0f;
    // The shift starts before the frame, and drive mirrors shiftingNow ahead of the tick, so the
    // throttle is already cut in this very frame.
    t.gearbox->ShiftUp();
    drive(t);
    EXPECT_EQ(t.input->throttleInput, 0.0f);
    drive(t, 20);
    EXPECT_FLOAT_EQ(t.input->throttleInput, 1.0f);
}

TEST_F(VehicleInputTest, CounterSteerFromFrontSlip) {
    struct Case {
        float playerSteer, frontSlip, expected;
    };
    // The fourth row in steps: the dead zone makes 0.525 into 0.5, the slip asks for 0.2 x 0.5 =
    // 0.1, and half the steering is still free, so 0.1 x 0.5 = 0.05 is added to give 0.55. In the
    // last row 4.0 x 0.5 = 2 is cut to 1.
    const Case cases[] = {
        {0.0f, 0.01f, 0.0f},             // 0.005 is below the 0.02 noise floor
        {0.0f, 0.1f, 0.05f},             // 0.1 x 0.5
        {0.0f, -0.1f, -0.05f},
        {0.525f, 0.2f, 0.5f + 0.1f * 0.5f}, // scaled by the steering still free
        {0.0f, 4.0f, 1.0f},              // the counter-steer is capped at full lock
    };
    TestCar t = makeCar(kAxles);
    // The limiter reacts to the same front slip and would blur the result.
    t.input->steeringLimiter = false;
    // One car serves all the cases, so a counter-steer that built up from frame to frame would
    // spoil the later rows.
    for (const Case& c : cases) {
        setSideSlip(*t.wheels[0], c.frontSlip);
        setSideSlip(*t.wheels[1], c.frontSlip);
        playerRecord().steerInput = c.playerSteer;
        drive(t);
        EXPECT_NEAR(t.input->steerInput, c.expected, 1e-4f) << "steer " << c.playerSteer << " slip " << c.frontSlip;
    }
}

TEST_F(VehicleInputTest, SteeringLimiterHoldsBackIntoTheSlide) {
    TestCar t = makeCar(kAxles);
    // Counter-steering and the speed curve also change the steering at this slip and speed; with
    // both out of the way, what remains is the limiter's work.
    t.input->counterSteering = false;
    t.input->steeringCurve.clear();
    // Only the steered (front) wheels count: the rear ones slide the other way.
    setSideSlip(*t.wheels[0], 0.3f, 10.0f);
    setSideSlip(*t.wheels[1], 0.3f, 10.0f);
    setSideSlip(*t.wheels[2], -0.9f);
    setSideSlip(*t.wheels[3], -0.9f);
    t.car->speed = 40.0f;

    playerRecord().steerInput = -1.0f;
    drive(t);
    // The front slip of 0.3 leaves 1 - 0.3 = 0.7 of the travel on this side. Counting the rear
    // wheels too would give a mean of (0.3 + 0.3 - 0.9 - 0.9) / 4 = -0.3 and hold back the other
    // side instead.
    EXPECT_NEAR(t.input->steerInput, -0.7f, 1e-4f);
    playerRecord().steerInput = 1.0f;
    drive(t);
    EXPECT_NEAR(t.input->steerInput, 1.0f, 1e-4f);

    // The slip stays as it was, so the speed alone lifts the limit.
    t.car->speed = 10.0f; // below the limiter's speed
    playerRecord().steerInput = -1.0f;
    drive(t);
    EXPECT_NEAR(t.input->steerInput, -1.0f, 1e-4f);
}

TEST_F(VehicleInputTest, SteeringCurveBySpeed) {
    TestCar t = makeCar(kGearbox);
    t.gearbox->transmissionType = TransmissionType::Manual;
    playerRecord().steerInput = 1.0f;
    t.car->speed = 100.0f;
    drive(t);
    // The curve the module starts with gives a factor of 0.2 at 100 km/h, applied to full lock.
    EXPECT_NEAR(t.input->steerInput, 0.2f, 1e-4f);
    t.car->speed = -100.0f; // by absolute speed
    drive(t);
    EXPECT_NEAR(t.input->steerInput, 0.2f, 1e-4f);

    // A curve with factors above 1 still gives a steering input.
    t.input->steeringCurve = platform::Curve{{0.0f, 40.0f}, {200.0f, 5.0f}};
    t.car->speed = 0.0f;
    // The dead zone leaves about -0.474, and the factor of 40 at standstill makes that about -19,
    // which is cut to -1 with its sign kept.
    playerRecord().steerInput = -0.5f;
    drive(t);
    EXPECT_FLOAT_EQ(t.input->steerInput, -1.0f);
}

// The dead zones still apply, but the swap in reverse and the speed curve do not. Shaped as usual,
// this record would give a throttle of 0.9 and, at 100 km/h, a steering input of 0.2.
TEST_F(VehicleInputTest, ExternalInputsSkipTheShaping) {
    TestCar t = makeCar(kGearbox);
    t.input->overrideExternalInputs = true;
    t.gearbox->currentGearState.gearState = GearState::InReverseGear;
    t.car->speed = 100.0f;
    OverridingDriver remote;
    *remote.record = VEKO_Inputs(0.2f, 0.9f, 1.0f, 0, 0, 0, {});
    remote.takeOver(*t.input);
    drive(t);
    EXPECT_FLOAT_EQ(t.input->steerInput, 1.0f);
    EXPECT_NEAR(t.input->throttleInput, VEKO_Input::ApplyDeadzone(0.2f, 0.05f), 1e-5f);
}

// ---- driving events -----------------------------------------------------------------

TEST_F(VehicleInputTest, InformerTextsOfTheDrivingEvents) {
    TestCar t = makeCar();
    t.engine->engineRunning = true;
    auto* trailerObject = runtime->createObject("Trailer");
    auto* trailer = trailerObject->addComponent<VEKO_TrailerController>();
    // The trailer is hooked on by hand on both sides, the trailer's flag and the attacher's
    // pointer, since no physics step runs to couple them.
    trailer->attached = true;
    t.attacher->attachedTrailer = trailer;
    drive(t);
    setDebugger(true);

    VEKO_InputManager& m = manager();
    struct Case {
        std::function<void()> raise;
        const char* message;
    };
    // The order matters: the rows share one car and each starts from what the earlier ones left.
    // The first StartEngine finds the engine running and kills it, the second starts it, and the
    // two Indicatorlights rows switch on and then off.
    const std::vector<Case> cases = {
        {[&] { m.StartEngine(); }, "Killing Engine"},
        {[&] { m.StartEngine(); }, "Starting Engine"},
        {[&] { m.StopEngine(); }, "Stopped Engine"},
        {[&] { m.SteeringHelper(); }, "Switched Steering Helper To False"},
        {[&] { m.TractionHelper(); }, "Switched Traction Helper To False"},
        {[&] { m.AngularDragHelper(); }, "Switched Angular Drag Helper To True"},
        {[&] { m.ABS(); }, "Switched ABS To False"},
        {[&] { m.ESP(); }, "Switched ESP To False"},
        {[&] { m.TCS(); }, "Switched TCS To False"},
        {[&] { m.ToggleGear(TransmissionType::Manual); }, "Automatic Gearbox = Manual"},
        {[&] { m.GearShiftUp(); }, "Shifted Up"},
        {[&] { m.GearShiftDown(); }, "Shifted Down"}, // swallowed by the running shift, still told
        {[&] { VEKO_InputManager::OnGearShiftedTo.raise(-1); }, "Shifted To: -1"},
        {[&] { m.AutomaticGear(DNRPGear::R); }, "Automatic Gearbox = R"},
        {[&] { m.LowBeamHeadlights(); }, "Switched Low Beam Lights To True"},
        {[&] { m.HighBeamHeadlights(); }, "Switched High Beam Lights To True"},
        {[&] { m.IndicatorLeftlights(); }, "Switched Left Indicators To True"},
        {[&] { m.IndicatorRightlights(); }, "Switched Right Indicators To True"},
        {[&] { m.Indicatorlights(); }, "Switched All Indicators To True"},
        {[&] { m.Indicatorlights(); }, "Switched All Indicators To False"},
        {[&] { m.TrailDetach(); }, "Trailer Detached"},
    };
    for (const Case& c : cases) {
        informed.clear();
        c.raise();
        // No frame runs between raising and checking, so the text has to be sent within the event.
        // A failure stops the test here because the next line reads element 0.
        ASSERT_EQ(informed.size(), 1u) << c.message;
        EXPECT_EQ(informed[0], c.message);
    }

    // The recorder's messages tell the mode it is in after the toggle.
    using Mode = VEKO_Recorder::RecorderMode;
    // Two presses cover both directions of each toggle. The expected text is taken from the mode
    // after the press, because Record and Replay work on the same mode in turn.
    for (int press = 0; press < 2; ++press) {
        informed.clear();
        m.Record();
        ASSERT_EQ(informed.size(), 1u);
        EXPECT_EQ(informed[0], t.recorder->mode == Mode::Record ? "Recording Started" : "Recording Stopped");
        informed.clear();
        m.Replay();
        ASSERT_EQ(informed.size(), 1u);
        EXPECT_EQ(informed[0], t.recorder->mode == Mode::Play ? "Replaying Started" : "Replaying Stopped");
    }
}

TEST_F(VehicleInputTest, DrivingEventsActOnTheCar) {
    TestCar t = makeCar();
    t.engine->engineRunning = true;
    // Keeps an automatic from choosing another gear during the 20 frames in which the shift to
    // gear 2 is awaited.
    t.gearbox->transmissionType = TransmissionType::Manual;
    drive(t);
    VEKO_InputManager& m = manager();

    m.StartEngine();
    EXPECT_FALSE(t.engine->engineRunning);
    m.StartEngine();
    // The engine isn't running yet right after the press, so the starting flag is what can be
    // checked here.
    EXPECT_TRUE(t.engine->engineStarting);

    m.ABS();
    m.ESP();
    m.AngularDragHelper();
    EXPECT_FALSE(t.stability->ABS);
    EXPECT_FALSE(t.stability->ESP);
    EXPECT_TRUE(t.stability->angularDragHelper);

    // The three indicator modes exclude each other: all replaces left, then right replaces all.
    m.IndicatorLeftlights();
    m.Indicatorlights();
    EXPECT_TRUE(t.lights->indicatorsAll);
    EXPECT_FALSE(t.lights->indicatorsLeft);
    m.IndicatorRightlights();
    EXPECT_TRUE(t.lights->indicatorsRight);
    EXPECT_FALSE(t.lights->indicatorsAll);

    VEKO_InputManager::OnGearShiftedTo.raise(2);
    // The request only begins a shift; the gear index changes once it is through.
    drive(t, 20);
    EXPECT_EQ(t.gearbox->currentGear, 2);

    m.AutomaticGear(DNRPGear::N);
    // Choosing a selector position also changes the transmission type, here from Manual, so the
    // selector has something to act on.
    EXPECT_EQ(t.gearbox->transmissionType, TransmissionType::Automatic_DNRP);
    EXPECT_EQ(t.gearbox->automaticGearSelector, DNRPGear::N);
    m.ToggleGear(TransmissionType::Automatic);
    EXPECT_EQ(t.gearbox->transmissionType, TransmissionType::Automatic);
}

TEST_F(VehicleInputTest, NoInformerWithoutTheInputDebugger) {
    TestCar t = makeCar();
    drive(t);
    setDebugger(false);
    manager().LowBeamHeadlights();
    manager().GearShiftToN();
    EXPECT_TRUE(t.lights->lowBeamHeadlights);
    EXPECT_EQ(t.gearbox->currentGearState.gearState, GearState::Neutral);
    EXPECT_TRUE(informed.empty());
}

// One event serves both ways: it goes to neutral from a gear and back to a gear from neutral.
TEST_F(VehicleInputTest, GearShiftedToNTogglesNeutral) {
    TestCar t = makeCar(kGearbox);
    drive(t);
    setDebugger(true);
    manager().GearShiftToN();
    EXPECT_EQ(t.gearbox->currentGearState.gearState, GearState::Neutral);
    manager().GearShiftToN();
    EXPECT_EQ(t.gearbox->currentGearState.gearState, GearState::InForwardGear);
    EXPECT_EQ(informed, (std::vector<std::string>{"Shifted To N", "Shifted From N"}));

    // A running shift keeps the state; the message still goes out.
    t.gearbox->transmissionType = TransmissionType::Manual;
    // No frame follows, so the shift is still running when the event arrives.
    t.gearbox->ShiftUp();
    informed.clear();
    manager().GearShiftToN();
    EXPECT_EQ(t.gearbox->currentGearState.gearState, GearState::InForwardGear);
    // The text follows the gear state after the press. The state stayed forward, so it reads as
    // leaving neutral although the gearbox was not in it.
    EXPECT_EQ(informed, (std::vector<std::string>{"Shifted From N"}));
}

// Whether a press is ignored for lack of control or finds no module to act on, it must change
// nothing and send no text. The debugger is on, so the empty list at the end covers both.
TEST_F(VehicleInputTest, DrivingEventsNeedAPlayerControlledCarAndTheModule) {
    TestCar t = makeCar(kGearbox | kLights);
    drive(t);
    setDebugger(true);

    t.car->externalControl = true;
    manager().LowBeamHeadlights();
    EXPECT_FALSE(t.lights->lowBeamHeadlights);

    // Control is handed back first; otherwise the presses below would be ignored for that reason
    // and say nothing about absent modules.
    t.car->externalControl = false;
    manager().ABS();        // no stability module
    manager().StartEngine(); // no engine
    manager().Record();      // no add-on registry
    manager().TrailDetach();
    EXPECT_TRUE(informed.empty());
}

// Here the attacher exists but holds no trailer, a different case from the car above that has no
// attacher at all.
TEST_F(VehicleInputTest, TrailerDetachNeedsAnAttachedTrailer) {
    TestCar t = makeCar();
    drive(t);
    setDebugger(true);
    manager().TrailDetach();
    EXPECT_TRUE(informed.empty());
}

TEST_F(VehicleInputTest, DisabledModuleHearsNoDrivingEvents) {
    TestCar t = makeCar();
    drive(t);
    t.input->setEnabled(false);
    manager().LowBeamHeadlights();
    EXPECT_FALSE(t.lights->lowBeamHeadlights);
    // A count of 0 shows that the handler was removed, not just that it ignores the press. This
    // car's module is the one subscriber in the test.
    EXPECT_EQ(VEKO_InputManager::OnPressedLowBeamLights.subscriberCount(), 0u);

    // Enabled again: one handler, one toggle per press.
    t.input->setEnabled(true);
    // A handler left over from before would make two, and the light would go on and straight off
    // again within one press.
    manager().LowBeamHeadlights();
    EXPECT_TRUE(t.lights->lowBeamHeadlights);
    EXPECT_EQ(VEKO_InputManager::OnPressedLowBeamLights.subscriberCount(), 1u);
}

} // namespace
