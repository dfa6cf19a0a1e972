/*
 * Moves one camera rig through the views of the player's car. onFrame gathers orbit input and
 * eases the field of view, onPhysicsStep measures the car's acceleration, and onLateFrame runs the
 * current mode's handler, which poses the rig or checks its mount. A mode change is only a write
 * to cameraMode: the end of onLateFrame sees that it differs from lastCameraMode and calls
 * ResetCamera, which reparents the rig and clears what the old view left behind. The pivot between
 * rig and lens holds local offsets, so they do not disturb the rig's own pose.
 */
#include "Camera/VEKO_Camera.h"

#include "Base/VEKO_GetBounds.h"
#include "Camera/VEKO_CinematicCamera.h"
#include "Camera/VEKO_FixedCamera.h"
#include "Camera/VEKO_HoodCamera.h"
#include "Camera/VEKO_WheelCamera.h"
#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Inputs/VEKO_InputManager.h"
#include "Others/VEKO_TrailerController.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Noise.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using math::clamp;
using math::clamp01;

namespace {

constexpr float kMinSmoothTime = 0.05f;     // s; TPS1's 1 - damping never reaches 0 or below
constexpr float kOrbitSmoothTime = 0.025f;  // s, TPS1 yaw while orbiting
constexpr float kFieldOfViewRate = 5.0f;    // 1/s
constexpr float kAutoFocusDistance = 2.75f; // x the car's largest half-size
constexpr float kAutoFocusHeight = 0.65f;
constexpr float kShakeTopSpeed = 260.0f;    // km/h of full shake and widest chase view
constexpr float kTps1TopSpeed = 360.0f;     // km/h of TPS1's widest view
constexpr float kTopViewSpeed = 100.0f;     // km/h of the widest top view

float speedOf(const VEKO_CarController& car) { return car.absoluteSpeed(); }

// Velocity of the car's body in its own axes, m/s.
Vec3 localVelocity(VEKO_CarController& car) {
    Rigidbody* body = car.Rigid();
    // A car without a body counts as standing still, which gives no tilt and no lag.
    if (!body) return {};
    return car.transform().inverseTransformDirection(body->velocity());
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }


} // namespace

// ---- target -------------------------------------------------------------------

VEKO_HoodCamera* VEKO_Camera::CameraTarget::HoodCamera() {
    // The cache is tested before the car, so it must be dropped with the car; SetTarget does this
    // by replacing the whole CameraTarget.
    if (VEKO_HoodCamera* cached = _hoodCamera.get()) return cached;
    VEKO_CarController* car = playerVehicle.get();
    if (!car) return nullptr;
    // A failed search is not remembered: a car without a hood camera is searched again on each
    // call.
    _hoodCamera = car->object().getComponentInChildren<VEKO_HoodCamera>(true);
    return _hoodCamera.get();
}

VEKO_WheelCamera* VEKO_Camera::CameraTarget::WheelCamera() {
    if (VEKO_WheelCamera* cached = _wheelCamera.get()) return cached;
    VEKO_CarController* car = playerVehicle.get();
    if (!car) return nullptr;
    _wheelCamera = car->object().getComponentInChildren<VEKO_WheelCamera>(true);
    return _wheelCamera.get();
}

// ---- life cycle -----------------------------------------------------------------

void VEKO_Camera::onCreate() {
    // References already assigned win; the searches here only fill the gaps.
    if (actualCamera.missing()) actualCamera = object().getComponentInChildren<Camera>(true);
    if (pivot.missing()) {
        Object* found = nullptr;
        for (size_t i = 0; i < object().childCount() && !found; ++i)
            if (object().child(i)->name() == "Pivot") found = object().child(i);
        if (!found) {
            found = Runtime::current().createObject("Pivot");
            found->setParent(&object(), false);
        }
        pivot = found;
    }
    Object* p = pivot.get();
    // With the pivot at rest in the rig, its local pose afterwards is purely the offset written by
    // CollisionRest or TOP.
    p->setParent(&object(), false);
    p->setLocalPosition(Vec3::zero());
    p->setLocalRotation(Quat::identity());
    // Gives the chain rig, pivot, lens, so moving the pivot shifts the view while the rig keeps
    // its pose.
    if (Camera* cam = actualCamera.get()) cam->object().setParent(p, true);
    // The chase views start each frame from this rotation, so it needs a sensible value before the
    // first one.
    TPSLastRotation = object().rotation();
}

void VEKO_Camera::onEnable() {
    VEKO_Events::Event_OnVEKOCameraSpawned(this);
    // The handlers capture this, so onDisable must remove each of them under the same key.
    VEKO_InputManager::OnChangedCamera.subscribe(this, [this] { ChangeCamera(); });
    VEKO_InputManager::OnLookBackCamera.subscribe(this, [this](bool state) { lookBackNow = state; });
    VEKO_InputManager::OnHoldOrbitCamera.subscribe(this, [this](bool state) { orbitHolding = state; });
}

void VEKO_Camera::onDisable() {
    VEKO_InputManager::OnChangedCamera.unsubscribe(this);
    VEKO_InputManager::OnLookBackCamera.unsubscribe(this);
    VEKO_InputManager::OnHoldOrbitCamera.unsubscribe(this);
}

bool VEKO_Camera::IsCameraActive() const {
    const Camera* cam = actualCamera.get();
    // The per-frame methods stop unless this holds, so a switched-off lens also freezes the rig.
    return cam && cam->object().activeInHierarchy() && cam->enabled();
}

Vec3 VEKO_Camera::GetPlayerPosition() {
    VEKO_CarController* car = TargetCar();
    if (!car) return Vec3::zero();
    // The choice moves the focus of the chase and top views and the start of the occlusion cast
    // together.
    return calculateCenterPosition ? car->CenterPosition() : car->transform().position();
}

