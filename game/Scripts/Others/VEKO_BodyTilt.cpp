/*
 * Leans the visible parts of a car by rotating one shared parent, the tilt root. OnStart makes
 * that root, moves the body parts and then the hood cameras under it, leaves copies of the
 * colliders behind, and assigns layers last so that the newly made objects get them too. From then
 * on onFrame takes the spin and velocity, either the body's own or those sent by the owner, and
 * passes them through TiltTarget and Smooth to the root's rotation. _currentTiltEuler carries the
 * lean from one frame to the next.
 */
#include "Others/VEKO_BodyTilt.h"

#include "Camera/VEKO_HoodCamera.h"
#include "Data Assets/VEKO_Settings.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ColliderCopy.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <string_view>

namespace {
constexpr float kPitchGain = 3.5f;  // degrees of pitch per rad/s per unit multiplier
constexpr float kRollGain = 0.75f;  // degrees of roll per rad/s per unit multiplier
constexpr const char* kTiltRootName = "TiltRoot";

void setLayerRecursively(platform::Object& o, int layer) {
    o.setLayer(layer);
    for (size_t i = 0; i < o.childCount(); ++i) setLayerRecursively(*o.child(i), layer);
}

// Puts every object carrying a component of that type name, with everything
// below it, on the layer.
void setLayerOfType(platform::Object& o, std::string_view type, int layer) {
    for (size_t i = 0; i < o.componentCount(); ++i)
        if (type == o.componentAt(i)->typeName()) {
            // The recursive call covers everything below this object, so the search stops here and
            // does not go on into the children.
            setLayerRecursively(o, layer);
            return;
        }
    for (size_t i = 0; i < o.childCount(); ++i) setLayerOfType(*o.child(i), type, layer);
}

// A layer index for a settings name; -1 (logged) for a name the project lacks.
int layerNamed(const std::string& name) {
    const int layer = platform::Layers::nameToLayer(name);
    if (layer < 0) platform::Log::warning("[CarTilt] No layer named '" + name + "'.");
    return layer;
}
} // namespace

platform::Object* VEKO_BodyTilt::_tiltRoot() {
    // The stored reference makes repeated calls return the same root; a new one is built only when
    // that reference is empty.
    if (platform::Object* root = _tiltRootInstance.get()) return root;
    if (!hasObject() || !object().scene()) {
        platform::Log::error("[CarTilt] No tilt root can be made for this add-on; it is disabled.");
        setEnabled(false);
        return nullptr;
    }
    platform::Object* root = platform::Runtime::current().createObject(kTiltRootName);
    root->setParent(&object(), false);
    // A zero local pose puts the pivot of the lean at the add-on's own origin.
    root->setLocalPosition({});
    root->setLocalRotation(platform::Quat::identity());
    root->setLocalScale({1, 1, 1});
    _tiltRootInstance = root;
    return root;
}

// With the defaults, pitch is 17.5 degrees per rad/s, so w.x = 0.1 gives 1.75 and w.x = 0.3 gives
// 5.25, cut to the limit of 3.5. Roll comes from the yaw rate at 3.75 degrees per rad/s: w.y = 1
// gives 3.75, and w.y = 2 gives 7.5, cut to 7, or to -7 when moving backwards.
platform::Vec3 VEKO_BodyTilt::TiltTarget(const platform::Vec3& w, bool movingBackwards) const {
    const float pitchLimit = maxTiltAngle * 0.5f;
    const float pitch = platform::math::clamp(w.x * forwardTiltMultiplier * kPitchGain, -pitchLimit, pitchLimit);
    float roll = w.y * sidewaysTiltMultiplier * kRollGain;
    if (movingBackwards) roll = -roll;
    roll = platform::math::clamp(roll, -maxTiltAngle, maxTiltAngle);
    return {pitch, 0.0f, roll};
}

void VEKO_BodyTilt::Smooth(const platform::Vec3& target, float frameSeconds) {
    if (tiltSmoothSpeed > 0.0f) {
        // The share of the remaining gap closed in this frame: 0.02 s × 5 = 0.1, so a lean of 0
        // heading for 3.5 moves to 0.35. The clamp keeps a frame longer than 0.2 s from
        // overshooting the target.
        const float k = platform::math::clamp(frameSeconds * tiltSmoothSpeed, 0.0f, 1.0f);
        _currentTiltEuler.x = platform::math::lerp(_currentTiltEuler.x, target.x, k);
        _currentTiltEuler.z = platform::math::lerp(_currentTiltEuler.z, target.z, k);
    } else {
        _currentTiltEuler.x = target.x;
        _currentTiltEuler.z = target.z;
    }
}

void VEKO_BodyTilt::FollowSentMotion(const platform::Vec3& angularVelocity, const platform::Vec3& velocity) {
    m_followSent = true;
    m_sentAngularVelocity = angularVelocity;
    m_sentVelocity = velocity;
}

void VEKO_BodyTilt::OnStart() {
    if (!CarController()) return; // the component base has logged and disabled it
    if (!_tiltRoot()) return;
    // The targets go first: a camera mount inside one of them is then already below the root, and
    // MoveHoodCameras leaves it where it is.
    MoveTargets();
    MoveHoodCameras();
    SetLayers();
}

void VEKO_BodyTilt::MoveHoodCameras() {
    // The in-car view leans with the cockpit it looks through; a mount on a
    // jointed body of its own follows the car through its joint instead.
    platform::Object* root = _tiltRoot();
    for (VEKO_HoodCamera* hood : CarController()->object().getComponentsInChildren<VEKO_HoodCamera>(true)) {
        platform::Object& mount = hood->object();
        if (mount.getComponent<platform::Rigidbody>() || mount.isChildOf(*root)) continue;
        mount.setParent(root, true);
    }
}

