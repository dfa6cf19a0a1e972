/*
 * Turns a raw input record into the pedal and steering values of one car, and carries out the
 * player's driving commands. Each frame onFrame settles which record counts, the player's or an
 * overriding one, cleans it, applies the dead zones and lets VehicleControlledInputs add automatic
 * reverse and steering aids. Those steps run in a fixed order, as later ones work on what earlier
 * ones left. Commands such as shifts and light switches arrive apart from this, as input manager
 * events subscribed while the component is enabled, and act only if the player may drive the car.
 */
#include "Vehicle/VEKO_Input.h"

#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Inputs/VEKO_InputManager.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "Others/VEKO_TrailerController.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Recorder.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Scalar.h"
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

namespace {

using GearState = VEKO_Gearbox::GearState;
using TransmissionType = VEKO_Gearbox::TransmissionType;
using DNRPGear = VEKO_Gearbox::SemiAutomaticDNRPGear;

constexpr float kAutoReverseSpeed = 3.0f;        // km/h either side of a standstill
constexpr float kAutoReverseBrake = 0.75f;       // raw brake that asks for reverse
constexpr float kMinimumSteer = 0.02f;           // counter-steered values below this are noise
constexpr float kSteeringLimiterSpeed = 15.0f;   // km/h
constexpr float kSteeredWheelAngle = 0.05f;      // degrees: the wheel counts as steered

std::string flagText(bool value) { return value ? "True" : "False"; }

// There is no default label, so a compiler that checks enum switches can warn when a new
// enumerator lacks a name here.
const char* transmissionName(TransmissionType type) {
    switch (type) {
    case TransmissionType::Manual: return "Manual";
    case TransmissionType::Automatic: return "Automatic";
    case TransmissionType::Automatic_DNRP: return "Automatic_DNRP";
    }
    return "";
}

const char* selectorName(DNRPGear gear) {
    switch (gear) {
    case DNRPGear::D: return "D";
    case DNRPGear::N: return "N";
    case DNRPGear::R: return "R";
    case DNRPGear::P: return "P";
    }
    return "";
}

} // namespace

// ---- record handling ------------------------------------------------------------

VEKO_InputManager* VEKO_Input::VEKOInputManager() {
    // The manager is looked up again only when the cached reference is missing. The result can
    // still be null, and PlayerInputs tests for that.
    if (_VEKOInputManager.missing()) _VEKOInputManager = VEKO_InputManager::Instance();
    return _VEKOInputManager.get();
}

// Switching on sets only the flag, so the car goes on with the record it has now; switching off
// also drops that record.
void VEKO_Input::overrideInternalInputs(bool state) {
    if (state)
        overridePlayerInputs = true;
    else
        DisableOverrideInputs();
}

// The record is shared, not copied: what the caller writes into it later reaches the car on the
// next frame. A null record is accepted and freezes the shaped values, because onFrame then
// returns early.
void VEKO_Input::OverrideInputs(VEKO_InputsPtr overridedInputs) {
    inputs = std::move(overridedInputs);
    overridePlayerInputs = true;
}

// Does nothing without an active override, so the player's record is not lost by an extra call.
void VEKO_Input::DisableOverrideInputs() {
    // Keeping the caller's record would leave the car reading it whenever the
    // player may not drive, and the caller may go on writing into it.
    if (overridePlayerInputs) inputs = std::make_shared<VEKO_Inputs>();
    overridePlayerInputs = false;
}

// Takes a new record instead of clearing the old one, which others may share. The shaped values
// are zeroed too, or they would stay in force until the next frame. An active override stays on.
void VEKO_Input::ResetInputs() {
    inputs = std::make_shared<VEKO_Inputs>();
    throttleInput = steerInput = brakeInput = handbrakeInput = clutchInput = nosInput = 0.0f;
}

void VEKO_Input::PlayerInputs() {
    const VEKO_CarController* car = CarController();
    // When the player may not drive, the record is left as it is; onFrame has already emptied it
    // when control changed hands.
    if (!car || !car->canControl || car->externalControl) return;
    // Without a manager or a record the previous record stays in use. The assignment shares the
    // object, so the later Sanitize call works on that same record.
    if (VEKO_InputManager* manager = VEKOInputManager())
        if (const VEKO_InputsPtr& record = manager->GetInputs()) inputs = record;
}