Quat VEKO_Camera::GetPlayerRotation() const {
    const VEKO_CarController* car = TargetCar();
    return car ? car->transform().rotation() : Quat::identity();
}

VEKO_FixedCamera* VEKO_Camera::FixedCamera() const { return VEKO_FixedCamera::Instance(); }
VEKO_CinematicCamera* VEKO_Camera::CinematicCamera() const { return VEKO_CinematicCamera::Instance(); }

// ---- operations -------------------------------------------------------------------

void VEKO_Camera::SetTarget(VEKO_CarController* player) {
    // A fresh struct also forgets the previous car's hood and wheel mounts.
    cameraTarget = CameraTarget{};
    cameraTarget.playerVehicle = player;
    // Comes before ResetCamera, which in the trailer view may start a focus of its own that
    // replaces this one.
    if (player && TPSAutoFocus) StartAutoFocus(2.0f, &player->object());
    ResetCamera();
    // The chase view begins from the new car's heading instead of swinging round from the old one.
    if (player) TPSLastRotation = player->transform().rotation();
}

void VEKO_Camera::RemoveTarget() {
    // Leaves any mount first, so the rig is not left hanging below the car it no longer follows.
    object().setParent(nullptr, true);
    cameraTarget.playerVehicle = nullptr;
}

// Takes effect at the end of the next onLateFrame that runs. The cycle counter is not moved, so
// the next press goes on from where the cycle stood.
void VEKO_Camera::ChangeCamera(CameraMode mode) { cameraMode = mode; }

void VEKO_Camera::ChangeCamera() {
    // TPS is always allowed, so the search ends within one round.
    for (int tries = 0; tries < kModeCount; ++tries) {
        // Advances before testing, so a press leaves the counter's present view; a view that is
        // not allowed just sends the loop on to the next.
        cameraSwitchCount = (cameraSwitchCount + 1) % kModeCount;
        bool allowed = false;
        switch (static_cast<CameraMode>(cameraSwitchCount)) {
        case CameraMode::TPS: allowed = true; break;
        // The option is tested first, so a mount is searched for only when its view is enabled.
        case CameraMode::FPS: allowed = useHoodCameraMode && cameraTarget.HoodCamera(); break;
        case CameraMode::WHEEL: allowed = useWheelCameraMode && cameraTarget.WheelCamera(); break;
        case CameraMode::FIXED: allowed = useFixedCameraMode && FixedCamera(); break;
        case CameraMode::CINEMATIC: allowed = useCinematicCameraMode && CinematicCamera(); break;
        case CameraMode::TOP: allowed = useTopCameraMode; break;
        // Allowed even without a trailer: TRUCKTRAILER() then finds none and falls back to the
        // chase view.
        case CameraMode::TRUCKTRAILER: allowed = true; break;
        }
        if (allowed) {
            cameraMode = static_cast<CameraMode>(cameraSwitchCount);
            return;
        }
    }
    cameraMode = CameraMode::TPS;
    cameraSwitchCount = 0;
}

// A view the car cannot show: the chase view, and the cycle restarts from it,
// so the next press shows the next view instead of the chase view again.
void VEKO_Camera::FallBackToTPS() {
    cameraMode = CameraMode::TPS;
    cameraSwitchCount = 0;
}

void VEKO_Camera::OnDrag(const Vec2& delta) {
    if (!useOrbitOnlyHolding) return;
    const float dt = Time::deltaTime();
    // The drag is scaled by speed over 1000: a delta of 20 at an orbitXSpeed of 100 adds 2 to the
    // yaw.
    orbitX += delta.x * orbitXSpeed / 1000.0f;
    orbitY = clamp(orbitY - delta.y * orbitYSpeed / 1000.0f, minOrbitY, maxOrbitY);
    orbitX_Smoothed = math::lerp(orbitX_Smoothed, orbitX, orbitSmooth * dt);
    orbitY_Smoothed = math::lerp(orbitY_Smoothed, orbitY, orbitSmooth * dt);
    // Refilled on each drag, so orbitReset does not pull the view back while the user is still
    // turning it.
    orbitResetTimer = kOrbitResetTime;
}

void VEKO_Camera::AttachToRig(Object* rig) {
    object().setParent(rig, false);
    // Zeroed after parenting, so the rig sits exactly on the mount and is carried along by it.
    object().setLocalPosition(Vec3::zero());
    object().setLocalRotation(Quat::identity());
}

