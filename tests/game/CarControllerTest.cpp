/*
 * Checks the car controller by building a small car from a root object and child modules,
 * activating it, writing fields on the modules or axles, running one physics step and reading back
 * what the car publishes. Tests of plain queries and engine commands skip the step and call the
 * car directly. The order matters throughout: child modules are attached before activation, while
 * values the step should read are mostly written after it. The fixture keeps the axles in creation
 * order so tests can address them by index. The preset tests also share one settings instance,
 * which their setup refills before each test.
 */
#include "FrameworkTestSupport.h"

#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Vehicle/VEKO_Clutch.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Stability.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using framework_test::FrameworkTest;
using platform::Object;

// Radians in one turn. It converts RPM to the rad/s that wheel spin is stored in (100 RPM is 100 ·
// 2π / 60, about 10.5 rad/s), and a radius to a circumference.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Base for the car tests. GoogleTest builds a new fixture for each test, so axles starts empty; a
// second carWithAxles call within one test would append to it and shift the indexes a test
// expects.
class CarControllerTest : public FrameworkTest {
protected:
    // A car with an axle container and the given axles (wheel z per axle).
    VEKO_CarController* carWithAxles(const std::vector<float>& zs, bool physicsWheels = false) {
        // The car is returned without being activated here, so a test can still attach modules and
        // wire differentials before it calls setActive(true).
        VEKO_CarController* car = carRoot();
        Object* container = child(car->object(), "Axles");
        container->addComponent<VEKO_Axles>();
        // axles[i] belongs to zs[i]. With the usual {1.4, -1.3}, index 0 is the front axle and
        // index 1 the rear one, because positive z points forward.
        for (size_t i = 0; i < zs.size(); ++i) axles.push_back(axle(*container, "Axle" + std::to_string(i), zs[i], physicsWheels));
        return car;
    }
    // One physics step: the car's step reads what the test set up.
    void step() { frames(1); }

    // Plain pointers to components that live on the car's child objects; the fixture never deletes
    // them.
    std::vector<VEKO_Axle*> axles;
};

// ---- vehicle inputs: averaged over the axle groups -------------------------------

struct GroupRow {
    const char* name;
    // Pointers to members, not values: the test body writes a->*flag on whichever axle it holds,
    // so one body serves throttle, brake, steering and handbrake alike.
    bool VEKO_Axle::*flag;
    float VEKO_Axle::*input;
    // The car's field that must hold the group's average after the step.
    float VEKO_CarController::*averaged;
};
// Test listings show the row name rather than its bytes.
[[maybe_unused]] inline void PrintTo(const GroupRow& row, std::ostream* os) { *os << row.name; }

struct AveragingCase {
    GroupRow group;
    // Zero is allowed and gives an axle container with nothing in it.
    int axleCount;
    float eachInput;
    // axleCount · eachInput / min(axleCount, 20), or 0 for an empty group.
    float expected;
};

// Takes WithParamInterface instead of TestWithParam because the fixture already brings in the
// GoogleTest base class, and a second copy of it would be ambiguous.
class InputAveragingTest : public CarControllerTest, public ::testing::WithParamInterface<AveragingCase> {};

// The divisor stops growing at 20 while the sum does not, so large groups exceed the single input:
// 25 axles at 1.0 give 25 / 20 = 1.25, and 21 give 1.05. Up to 20 axles the result is a plain
// average, and an empty group must give 0, not NaN.
TEST_P(InputAveragingTest, SumsTheGroupAndDividesByItsSizeCappedAtTwenty) {
    const AveragingCase& c = GetParam();
    // The parentheses select the constructor that makes axleCount copies of 0.0f. All axles sit at
    // the same place, since only flags and inputs matter here.
    VEKO_CarController* car = carWithAxles(std::vector<float>(static_cast<size_t>(c.axleCount), 0.0f));
    car->object().setActive(true);
    // The flags are raised after activation, so the step has to use group membership as it stands
    // then, not as it was when the car woke up.
    for (VEKO_Axle* a : axles) {
        a->*c.group.flag = true;
        a->*c.group.input = c.eachInput;
    }
    step();
    EXPECT_FLOAT_EQ(car->*c.group.averaged, c.expected);
}

