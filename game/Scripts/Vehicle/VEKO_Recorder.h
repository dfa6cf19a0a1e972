#pragma once
// Records and replays a car's inputs and motion. While recording, every
// physics step appends what the car's modules applied, its pose and its
// velocities; saving turns the samples into a named clip kept in the records
// asset. Replay feeds a clip's inputs back through the input and gearbox
// overrides and its velocities into the body, one sample per physics step.
//
// A recording stops (and is saved) after maxRecordSeconds, and the records
// asset keeps at most maxKeptClips clips, dropping the oldest.

#include "Base/VEKO_Component.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/math/Math.h"
#include "platform/time/Routine.h"

#include <optional>
#include <string>
#include <vector>

class VEKO_Recorder : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Recorder)
public:
    enum class RecorderMode { Neutral, Play, Record };

    struct VehicleInput {
        float throttleInput = 0.0f;
        float brakeInput = 0.0f;
        float steerInput = 0.0f;
        float handbrakeInput = 0.0f;
        float clutchInput = 0.0f;
        float nosInput = 0.0f;
        int direction = 1;
        int currentGear = 0;
        float gearInput = 1.0f;
        VEKO_Gearbox::GearState gearState = VEKO_Gearbox::GearState::InForwardGear;
        bool NGear = false;
        bool lowBeamHeadLightsOn = false;
        bool highBeamHeadLightsOn = false;
        bool indicatorsLeft = false;
        bool indicatorsRight = false;
        bool indicatorsAll = false;
    };
    struct VehicleTransform {
        platform::Vec3 position;  // m, world
        platform::Quat rotation;
    };
    struct VehicleVelocity {
        platform::Vec3 velocity;        // m/s
        platform::Vec3 angularVelocity; // rad/s
    };
    struct RecordedClip {
        std::string recordName = "New Record";
        std::vector<VehicleInput> inputs;
        std::vector<VehicleTransform> transforms;
        std::vector<VehicleVelocity> rigids;
    };

    // Reset on enabling or disabling: back to neutral; a running replay
    // gives the car back at once (its routines end at their next step).
    void Reload();
    // Toggles recording; stopping saves the clip.
    void Record();
    // Toggles replay of `recorded`; nothing without a clip.
    void Play();
    // Replays the given clip (kept as `recorded`).
    void Play(const RecordedClip& clip);
    void Stop();
    // Hands the car's input module and gearbox to the replay (true) or back.
    void OverrideVehicle(bool overrideState);
    // Stores the samples as a new clip named "<clip count>_<car name>".
    void SaveRecord();

    std::optional<RecordedClip> recorded;     // the current clip
    std::vector<VehicleInput> Inputs;         // samples of the running recording
    std::vector<VehicleTransform> Transforms;
    std::vector<VehicleVelocity> Rigidbodies;
    float maxRecordSeconds = 300.0f;          // s of samples in one recording
    int maxKeptClips = 20;                    // clips kept in the records asset
    RecorderMode mode = RecorderMode::Neutral;

protected:
    void OnStart() override;
    void onPhysicsStep() override;

private:
    platform::Routine ReplayInputs(RecordedClip clip);
    platform::Routine ReplayVelocities(RecordedClip clip);
    void EndReplay();
};