void VEKO_Camera::ResetCamera() {
    Camera* cam = actualCamera.get();
    // Tracking goes off for each mode here; the FIXED case below turns it on again.
    if (VEKO_FixedCamera* fixed = VEKO_FixedCamera::Existing()) fixed->canTrackNow = false;
    TPSTiltAngle = 0.0f;
    collisionPos = Vec3::zero();
    collisionRot = Quat::identity();
    if (cam) {
        cam->object().setLocalPosition(Vec3::zero());
        cam->object().setLocalRotation(Quat::identity());
    }
    if (Object* p = pivot.get()) {
        // TOP pushes the pivot back by topCameraDistance; without this the next view would inherit
        // that distance.
        p->setLocalPosition(Vec3::zero());
        p->setLocalRotation(Quat::identity());
    }
    orbitHolding = false;
    zoomScroll = 0.0f;
    // The start rotation serves once as the opening orbit. With (10, 45, 0) the first reset gives
    // orbitX 45 and orbitY 10; it is then zeroed, so later resets start with no orbit.
    orbitX = TPSStartRotation.y;
    orbitY = TPSStartRotation.x;
    if (TPSStartRotation != Vec3::zero()) TPSStartRotation = Vec3::zero();
    // Undoes the orthographic view that TOP may have switched on.
    if (cam) cam->setOrthographic(false);
    occluded = Vec3::zero();

    VEKO_CarController* car = TargetCar();
    switch (cameraMode) {
    case CameraMode::TPS:
        // The chase handlers write world poses each frame, so the rig must not stay below a mount.
        object().setParent(nullptr, true);
        targetFieldOfView = TPSMinimumFOV;
        break;
    case CameraMode::FPS:
        if (VEKO_HoodCamera* hood = cameraTarget.HoodCamera()) {
            AttachToRig(&hood->object());
            hood->FixShake();
        }
        targetFieldOfView = hoodCameraFOV;
        break;
    case CameraMode::WHEEL:
        if (VEKO_WheelCamera* wheel = cameraTarget.WheelCamera()) AttachToRig(&wheel->object());
        targetFieldOfView = wheelCameraFOV;
        break;
    case CameraMode::FIXED:
        if (VEKO_FixedCamera* fixed = FixedCamera()) {
            AttachToRig(&fixed->object());
            fixed->canTrackNow = true;
        }
        targetFieldOfView = 60.0f;
        break;
    case CameraMode::CINEMATIC:
        if (VEKO_CinematicCamera* cinematic = CinematicCamera()) AttachToRig(cinematic->Pivot());
        targetFieldOfView = 30.0f;
        break;
    case CameraMode::TOP:
        object().setParent(nullptr, true);
        // In the top view this one value serves as both field of view and orthographic size.
        targetFieldOfView = minimumOrtSize;
        targetPosition = GetPlayerPosition() + GetPlayerRotation() * Vec3::forward() * topCameraDistanceOffset;
        // Starts at the car; TOP() then eases the rig towards targetPosition.
        object().setPosition(GetPlayerPosition());
        break;
    case CameraMode::TRUCKTRAILER: {
        object().setParent(nullptr, true);
        targetFieldOfView = TPSMinimumFOV;
        VEKO_TrailerController* trailer = car ? car->ConnectedTrailer() : nullptr;
        // Framing has three sources: the car alone when no trailer is coupled, the trailer's own
        // numbers when set by hand, else the sizes of both together.
        if (!trailer) {
            if (car && TPSAutoFocus) StartAutoFocus(2.0f, &car->object());
        } else if (trailer->manualSetCameraDistanceAndHeight) {
            TPSDistance = trailer->TPSDistance;
            TPSHeight = trailer->TPSHeight;
        } else {
            // The car cannot be null here, since the trailer was reached through it.
            StartAutoFocus(3.0f, &car->object(), &trailer->object());
        }
        break;
    }
    }
    // Set at once, so the new view does not open by zooming from the old one's angle.
    if (cam) cam->setFieldOfView(targetFieldOfView);
}

// ---- per frame ------------------------------------------------------------------------

void VEKO_Camera::onFrame() {
    if (Camera* cam = actualCamera.get()) {
        // Switches the lens object and not this one, so the component keeps running and can turn
        // it on again when isRendering returns.
        if (cam->object().activeSelf() != isRendering) cam->object().setActive(isRendering);
    }
    if (!IsCameraActive() || !TargetCar()) return;

    const float dt = Time::deltaTime();
    // Without a manager the inputs of an earlier frame stay in use; before the first there are
    // none, hence the null test below.
    if (VEKO_InputManager* manager = VEKO_InputManager::Instance()) inputs = manager->GetInputs();
    // Pointer movement orbits freely, or with useOrbitOnlyHolding only while
    // the "Hold" action (right mouse button) or a drag is held.
    if ((!useOrbitOnlyHolding || orbitHolding) && inputs) {
        orbitX += inputs->mouseInput.x;
        orbitY -= inputs->mouseInput.y;
    }
    // Clamped outside the input test, so a pitch that ResetCamera took from the start rotation is
    // held to the limits too.
    orbitY = clamp(orbitY, minOrbitY, maxOrbitY);
    // The handlers read the smoothed pair for the angle and the raw pair to tell whether there is
    // an orbit.
    orbitX_Smoothed = math::lerp(orbitX_Smoothed, orbitX, orbitSmooth * dt);
    orbitY_Smoothed = math::lerp(orbitY_Smoothed, orbitY, orbitSmooth * dt);

    Camera* cam = actualCamera.get();
    // Closes part of the gap per frame: at 60 frames a second 5/60, about 8 percent.
    cam->setFieldOfView(math::lerp(cam->fieldOfView(), targetFieldOfView, kFieldOfViewRate * dt));

    if (TPSDynamic) {
        // Made once and then reused; made again should the marker be destroyed.
        if (TPSAccelerationPoint.missing()) {
            Object* marker = Runtime::current().createObject("TPSAccelerationPoint");
            TPSAccelerationPoint = marker;
        }
        // The acceleration changes only at physics steps, so it is smoothed over about 0.3 s to
        // avoid visible jumps between frames.
        acceleration_Smoothed = math::smoothDamp(acceleration_Smoothed, acceleration, accelerationVelocity, 0.3f,
                                           math::INF, dt);
        Object* marker = TPSAccelerationPoint.get();
        marker->setPositionAndRotation(GetPlayerPosition(), GetPlayerRotation());
        // Set against the acceleration in the car's axes: a smoothed z of 0.1 puts the marker 0.2
        // behind the car. AccelerationLag reads that gap.
        marker->setPosition(marker->position() - marker->rotation() * (acceleration_Smoothed * 2.0f));
    } else {
        acceleration_Smoothed = Vec3::zero();
    }
}

