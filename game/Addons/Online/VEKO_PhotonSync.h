#pragma once
// The networked car. On the owner it writes the car's driving state into the
// room's state stream; on every other player's copy it reads that state,
// predicts the pose from the message's age, steers the copy's body toward it
// every physics step and drives the copy's modules through their override
// operations, so the copy sounds, shifts and lights like the owner's car.
// It also carries the car's looks (plate, paint, rims, suspension, siren) as
// buffered remote calls, applied only on copies and only when they come
// from the car's owner, and the floating nickname label.
//
// Nothing received is trusted: a stream message whose counts differ from
// this copy's car or whose values are not finite or out of range is dropped
// (one log line per sender); looks are clamped to the garage's ranges. A
// remote copy never writes the player's store.
//
// Units: metres, seconds, m/s, rad/s, rpm, N·m.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/time/Routine.h"

#include <set>
#include <string>
#include <vector>

namespace platform {
class NetStream;
class NetworkedView;
class TextMesh;
struct StreamInfo;
struct NetCall;
} // namespace platform

class VEKO_CarController;
class VEKO_Input;
class VEKO_Engine;
class VEKO_Clutch;
class VEKO_Gearbox;

class VEKO_PhotonSync : public platform::Component {
    PLATFORM_COMPONENT(VEKO_PhotonSync)
public:
    // One stream message of a car, in wire order.
    struct StreamState {
        float throttle = 0, brake = 0, steer = 0, handbrake = 0, nitrous = 0, clutch = 0;
        float engineRPM = 0; // rpm
        bool shifting = false, engineStarting = false, engineRunning = false;
        int direction = 1, gear = 0;
        float gearInput = 1;
        int gearCode = 1;
        std::vector<float> differentialLeft, differentialRight; // N·m, one per differential
        bool lowBeam = false, highBeam = false, indicatorLeft = false, indicatorRight = false, hazard = false;
        std::vector<float> wheelRPMs; // rpm, one per wheel collider
        platform::Vec3 position;      // m, world
        platform::Quat rotation = platform::Quat::identity();
        platform::Vec3 velocity;        // m/s
        platform::Vec3 angularVelocity; // rad/s
        float senderTime = 0;           // s, the owner's scaled clock
    };
    enum class ReadResult { Ok, Short, CountMismatch, OutOfRange };

    // Writes every item with the two repeated groups' counts before them.
    static void WriteState(platform::NetStream& stream, const StreamState& state);
    // Reads a message; anything but Ok leaves state unusable. Counts must equal
    // this car's; values must be finite and in range (inputs are clamped).
    static ReadResult ReadState(platform::NetStream& stream, StreamState& state, size_t differentials, size_t wheels);

    // Gear code on the wire: Park -1, reverse -2, neutral 0, forward (and anything else) 1.
    static int MapGearState(int gearState);
    static int MapGearCode(int code); // back to a VEKO_Gearbox::GearState value
    // Prediction at receipt: age plus half the compensation, 0 when negative, capped.
    static float PredictionTime(float age, float lagCompensation, float maxExtrapolation);
    // Rotation by the Euler angles v in radians (z, then x, then y).
    static platform::Quat EulerRadians(const platform::Vec3& v);
    // Torque the wheel correction adds for a wheel at rpm toward target; 0 within tolerance.
    static float CorrectionTorque(float rpm, float target, float gain, float tolerance, float maxTorque);

    // ---- settings ---------------------------------------------------------------------
    float teleportDistanceThreshold = 4.0f; // m
    float lagCompensationTime = 0.05f;      // s
    float positionInterpolationSpeed = 10.0f; // 1/s
    float rotationInterpolationSpeed = 10.0f; // 1/s
    bool useExtrapolation = true;
    float maxExtrapolationTime = 0.1f; // s
    bool useVelocitySmoothing = true;
    float velocityDampening = 0.8f; // 1/s
    int photonSendRate = 30;          // messages per second
    int photonSerializationRate = 30; // writes per second
    bool createNameText = true;
    float nicknameHeightDefault = 2.0f; // m
    float nicknameHeightSelling = 3.5f; // m

    // ---- the view -----------------------------------------------------------------------
    // The car's networked view (on this object's NetworkedObject); none offline.
    platform::NetworkedView* View() const;
    bool IsMine() const;
    // Registers the stream observer and the looks handlers on the view; the
    // online spawn calls it right after giving the car its view, so calls
    // that arrive before the first frame find their handlers. Once.
    void BindView();
    // The owner's looks and plate, each to all players and kept for later joiners.
    void SendLooks();

    // The stream callback: writes on the owner, reads on copies.
    void OnStream(platform::NetStream& stream, const platform::StreamInfo& info);
    // Both halves of a copy's physics step (public for tests).
    void PoseStep(float fixedStep);
    void ModuleStep();
    float GetTargetWheelRPM(int index) const;

    // Received state.
    StreamState received;
    platform::Vec3 targetPosition;
    platform::Quat targetRotation = platform::Quat::identity();
    platform::Vec3 networkVelocity, networkAngularVelocity;
    float basePredictionTime = 0; // s
    float lastUpdateTime = 0;     // s, local scaled clock
    float networkLag = 0;         // s
    // The message's age (up to kMaxCoveredAge) is made up for in full; the
    // cap bounds only what is guessed past it, so a slow link does not use
    // the whole cap up before the next message is due.
    static constexpr float kMaxCoveredAge = 0.25f; // s; older messages are stale
    float predictionCap = 0.1f;   // s, maxExtrapolationTime plus the covered age, at receipt

    // Received looks (clamped), applied on copies only.
    platform::Color color = platform::Color(1, 1, 1, 1);
    float metallic = 0, smoothness = 0;
    platform::Color rimColor = platform::Color(1, 1, 1, 1);
    float rimMetallic = 0, rimSmoothness = 0;
    float suspension[10] = {0.2f, 0.2f, 55000, 55000, 3500, 3500, 0.5f, 0.5f, 0, 0};
    int sirenIndex = -1;
    std::string numberPlate;
    bool frontNumberEnabled = true;
    // How many looks were applied to this copy (paint, rims, suspension, siren).
    int appliedLooks = 0;
    platform::Ref<platform::TextMesh> nicknameText;

    // Ranges a received look is clamped to (those the garage's controls allow).
    static void ClampSuspension(float (&values)[10]);

protected:
    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onPhysicsStep() override;

private:
    bool Active() const; // in a room with a car
    void GetInitialValues();
    void WriteOwnState(StreamState& state);
    void CreateNickText();
    bool FromOwner(const platform::NetCall& call, const char* what);
    platform::Routine DelayedApply(int kind);
    void ApplyLook(int kind);

    platform::Ref<VEKO_CarController> carController;
    bool m_bound = false;
    std::set<int> m_warnedSenders; // one log line per peer for dropped messages
};

// Added to each wheel of a remote copy: nudges its spin toward the owner's wheel.
class VEKO_WheelRPMCorrection : public platform::Component {
    PLATFORM_COMPONENT(VEKO_WheelRPMCorrection)
public:
    int executionPriority() const override { return 5; } // after the wheel's own step
    float correctionGain = 50.0f;
    float rpmTolerance = 5.0f;         // rpm
    float maxCorrectionTorque = 500.0f; // N·m
    int wheelIndex = 0;
    platform::Ref<VEKO_PhotonSync> photonSync;

protected:
    void onPhysicsStep() override;
};
