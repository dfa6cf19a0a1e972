/*
 * Animates the cockpit from the car's state once per frame: onFrame reads steer angle, engine
 * speed and road speed from the controller and passes them to the steering wheel, the dials and
 * the rear wing, while the lamps and symbols follow the car's lights and handbrake input. OnStart
 * has to run first, because the needles turn from the rest rotations it takes and the wing moves
 * between the poses it stores. The steering wheel takes its own rest pose on first use. Steering
 * wheel and wing share Ease, with a separate easing record for each.
 */
#include "Vehicle/VEKO_Visual_Dashboard.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Lights.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/TextMesh.h"
#include "platform/time/Time.h"
#include "platform/ui/NumberFormat.h"

#include <algorithm>

namespace {
// With the default smoother of 5 the blend is 15 per second, so a frame of 0.02 s covers 0.3 of
// the remaining angle.
constexpr float kSteeringBlendGain = 3.0f; // blend per second per unit smoother
constexpr float kHandbrakeShown = 0.1f;    // player handbrake input that shows the symbol

// Compares components exactly. A quaternion and its negative are the same rotation but count as
// different here, which costs Ease an extra write and cannot make it skip a needed one.
bool same(const platform::Quat& a, const platform::Quat& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void show(platform::Object* symbol, bool shown) {
    if (symbol && symbol->activeSelf() != shown) symbol->setActive(shown);
}

platform::Vec3 axisOf(VEKO_Visual_Dashboard::RotateAround a) {
    switch (a) {
    case VEKO_Visual_Dashboard::RotateAround::X: return platform::Vec3::right();
    case VEKO_Visual_Dashboard::RotateAround::Y: return platform::Vec3::up();
    // Z only leaves the switch, so a value outside the enum also ends at the forward axis.
    case VEKO_Visual_Dashboard::RotateAround::Z: break;
    }
    return platform::Vec3::forward();
}
} // namespace

// Within a hair of the aim (no picture shows the rest) the part is set there;
// after that a held wheel or a folded wing writes nothing until its aim
// changes or something else moves it.
void VEKO_Visual_Dashboard::Ease(platform::Object& part, const platform::Quat& aim, float t, Easing& easing) {
    const platform::Quat now = part.localRotation();
    // If something else has turned the part since the last write, the last test fails and easing
    // starts again from where the part now is.
    if (easing.arrived && same(aim, easing.aim) && same(now, easing.written)) return;
    // Tested on the rotation before this step, so the aim itself is set one call after a blend
    // came close enough. Blending alone closes only a share of the gap and would go on writing
    // ever smaller steps.
    easing.arrived = platform::Quat::sameRotation(now, aim);
    part.setLocalRotation(easing.arrived ? aim : platform::Quat::slerp(now, aim, t));
    easing.aim = aim;
    // Read back instead of copied from the value passed in, so the next call compares like with
    // like even if the part stores it slightly altered.
    easing.written = part.localRotation();
}

void VEKO_Visual_Dashboard::RPMDial::Show(float v) {
    // Counted from the rest pose, not added to the last turn, so no error builds up. With the
    // default multiplier of 0.05, a value of 3000 gives -150 degrees.
    const float angle = -(multiplier * v);
    // shownAngle starts as NaN, which is unequal to everything, so the first call writes the
    // needle even at angle 0.
    if (platform::Object* needle = dial.get(); needle && angle != shownAngle) {
        needle->setLocalRotation(dialOrgRotation * platform::Quat::angleAxis(angle, axisOf(rotateAround)));
        shownAngle = angle;
    }
    // Formatting is dear and the label shows whole units: only a new whole
    // number (rounded half away from zero, as formatted) is written.
    platform::TextMesh* label = text.get();
    // 2999.6 and 3000.4 both round to 3000, so moving between them leaves the text alone.
    const double rounded = std::round(static_cast<double>(v));
    if (label && rounded != shownRounded) {
        label->setText(platform::ui::formatFixed(v, 0));
        shownRounded = rounded;
    }
}

void VEKO_Visual_Dashboard::OnStart() {
    // Taken before Show first turns a needle; read later, the rest pose would include the shown
    // value and shift the dial's zero.
    for (RPMDial* d : {&rPMDial, &speedDial})
        if (const platform::Object* needle = d->dial.get()) d->dialOrgRotation = needle->localRotation();
    for (InteriorLight& l : interiorLights)
        if (platform::Light* light = l.lightSource.get()) light->renderMode = l.renderMode;
    if (const platform::Object* wing = activeSpoiler.spoiler.get()) {
        activeSpoiler.loweredRotation = wing->localRotation();
        // Converted once, so a later change of raisedEuler has no effect until this runs again.
        activeSpoiler.raisedRotation = platform::Quat::euler(activeSpoiler.raisedEuler);
        if (activeSpoiler.usePosition) activeSpoiler.loweredPosition = wing->localPosition();
    }
}

void VEKO_Visual_Dashboard::UpdateSteeringWheel(float steerAngle, float dt) {
    platform::Object* wheel = steeringWheel.get();
    if (!wheel) return;
    if (!m_steeringRestTaken) {
        // Once: an authored rest pose of all-zero angles is a pose like any other.
        orgSteeringWheelRot = wheel->localRotation();
        m_steeringRestTaken = true;
    }
    platform::Vec3 axis = -platform::Vec3::forward();
    if (steeringWheelRotateAround == SteeringWheelRotateAround::XAxis) axis = -platform::Vec3::right();
    if (steeringWheelRotateAround == SteeringWheelRotateAround::YAxis) axis = -platform::Vec3::up();
    // A steer angle of 20 degrees with the default multiplier of 3 turns the wheel 60 degrees from
    // rest.
    const platform::Quat target =
        orgSteeringWheelRot * platform::Quat::angleAxis(steerAngle * steeringAngleMultiplier, axis);
    // Capped at 1 so that a long frame lands on the target instead of passing it.
    Ease(*wheel, target, std::min(1.0f, dt * steeringAngleSmoother * kSteeringBlendGain), m_steeringEasing);
}

void VEKO_Visual_Dashboard::UpdateLampsAndSymbols(float dt) {
    VEKO_CarController* car = CarController();
    const VEKO_Lights* lights = car ? car->Lights() : nullptr;
    // Without a controller or its lights, lamps and symbols keep their last state.
    if (!lights) return;
    for (InteriorLight& l : interiorLights) {
        platform::Light* light = l.lightSource.get();
        if (!light) continue;
        // The lamps stay enabled and go dark through zero intensity.
        if (!light->enabled()) light->setEnabled(true);
        const float intensity = lights->lowBeamHeadlights ? l.intensity : 0.0f;
        if (light->intensity != intensity) light->intensity = intensity;
    }
    show(lowBeam.get(), lights->lowBeamHeadlights);
    show(highBeam.get(), lights->highBeamHeadlights);
    show(handBrake.get(), car->handbrakeInput_P > kHandbrakeShown);

    const bool anyIndicator = lights->indicatorsAll || lights->indicatorsLeft || lights->indicatorsRight;
    bool phase = false;
    // With no indicator on, timer and phase stand still, so the next blink resumes in the phase
    // where the last one stopped.
    if (anyIndicator) {
        blinkTimer += dt;
        if (blinkTimer >= blinkInterval) {
            // Restarts from zero and drops the overshoot, so a phase lasts at least blinkInterval:
            // with 0.2 s frames and an interval of 0.5 s it flips after 0.6 s.
            blinkTimer = 0.0f;
            blinkState = !blinkState;
        }
        phase = blinkState;
    }
    // indicatorsAll wins over left and right.
    if (lights->indicatorsAll) {
        show(leftSignal.get(), phase);
        show(rightBeam.get(), phase);
    } else {
        show(leftSignal.get(), lights->indicatorsLeft && phase);
        show(rightBeam.get(), lights->indicatorsRight && phase);
    }
}

void VEKO_Visual_Dashboard::UpdateSpoiler(float kmh, float dt) {
    ActiveSpoiler& s = activeSpoiler;
    platform::Object* wing = s.spoiler.get();
    if (!wing) return;
    // The gap between the two thresholds keeps the wing from flapping around one speed: with the
    // defaults it rises at 100 km/h, is still up at 95 and lowers at 90. With a zero offset,
    // exactly 100 raises it and the next line lowers it again.
    if (!s.raised && kmh >= s.activateSpeed) s.raised = true;
    if (s.raised && kmh <= s.activateSpeed - s.deactivateOffset) s.raised = false;
    Ease(*wing, s.raised ? s.raisedRotation : s.loweredRotation, dt * s.raiseSpeed, m_spoilerEasing);
    if (s.usePosition) {
        // Position needs no easing record: once it is set exactly to the aim, the compare below
        // finds them equal and the writes stop.
        const platform::Vec3 aim = s.raised ? s.raisedPosition : s.loweredPosition;
        const platform::Vec3 now = wing->localPosition();
        // Within a tenth of a millimetre it is set there once, then left alone.
        if (now != aim)
            wing->setLocalPosition((now - aim).magnitude() < 1e-4f
                                       ? aim
                                       : platform::Vec3::lerp(now, aim, std::clamp(dt * s.raiseSpeed, 0.0f, 1.0f)));
    }
}

void VEKO_Visual_Dashboard::onFrame() {
    VEKO_CarController* car = CarController();
    if (!car) return;
    const float dt = platform::Time::deltaTime();
    UpdateSteeringWheel(car->steerAngle, dt);
    // A dial without a needle is skipped whole, its label included.
    if (rPMDial.dial) rPMDial.Show(car->engineRPM);
    if (speedDial.dial) speedDial.Show(car->absoluteSpeed());
    UpdateLampsAndSymbols(dt);
    UpdateSpoiler(car->absoluteSpeed(), dt);
}

// The names stand in the order in which the enumerators are declared; keep the two in step.
PLATFORM_REGISTER_ENUM(VEKO_Visual_Dashboard::SteeringWheelRotateAround, "XAxis", "YAxis", "ZAxis");
PLATFORM_REGISTER_ENUM(VEKO_Visual_Dashboard::RotateAround, "X", "Y", "Z");

PLATFORM_REGISTER_STRUCT(VEKO_Visual_Dashboard::RPMDial) {
    using D = VEKO_Visual_Dashboard::RPMDial;
    // The rest rotation and the last shown values are not registered, as they are taken while
    // running.
    t.field("dial", &D::dial);
    t.field("multiplier", &D::multiplier);
    t.field("rotateAround", &D::rotateAround);
    t.field("text", &D::text);
}

PLATFORM_REGISTER_STRUCT(VEKO_Visual_Dashboard::InteriorLight) {
    using L = VEKO_Visual_Dashboard::InteriorLight;
    t.field("lightSource", &L::lightSource);
    t.field("intensity", &L::intensity);
    // Copied onto the light in OnStart only, so a later change here does not reach it.
    t.field("renderMode", &L::renderMode);
}

PLATFORM_REGISTER_STRUCT(VEKO_Visual_Dashboard::ActiveSpoiler) {
    using S = VEKO_Visual_Dashboard::ActiveSpoiler;
    // The lowered pose, the raised rotation and the raised flag are left out because OnStart and
    // UpdateSpoiler set them.
    t.field("spoiler", &S::spoiler);
    t.field("raisedEuler", &S::raisedEuler);
    t.field("usePosition", &S::usePosition);
    t.field("raisedPosition", &S::raisedPosition);
    t.field("raiseSpeed", &S::raiseSpeed);
    t.field("activateSpeed", &S::activateSpeed);
    t.field("deactivateOffset", &S::deactivateOffset);
}

PLATFORM_REGISTER_COMPONENT(VEKO_Visual_Dashboard, VEKO_Component) {
    t.field("steeringWheel", &VEKO_Visual_Dashboard::steeringWheel);
    t.field("steeringWheelRotateAround", &VEKO_Visual_Dashboard::steeringWheelRotateAround);
    t.field("steeringAngleMultiplier", &VEKO_Visual_Dashboard::steeringAngleMultiplier);
    t.field("steeringAngleSmoother", &VEKO_Visual_Dashboard::steeringAngleSmoother);
    t.field("rPMDial", &VEKO_Visual_Dashboard::rPMDial);
    t.field("speedDial", &VEKO_Visual_Dashboard::speedDial);
    t.field("interiorLights", &VEKO_Visual_Dashboard::interiorLights);
    t.field("activeSpoiler", &VEKO_Visual_Dashboard::activeSpoiler);
    t.field("lowBeam", &VEKO_Visual_Dashboard::lowBeam);
    t.field("highBeam", &VEKO_Visual_Dashboard::highBeam);
    t.field("handBrake", &VEKO_Visual_Dashboard::handBrake);
    t.field("leftSignal", &VEKO_Visual_Dashboard::leftSignal);
    t.field("rightBeam", &VEKO_Visual_Dashboard::rightBeam);
    t.field("blinkInterval", &VEKO_Visual_Dashboard::blinkInterval);
}