void VEKO_Camera::onPhysicsStep() {
    VEKO_CarController* car = TargetCar();
    if (!IsCameraActive() || !car || !car->object().activeInHierarchy()) return;
    const Vec3 v = localVelocity(*car);
    // Change of velocity per physics step, not divided by the step's length.
    acceleration = v - lastVelocity;
    lastVelocity = v;
    // Caps jolts: a change longer than 0.1 (0.01 squared) keeps its direction but is cut to length
    // 0.1.
    if (acceleration.sqrMagnitude() > 0.01f) acceleration = acceleration.normalized() * 0.1f;
    // The effect fades with speed: k is 1 at rest, 0.5 at 100 km/h and 0 from 200 km/h.
    const float k = 1.0f - clamp01(speedOf(*car) / 200.0f);
    // Sideways the slip speed itself is used, not its change: 2 m/s at 100 km/h gives 2 * 0.04 *
    // 0.5 = 0.04.
    acceleration.x = v.x * 0.04f * k;
    acceleration.y = 0.0f;
    acceleration.z = acceleration.z * k * 1.75f;
}

void VEKO_Camera::onLateFrame() {
    VEKO_CarController* car = TargetCar();
    if (!IsCameraActive() || !car || !car->object().activeInHierarchy()) return;
    // While the game is paused the view holds still, and the handlers below never see a time scale
    // of zero.
    if (!(Time::timeScale() > 0.0f)) return;

    if (!useOcclusion) occluded = Vec3::zero();
    switch (cameraMode) {
    case CameraMode::TPS:
        // Runs before the handler, which reads the orbit values that this may seed or clear.
        if (useOrbitInTPSCameraMode) ORBIT();
        if (tPSMode == TPSMode::TPS1) TPS1();
        else TPS2();
        break;
    case CameraMode::FPS:
        if (useOrbitInHoodCameraMode) ORBIT();
        FPS();
        break;
    case CameraMode::WHEEL: WHEEL(); break;
    case CameraMode::FIXED: FIXED(); break;
    case CameraMode::CINEMATIC: CINEMATIC(); break;
    case CameraMode::TOP: TOP(); break;
    case CameraMode::TRUCKTRAILER:
        if (useOrbitInTPSCameraMode) ORBIT();
        TRUCKTRAILER();
        break;
    }
    // Checked after the handlers because they can change the mode themselves, through
    // EnterTrailerView or FallBackToTPS. A mode chosen elsewhere has its handler run once before
    // this reset.
    if (cameraMode != lastCameraMode) ResetCamera();
    lastCameraMode = cameraMode;

    if (useAutoChangeCamera) {
        autoChangeCameraTimer += Time::deltaTime();
        if (autoChangeCameraTimer >= kAutoChangeInterval) {
            autoChangeCameraTimer = 0.0f;
            // Comes after lastCameraMode is stored, so the difference is noticed at the next late
            // frame.
            ChangeCamera();
        }
    } else {
        autoChangeCameraTimer = 0.0f;
    }
}

// ---- helpers ---------------------------------------------------------------------------

bool VEKO_Camera::TrailerShown() {
    VEKO_CarController* car = TargetCar();
    VEKO_TrailerController* trailer = car ? car->ConnectedTrailer() : nullptr;
    // A coupled trailer whose object is inactive counts as not shown.
    return trailer && trailer->object().activeInHierarchy();
}

bool VEKO_Camera::EnterTrailerView() {
    // The chase handlers ask this first and give up the frame on true. It is false once in the
    // trailer view, which lets TRUCKTRAILER() go on to use TPS2.
    if (!TrailerShown() || cameraMode == CameraMode::TRUCKTRAILER) return false;
    cameraMode = CameraMode::TRUCKTRAILER;
    return true;
}

bool VEKO_Camera::FreeFalling() {
    VEKO_CarController* car = TargetCar();
    // The first second of game time never counts as a fall, so wheels still off the ground at the
    // start do not loosen the view.
    return TPSFreeFall && Time::time() >= 1.0f && car && !car->IsGrounded();
}

float VEKO_Camera::AccelerationLag(Vec3& position, float pitchFactor) {
    const Object* marker = TPSAccelerationPoint.get();
    if (!TPSDynamic || !marker) return 0.0f;
    const float step = Time::fixedDeltaTime();
    const Vec3 lag = marker->position() - GetPlayerPosition();
    // Written so that a 0.02 s physics step applies the whole lag: 0.02 * 50 = 1. The position is
    // changed in place, so callers must do this before using it.
    position -= lag * step * 50.0f;
    const Vec3 local = Quat::inverse(GetPlayerRotation()) * lag;
    // The return value is extra pitch in degrees: a local z of -0.2 at a 0.02 s step and factor
    // 300 gives -1.2.
    return local.z * step * pitchFactor;
}

void VEKO_Camera::CollisionRest(float decayRate) {
    const float dt = Time::deltaTime();
    if (dt > 0.0f) {
        // Two stages: the offsets decay to rest while the pivot chases them at its own rate, so a
        // sudden offset eases in as well as out.
        collisionPos = Vec3::lerp(collisionPos, Vec3::zero(), decayRate * dt);
        collisionRot = Quat::slerp(collisionRot, Quat::identity(), decayRate * dt);
    }
    if (Object* p = pivot.get()) {
        p->setLocalPosition(Vec3::lerp(p->localPosition(), collisionPos, 10.0f * dt));
        p->setLocalRotation(Quat::slerp(p->localRotation(), collisionRot, 10.0f * dt));
    }
}