void VEKO_BodyTilt::MoveTargets() {
    platform::Object* root = _tiltRoot();
    // All targets are moved before any colliders are copied. A target nested in another one
    // becomes a direct child of the root this way, so the copying walk of the outer part no longer
    // runs into it.
    for (const platform::Ref<platform::Object>& ref : tiltTargets)
        if (platform::Object* target = ref.get()) target->setParent(root, true);
    for (const platform::Ref<platform::Object>& ref : tiltTargets) {
        platform::Object* target = ref.get();
        if (!target) continue;
        platform::Object* container = platform::Runtime::current().createObject(target->name() + "_Colliders");
        // The container hangs on the add-on's object rather than on the tilt root, so the copied
        // shapes do not turn with the lean.
        container->setParent(&object(), false);
        CopyColliders(*target, *container);
    }
}

void VEKO_BodyTilt::CopyColliders(platform::Object& target, platform::Object& container) {
    // A part with a rigid body of its own (a detachable door or bumper) keeps
    // its colliders: they belong to that body, not to the car's.
    if (target.getComponent<platform::Rigidbody>()) return;
    // The colliders are gathered first because the loop below destroys them, which would disturb a
    // walk over the component list itself.
    std::vector<platform::Collider*> found;
    for (size_t i = 0; i < target.componentCount(); ++i)
        if (auto* c = dynamic_cast<platform::Collider*>(target.componentAt(i)); c && c->isAlive()) found.push_back(c);
    for (platform::Collider* source : found) {
        platform::Object* copyObject = platform::Runtime::current().createObject(target.name() + "_Collider");
        copyObject->setParent(&container, false);
        copyObject->setPositionAndRotation(target.position(), target.rotation());
        // The world scale is written as a local one, which matches the source as long as
        // everything above the copy has unit scale.
        copyObject->setLocalScale(target.lossyScale());
        if (!platform::copyCollider(*source, *copyObject))
            platform::Log::warning(std::string("[CarTilt] Unsupported collider type '") + source->typeName() +
                                   "' on '" + target.name() + "'. It will be destroyed.");
        // The source goes whether or not the copy succeeded; if it stayed, it would turn with the
        // tilt root.
        platform::Runtime::current().destroyImmediate(source);
    }
    // Copies from the whole subtree share one container. The early return above also ends the walk
    // at a part with its own body, so nothing below that part is touched.
    for (size_t i = 0; i < target.childCount(); ++i) CopyColliders(*target.child(i), container);
}

void VEKO_BodyTilt::SetLayers() {
    const VEKO_Settings* settings = VEKOSettings();
    if (!settings) return;
    // The order matters: the general layer covers the whole subtree, and the wheel and detachable
    // part layers then overwrite it for their own objects. An empty or unknown name skips just its
    // own step.
    if (!settings->VEKOLayer.empty()) {
        const int layer = layerNamed(settings->VEKOLayer);
        if (layer >= 0) setLayerRecursively(object(), layer);
    }
    if (!settings->VEKOWheelColliderLayer.empty()) {
        const int layer = layerNamed(settings->VEKOWheelColliderLayer);
        if (layer >= 0)
            for (VEKO_WheelCollider* wheel : object().getComponentsInChildren<VEKO_WheelCollider>(true))
                wheel->object().setLayer(layer);
    }
    if (!settings->VEKODetachablePartLayer.empty()) {
        const int layer = layerNamed(settings->VEKODetachablePartLayer);
        if (layer >= 0) setLayerOfType(object(), "VEKO_DetachablePart", layer);
    }
}

void VEKO_BodyTilt::onFrame() {
    VEKO_CarController* car = CarController();
    platform::Rigidbody* body = car ? car->getComponent<platform::Rigidbody>() : nullptr;
    // Reads the stored reference instead of calling _tiltRoot, so a frame never creates the root;
    // without one there is nothing to turn.
    platform::Object* root = _tiltRootInstance.get();
    if (!body || !root) return;
    const platform::Vec3 spin = m_followSent ? m_sentAngularVelocity : body->angularVelocity();
    const platform::Vec3 velocity = m_followSent ? m_sentVelocity : body->velocity();
    // The spin arrives in world axes; in the add-on's frame x is the pitch rate and y the yaw
    // rate, as TiltTarget expects.
    const platform::Vec3 w = object().inverseTransformDirection(spin);
    // The sign of the speed along the car's nose decides: 5 m/s straight back gives -5 and counts
    // as backwards, while standing still gives 0 and does not.
    const bool backwards = platform::Vec3::dot(velocity, car->object().forward()) < 0.0f;
    Smooth(TiltTarget(w, backwards), platform::Time::deltaTime());
    root->setLocalRotation(platform::Quat::euler(_currentTiltEuler.x, 0.0f, _currentTiltEuler.z));
}

PLATFORM_REGISTER_COMPONENT(VEKO_BodyTilt, VEKO_Component) {
    t.field("tiltTargets", &VEKO_BodyTilt::tiltTargets);
    t.field("maxTiltAngle", &VEKO_BodyTilt::maxTiltAngle);
    t.field("forwardTiltMultiplier", &VEKO_BodyTilt::forwardTiltMultiplier);
    t.field("sidewaysTiltMultiplier", &VEKO_BodyTilt::sidewaysTiltMultiplier);
    t.field("tiltSmoothSpeed", &VEKO_BodyTilt::tiltSmoothSpeed);
}