// Cuts small values and stretches the rest, so the output starts from 0 at the edge of the zone
// and still reaches 1. With a zone of 0.1, an input of 0.1 gives 0, 0.55 gives 0.45 / 0.9 = 0.5,
// and -0.55 gives -0.5. A negative zone counts as 0.
float VEKO_Input::ApplyDeadzone(float input, float deadzone) {
    if (!std::isfinite(input)) return 0.0f;
    deadzone = std::max(deadzone, 0.0f);
    // A zone of 1 or more covers the whole travel (and would divide by zero).
    if (deadzone >= 1.0f) return 0.0f;
    const float magnitude = std::abs(input);
    if (magnitude < deadzone) return 0.0f;
    return platform::math::sign(input) * (magnitude - deadzone) / (1.0f - deadzone);
}

// ---- frame update -----------------------------------------------------------------

void VEKO_Input::onFrame() {
    if (const VEKO_CarController* car = CarController()) {
        // A change of hands starts from an empty record; an overriding owner
        // supplies its own again.
        if (car->canControl != oldCanControl || car->externalControl != oldExternalControl)
            inputs = std::make_shared<VEKO_Inputs>();
        // Stored after the comparison, so each change empties the record once only.
        oldCanControl = car->canControl;
        oldExternalControl = car->externalControl;
    }

    // Runs after the reset above, so a player who has just gained control drives in the same
    // frame.
    if (!overridePlayerInputs) PlayerInputs();

    // Without a record the values stay as they were; shaping them again
    // would compound the steering curve frame after frame.
    if (!inputs) return;
    // A broken producer must not reach the pedals: once per frame, every
    // non-finite value becomes 0 before any shaping.
    if (inputs->Sanitize()) platform::Log::warning("Driver input of " + object().name() + " held a value that is not a number; it counts as 0.");
    const VEKO_Inputs& record = *inputs;
    // All six values are rebuilt from the raw record each frame. The aids below may therefore
    // change them in place without building up from frame to frame.
    throttleInput = ApplyDeadzone(record.throttleInput, throttleDeadzone);
    brakeInput = ApplyDeadzone(record.brakeInput, brakeDeadzone);
    steerInput = ApplyDeadzone(record.steerInput, steeringDeadzone);
    clutchInput = ApplyDeadzone(record.clutchInput, clutchDeadzone);
    handbrakeInput = ApplyDeadzone(record.handbrakeInput, handbrakeDeadzone);
    nosInput = ApplyDeadzone(record.nosInput, nosDeadzone);

    // With overrideExternalInputs the dead-zoned values are final: no automatic reverse, pedal
    // swap, throttle cut or steering aid.
    if (!overrideExternalInputs) VehicleControlledInputs();
}