// Throttle is averaged over the powered axles, so its flag is isPower; the other three rows pair
// an input with the flag of the same name.
const GroupRow kThrottle{"Throttle", &VEKO_Axle::isPower, &VEKO_Axle::throttleInput, &VEKO_CarController::throttleInput_V};
const GroupRow kBrake{"Brake", &VEKO_Axle::isBrake, &VEKO_Axle::brakeInput, &VEKO_CarController::brakeInput_V};
const GroupRow kSteer{"Steer", &VEKO_Axle::isSteer, &VEKO_Axle::steerInput, &VEKO_CarController::steerInput_V};
const GroupRow kHandbrake{"Handbrake", &VEKO_Axle::isHandbrake, &VEKO_Axle::handbrakeInput,
                          &VEKO_CarController::handbrakeInput_V};

// The counts 20, 21 and 25 sit at and beyond the cap, and 0 covers the empty group. The steering
// row uses -1 to show that the sign survives the averaging.
INSTANTIATE_TEST_SUITE_P(Cases, InputAveragingTest,
                         ::testing::Values(AveragingCase{kThrottle, 3, 1.0f, 1.0f},
                                           AveragingCase{kThrottle, 25, 1.0f, 1.25f},
                                           AveragingCase{kThrottle, 0, 1.0f, 0.0f},
                                           AveragingCase{kBrake, 2, 0.5f, 0.5f},
                                           AveragingCase{kSteer, 20, -1.0f, -1.0f},
                                           AveragingCase{kHandbrake, 21, 1.0f, 1.05f}),
                         [](const auto& info) {
                             // GoogleTest needs these names to be unique and free of spaces or
                             // punctuation. Group plus axle count gives Throttle3, Throttle25 and
                             // so on; two rows with the same group and count would clash.
                             return std::string(info.param.group.name) + std::to_string(info.param.axleCount);
                         });

// Only the powered axle may enter both the sum and the divisor: 0.4 / 1 = 0.4. Counting the
// unpowered one as well would give (1.0 + 0.4) / 2 = 0.7.
TEST_F(CarControllerTest, AxlesOutsideTheGroupDoNotCount) {
    VEKO_CarController* car = carWithAxles({1.4f, -1.3f});
    car->object().setActive(true);
    axles[0]->throttleInput = 1.0f; // not powered
    axles[1]->isPower = true;
    axles[1]->throttleInput = 0.4f;
    step();
    EXPECT_FLOAT_EQ(car->throttleInput_V, 0.4f);
}

// ---- player inputs -------------------------------------------------------------

struct DisabledInputCase {
    // The two flags are inputs to the test; brake and handbrake below are the values the car must
    // then report.
    bool applyBrakeOnDisable;
    bool applyHandBrakeOnDisable;
    float brake;
    float handbrake;
};

class UncontrollableCarTest : public CarControllerTest, public ::testing::WithParamInterface<DisabledInputCase> {};

// With control taken away, the four driving inputs must drop to 0, while each brake goes to 1 or 0
// according to its own flag on the input module.
TEST_P(UncontrollableCarTest, HoldsTheBrakesTheInputModuleAsksFor) {
    VEKO_CarController* car = carRoot();
    VEKO_Input* input = child(car->object(), "Inputs")->addComponent<VEKO_Input>();
    car->object().setActive(true);
    input->applyBrakeOnDisable = GetParam().applyBrakeOnDisable;
    input->applyHandBrakeOnDisable = GetParam().applyHandBrakeOnDisable;
    // A value other than zero, so that any of these inputs leaking through to the car would show
    // up in the checks for 0.
    input->throttleInput = input->steerInput = input->clutchInput = input->nosInput = 0.8f;
    car->canControl = false;
    step();

    EXPECT_FLOAT_EQ(car->throttleInput_P, 0.0f);
    EXPECT_FLOAT_EQ(car->steerInput_P, 0.0f);
    EXPECT_FLOAT_EQ(car->clutchInput_P, 0.0f);
    EXPECT_FLOAT_EQ(car->nosInput_P, 0.0f);
    EXPECT_FLOAT_EQ(car->brakeInput_P, GetParam().brake);
    EXPECT_FLOAT_EQ(car->handbrakeInput_P, GetParam().handbrake);
}

INSTANTIATE_TEST_SUITE_P(Flags, UncontrollableCarTest,
                         ::testing::Values(DisabledInputCase{false, true, 0.0f, 1.0f},
                                           DisabledInputCase{true, false, 1.0f, 0.0f},
                                           DisabledInputCase{true, true, 1.0f, 1.0f}));

