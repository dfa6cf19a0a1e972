/*
 * Lays a blur disc over the car's wheels and makes it stronger the faster the wheel turns.
 * CreateRenderers, run from OnStart, builds one entry per wheel collider in two lists that share
 * an index: the wheel record and its smoothed blur. onLateFrame then advances the shown spin,
 * eases the blur, sends it to the material through SetBlur and places the disc through Pose.
 * Reload and Toggle use the same helpers outside that frame path.
 */
#include "Vehicle/VEKO_WheelBlur.h"

#include "Base/VEKO_GetBounds.h"
#include "Data Assets/VEKO_Settings.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

using platform::Quat;
using platform::Vec3;

namespace {
constexpr float kDegreesPerRPMSecond = 6.0f; // one RPM turns 6° per second
constexpr float kShownSpinShare = 0.2f;      // the disc shows a fifth of the real spin
} // namespace

void VEKO_WheelBlur::OnStart() {
    VEKO_Component::OnStart();
    CreateRenderers();
}

void VEKO_WheelBlur::DestroyRenderers() {
    // Removes every child, whatever it is, so the add-on's object should hold nothing but discs.
    // The countdown tests before it decrements, so an unsigned index is fine with zero children.
    for (size_t i = object().childCount(); i-- > 0;)
        if (platform::Object* c = object().child(i)) platform::Runtime::current().destroy(c);
}

void VEKO_WheelBlur::DestroyRenderersEditor() {
    // Counting down keeps the remaining indexes valid while children disappear from the end of the
    // list.
    for (size_t i = object().childCount(); i-- > 0;)
        if (platform::Object* c = object().child(i)) platform::Runtime::current().destroyImmediate(c);
}

void VEKO_WheelBlur::CreateRenderers() {
    DestroyRenderersEditor(); // the new discs must not be counted with the old
    // Cleared ahead of the early return below, so without a car or prototype both lists stay empty
    // and the frame loop has nothing to do.
    wheelBlurRenderers.clear();
    blurIntensity.clear();
    VEKO_CarController* car = CarController();
    const VEKO_Settings* settings = VEKOSettings();
    const platform::Object* prototype = settings ? settings->wheelBlur.get() : nullptr;
    if (!car || !prototype) return;
    for (VEKO_WheelCollider* wheel : car->object().getComponentsInChildren<VEKO_WheelCollider>(true)) {
        Wheel entry;
        entry.wheelCollider = wheel;
        if (platform::Object* disc = platform::instantiate(*prototype, &object())) {
            disc->setLocalPosition(Vec3::zero());
            disc->setLocalRotation(Quat::identity());
            // The search starts at the disc's children, so a renderer on the disc object itself is
            // not taken. Pose relies on this: it writes one rotation to the root and another to
            // the renderer's object, which would overwrite each other if they were the same.
            for (size_t i = 0; i < disc->childCount() && entry.blurredWheel.missing(); ++i)
                entry.blurredWheel = disc->child(i)->getComponentInChildren<platform::Renderer>(true);
            if (platform::Renderer* r = entry.blurredWheel.get(); r && targetMaterial)
                r->setSharedMaterial(targetMaterial.get());
        }
        // Pushed even when no disc or renderer was made, which keeps both lists the same length;
        // onLateFrame skips such an entry.
        wheelBlurRenderers.push_back(entry);
        blurIntensity.push_back(0.0f);
    }
}

void VEKO_WheelBlur::SetBlur(Wheel& wheel, float value, bool exact) {
    platform::Renderer* r = wheel.blurredWheel.get();
    platform::Material* m = r ? r->material() : nullptr;
    if (!m) return;
    // Measured against the value last written, not last frame's, so small changes add up until
    // they reach kBlurStep. Going to or from exactly zero counts as a step however small it is.
    const bool stepped = std::abs(value - wheel.shownBlur) >= kBlurStep || (value == 0.0f) != (wheel.shownBlur == 0.0f);
    // A version other than the one recorded means that something else changed the material, so the
    // value is checked again even without a step.
    if (wheel.shownVersion == m->version() && !stepped && !(exact && value != wheel.shownBlur)) return;
    if (m->getFloat(kBlurProperty) != value) m->setFloat(kBlurProperty, value); // a disc at rest stays untouched
    wheel.shownBlur = value;
    // Read after the write, so this method's own change is not taken for a foreign one next time.
    wheel.shownVersion = m->version();
}