void VEKO_Input::VehicleControlledInputs() {
    VEKO_CarController* car = CarController();
    if (!car || !inputs) return;
    const VEKO_Inputs& record = *inputs;
    VEKO_Gearbox* gearbox = car->Gearbox();
    const bool automatic = gearbox && gearbox->transmissionType == TransmissionType::Automatic;

    // 1. Automatic reverse: hold the brake at a standstill to back up,
    //    release it near a standstill to go forward again.
    if (automatic && autoReverse) {
        // There is no lower speed bound, so while the brake is held in reverse this branch stays
        // true and keeps the release branch below from running. At 2 km/h with the brake at 0.8
        // the car asks for reverse. If the brake is let go at -10 km/h, nothing happens until the
        // speed has come up to -3; then gear 0 is selected.
        if (car->speed <= kAutoReverseSpeed && record.brakeInput >= kAutoReverseBrake && !car->shiftingNow) {
            // Once the car is reversing, no further request is made, or a new shift would keep
            // cutting the drive.
            if (!car->reversingNow) gearbox->ShiftReverse();
        } else if (car->speed >= -kAutoReverseSpeed && car->reversingNow && !car->shiftingNow) {
            gearbox->ShiftToGear(0);
        }
    }

    // 2. No throttle while a shift is under way.
    if (cutThrottleWhenShifting && car->shiftingNow) throttleInput = 0.0f;

    // 3. In reverse the brake pedal drives; raw values, as the player holds them.
    if (inverseThrottleBrakeOnReverse && car->reversingNow && (!gearbox || automatic)) {
        // The raw values replace the shaped ones, so the dead zones do not apply here: a brake of
        // 0.9 becomes a throttle of 0.9. With a manual or Automatic_DNRP gearbox the pedals keep
        // their roles.
        throttleInput = record.brakeInput;
        brakeInput = record.throttleInput;
    }

    // 4. Counter-steer into the front wheels' slide.
    if (counterSteering) {
        float slip = 0.0f;
        if (const VEKO_Axle* front = car->FrontAxle()) {
            float sum = 0.0f;
            int count = 0;
            // Averages over the wheels that are set, so one missing wheel does not halve the slip.
            // Without a front axle the slip stays 0.
            for (VEKO_WheelCollider* wheel : {front->leftWheelCollider.get(), front->rightWheelCollider.get()}) {
                if (!wheel) continue;
                sum += wheel->SidewaysSlip();
                ++count;
            }
            if (count > 0) slip = sum / static_cast<float>(count);
        }
        const float counter = platform::math::clamp(slip * counterSteerFactor, -1.0f, 1.0f);
        // The correction gets only the travel the driver leaves free, which keeps the sum within
        // -1..1. With a slip of 0.4 and a factor of 0.5 the counter is 0.2; a steering of 0.5
        // becomes 0.5 + 0.2 × 0.5 = 0.6, and full lock is unchanged.
        steerInput += counter * (1.0f - std::abs(steerInput));
        // This also drops a tiny input of the driver's own, even when there is no slip.
        if (std::abs(steerInput) < kMinimumSteer) steerInput = 0.0f;
    }

    // 5. Do not steer further into a slide of the steered wheels.
    if (steeringLimiter && car->absoluteSpeed() >= kSteeringLimiterSpeed) {
        // Unlike step 4, this looks at every wheel on the car and picks those whose physics wheel
        // is turned at the moment. With all wheels straight the average is 0 and nothing is
        // limited.
        float sum = 0.0f;
        int count = 0;
        for (const platform::Ref<VEKO_WheelCollider>& ref : car->AllWheelColliders()) {
            VEKO_WheelCollider* wheel = ref.get();
            if (!wheel) continue;
            const platform::WheelCollider* physicsWheel = wheel->WheelCollider();
            if (!physicsWheel || std::abs(physicsWheel->steerAngle) < kSteeredWheelAngle) continue;
            sum += wheel->SidewaysSlip();
            ++count;
        }
        const float average = count > 0 ? sum / static_cast<float>(count) : 0.0f;
        // The more slip, the less travel remains, and only on the side opposite to the slip's
        // sign. An average of 0.3 leaves -0.7..1, and -0.3 leaves -1..0.7. Counter-steering in
        // step 4 pushes towards the slip's sign, so this limit does not work against it. From a
        // slip of 1 upward that side is closed.
        const float limit = 1.0f - std::min(std::abs(average), 1.0f);
        if (average < 0.0f)
            steerInput = platform::math::clamp(steerInput, -1.0f, limit);
        else if (average > 0.0f)
            steerInput = platform::math::clamp(steerInput, -limit, 1.0f);
    }

    // 6. Less steering at speed. The result stays a steering input even
    //    when the curve's factor exceeds 1.
    if (steeringCurve.length() > 0) {
        // The curve is read at the speed without its sign, so reversing is damped like driving
        // forward. A factor of 0.4 turns a steering of 0.5 into 0.2; an empty curve changes
        // nothing.
        steerInput *= steeringCurve.evaluate(car->absoluteSpeed());
        steerInput = platform::math::clamp(steerInput, -1.0f, 1.0f);
    }
}

// ---- life cycle ---------------------------------------------------------------------

void VEKO_Input::OnEnabled() {
    VEKO_Component::OnEnabled();
    if (const VEKO_CarController* car = CarController()) {
        // Taking the present flags here keeps the first frame after enabling from looking like a
        // change of hands, which would throw away a record set beforehand.
        oldCanControl = car->canControl;
        oldExternalControl = car->externalControl;
    }
    SubscribeDrivingEvents();
}

void VEKO_Input::OnDisabled() {
    VEKO_Component::OnDisabled();
    // The handlers hold a plain pointer to this component, so they must be gone before it is; a
    // disabled component also must not react to commands.
    UnsubscribeDrivingEvents();
}

