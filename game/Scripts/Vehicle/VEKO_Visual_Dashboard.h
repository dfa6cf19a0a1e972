#pragma once
// In-car dashboard add-on: turns the cockpit's steering wheel with the front
// wheels, moves the rev and speed needles and their labels, lights the
// interior lamps with the low beams, shows the beam, handbrake and indicator
// symbols (the indicators on their own blink) and raises an active rear wing
// at speed.
//
// Angles in degrees; local rotations; Euler angles apply z, then x, then y
// (y up). The steering wheel turns about the negative of its axis, the
// needles about the positive of theirs by minus multiplier × value.

#include "Base/VEKO_Component.h"

#include "platform/math/Math.h"
#include "platform/render/Light.h"

#include <cmath>
#include <vector>

namespace platform {
class TextMesh;
}

class VEKO_Visual_Dashboard : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Visual_Dashboard)
public:
    enum class SteeringWheelRotateAround { XAxis, YAxis, ZAxis };
    enum class RotateAround { X, Y, Z };

    struct RPMDial {
        platform::Ref<platform::Object> dial;     // needle
        float multiplier = 0.05f;                 // needle degrees per unit shown
        RotateAround rotateAround = RotateAround::Z;
        platform::Quat dialOrgRotation = platform::Quat::identity(); // rest, taken at start
        platform::Ref<platform::TextMesh> text;   // optional label
        double shownRounded = std::nan("");       // what the label shows, rounded as formatted
        float shownAngle = std::nanf("");         // degrees, the needle's last written turn

        // Needle pose and label for value v.
        void Show(float v);
    };

    struct InteriorLight {
        platform::Ref<platform::Light> lightSource;
        float intensity = 1.0f;
        platform::LightRenderMode renderMode = platform::LightRenderMode::Auto;
    };

    struct ActiveSpoiler {
        platform::Ref<platform::Object> spoiler;
        platform::Vec3 raisedEuler; // degrees, local
        platform::Quat loweredRotation = platform::Quat::identity();
        platform::Quat raisedRotation = platform::Quat::identity();
        bool usePosition = false;
        platform::Vec3 raisedPosition;  // local, m
        platform::Vec3 loweredPosition; // local, m
        float raiseSpeed = 2.0f;        // blend per second
        float activateSpeed = 100.0f;   // km/h at which it rises
        float deactivateOffset = 10.0f; // km/h below activateSpeed at which it lowers
        bool raised = false;
    };

    // Reset on enabling or disabling: nothing to reset.
    void Reload() {}

    platform::Ref<platform::Object> steeringWheel;
    platform::Quat orgSteeringWheelRot = platform::Quat::identity(); // rest pose, taken once on first use
    SteeringWheelRotateAround steeringWheelRotateAround = SteeringWheelRotateAround::ZAxis;
    float steeringAngleMultiplier = 3.0f; // wheel degrees per degree of steer angle
    float steeringAngleSmoother = 5.0f;   // smoothing rate

    RPMDial rPMDial;
    RPMDial speedDial;
    std::vector<InteriorLight> interiorLights;
    ActiveSpoiler activeSpoiler;

    platform::Ref<platform::Object> lowBeam, highBeam, handBrake, leftSignal;
    platform::Ref<platform::Object> rightBeam; // the right indicator symbol

    float blinkTimer = 0.0f;    // s into the current symbol phase
    float blinkInterval = 0.5f; // s, half period of the symbol blink
    bool blinkState = false;    // current phase

protected:
    void OnStart() override;
    void onFrame() override;

private:
    void UpdateSteeringWheel(float steerAngle, float dt);
    void UpdateLampsAndSymbols(float dt);
    void UpdateSpoiler(float kmh, float dt);

    // A part eased toward an aim: once there, and untouched since, it is left alone.
    struct Easing {
        platform::Quat aim = platform::Quat::identity();
        platform::Quat written = platform::Quat::identity(); // the part's rotation after the last write
        bool arrived = false;
    };
    static void Ease(platform::Object& part, const platform::Quat& aim, float t, Easing& easing);

    bool m_steeringRestTaken = false;
    Easing m_steeringEasing;
    Easing m_spoilerEasing;
};