void VEKO_WheelBlur::Pose(Wheel& wheel, const Vec3& position) {
    platform::Renderer* renderer = wheel.blurredWheel.get();
    VEKO_WheelCollider* collider = wheel.wheelCollider.get();
    VEKO_CarController* car = CarController();
    if (!renderer || !collider || !car) return;
    // The disc root: the renderer's ancestor directly under the add-on.
    platform::Object* rootObject = &renderer->object();
    while (rootObject->parent() && rootObject->parent() != &object()) rootObject = rootObject->parent();
    platform::Object& root = *rootObject;
    const platform::WheelCollider* physics = collider->WheelCollider();
    const float steer = physics ? physics->steerAngle : 0.0f;
    const Quat carRotation = car->object().rotation();
    // The whole pose worked out first and written once: each write marks the
    // disc's subtree moved and each read of it rebuilds its world pose.
    const platform::Object* parent = root.parent();
    Vec3 local = parent ? parent->inverseTransformPoint(position) : position;
    // The side is decided before the offset is applied, so a large offset cannot flip it; x of
    // exactly 0 counts as left.
    const bool right = local.x > 0.0f;
    local = right ? local + offset : local - offset;
    // Camber about the car's forward axis, then steering, then the spin: only
    // the spin changes every frame, so only it costs trigonometry.
    const float camber = right ? collider->camber : -collider->camber;
    if (!wheel.turnBuilt || steer != wheel.turnSteer || camber != wheel.turnCamber) {
        wheel.turnBuilt = true;
        wheel.turnSteer = steer;
        wheel.turnCamber = camber;
        wheel.turn = Quat::angleAxis(camber, Vec3::forward()) * Quat::angleAxis(steer, Vec3::up());
    }
    root.setLocalPosition(local);
    // This is a world rotation, hence the car's rotation in front, while the position above is
    // local to the parent. The spin stands last so that it turns about the axle as already steered
    // and cambered.
    root.setRotation(carRotation * wheel.turn * Quat::angleAxis(wheel.wheelRPM * rotationSpeed, Vec3::right()));
    // The renderer's own pose is fixed per side: written only when it differs.
    platform::Object& disc = renderer->object();
    static const Quat kRightTurn = Quat::euler(Vec3(0, 180, 90)), kLeftTurn = Quat::euler(Vec3(0, 0, 90));
    const Quat& turn = right ? kRightTurn : kLeftTurn;
    if (!(disc.localRotation() == turn)) disc.setLocalRotation(turn);
    const Vec3 size(scale, scale, scale);
    if (disc.localScale() != size) disc.setLocalScale(size);
}

void VEKO_WheelBlur::onLateFrame() {
    const float dt = platform::Time::deltaTime();
    // Clamped so that a long frame lands on the aim: 0.1 s at a smoothness of 20 would otherwise
    // give 2 and overshoot.
    const float k = std::clamp(dt * smoothness, 0.0f, 1.0f);
    for (size_t i = 0; i < wheelBlurRenderers.size(); ++i) {
        Wheel& wheel = wheelBlurRenderers[i];
        VEKO_WheelCollider* collider = wheel.wheelCollider.get();
        if (wheel.blurredWheel.missing() || !collider) continue;
        const platform::WheelCollider* physics = collider->WheelCollider();
        const float rpm = physics ? physics->rpm() : 0.0f;
        // Despite its name wheelRPM holds an angle in degrees. At 600 RPM a step of 0.02 s is 72
        // degrees of real turn, of which 14.4 are added.
        wheel.wheelRPM += dt * rpm * kDegreesPerRPMSecond * kShownSpinShare;
        if (i < blurIntensity.size()) {
            // The sign is dropped so that reversing blurs alike. The result is not capped and
            // passes 1 above kFullBlurRPM.
            const float aim = std::abs(rpm / kFullBlurRPM);
            blurIntensity[i] += (aim - blurIntensity[i]) * k;
            // Easing only approaches zero, so for a stopped wheel a remainder below kBlurStep is
            // shown as exactly 0, which SetBlur lets through as a step.
            SetBlur(wheel, aim == 0.0f && blurIntensity[i] < kBlurStep ? 0.0f : blurIntensity[i]);
        }
        const platform::Object* model = collider->wheelModel.get();
        Pose(wheel, model ? model->position() : collider->object().position());
    }
}

void VEKO_WheelBlur::Reload() {
    for (Wheel& wheel : wheelBlurRenderers) {
        // Zeroed before Pose, which turns the disc by this angle.
        wheel.wheelRPM = 0.0f;
        SetBlur(wheel, 0.0f, true);
        const VEKO_WheelCollider* collider = wheel.wheelCollider.get();
        const platform::Object* model = collider ? collider->wheelModel.get() : nullptr;
        if (collider) Pose(wheel, model ? model->position() : collider->object().position());
    }
}

void VEKO_WheelBlur::Toggle() {
    for (Wheel& wheel : wheelBlurRenderers) {
        const VEKO_WheelCollider* collider = wheel.wheelCollider.get();
        platform::Object* model = collider ? collider->wheelModel.get() : nullptr;
        // Uses the centre of the model's bounds, which may differ from its origin. It holds until
        // the next onLateFrame places the disc at the model's position again.
        if (model) Pose(wheel, VEKO_GetBounds::GetBoundsCenter(*model));
    }
}

PLATFORM_REGISTER_COMPONENT(VEKO_WheelBlur, VEKO_Component) {
    // Only settings are registered; the wheel entries and blur values are rebuilt by
    // CreateRenderers.
    t.field("targetMaterial", &VEKO_WheelBlur::targetMaterial);
    t.field("offset", &VEKO_WheelBlur::offset);
    t.field("scale", &VEKO_WheelBlur::scale);
    t.field("rotationSpeed", &VEKO_WheelBlur::rotationSpeed);
    t.field("smoothness", &VEKO_WheelBlur::smoothness);
}