// The events belong to the input manager class, so every enabled VEKO_Input hears each one, and
// the handlers sort out whether their own car is meant. The component's address is the key under
// which its handlers are later removed.
void VEKO_Input::SubscribeDrivingEvents() {
    UnsubscribeDrivingEvents(); // never twice
    using M = VEKO_InputManager;
    M::OnStartEngine.subscribe(this, [this] { VEKO_InputManager_OnStartEngine(); });
    M::OnStopEngine.subscribe(this, [this] { VEKO_InputManager_OnStopEngine(); });
    M::OnSteeringHelper.subscribe(this, [this] { VEKO_InputManager_OnSteeringHelper(); });
    M::OnTractionHelper.subscribe(this, [this] { VEKO_InputManager_OnTractionHelper(); });
    M::OnAngularDragHelper.subscribe(this, [this] { VEKO_InputManager_OnAngularDragHelper(); });
    M::OnABS.subscribe(this, [this] { VEKO_InputManager_OnABS(); });
    M::OnESP.subscribe(this, [this] { VEKO_InputManager_OnESP(); });
    M::OnTCS.subscribe(this, [this] { VEKO_InputManager_OnTCS(); });
    M::OnGearShiftedUp.subscribe(this, [this] { VEKO_InputManager_OnGearShiftedUp(); });
    M::OnGearShiftedDown.subscribe(this, [this] { VEKO_InputManager_OnGearShiftedDown(); });
    M::OnGearShiftedTo.subscribe(this, [this](int gear) { VEKO_InputManager_OnGearShiftedTo(gear); });
    M::OnGearShiftedToN.subscribe(this, [this] { VEKO_InputManager_OnGearShiftedToN(); });
    M::OnGearToggle.subscribe(this, [this](TransmissionType type) { VEKO_InputManager_OnGearToggle(type); });
    M::OnAutomaticGear.subscribe(this, [this](DNRPGear gear) { VEKO_InputManager_OnAutomaticGear(gear); });
    M::OnPressedLowBeamLights.subscribe(this, [this] { VEKO_InputManager_OnPressedLowBeamLights(); });
    M::OnPressedHighBeamLights.subscribe(this, [this] { VEKO_InputManager_OnPressedHighBeamLights(); });
    M::OnPressedLeftIndicatorLights.subscribe(this, [this] { VEKO_InputManager_OnPressedLeftIndicatorLights(); });
    M::OnPressedRightIndicatorLights.subscribe(this, [this] { VEKO_InputManager_OnPressedRightIndicatorLights(); });
    M::OnPressedIndicatorLights.subscribe(this, [this] { VEKO_InputManager_OnPressedIndicatorLights(); });
    M::OnTrailerDetach.subscribe(this, [this] { VEKO_InputManager_OnTrailerDetach(); });
    M::OnRecord.subscribe(this, [this] { VEKO_InputManager_OnRecord(); });
    M::OnReplay.subscribe(this, [this] { VEKO_InputManager_OnReplay(); });
}

// Has to mirror the list in SubscribeDrivingEvents: an event added there but not here would keep
// calling a disabled component, and would be subscribed again on the next enabling.
void VEKO_Input::UnsubscribeDrivingEvents() {
    using M = VEKO_InputManager;
    M::OnStartEngine.unsubscribe(this);
    M::OnStopEngine.unsubscribe(this);
    M::OnSteeringHelper.unsubscribe(this);
    M::OnTractionHelper.unsubscribe(this);
    M::OnAngularDragHelper.unsubscribe(this);
    M::OnABS.unsubscribe(this);
    M::OnESP.unsubscribe(this);
    M::OnTCS.unsubscribe(this);
    M::OnGearShiftedUp.unsubscribe(this);
    M::OnGearShiftedDown.unsubscribe(this);
    M::OnGearShiftedTo.unsubscribe(this);
    M::OnGearShiftedToN.unsubscribe(this);
    M::OnGearToggle.unsubscribe(this);
    M::OnAutomaticGear.unsubscribe(this);
    M::OnPressedLowBeamLights.unsubscribe(this);
    M::OnPressedHighBeamLights.unsubscribe(this);
    M::OnPressedLeftIndicatorLights.unsubscribe(this);
    M::OnPressedRightIndicatorLights.unsubscribe(this);
    M::OnPressedIndicatorLights.unsubscribe(this);
    M::OnTrailerDetach.unsubscribe(this);
    M::OnRecord.unsubscribe(this);
    M::OnReplay.unsubscribe(this);
}

// ---- driving events -------------------------------------------------------------------