void VEKO_Camera::ChaseTurnAndShake(float q) {
    Object& self = object();
    // Turns the rig in its own axes on top of the chase pose. Callers save TPSLastRotation before
    // this, otherwise pitch, tilt and shake would add up frame after frame.
    self.setRotation(self.rotation() * Quat::euler(TPSPitch + q, 0.0f, TPSYaw + TPSTiltAngle));
    if (!TPSShake) return;
    // Grows with speed up to 0.1: at 130 km/h k is 0.05, at 260 and above 0.1.
    const float k = 0.1f * clamp01(speedOf(*TargetCar()) / kShakeTopSpeed);
    const float t = Time::time();
    // Three different paths through the noise keep the axes from moving together; subtracting 0.5
    // below centres each one around no shift.
    const float a = perlinNoise(3.0f * t, 0.0f);
    const float b = perlinNoise(0.0f, 3.0f * t);
    const float c = perlinNoise(3.0f * t, 3.0f * t);
    self.setPosition(self.position() + self.right() * ((a - 0.5f) * k) + self.up() * ((b - 0.5f) * k));
    self.setRotation(self.rotation() * Quat::euler(0.0f, 0.0f, 4.0f * k * (c - 0.5f)));
}

Vec3 VEKO_Camera::Occluding(const Vec3& from, const Vec3& pos) {
    const Vec3 line = pos - from;
    const float length = line.magnitude();
    // Too short to have a usable direction, and dividing by the length below could fail. Zero
    // means that nothing is in the way.
    if (length < 0.01f) return Vec3::zero();
    uint32_t mask = occlusionLayerMask;
    if (const VEKO_Settings* settings = VEKOSettings()) {
        // The layers named in the settings are taken out of the mask, so objects on them do not
        // push the camera.
        mask &= ~Layers::maskOf(settings->VEKOLayer);
        mask &= ~Layers::maskOf(settings->VEKOPropLayer);
        mask &= ~Layers::maskOf(settings->VEKODetachablePartLayer);
    }
    // All hits are needed, not just the first, because the nearest may be a trigger or the car
    // itself, which the loop skips.
    std::vector<RaycastHit> hits = Physics::sphereCastAll(from, kOcclusionRadius, line / length, length, mask,
                                                          TriggerInteraction::Collide);
    // The loop returns the first hit that counts, so it must see them nearest first.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    const VEKO_CarController* car = TargetCar();
    for (const RaycastHit& hit : hits) {
        if (!hit.collider || hit.collider->isTrigger()) continue;
        if (car && hit.collider->object().isChildOf(car->object())) continue;
        // Backed off along the surface normal by the cast radius, so the camera stands clear of
        // the surface.
        return hit.point + hit.normal * kOcclusionRadius;
    }
    return Vec3::zero();
}

void VEKO_Camera::StartAutoFocus(float duration, Object* first, Object* second) {
    // Only one focus may run, since two would both write TPSDistance and TPSHeight.
    if (_autoFocus) stopRoutine(_autoFocus);
    _autoFocus = startRoutine(AutoFocus(duration, first, second));
}

Routine VEKO_Camera::AutoFocus(float duration, Object* first, Object* second) {
    Ref<Object> a = first;
    Ref<Object> b = second;
    float extent = a.get() ? VEKO_GetBounds::MaxBoundsExtent(*a.get()) : 0.0f;
    // For car and trailer the half-sizes add up, so the pair is seen from further away.
    if (b.get()) extent += VEKO_GetBounds::MaxBoundsExtent(*b.get());
    const float startDistance = TPSDistance;
    const float startHeight = TPSHeight;
    // A half-size of 2 m gives a distance of 5.5 and a height of 1.3.
    const float targetDistance = kAutoFocusDistance * extent;
    const float targetHeight = kAutoFocusHeight * extent;
    float elapsed = 0.0f;
    while (elapsed < duration) {
        elapsed += Time::deltaTime();
        const float u = duration > 0.0f ? clamp01(elapsed / duration) : 1.0f;
        // Smoothstep, slow at both ends: a quarter of the time covers about 0.16 of the way, half
        // the time 0.5.
        const float w = u * u * (3.0f - 2.0f * u);
        TPSDistance = startDistance + (targetDistance - startDistance) * w;
        TPSHeight = startHeight + (targetHeight - startHeight) * w;
        if (elapsed >= duration) break;
        co_await NextFrame{};
    }
    // Lands on the exact values, also when duration is zero or less and the loop never ran.
    TPSDistance = targetDistance;
    TPSHeight = targetHeight;
    // Zero tells StartAutoFocus that there is nothing to stop.
    _autoFocus = 0;
}

// ---- modes -----------------------------------------------------------------------------

void VEKO_Camera::ORBIT() {
    const float dt = Time::deltaTime();
    if (std::fabs(orbitX - oldOrbitX) > math::EPSILON) {
        // Leaving the rest value 0 in a chase view, the orbit yaw starts from the rig's present
        // yaw instead of near zero.
        if ((cameraMode == CameraMode::TPS || cameraMode == CameraMode::TRUCKTRAILER) && oldOrbitX == 0.0f &&
            orbitX != 0.0f) {
            orbitX = object().eulerAngles().y;
            orbitX_Smoothed = orbitX;
        }
        oldOrbitX = orbitX;
        orbitResetTimer = kOrbitResetTime;
    }
    if (std::fabs(orbitY - oldOrbitY) > math::EPSILON) {
        oldOrbitY = orbitY;
        // Gives the same timer as a yaw move, which sets the full time above and then loses dt in
        // the branch below.
        orbitResetTimer = kOrbitResetTime - dt;
    } else if (orbitResetTimer > 0.0f) {
        orbitResetTimer -= dt;
    }
    orbitResetTimer = clamp(orbitResetTimer, 0.0f, kOrbitResetTime);
    // The orbit is given up only when the pointer has rested for the whole time and the car is
    // moving fast enough.
    if (orbitReset && speedOf(*TargetCar()) >= kOrbitResetSpeed && orbitResetTimer <= 0.0f) {
        // Exactly zero means no orbit to the chase handlers, which then return to following the
        // car.
        orbitX = 0.0f;
        orbitY = 0.0f;
    }
}

