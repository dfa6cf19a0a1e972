/*
 * Samples a car once per physics step into three parallel lists and plays such a clip back through
 * two routines that advance side by side. onPhysicsStep fills the lists while mode is Record,
 * SaveRecord bundles them into a clip, and Play starts one routine for the inputs and one for the
 * velocities. The shared mode field steers both routines: they test it before each sample, so a
 * change away from Play ends them at their next step. Whatever ends a replay must also release
 * OverrideVehicle, or the override flags stay set on the input module and gearbox.
 */
#include "Vehicle/VEKO_Recorder.h"

#include "Data Assets/VEKO_Records.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Lights.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <memory>

void VEKO_Recorder::OnStart() {
    VEKO_Component::OnStart();
    Inputs.clear();
    Transforms.clear();
    Rigidbodies.clear();
}

void VEKO_Recorder::Reload() {
    // Read before mode is overwritten, so the override flags are released only if a replay was
    // using them. A running recording is dropped here without being saved.
    const bool playing = mode == RecorderMode::Play;
    mode = RecorderMode::Neutral;
    if (playing) OverrideVehicle(false);
}

void VEKO_Recorder::Record() {
    if (mode == RecorderMode::Record) {
        mode = RecorderMode::Neutral;
        SaveRecord();
        return;
    }
    mode = RecorderMode::Record;
    Inputs.clear();
    Transforms.clear();
    Rigidbodies.clear();
}

void VEKO_Recorder::SaveRecord() {
    platform::Log::info("Record saved!");
    VEKO_Records* records = VEKO_Records::Instance();
    // Dropped clips still count, so the number in the name keeps rising after old clips are
    // erased: 20 kept and 3 dropped give "23_" plus the car's name. Without a records asset it is
    // 0.
    const size_t count = records ? records->records.size() + static_cast<size_t>(records->droppedClips) : 0;
    RecordedClip clip;
    clip.recordName = std::to_string(count) + "_" + object().name();
    if (VEKO_CarController* car = CarController()) clip.recordName = std::to_string(count) + "_" + car->object().name();
    clip.inputs = Inputs;
    clip.transforms = Transforms;
    clip.rigids = Rigidbodies;
    // This copy has to come before the move below. It is made even without a records asset, so
    // Play() can replay the newest recording either way.
    recorded = clip;
    if (!records) return;
    records->records.push_back(std::move(clip));
    // The oldest clips go first once the asset holds more than it may keep.
    const size_t keep = static_cast<size_t>(std::max(1, maxKeptClips));
    // With 20 to keep, the 21st clip makes drop 1 and erases the front entry, which is the oldest
    // because new clips go to the back. A maxKeptClips below 1 acts as 1, so the clip just saved
    // survives.
    if (records->records.size() > keep) {
        const size_t drop = records->records.size() - keep;
        records->records.erase(records->records.begin(), records->records.begin() + static_cast<std::ptrdiff_t>(drop));
        records->droppedClips += static_cast<int>(drop);
    }
}

void VEKO_Recorder::Play() {
    if (!recorded) return;
    if (mode == RecorderMode::Play) {
        mode = RecorderMode::Neutral;
        OverrideVehicle(false);
        return;
    }
    // mode has to be Play before the routines start, because their loops run only while it is.
    mode = RecorderMode::Play;
    OverrideVehicle(true);
    startRoutine(ReplayInputs(*recorded));
    VEKO_CarController* car = CarController();
    // Only the first recorded pose is used: it puts the car at the start of the clip, and the
    // replayed velocities carry it on from there.
    if (car && !recorded->transforms.empty()) {
        const VehicleTransform& first = recorded->transforms.front();
        if (platform::Rigidbody* body = car->Rigid())
            body->teleport(first.position, first.rotation);
        else
            car->transform().setPositionAndRotation(first.position, first.rotation);
    }
    startRoutine(ReplayVelocities(*recorded));
}

void VEKO_Recorder::Play(const RecordedClip& clip) {
    platform::Log::info("Replaying record " + clip.recordName);
    recorded = clip;
    Play();
}

void VEKO_Recorder::Stop() {
    // Leaves a running recording unsaved, unlike a second call of Record().
    mode = RecorderMode::Neutral;
    OverrideVehicle(false);
}

void VEKO_Recorder::OverrideVehicle(bool overrideState) {
    VEKO_CarController* car = CarController();
    if (!car) return;
    if (VEKO_Input* input = car->Inputs()) input->overridePlayerInputs = input->overrideExternalInputs = overrideState;
    if (VEKO_Gearbox* gearbox = car->Gearbox()) gearbox->overrideGear = overrideState;
}

void VEKO_Recorder::onPhysicsStep() {
    VEKO_CarController* car = CarController();
    if (!car) return;
    if (mode == RecorderMode::Play) {
        // Set again on each step of a replay, so a flag cleared elsewhere in between does not
        // last.
        OverrideVehicle(true);
        return;
    }
    if (mode != RecorderMode::Record) return;
    VehicleInput in;
    in.throttleInput = car->throttleInput_V;
    in.brakeInput = car->brakeInput_V;
    in.steerInput = car->steerInput_V;
    in.handbrakeInput = car->handbrakeInput_V;
    in.clutchInput = car->clutchInput_V;
    in.nosInput = car->nosInput_V;
    in.direction = car->direction;
    in.currentGear = car->currentGear;
    if (VEKO_Gearbox* gearbox = car->Gearbox()) in.gearState = gearbox->currentGearState.gearState;
    in.NGear = car->NGearNow;
    in.lowBeamHeadLightsOn = car->lowBeamLights;
    in.highBeamHeadLightsOn = car->highBeamLights;
    in.indicatorsLeft = car->indicatorsLeftLights;
    in.indicatorsRight = car->indicatorsRightLights;
    in.indicatorsAll = car->indicatorsAllLights;
    Inputs.push_back(in);
    Transforms.push_back({car->transform().position(), car->transform().rotation()});
    // A car without a body adds zero velocities instead of skipping the sample, which keeps the
    // three lists equally long and index i the same step in each.
    const platform::Rigidbody* body = car->Rigid();
    Rigidbodies.push_back({body ? body->velocity() : platform::Vec3::zero(),
                           body ? body->angularVelocity() : platform::Vec3::zero()});
    // A recording is bounded: past its length it stops and is saved.
    const float step = platform::Time::fixedDeltaTime();
    // Time is counted in samples: at a step of 0.02 s and a limit of 300 s the recording ends
    // after about 15000. mode is still Record here, so Record() takes its stopping branch.
    if (step > 0.0f && static_cast<float>(Inputs.size()) * step >= maxRecordSeconds) Record();
}