void VEKO_Input::Inform(const std::string& message) {
    // Messages appear only with useInputDebugger set; without settings the command still works,
    // silently.
    const VEKO_Settings* settings = VEKOSettings();
    if (settings && settings->useInputDebugger) VEKO_Events::Event_OnVEKOUIInformer(message);
}

namespace {

// The car when the player may drive it, else none: every driving event is
// the player's.
VEKO_CarController* playerCar(VEKO_Input& input) {
    VEKO_CarController* car = input.CarController();
    return car && car->IsControllableByPlayer() ? car : nullptr;
}

// This and the helpers below return null as soon as one link is absent, be it the player's
// control, the car or the add-on. The handlers then leave without acting or sending a message.
VEKO_Engine* playerEngine(VEKO_Input& input) {
    VEKO_CarController* car = playerCar(input);
    return car ? car->Engine() : nullptr;
}

VEKO_Stability* playerStability(VEKO_Input& input) {
    VEKO_CarController* car = playerCar(input);
    return car ? car->Stability() : nullptr;
}

VEKO_Gearbox* playerGearbox(VEKO_Input& input) {
    VEKO_CarController* car = playerCar(input);
    return car ? car->Gearbox() : nullptr;
}

VEKO_Lights* playerLights(VEKO_Input& input) {
    VEKO_CarController* car = playerCar(input);
    return car ? car->Lights() : nullptr;
}

VEKO_Recorder* playerRecorder(VEKO_Input& input) {
    VEKO_CarController* car = playerCar(input);
    // The recorder sits one level deeper than the other add-ons, behind the add-ons manager, so
    // there is one more link to test.
    VEKO_OtherAddons* addons = car ? car->OtherAddonsManager() : nullptr;
    return addons ? addons->Recorder() : nullptr;
}

} // namespace

void VEKO_Input::VEKO_InputManager_OnStartEngine() {
    VEKO_Engine* engine = playerEngine(*this);
    if (!engine) return;
    // Read before the switch, because the flag itself changes below and the message has to name
    // the action taken.
    const bool wasRunning = engine->engineRunning;
    if (wasRunning)
        engine->engineRunning = false;
    else
        engine->StartEngine();
    Inform(wasRunning ? "Killing Engine" : "Starting Engine");
}

// Unlike the start command this does not toggle: a second press leaves the engine off and only
// repeats the message.
void VEKO_Input::VEKO_InputManager_OnStopEngine() {
    VEKO_Engine* engine = playerEngine(*this);
    if (!engine) return;
    engine->engineRunning = false;
    Inform("Stopped Engine");
}

// The helper commands flip the flag first and then read it back, so the message names the new
// setting.
void VEKO_Input::VEKO_InputManager_OnSteeringHelper() {
    VEKO_Stability* stability = playerStability(*this);
    if (!stability) return;
    stability->steeringHelper = !stability->steeringHelper;
    Inform("Switched Steering Helper To " + flagText(stability->steeringHelper));
}

void VEKO_Input::VEKO_InputManager_OnTractionHelper() {
    VEKO_Stability* stability = playerStability(*this);
    if (!stability) return;
    stability->tractionHelper = !stability->tractionHelper;
    Inform("Switched Traction Helper To " + flagText(stability->tractionHelper));
}

void VEKO_Input::VEKO_InputManager_OnAngularDragHelper() {
    VEKO_Stability* stability = playerStability(*this);
    if (!stability) return;
    stability->angularDragHelper = !stability->angularDragHelper;
    Inform("Switched Angular Drag Helper To " + flagText(stability->angularDragHelper));
}

void VEKO_Input::VEKO_InputManager_OnABS() {
    VEKO_Stability* stability = playerStability(*this);
    if (!stability) return;
    stability->ABS = !stability->ABS;
    Inform("Switched ABS To " + flagText(stability->ABS));
}

void VEKO_Input::VEKO_InputManager_OnESP() {
    VEKO_Stability* stability = playerStability(*this);
    if (!stability) return;
    stability->ESP = !stability->ESP;
    Inform("Switched ESP To " + flagText(stability->ESP));
}

void VEKO_Input::VEKO_InputManager_OnTCS() {
    VEKO_Stability* stability = playerStability(*this);
    if (!stability) return;
    stability->TCS = !stability->TCS;
    Inform("Switched TCS To " + flagText(stability->TCS));
}