void VEKO_Camera::TPS2() {
    if (EnterTrailerView()) return;
    VEKO_CarController& car = *TargetCar();
    Object& self = object();
    const float dt = Time::deltaTime();
    // Starts from the saved chase rotation, free of last frame's pitch, tilt and shake.
    self.setRotation(TPSLastRotation);

    float d = 1.0f;
    // The two signs multiply: with direction -1, looking back gives 1 and the view faces the car's
    // front again.
    if (TPSAutoReverse) d = static_cast<float>(car.direction) * (lookBackNow ? -1.0f : 1.0f);
    else d = lookBackNow ? -1.0f : 1.0f;
    const Quat carRotation = GetPlayerRotation();
    const Vec3 carForward = carRotation * Vec3::forward();
    Vec3 look = carForward * d;

    if (cameraMode != CameraMode::TRUCKTRAILER) {
        bool drifting = false;
        for (const auto& wheel : car.AllWheelColliders())
            if (const VEKO_WheelCollider* w = wheel.get(); w && w->driftMode) drifting = true;
        if (drifting && car.Rigid()) {
            Vec3 v = car.Rigid()->velocity();
            // Drops the part of the velocity along the car's up axis, so bounces do not tip the
            // view.
            v -= Vec3::project(v, carRotation * Vec3::up());
            // In a drift the view turns towards where the car slides, by a share that grows with
            // speed: half at 50 km/h, full from 100.
            look = Vec3::lerp(look, v + carForward * d, clamp01(speedOf(car) / 100.0f));
        }
    }

    // A zero look vector has no direction, so the present angles are kept.
    Vec3 target = look.sqrMagnitude() > 0.0f ? Quat::lookRotation(look, Vec3::up()).eulerAngles() : self.eulerAngles();
    const Vec3 current = self.eulerAngles();
    // An axis that is not locked keeps its angle, and the slerp below leaves it alone.
    if (!TPSLockX) target.x = current.x;
    if (!TPSLockY) target.y = current.y;
    target.z = TPSLockZ ? carRotation.eulerAngles().z : 0.0f;

    float s = TPSRotationDamping * 0.5f;
    // In free fall the view stops turning with the tumbling car.
    if (FreeFalling()) s = 0.0f;
    // With TPSRotationDamping 3 at 60 frames a second, s is 1.5 and a quarter of the remaining
    // angle is closed.
    self.setRotation(Quat::slerp(self.rotation(), Quat::euler(target), s * 10.0f * dt));

    // An orbit overrides the followed angle with an absolute one, each axis by itself, and levels
    // the roll.
    if (useOrbitInTPSCameraMode && (orbitX != 0.0f || orbitY != 0.0f)) {
        Vec3 e = self.eulerAngles();
        if (orbitY != 0.0f) e.x = orbitY_Smoothed;
        if (orbitX != 0.0f) e.y = orbitX_Smoothed;
        e.z = 0.0f;
        self.setRotation(Quat::euler(e));
    }

    if (FreeFalling()) _TPSOffset = Vec3::lerp(_TPSOffset, Vec3::zero(), 10.0f * dt);
    else _TPSOffset = Vec3::lerp(_TPSOffset, TPSOffset, 5.0f * dt);

    Vec3 focus = GetPlayerPosition();
    if (cameraMode == CameraMode::TRUCKTRAILER) {
        if (VEKO_TrailerController* trailer = car.ConnectedTrailer())
            focus = (car.transform().position() + trailer->CenterPosition()) * 0.5f;
    }
    // Back along the view's own direction, but raised along the world's up, so height does not
    // lean with the car.
    Vec3 position = focus + carRotation * _TPSOffset - self.forward() * TPSDistance + Vec3::up() * TPSHeight;
    const float q = AccelerationLag(position, 300.0f);
    self.setPosition(position);
    if (useOcclusion) {
        // Cast towards the wanted position, not last frame's, so the camera returns as soon as the
        // way is clear.
        occluded = Occluding(GetPlayerPosition(), position);
        if (occluded != Vec3::zero()) self.setPosition(occluded);
    }
    CollisionRest(cameraMode == CameraMode::TRUCKTRAILER ? 10.0f : 5.0f);
    // Must be stored before ChaseTurnAndShake alters the rotation.
    TPSLastRotation = self.rotation();

    const float lateral = localVelocity(car).x;
    // Sideways speed counts up to 10 m/s: 5 m/s gives 0.2 of the multiplier times the maximum, 10
    // and above 0.4.
    TPSTiltAngle = TPSTiltMultiplier * TPSTiltMaximum * (clamp(lateral, -10.0f, 10.0f) * 0.04f);
    ChaseTurnAndShake(q);
    // At 130 km/h the angle is halfway between minimum and maximum; onFrame eases the lens towards
    // it.
    targetFieldOfView = TPSMinimumFOV + (TPSMaximumFOV - TPSMinimumFOV) * std::min(speedOf(car) / kShakeTopSpeed, 1.0f);
}