// clip is taken by value so that the coroutine owns its samples; a reference into recorded could
// change under it when another clip is stored between steps. One shared input object is refilled
// for each sample, while the light switches are written directly.
platform::Routine VEKO_Recorder::ReplayInputs(RecordedClip clip) {
    auto record = std::make_shared<VEKO_Inputs>();
    for (size_t i = 0; i < clip.inputs.size() && mode == RecorderMode::Play; ++i) {
        OverrideVehicle(true);
        const VehicleInput& in = clip.inputs[i];
        VEKO_CarController* car = CarController();
        if (!car) break;
        *record = VEKO_Inputs(in.throttleInput, in.brakeInput, in.steerInput, in.handbrakeInput, in.clutchInput,
                              in.nosInput, platform::Vec2::zero());
        if (VEKO_Input* input = car->Inputs()) input->OverrideInputs(record);
        if (VEKO_Gearbox* gearbox = car->Gearbox()) gearbox->OverrideGear(in.currentGear, in.gearInput, in.gearState);
        if (VEKO_Lights* lights = car->Lights()) {
            lights->lowBeamHeadlights = in.lowBeamHeadLightsOn;
            lights->highBeamHeadlights = in.highBeamHeadLightsOn;
            lights->indicatorsLeft = in.indicatorsLeft;
            lights->indicatorsRight = in.indicatorsRight;
            lights->indicatorsAll = in.indicatorsAll;
        }
        co_await platform::NextPhysicsStep{};
    }
    EndReplay();
}

platform::Routine VEKO_Recorder::ReplayVelocities(RecordedClip clip) {
    for (size_t i = 0; i < clip.rigids.size() && mode == RecorderMode::Play; ++i) {
        VEKO_CarController* car = CarController();
        platform::Rigidbody* body = car ? car->Rigid() : nullptr;
        if (!body) break;
        body->setVelocity(clip.rigids[i].velocity);
        body->setAngularVelocity(clip.rigids[i].angularVelocity);
        co_await platform::NextPhysicsStep{};
    }
    // Whichever routine finishes first sets mode to Neutral, which also stops the other.
    EndReplay();
}

void VEKO_Recorder::EndReplay() {
    mode = RecorderMode::Neutral;
    OverrideVehicle(false);
}

PLATFORM_REGISTER_ENUM(VEKO_Recorder::RecorderMode, "Neutral", "Play", "Record");

PLATFORM_REGISTER_STRUCT(VEKO_Recorder::VehicleInput) {
    using R = VEKO_Recorder::VehicleInput;
    t.field("throttleInput", &R::throttleInput);
    t.field("brakeInput", &R::brakeInput);
    t.field("steerInput", &R::steerInput);
    t.field("handbrakeInput", &R::handbrakeInput);
    t.field("clutchInput", &R::clutchInput);
    t.field("nosInput", &R::nosInput);
    t.field("direction", &R::direction);
    t.field("currentGear", &R::currentGear);
    t.field("gearInput", &R::gearInput);
    t.field("gearState", &R::gearState);
    t.field("NGear", &R::NGear);
    t.field("lowBeamHeadLightsOn", &R::lowBeamHeadLightsOn);
    t.field("highBeamHeadLightsOn", &R::highBeamHeadLightsOn);
    t.field("indicatorsLeft", &R::indicatorsLeft);
    t.field("indicatorsRight", &R::indicatorsRight);
    t.field("indicatorsAll", &R::indicatorsAll);
}

PLATFORM_REGISTER_STRUCT(VEKO_Recorder::VehicleTransform) {
    t.field("position", &VEKO_Recorder::VehicleTransform::position);
    t.field("rotation", &VEKO_Recorder::VehicleTransform::rotation);
}

PLATFORM_REGISTER_STRUCT(VEKO_Recorder::VehicleVelocity) {
    t.field("velocity", &VEKO_Recorder::VehicleVelocity::velocity);
    t.field("angularVelocity", &VEKO_Recorder::VehicleVelocity::angularVelocity);
}

PLATFORM_REGISTER_STRUCT(VEKO_Recorder::RecordedClip) {
    t.field("recordName", &VEKO_Recorder::RecordedClip::recordName);
    t.field("inputs", &VEKO_Recorder::RecordedClip::inputs);
    t.field("transforms", &VEKO_Recorder::RecordedClip::transforms);
    t.field("rigids", &VEKO_Recorder::RecordedClip::rigids);
}

PLATFORM_REGISTER_COMPONENT(VEKO_Recorder, VEKO_Component) {
    t.field("mode", &VEKO_Recorder::mode);
    t.field("maxRecordSeconds", &VEKO_Recorder::maxRecordSeconds);
    t.field("maxKeptClips", &VEKO_Recorder::maxKeptClips);
}