// The gear messages go out even when a running shift swallowed the request.
void VEKO_Input::VEKO_InputManager_OnGearShiftedUp() {
    VEKO_Gearbox* gearbox = playerGearbox(*this);
    if (!gearbox) return;
    if (!gearbox->shiftingNow) gearbox->ShiftUp();
    Inform("Shifted Up");
}

void VEKO_Input::VEKO_InputManager_OnGearShiftedDown() {
    VEKO_Gearbox* gearbox = playerGearbox(*this);
    if (!gearbox) return;
    if (!gearbox->shiftingNow) gearbox->ShiftDown();
    Inform("Shifted Down");
}

void VEKO_Input::VEKO_InputManager_OnGearShiftedTo(int gear) {
    VEKO_Gearbox* gearbox = playerGearbox(*this);
    if (!gearbox) return;
    // The gear number goes through unchanged: -1 means reverse, and a number past the last gear is
    // clamped when the shift ends.
    if (!gearbox->shiftingNow) gearbox->ShiftToGear(gear);
    Inform("Shifted To: " + std::to_string(gear));
}

void VEKO_Input::VEKO_InputManager_OnGearShiftedToN() {
    VEKO_Gearbox* gearbox = playerGearbox(*this);
    if (!gearbox) return;
    // A reference into the gearbox, so the message below reads the state after the toggle. The
    // change is immediate, without the timed shift that the other gear commands start.
    GearState& state = gearbox->currentGearState.gearState;
    if (!gearbox->shiftingNow) state = state == GearState::Neutral ? GearState::InForwardGear : GearState::Neutral;
    Inform(state == GearState::Neutral ? "Shifted To N" : "Shifted From N");
}

void VEKO_Input::VEKO_InputManager_OnGearToggle(TransmissionType transmissionType) {
    VEKO_Gearbox* gearbox = playerGearbox(*this);
    if (!gearbox) return;
    // Only the type changes here. Gear and state stay, and the gearbox applies the new type's
    // rules from its next physics step.
    gearbox->transmissionType = transmissionType;
    Inform(std::string("Automatic Gearbox = ") + transmissionName(transmissionType));
}

void VEKO_Input::VEKO_InputManager_OnAutomaticGear(DNRPGear semiAutomaticDNRPGear) {
    VEKO_Gearbox* gearbox = playerGearbox(*this);
    if (!gearbox) return;
    // Choosing a selector position also switches the gearbox to Automatic_DNRP, since the selector
    // has no effect with the other types. The gear state follows in the next physics step, unless
    // the gearbox is overridden.
    gearbox->transmissionType = TransmissionType::Automatic_DNRP;
    gearbox->automaticGearSelector = semiAutomaticDNRPGear;
    Inform(std::string("Automatic Gearbox = ") + selectorName(semiAutomaticDNRPGear));
}

void VEKO_Input::VEKO_InputManager_OnPressedLowBeamLights() {
    VEKO_Lights* lights = playerLights(*this);
    if (!lights) return;
    // Low and high beam are separate flags, so switching one leaves the other as it was.
    lights->lowBeamHeadlights = !lights->lowBeamHeadlights;
    Inform("Switched Low Beam Lights To " + flagText(lights->lowBeamHeadlights));
}

void VEKO_Input::VEKO_InputManager_OnPressedHighBeamLights() {
    VEKO_Lights* lights = playerLights(*this);
    if (!lights) return;
    lights->highBeamHeadlights = !lights->highBeamHeadlights;
    Inform("Switched High Beam Lights To " + flagText(lights->highBeamHeadlights));
}

// Indicators are exclusive: switching one kind turns the other two off.
void VEKO_Input::VEKO_InputManager_OnPressedLeftIndicatorLights() {
    VEKO_Lights* lights = playerLights(*this);
    if (!lights) return;
    // With the right side on, a press gives left on and right off; a second press leaves all three
    // off.
    lights->indicatorsLeft = !lights->indicatorsLeft;
    lights->indicatorsRight = false;
    lights->indicatorsAll = false;
    Inform("Switched Left Indicators To " + flagText(lights->indicatorsLeft));
}

void VEKO_Input::VEKO_InputManager_OnPressedRightIndicatorLights() {
    VEKO_Lights* lights = playerLights(*this);
    if (!lights) return;
    lights->indicatorsRight = !lights->indicatorsRight;
    lights->indicatorsLeft = false;
    lights->indicatorsAll = false;
    Inform("Switched Right Indicators To " + flagText(lights->indicatorsRight));
}

