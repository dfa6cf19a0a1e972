/*
 * Keeps the main camera behind and above a target. Create finds or makes the camera and its follow
 * component, and onLateFrame then works out a goal from the target's heading, eases towards it and
 * aims at the target.
 */
#include "Camera/SimpleFollowCamera.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

#include <cmath>

using namespace platform;

namespace {
constexpr float kFarClip = 600.0f; // m, the whole demo ground
} // namespace

SimpleFollowCamera* SimpleFollowCamera::Create(Object& target) {
    Camera* camera = Camera::main();
    if (!camera) {
        Object* holder = Runtime::current().createObject("Main Camera");
        holder->setTag(Camera::kMainCameraTag);
        camera = holder->addComponent<Camera>();
        camera->setFarClipPlane(kFarClip);
    }
    // A second call reuses the component and only changes its target.
    SimpleFollowCamera* follow = camera->object().getComponent<SimpleFollowCamera>();
    if (!follow) follow = camera->object().addComponent<SimpleFollowCamera>();
    follow->target = Ref<Object>(&target);
    // Makes the next frame snap to the new target instead of gliding across the scene.
    follow->m_placed = false;
    return follow;
}

void SimpleFollowCamera::onLateFrame() {
    const Object* followed = target.get();
    if (!followed) return;
    // Heading only: the view stays level when the car pitches or rolls.
    Vec3 heading = followed->forward();
    heading.y = 0.0f;
    const float length = std::sqrt(heading.x * heading.x + heading.z * heading.z);
    // A target pointing straight up or down has no heading, so the world's forward stands in and
    // avoids a division by zero.
    heading = length > 1e-4f ? heading * (1.0f / length) : Vec3::forward();
    const Vec3 origin = followed->position();
    const Vec3 goal = origin - heading * distance + Vec3::up() * height;

    Object& self = object();
    if (!m_placed || positionDamping <= 0.0f) {
        self.setPosition(goal);
        m_placed = true;
    } else {
        // Independent of frame rate: damping 6 at 1/60 s gives 1 - exp(-0.1), about 0.095 of the
        // gap. Unscaled time keeps it easing while the game is paused.
        const float blend = 1.0f - std::exp(-positionDamping * Time::unscaledDeltaTime());
        const Vec3 now = self.position();
        self.setPosition(now + (goal - now) * blend);
    }
    self.lookAt(origin + Vec3::up() * lookHeight);
}

PLATFORM_REGISTER_COMPONENT(SimpleFollowCamera, Component) {
    t.field("target", &SimpleFollowCamera::target);
    t.field("distance", &SimpleFollowCamera::distance);
    t.field("height", &SimpleFollowCamera::height);
    t.field("lookHeight", &SimpleFollowCamera::lookHeight);
    t.field("positionDamping", &SimpleFollowCamera::positionDamping);
}