// Each input gets a value of its own, so two fields copied crosswise would fail. canControl stays
// at its default, which has to allow control for this test to pass.
TEST_F(CarControllerTest, AControllableCarTakesTheInputModulesValues) {
    VEKO_CarController* car = carRoot();
    VEKO_Input* input = child(car->object(), "Inputs")->addComponent<VEKO_Input>();
    car->object().setActive(true);
    input->throttleInput = 0.6f;
    input->brakeInput = 0.1f;
    input->steerInput = -0.3f;
    input->handbrakeInput = 0.2f;
    input->clutchInput = 0.5f;
    input->nosInput = 1.0f;
    step();

    EXPECT_FLOAT_EQ(car->throttleInput_P, 0.6f);
    EXPECT_FLOAT_EQ(car->brakeInput_P, 0.1f);
    EXPECT_FLOAT_EQ(car->steerInput_P, -0.3f);
    EXPECT_FLOAT_EQ(car->handbrakeInput_P, 0.2f);
    EXPECT_FLOAT_EQ(car->clutchInput_P, 0.5f);
    EXPECT_FLOAT_EQ(car->nosInput_P, 1.0f);
}

// ---- wheel speed blend ----------------------------------------------------------

struct BlendCase {
    // Signed slip; the blend uses only its magnitude.
    float slip;
    float expected; // wheel speed 100 km/h, body speed 60 km/h
};

// BlendWheelSpeed is static and works on its arguments alone, so these cases need neither a car
// nor a running framework.
class WheelSpeedBlendTest : public ::testing::TestWithParam<BlendCase> {};

// Up to a slip of 0.1 the result moves linearly from wheel to body speed: at 0.05 it is halfway,
// 100 + (60 - 100) · 0.5 = 80. It stays at the body speed at 0.12 and is back at the wheel speed
// by 0.15, so the curve jumps there instead of easing back.
TEST_P(WheelSpeedBlendTest, BlendsTowardTheBodySpeedWhileTheWheelsBarelySlip) {
    EXPECT_NEAR(VEKO_CarController::BlendWheelSpeed(100.0f, 60.0f, GetParam().slip), GetParam().expected, 1e-4f)
        << "slip " << GetParam().slip;
}

INSTANTIATE_TEST_SUITE_P(Slips, WheelSpeedBlendTest,
                         ::testing::Values(BlendCase{0.0f, 100.0f},   // no slip: raw wheel value
                                           BlendCase{0.05f, 80.0f},   // halfway
                                           BlendCase{-0.05f, 80.0f},  // sign does not matter
                                           BlendCase{0.1f, 60.0f},    // complete from 0.1
                                           BlendCase{0.12f, 60.0f},
                                           BlendCase{0.15f, 100.0f},  // spinning: wheels win again
                                           BlendCase{0.2f, 100.0f}));

// ---- wheel averages --------------------------------------------------------------

TEST_F(CarControllerTest, WheelAveragesCountTwoWheelsPerAxleEvenWhenOneIsOff) {
    VEKO_CarController* car = carWithAxles({1.4f, -1.3f}, true);
    car->object().setActive(true);
    // Spin is written straight into the wheel state and no step follows, so physics cannot change
    // it before the averages are read.
    for (VEKO_Axle* a : axles) {
        a->isPower = true;
        for (VEKO_WheelCollider* w : {a->leftWheelCollider.get(), a->rightWheelCollider.get()})
            w->WheelCollider()->state().spin = 100.0f * kTwoPi / 60.0f; // 100 RPM
    }
    // A disabled wheel adds nothing to the sum but still counts in the divisor, which is two per
    // axle. The expected values below depend on this.
    axles[1]->rightWheelCollider->WheelCollider()->setEnabled(false);

    // No step has run since the power flags were set, so this call must already reflect them.
    const auto& powered = car->PoweredAxles();
    // Three live wheels at 100 RPM over four places: 75, not 100.
    EXPECT_NEAR(car->GetAverageWheelRPM(powered), 300.0f / 4.0f, 1e-3f);
    // 3 · 0.3 m / 4 = 0.225 m. Dividing by live wheels only would give 0.3 m.
    EXPECT_NEAR(car->GetAverageWheelRadius(powered), 0.9f / 4.0f, 1e-5f);
    EXPECT_NEAR(car->GetAverageWheelRadius(axles[1]), 0.15f, 1e-5f); // one live wheel of 0.3 m
    EXPECT_FLOAT_EQ(car->GetAverageWheelSlip(powered), 0.0f);       // standing: no slip
}

// An empty list must return 0 instead of dividing by a wheel count of zero.
TEST_F(CarControllerTest, WheelAveragesOfNoAxlesAreZero) {
    VEKO_CarController* car = carRoot();
    car->object().setActive(true);
    const VEKO_MainComponent::AxleList none;
    EXPECT_FLOAT_EQ(car->GetAverageWheelRadius(none), 0.0f);
    EXPECT_FLOAT_EQ(car->GetAverageWheelRPM(none), 0.0f);
    EXPECT_FLOAT_EQ(car->GetAverageWheelSlip(none), 0.0f);
    // The cast picks the overload for a single axle, which has to accept null.
    EXPECT_FLOAT_EQ(car->GetAverageWheelRadius(static_cast<const VEKO_Axle*>(nullptr)), 0.0f);
}

