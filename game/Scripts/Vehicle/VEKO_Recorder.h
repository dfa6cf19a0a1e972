#pragma once
// Records and replays a car's inputs and motion. Only the records and the
// reset so far; recording and replay come with the module's feature.

#include "Base/VEKO_Component.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/math/Math.h"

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

    // Reset on enabling or disabling.
    void Reload() { mode = RecorderMode::Neutral; }
    // Toggle recording and replay; empty until the recorder's feature lands,
    // so the mode stays as it is.
    void Record() {}
    void Play() {}

    RecorderMode mode = RecorderMode::Neutral;
};