void VEKO_Camera::TPS1() {
    if (EnterTrailerView()) return;
    VEKO_CarController& car = *TargetCar();
    Object& self = object();
    const float dt = Time::deltaTime();
    self.setRotation(TPSLastRotation);
    direction = car.direction;

    float a = lookBackNow ? 1.0f : TPSRotationDamping;
    if (FreeFalling()) a = -10.0f;
    // Damping becomes a smoothing time: 0.7 gives 0.3 s, looking back gives 0 raised to 0.05 s,
    // and free fall gives 11 s, which almost stops the turning.
    const float T = std::max(1.0f - a, kMinSmoothTime);
    const bool facingForward = !lookBackNow && (!TPSAutoReverse || car.direction == 1);
    const bool orbitAllowed = useOrbitInTPSCameraMode;
    const Vec3 carEuler = GetPlayerRotation().eulerAngles();
    const Vec3 current = self.eulerAngles();

    float pitch = 0.0f;
    if (TPSLockX) {
        // Seen from the car's front its pitch appears reversed, hence the sign.
        const float targetPitch = facingForward ? carEuler.x : -carEuler.x;
        pitch = math::smoothDampAngle(current.x, targetPitch, xVelocity, T, math::INF, dt);
    }
    if (orbitAllowed && orbitY != 0.0f) pitch = orbitY_Smoothed;

    float yaw = 0.0f;
    const bool orbiting = orbitAllowed && orbitX != 0.0f;
    if (TPSLockY) {
        // With the yaw locked the orbit is an angle from the car's heading; unlocked, further
        // down, it is a world angle.
        if (orbiting)
            yaw = math::smoothDampAngle(current.y, carEuler.y + orbitX_Smoothed, yVelocity, kOrbitSmoothTime, math::INF, dt);
        else
            yaw = math::smoothDampAngle(current.y, carEuler.y + (facingForward ? 0.0f : 180.0f), yVelocity, T,
                                        math::INF, dt);
    } else if (orbiting) {
        yaw = math::smoothDampAngle(current.y, orbitX_Smoothed, yVelocity, kOrbitSmoothTime, math::INF, dt);
    }

    const float roll = TPSLockZ ? math::smoothDampAngle(current.z, carEuler.z, zVelocity, T, math::INF, dt) : 0.0f;
    // A bad angle leaves the rig where it was for this frame, since writing it would spoil the
    // rotation that the next frame starts from.
    if (!std::isfinite(pitch) || !std::isfinite(yaw) || !std::isfinite(roll)) return;

    const Quat R = Quat::euler(pitch, yaw, roll);
    Vec3 position = GetPlayerPosition() + R * Vec3(0.0f, 0.0f, -(TPSDistance + zoomScroll)) +
                    GetPlayerRotation() * TPSOffset + Vec3::up() * TPSHeight;
    const float q = AccelerationLag(position, 500.0f);
    // Tested again, because the car's position and the lag have entered since the angles were
    // checked.
    if (!finite(position)) return;
    self.setPositionAndRotation(position, R);

    CollisionRest(5.0f);
    targetFieldOfView = TPSMinimumFOV + (TPSMaximumFOV - TPSMinimumFOV) * std::min(speedOf(car) / kTps1TopSpeed, 1.0f);
    const float c = clamp(localVelocity(car).x, -1.0f, 1.0f);
    // Squares the slip but keeps its sign: -0.5 gives -0.25, so small slides hardly tilt the view.
    TPSTiltAngle = TPSTiltMaximum * TPSTiltMultiplier * c * std::fabs(c) / 250.0f;
    if (useOcclusion) {
        occluded = Occluding(GetPlayerPosition(), position);
        if (occluded != Vec3::zero()) self.setPosition(occluded);
    }
    TPSLastRotation = self.rotation();
    ChaseTurnAndShake(q);
}

void VEKO_Camera::FPS() {
    // Square to the mount, which leans with the body, so the cockpit holds still in view.
    VEKO_HoodCamera* hood = cameraTarget.HoodCamera();
    // The first frame of this mode runs before ResetCamera has attached the rig; until then the
    // car's rotation is used.
    Quat r = hood && object().parent() == &hood->object() ? hood->object().rotation() : GetPlayerRotation();
    if (useOrbitInHoodCameraMode) r = r * Quat::euler(orbitY_Smoothed, orbitX_Smoothed, 0.0f);
    object().setRotation(r);
}

void VEKO_Camera::WHEEL() {
    if (!useOcclusion) return;
    // The mount carries the rig, so an obstacle cannot be dodged here; the view is given up
    // instead.
    if (Occluding(GetPlayerPosition(), object().position()) != Vec3::zero()) FallBackToTPS();
}

void VEKO_Camera::FIXED() {
    VEKO_FixedCamera* fixed = FixedCamera();
    if (!fixed) return;
    // Taken off any parent, so it stands still in the world and is not carried along.
    if (fixed->object().parent()) fixed->object().setParent(nullptr, true);
    if (!useOcclusion) return;
    const Vec3 hit = Occluding(GetPlayerPosition(), fixed->object().position());
    // Moves the fixed camera itself; the rig is its child and follows.
    if (hit != Vec3::zero()) fixed->object().setPosition(hit);
}

void VEKO_Camera::CINEMATIC() {
    VEKO_CinematicCamera* cinematic = CinematicCamera();
    if (!cinematic) return;
    if (cinematic->object().parent()) cinematic->object().setParent(nullptr, true);
    // Read each frame, so the cinematic camera can zoom while it is shown.
    targetFieldOfView = cinematic->targetFOV;
    if (useOcclusion && Occluding(GetPlayerPosition(), object().position()) != Vec3::zero()) FallBackToTPS();
}