TEST_F(CarControllerTest, StandingStillTheWheelSpeedIsTheRawWheelValue) {
    VEKO_CarController* car = carWithAxles({1.4f, -1.3f}, true);
    car->object().setActive(true);
    // Only this axle is powered. The rear wheels do not turn, so including them would halve the
    // averaged RPM to 100.
    axles[0]->isPower = true;
    for (VEKO_WheelCollider* w : {axles[0]->leftWheelCollider.get(), axles[0]->rightWheelCollider.get()})
        w->WheelCollider()->state().spin = 200.0f * kTwoPi / 60.0f; // 200 RPM, body at rest
    step();
    // Circumference times turns per hour, in km: 2π · 0.3 m · 200 · 60 / 1000 is about 22.6 km/h.
    // The body's zero speed must have no share in it.
    EXPECT_NEAR(car->wheelRPM2Speed, kTwoPi * 0.3f * 200.0f * 60.0f / 1000.0f, 0.01f);
}

// ---- final drive ------------------------------------------------------------------

struct FinalDriveCase {
    const char* name;
    // Runs parallel to activeObjects: entry i of both describes one differential. The lists must
    // be equally long, because the loop is bounded by this one and indexes the other.
    std::vector<float> ratios;
    std::vector<bool> activeObjects;
    float expected;
};
inline void PrintTo(const FinalDriveCase& row, std::ostream* os) { *os << row.name; }

class FinalDriveTest : public CarControllerTest, public ::testing::WithParamInterface<FinalDriveCase> {};