void VEKO_Input::VEKO_InputManager_OnPressedIndicatorLights() {
    VEKO_Lights* lights = playerLights(*this);
    if (!lights) return;
    // Clearing both sides matters when switching off too: no single side comes back on after the
    // hazard setting ends.
    lights->indicatorsAll = !lights->indicatorsAll;
    lights->indicatorsLeft = false;
    lights->indicatorsRight = false;
    Inform("Switched All Indicators To " + flagText(lights->indicatorsAll));
}

void VEKO_Input::VEKO_InputManager_OnTrailerDetach() {
    VEKO_CarController* car = playerCar(*this);
    VEKO_OtherAddons* addons = car ? car->OtherAddonsManager() : nullptr;
    VEKO_TrailerAttacher* attacher = addons ? addons->TrailAttacher() : nullptr;
    // The trailer hangs at the end of a chain of optional links; if one is absent, or nothing is
    // attached, the command ends without a message.
    VEKO_TrailerController* trailer = attacher ? attacher->attachedTrailer.get() : nullptr;
    if (!trailer) return;
    trailer->DetachTrailer();
    Inform("Trailer Detached");
}

void VEKO_Input::VEKO_InputManager_OnRecord() {
    VEKO_Recorder* recorder = playerRecorder(*this);
    if (!recorder) return;
    recorder->Record();
    // The mode is read after the call, so the message reports the state the recorder ended up in,
    // not the one requested.
    Inform(recorder->mode == VEKO_Recorder::RecorderMode::Record ? "Recording Started" : "Recording Stopped");
}

void VEKO_Input::VEKO_InputManager_OnReplay() {
    VEKO_Recorder* recorder = playerRecorder(*this);
    if (!recorder) return;
    recorder->Play();
    // As with recording, the resulting mode picks the text: any mode other than Play counts as
    // stopped.
    Inform(recorder->mode == VEKO_Recorder::RecorderMode::Play ? "Replaying Started" : "Replaying Stopped");
}

// Registers the shaped values, the tuning and the remembered control flags. The raw record and the
// cached manager are not registered; onFrame and VEKOInputManager obtain them while running.
PLATFORM_REGISTER_COMPONENT(VEKO_Input, VEKO_Component) {
    t.field("overridePlayerInputs", &VEKO_Input::overridePlayerInputs);
    t.field("overrideExternalInputs", &VEKO_Input::overrideExternalInputs);
    t.field("throttleInput", &VEKO_Input::throttleInput);
    t.field("steerInput", &VEKO_Input::steerInput);
    t.field("brakeInput", &VEKO_Input::brakeInput);
    t.field("handbrakeInput", &VEKO_Input::handbrakeInput);
    t.field("clutchInput", &VEKO_Input::clutchInput);
    t.field("nosInput", &VEKO_Input::nosInput);
    t.field("steeringCurve", &VEKO_Input::steeringCurve);
    t.field("steeringLimiter", &VEKO_Input::steeringLimiter);
    t.field("counterSteering", &VEKO_Input::counterSteering);
    t.field("counterSteerFactor", &VEKO_Input::counterSteerFactor);
    t.field("autoReverse", &VEKO_Input::autoReverse);
    t.field("inverseThrottleBrakeOnReverse", &VEKO_Input::inverseThrottleBrakeOnReverse);
    t.field("cutThrottleWhenShifting", &VEKO_Input::cutThrottleWhenShifting);
    t.field("applyBrakeOnDisable", &VEKO_Input::applyBrakeOnDisable);
    t.field("applyHandBrakeOnDisable", &VEKO_Input::applyHandBrakeOnDisable);
    t.field("steeringDeadzone", &VEKO_Input::steeringDeadzone);
    t.field("throttleDeadzone", &VEKO_Input::throttleDeadzone);
    t.field("brakeDeadzone", &VEKO_Input::brakeDeadzone);
    t.field("handbrakeDeadzone", &VEKO_Input::handbrakeDeadzone);
    t.field("nosDeadzone", &VEKO_Input::nosDeadzone);
    t.field("clutchDeadzone", &VEKO_Input::clutchDeadzone);
    t.field("oldCanControl", &VEKO_Input::oldCanControl);
    t.field("oldExternalControl", &VEKO_Input::oldExternalControl);
}