void VEKO_Camera::TOP() {
    Camera* cam = actualCamera.get();
    const float dt = Time::deltaTime();
    // Only ever switched on here; ResetCamera switches it off.
    if (useOrthoForTopCamera) cam->setOrthographic(true);
    // At 50 km/h f is 0.5: the size is midway between its limits and the view is shifted half of
    // maximumZDistanceOffset ahead of the car.
    const float f = clamp01(speedOf(*TargetCar()) / kTopViewSpeed);
    topCameraDistanceOffset = maximumZDistanceOffset * f;
    targetFieldOfView = minimumOrtSize + (maximumOrtSize - minimumOrtSize) * f;
    cam->setOrthographicSize(math::lerp(cam->orthographicSize(), targetFieldOfView, 3.0f * dt));
    targetPosition = GetPlayerPosition() + GetPlayerRotation() * Vec3::forward() * topCameraDistanceOffset;
    Object& self = object();
    self.setPosition(Vec3::lerp(self.position(), targetPosition, 15.0f * dt));
    self.setRotation(Quat::slerp(self.rotation(), Quat::euler(topCameraAngle), 15.0f * dt));
    // The rig stays at the point looked at, and the pivot draws the lens back along the view, so
    // topCameraAngle swings it around that point.
    if (Object* p = pivot.get()) p->setLocalPosition(Vec3(0.0f, 0.0f, -topCameraDistance));
}

void VEKO_Camera::TRUCKTRAILER() {
    VEKO_CarController* car = TargetCar();
    if (!car->ConnectedTrailer()) {
        // The trailer is gone: SetTarget refocuses on the car alone, and the fallback after it
        // leads to one more reset in the chase view.
        SetTarget(car);
        FallBackToTPS();
        return;
    }
    // TPS2 serves both views and tests cameraMode for the differences, such as focusing midway
    // between car and trailer.
    TPS2();
}

// Registers the tunable fields by name. Running state such as orbitX, acceleration and
// lastCameraMode is left out.
PLATFORM_REGISTER_COMPONENT(VEKO_Camera, VEKO_GenericComponent) {
    t.field("actualCamera", &VEKO_Camera::actualCamera);
    t.field("pivot", &VEKO_Camera::pivot);
    t.field("isRendering", &VEKO_Camera::isRendering);
    t.field("calculateCenterPosition", &VEKO_Camera::calculateCenterPosition);
    t.field("cameraMode", &VEKO_Camera::cameraMode);
    t.field("tPSMode", &VEKO_Camera::tPSMode);
    t.field("useTopCameraMode", &VEKO_Camera::useTopCameraMode);
    t.field("useHoodCameraMode", &VEKO_Camera::useHoodCameraMode);
    t.field("useWheelCameraMode", &VEKO_Camera::useWheelCameraMode);
    t.field("useFixedCameraMode", &VEKO_Camera::useFixedCameraMode);
    t.field("useCinematicCameraMode", &VEKO_Camera::useCinematicCameraMode);
    t.field("useAutoChangeCamera", &VEKO_Camera::useAutoChangeCamera);
    t.field("TPSDistance", &VEKO_Camera::TPSDistance);
    t.field("TPSHeight", &VEKO_Camera::TPSHeight);
    t.field("TPSRotationDamping", &VEKO_Camera::TPSRotationDamping);
    t.field("TPSTiltMaximum", &VEKO_Camera::TPSTiltMaximum);
    t.field("TPSTiltMultiplier", &VEKO_Camera::TPSTiltMultiplier);
    t.field("TPSYaw", &VEKO_Camera::TPSYaw);
    t.field("TPSPitch", &VEKO_Camera::TPSPitch);
    t.field("TPSLockX", &VEKO_Camera::TPSLockX);
    t.field("TPSLockY", &VEKO_Camera::TPSLockY);
    t.field("TPSLockZ", &VEKO_Camera::TPSLockZ);
    t.field("TPSFreeFall", &VEKO_Camera::TPSFreeFall);
    t.field("TPSDynamic", &VEKO_Camera::TPSDynamic);
    t.field("TPSAutoFocus", &VEKO_Camera::TPSAutoFocus);
    t.field("TPSAutoReverse", &VEKO_Camera::TPSAutoReverse);
    t.field("TPSShake", &VEKO_Camera::TPSShake);
    t.field("TPSOffset", &VEKO_Camera::TPSOffset);
    t.field("TPSStartRotation", &VEKO_Camera::TPSStartRotation);
    t.field("TPSMinimumFOV", &VEKO_Camera::TPSMinimumFOV);
    t.field("TPSMaximumFOV", &VEKO_Camera::TPSMaximumFOV);
    t.field("hoodCameraFOV", &VEKO_Camera::hoodCameraFOV);
    t.field("wheelCameraFOV", &VEKO_Camera::wheelCameraFOV);
    t.field("minimumOrtSize", &VEKO_Camera::minimumOrtSize);
    t.field("maximumOrtSize", &VEKO_Camera::maximumOrtSize);
    t.field("useOrthoForTopCamera", &VEKO_Camera::useOrthoForTopCamera);
    t.field("topCameraAngle", &VEKO_Camera::topCameraAngle);
    t.field("topCameraDistance", &VEKO_Camera::topCameraDistance);
    t.field("maximumZDistanceOffset", &VEKO_Camera::maximumZDistanceOffset);
    t.field("useOcclusion", &VEKO_Camera::useOcclusion);
    t.field("occlusionLayerMask", &VEKO_Camera::occlusionLayerMask);
    t.field("minOrbitY", &VEKO_Camera::minOrbitY);
    t.field("maxOrbitY", &VEKO_Camera::maxOrbitY);
    t.field("orbitXSpeed", &VEKO_Camera::orbitXSpeed);
    t.field("orbitYSpeed", &VEKO_Camera::orbitYSpeed);
    t.field("orbitSmooth", &VEKO_Camera::orbitSmooth);
    t.field("useOrbitInTPSCameraMode", &VEKO_Camera::useOrbitInTPSCameraMode);
    t.field("useOrbitInHoodCameraMode", &VEKO_Camera::useOrbitInHoodCameraMode);
    t.field("useOrbitOnlyHolding", &VEKO_Camera::useOrbitOnlyHolding);
    t.field("orbitReset", &VEKO_Camera::orbitReset);
}