// A differential on an inactive object is left out of both the sum and the divisor: 3.7 active and
// 4.1 inactive give 3.7, not 3.9 or 1.85. With none active the ratio is 0.
TEST_P(FinalDriveTest, AveragesTheDifferentialsOnActiveObjects) {
    VEKO_CarController* car = carWithAxles({1.4f, -1.3f});
    for (size_t i = 0; i < GetParam().ratios.size(); ++i) {
        VEKO_Differential* d = child(car->object(), "Differential" + std::to_string(i))->addComponent<VEKO_Differential>();
        d->finalDriveRatio = GetParam().ratios[i];
        // Alternates between the two axles, so a row with more than two differentials would still
        // index within the list.
        d->connectedAxle = axles[i % 2];
        d->object().setActive(GetParam().activeObjects[i]);
    }
    car->object().setActive(true);
    EXPECT_NEAR(car->GetFinalDriveRatio(), GetParam().expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalDriveTest,
    ::testing::Values(FinalDriveCase{"InactiveSpareDoesNotDilute", {3.7f, 4.1f}, {true, false}, 3.7f},
                      FinalDriveCase{"TwoActive", {3.0f, 4.0f}, {true, true}, 3.5f},
                      FinalDriveCase{"OnlyInactive", {4.1f}, {false}, 0.0f},
                      FinalDriveCase{"None", {}, {}, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The differential here is never given a connectedAxle. The car must then publish finite speeds
// even though there is no usable final drive to divide by.
TEST_F(CarControllerTest, WithoutAnActiveDifferentialTheMirrorStaysFinite) {
    VEKO_CarController* car = carWithAxles({1.4f, -1.3f}, true);
    VEKO_Differential* unwired = child(car->object(), "Differential")->addComponent<VEKO_Differential>();
    // A torque other than zero, so the expected 0 on the car shows that this differential was left
    // out and not merely idle.
    unwired->producedTorqueAsNM = 500.0f;
    car->object().setActive(true);
    axles[1]->isPower = true;
    step();

    EXPECT_FLOAT_EQ(car->producedDifferentialTorque, 0.0f); // no active differential to divide by
    EXPECT_TRUE(std::isfinite(car->targetWheelSpeedForCurrentGear));
    EXPECT_TRUE(std::isfinite(car->maximumSpeed));
}

// With no differential at all the final drive is 0, and dividing engine speed by it would give
// infinity. The speeds must come out as exactly 0.
TEST_F(CarControllerTest, AnEmptyDifferentialListGivesNoFinalDriveAndNoDivision) {
    VEKO_CarController* car = carWithAxles({1.4f, -1.3f}, true);
    car->object().setActive(true);
    axles[1]->isPower = true;
    step();

    EXPECT_FLOAT_EQ(car->differentialRatio, 0.0f);
    EXPECT_FLOAT_EQ(car->targetWheelSpeedForCurrentGear, 0.0f);
    EXPECT_FLOAT_EQ(car->maximumSpeed, 0.0f);
    EXPECT_FLOAT_EQ(car->producedDifferentialTorque, 0.0f);
}

// ---- drivetrain mirror ------------------------------------------------------------

TEST_F(CarControllerTest, MirrorsTheDrivetrainIntoItsPublicState) {
    VEKO_CarController* car = carWithAxles({1.4f, -1.3f}, true);
    VEKO_Gearbox* gearbox = child(car->object(), "Gearbox")->addComponent<VEKO_Gearbox>();
    VEKO_Differential* differential = child(car->object(), "Differential")->addComponent<VEKO_Differential>();
    differential->connectedAxle = axles[1];
    car->object().setActive(true);
    gearbox->transmissionType = VEKO_Gearbox::TransmissionType::Manual;
    // currentGear counts from zero, so gear 1 selects 2.0. The last entry, 1.0, is the top gear,
    // published as lastGearRatio and used for the top speed.
    gearbox->gearRatios = {3.0f, 2.0f, 1.0f};
    gearbox->currentGear = 1;
    gearbox->gearInput = 1.0f;
    differential->finalDriveRatio = 4.0f;
    axles[1]->isPower = true;
    car->engineRPM = 0.0f;
    step();

    EXPECT_EQ(car->currentGear, 1);
    EXPECT_FLOAT_EQ(car->currentGearRatio, 2.0f);
    EXPECT_FLOAT_EQ(car->lastGearRatio, 1.0f);
    EXPECT_FLOAT_EQ(car->differentialRatio, 4.0f);
    EXPECT_FLOAT_EQ(car->gearInput_V, 1.0f);
    // Top speed: 2π · 0.3 m · (8000 RPM / 1 / 4) · 60 / 1000.
    EXPECT_NEAR(car->maximumSpeed, kTwoPi * 0.3f * 2000.0f * 0.06f, 0.01f);
}

// The only gear is both the current and the last one, so its zero ratio reaches both speed
// calculations. Each must give 0 instead of dividing by it.
TEST_F(CarControllerTest, AZeroGearRatioGivesNoTargetSpeed) {
    VEKO_CarController* car = carWithAxles({1.4f, -1.3f}, true);
    VEKO_Gearbox* gearbox = child(car->object(), "Gearbox")->addComponent<VEKO_Gearbox>();
    VEKO_Differential* differential = child(car->object(), "Differential")->addComponent<VEKO_Differential>();
    differential->connectedAxle = axles[1];
    car->object().setActive(true);
    gearbox->transmissionType = VEKO_Gearbox::TransmissionType::Manual;
    gearbox->gearRatios = {0.0f};
    axles[1]->isPower = true;
    step();

    EXPECT_FLOAT_EQ(car->targetWheelSpeedForCurrentGear, 0.0f);
    EXPECT_FLOAT_EQ(car->maximumSpeed, 0.0f);
}

// The gear state alone decides direction and reversingNow; the sign of speed comes from the
// motion. The body moves at -5 m/s along its forward axis, so speed is -5 · 3.6 = -18 km/h and
// absoluteSpeed drops the sign. The tolerance leaves room for what one physics step changes.
TEST_F(CarControllerTest, InReverseTheDirectionFlipsAndTheSpeedIsNegativeBackwards) {
    VEKO_CarController* car = carRoot();
    VEKO_Gearbox* gearbox = child(car->object(), "Gearbox")->addComponent<VEKO_Gearbox>();
    car->object().setActive(true);
    gearbox->transmissionType = VEKO_Gearbox::TransmissionType::Manual;
    gearbox->currentGearState.gearState = VEKO_Gearbox::GearState::InReverseGear;
    car->Rigid()->setVelocity({0.0f, 0.0f, -5.0f});
    step();

    EXPECT_EQ(car->direction, -1);
    EXPECT_TRUE(car->reversingNow);
    EXPECT_FALSE(car->NGearNow);
    EXPECT_NEAR(car->speed, -18.0f, 0.05f);
    EXPECT_NEAR(car->absoluteSpeed(), 18.0f, 0.05f);
}

// The values written first all differ from what a reset leaves, so each check shows either a reset
// or a deliberate survivor: canControl, externalControl and maxEngineRPM must outlive the cycle.
TEST_F(CarControllerTest, EnablingResetsTheMirroredStateButNotTheControlFlags) {
    VEKO_CarController* car = carRoot();
    car->object().setActive(true);
    car->engineRPM = 3000.0f;
    car->speed = 50.0f;
    car->direction = -1;
    car->gearInput_V = 1.0f;
    car->lowBeamLights = true;
    car->canControl = false;
    car->externalControl = true;
    car->maxEngineRPM = 6500.0f;

    // The car is already enabled, so it has to be switched off before enabling can happen again.
    // No step follows; the reset must be done when setEnabled returns.
    car->setEnabled(false);
    car->setEnabled(true);

    EXPECT_FLOAT_EQ(car->engineRPM, 0.0f);
    EXPECT_FLOAT_EQ(car->speed, 0.0f);
    EXPECT_EQ(car->direction, 1);
    EXPECT_FLOAT_EQ(car->gearInput_V, 0.0f);
    EXPECT_FALSE(car->lowBeamLights);
    EXPECT_FALSE(car->canControl);
    EXPECT_TRUE(car->externalControl);
    EXPECT_FLOAT_EQ(car->maxEngineRPM, 6500.0f);
}

// No step runs between a command and its check, so each command must change the engine before it
// returns. Killing the engine first matters, because otherwise StartEngine could pass on an engine
// that was running already.
TEST_F(CarControllerTest, EngineCommandsActAtOnceWhenThereIsAnEngine) {
    VEKO_CarController* car = carRoot();
    VEKO_Engine* engine = child(car->object(), "Engine")->addComponent<VEKO_Engine>();
    car->object().setActive(true);

    car->KillEngine();
    EXPECT_FALSE(engine->engineRunning);
    car->StartEngine();
    EXPECT_TRUE(engine->engineRunning);
    EXPECT_FALSE(engine->engineStarting); // no start delay
    car->SetEngine(false);
    EXPECT_FALSE(engine->engineRunning);
}

TEST_F(CarControllerTest, ACarAddsItsBodyWhenItHasNone) {
    // Made directly instead of through carRoot, and the test adds no body, so the one Rigid()
    // returns has to come from the car component.
    Object* root = runtime->createObject("Bare");
    VEKO_CarController* car = root->addComponent<VEKO_CarController>();
    EXPECT_NE(car->Rigid(), nullptr);
}

// ---- behaviour presets ------------------------------------------------------------

class BehaviorPresetTest : public CarControllerTest {
protected:
    // Refills the shared settings each time, so a changed preset, index or override flag from one
    // test does not carry into the next. A failed ASSERT here makes GoogleTest skip the test body,
    // which would otherwise use a null pointer.
    void SetUp() override {
        CarControllerTest::SetUp();
        settings = VEKO_RuntimeSettings::VEKOSettingsInstance();
        ASSERT_NE(settings, nullptr);
        // Replaces the whole list with three default presets, so the valid indexes are 0 to 2.
        settings->behaviorTypes.assign(3, BehaviorType{});
        const char* names[] = {"P0", "P1", "P2"};
        for (size_t i = 0; i < 3; ++i) settings->behaviorTypes[i].behaviorName = names[i];
        settings->behaviorSelectedIndex = 0;
        settings->overrideBehavior = true;
    }
    // A car that takes presets, with stability and two axles with physics wheels.
    VEKO_CarController* presetCar() {
        VEKO_CarController* car = carWithAxles({1.4f, -1.3f}, true);
        // Needed for any preset to land: a car that keeps the flag as carRoot leaves it ignores
        // presets, as the stubborn car further down shows.
        car->ineffectiveBehavior = false;
        stability = child(car->object(), "Stability")->addComponent<VEKO_Stability>();
        return car;
    }

    VEKO_Settings* settings = nullptr;
    // Null until presetCar() runs; tests that build their car another way must not use it.
    VEKO_Stability* stability = nullptr;
};

// Enabling only schedules the preset; the next physics step applies it. That is why ABS is checked
// on both sides of the step, and why the strength written after activation is still clamped, from
// 0.05 up to the minimum of 0.1.
TEST_F(BehaviorPresetTest, APresetLandsOnePhysicsStepAfterEnabling) {
    BehaviorType& preset = settings->behaviorTypes[0];
    preset.steeringHelperStrengthMinimum = 0.1f;
    preset.steeringHelperStrengthMaximum = 1.0f;
    preset.ABS = false;
    VEKO_CarController* car = presetCar();
    car->object().setActive(true);
    stability->steerHelperStrength = 0.05f;

    EXPECT_TRUE(stability->ABS); // not yet
    step();
    EXPECT_FALSE(stability->ABS);
    EXPECT_FLOAT_EQ(stability->steerHelperStrength, 0.1f); // clamped up into the range
}

struct ClampCase {
    float start;
    float expected;
};

class PresetClampTest : public BehaviorPresetTest, public ::testing::WithParamInterface<ClampCase> {};

// The range is 0.1 to 1.0: 0.05 rises to 0.1, 0.6 stays as it is and 1.5 falls to 1.0. A preset
// therefore limits a car's own tuning instead of overwriting it.
TEST_P(PresetClampTest, StrengthsInsideTheRangeStayAndOthersMoveToTheNearerBound) {
    settings->behaviorTypes[0].tractionHelperStrengthMinimum = 0.1f;
    settings->behaviorTypes[0].tractionHelperStrengthMaximum = 1.0f;
    VEKO_CarController* car = presetCar();
    car->object().setActive(true);
    stability->tractionHelperStrength = GetParam().start;
    step();
    EXPECT_FLOAT_EQ(stability->tractionHelperStrength, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetClampTest,
                         ::testing::Values(ClampCase{0.05f, 0.1f}, ClampCase{0.6f, 0.6f}, ClampCase{1.5f, 1.0f}));

// The minimum is a floor, not a new value: max(800, 500) keeps 800 and max(200, 500) gives 500.
TEST_F(BehaviorPresetTest, AntiRollIsRaisedToTheMinimumOnly) {
    settings->behaviorTypes[0].antiRollMinimum = 500.0f;
    VEKO_CarController* car = presetCar();
    car->object().setActive(true);
    axles[0]->antirollForce = 800.0f;
    axles[1]->antirollForce = 200.0f;
    step();
    EXPECT_FLOAT_EQ(axles[0]->antirollForce, 800.0f);
    EXPECT_FLOAT_EQ(axles[1]->antirollForce, 500.0f);
}

// An axle counts as front only when its z is above zero, so one exactly at 0 takes the rear curve.
// Changing that comparison to include zero would break this test.
TEST_F(BehaviorPresetTest, FrontWheelsGetTheFrontCurvesAndAWheelAtZeroTheRearOnes) {
    settings->behaviorTypes[0].forwardExtremumValue_F = 1.3f;
    settings->behaviorTypes[0].forwardExtremumValue_R = 0.7f;
    // Built without presetCar() because that helper fixes the axles at 1.4 and -1.3, and this case
    // needs one at 0.
    VEKO_CarController* car = carWithAxles({1.4f, 0.0f}, true);
    car->ineffectiveBehavior = false;
    car->object().setActive(true);
    step();
    EXPECT_FLOAT_EQ(axles[0]->leftWheelCollider->WheelCollider()->forwardFriction.extremumValue, 1.3f);
    EXPECT_FLOAT_EQ(axles[1]->rightWheelCollider->WheelCollider()->forwardFriction.extremumValue, 0.7f);
}

// The preset's gearbox and drift numbers land on the car's gearbox and
// stability module like its switches do.
TEST_F(BehaviorPresetTest, GearboxAndDriftValuesLand) {
    // Pairs a preset member with the stability member it must land in. The names do not always
    // match: driftAngleLimit goes to maxDriftAngle.
    struct Field {
        float BehaviorType::*preset;
        float VEKO_Stability::*aid;
        // Different in each row, so a value copied into the wrong field is caught.
        float value;
    };
    const Field drift[] = {
        {&BehaviorType::driftAngleLimit, &VEKO_Stability::maxDriftAngle, 21.0f},
        {&BehaviorType::driftAngleCorrectionFactor, &VEKO_Stability::driftAngleCorrectionFactor, 3.5f},
        {&BehaviorType::driftYawTorqueMultiplier, &VEKO_Stability::driftYawTorqueMultiplier, 0.33f},
        {&BehaviorType::driftForwardForceMultiplier, &VEKO_Stability::driftForwardForceMultiplier, 1234.0f},
        {&BehaviorType::driftSidewaysForceMultiplier, &VEKO_Stability::driftSidewaysForceMultiplier, 987.0f},
        {&BehaviorType::driftMinSpeed, &VEKO_Stability::driftMinSpeed, 12.0f},
        {&BehaviorType::driftFullForceSpeed, &VEKO_Stability::driftFullForceSpeed, 66.0f},
        {&BehaviorType::driftThrottleYawFactor, &VEKO_Stability::driftThrottleYawFactor, 0.27f},
        {&BehaviorType::driftRearSidewaysStiffnessMin, &VEKO_Stability::driftRearSidewaysStiffnessMin, 0.41f},
        {&BehaviorType::driftRearForwardStiffnessMin, &VEKO_Stability::driftRearForwardStiffnessMin, 0.77f},
        {&BehaviorType::driftFrontSidewaysStiffnessMin, &VEKO_Stability::driftFrontSidewaysStiffnessMin, 0.88f},
        {&BehaviorType::driftFrictionResponseSpeed, &VEKO_Stability::driftFrictionResponseSpeed, 7.5f},
        {&BehaviorType::driftFrictionRecoverySpeed, &VEKO_Stability::driftFrictionRecoverySpeed, 2.5f},
        {&BehaviorType::driftMaxAngularVelocity, &VEKO_Stability::driftMaxAngularVelocity, 77.0f},
        {&BehaviorType::driftCounterSteerRecoveryBoost, &VEKO_Stability::driftCounterSteerRecoveryBoost, 1.7f},
        {&BehaviorType::driftMomentumMaintenanceForce, &VEKO_Stability::driftMomentumMaintenanceForce, 555.0f},
        {&BehaviorType::driftForceSmoothing, &VEKO_Stability::driftForceSmoothing, 5.5f},
    };
    BehaviorType& preset = settings->behaviorTypes[0];
    // The plain dot binds tighter than the member-pointer operator, so this reads as
    // preset.*(f.preset).
    for (const Field& f : drift) preset.*f.preset = f.value;
    preset.gearShiftingThreshold = 0.61f;
    preset.gearShiftingDelayMinimum = 0.3f;
    // The minimum and maximum form a range for shiftingTime, which starts at 0.1 and must rise to
    // 0.3. The threshold above is copied as it is.
    preset.gearShiftingDelayMaximum = 0.4f;
    VEKO_CarController* car = presetCar();
    auto* gearbox = child(car->object(), "Gearbox")->addComponent<VEKO_Gearbox>();
    gearbox->shiftingTime = 0.1f;
    car->object().setActive(true);
    step();
    // The rows carry no names, so the printed value tells which one failed.
    for (const Field& f : drift) EXPECT_FLOAT_EQ(stability->*f.aid, f.value) << "drift value " << f.value;
    EXPECT_FLOAT_EQ(gearbox->shiftThreshold, 0.61f);
    EXPECT_FLOAT_EQ(gearbox->shiftingTime, 0.3f) << "clamped up into the range";
}

// Index 7 is past the three presets, so the car uses the globally selected preset 0; index 2 is
// valid and wins over the selection. The result is compared by address, so the method must return
// the entry in the settings list itself and not a copy.
TEST_F(BehaviorPresetTest, ACustomIndexOutsideTheListFallsBackToTheSelection) {
    settings->behaviorTypes[0].ESP = false;
    VEKO_CarController* car = presetCar();
    car->useCustomBehavior = true;
    car->customBehaviorIndex = 7;
    EXPECT_EQ(car->GetVehicleBehaviorType(), &settings->behaviorTypes[0]);

    car->customBehaviorIndex = 2;
    EXPECT_EQ(car->GetVehicleBehaviorType(), &settings->behaviorTypes[2]);
}

// Both cars are active when the event fires, but only the one with ineffectiveBehavior cleared may
// change. As with enabling, the new preset is checked after the following step.
TEST_F(BehaviorPresetTest, ASelectionChangeReachesEveryEnabledCarButNotAnIneffectiveOne) {
    settings->behaviorTypes[1].TCS = false;
    VEKO_CarController* car = presetCar();
    car->object().setActive(true);
    VEKO_CarController* stubborn = carRoot("Stubborn");
    VEKO_Stability* stubbornStability = child(stubborn->object(), "Stability")->addComponent<VEKO_Stability>();
    stubborn->object().setActive(true);
    step();
    // Makes sure traction control is still on under preset 0; otherwise the later check for false
    // would prove nothing.
    ASSERT_TRUE(stability->TCS);

    settings->behaviorSelectedIndex = 1;
    VEKO_Events::Event_OnBehaviorChanged();
    step();
    EXPECT_FALSE(stability->TCS);
    EXPECT_TRUE(stubbornStability->TCS);
}

// Two separate ways to get no preset: the override switched off, or a selected index outside the
// list. Unlike a bad custom index, a bad selection has nothing to fall back to, so callers must
// handle null.
TEST_F(BehaviorPresetTest, NoPresetWhenTheSelectionIsNotOverriding) {
    settings->overrideBehavior = false;
    VEKO_CarController* car = presetCar();
    EXPECT_EQ(car->GetVehicleBehaviorType(), nullptr);
    settings->overrideBehavior = true;
    settings->behaviorSelectedIndex = 5; // outside the list
    EXPECT_EQ(car->GetVehicleBehaviorType(), nullptr);
}

} // namespace
