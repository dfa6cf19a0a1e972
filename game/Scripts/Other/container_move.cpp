/*
 * Shuttles a platform between its starting position and a raised one. onStart records the start,
 * works out the top position from the collider's bounds and starts Cycle, which calls StepToward
 * once per frame until it reports arrival, then waits and heads the other way. If the top point or
 * the collider is missing, onStart returns before the routine starts, so m_cycle stays 0.
 */
#include "container_move.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/time/Time.h"

using platform::Vec3;

namespace {
// One frame's travel toward target; true once the platform is there.
bool StepToward(platform::Object& platform, const Vec3& target, float speed) {
    // Arrival is tested before moving, so the step that reaches the target still returns false and
    // the next call snaps and reports it.
    if (Vec3::distance(platform.position(), target) <= container_move::kArriveDistance) {
        platform.setPosition(target);
        return true;
    }
    platform.setPosition(Vec3::moveTowards(platform.position(), target, speed * platform::Time::deltaTime()));
    return false;
}
} // namespace

void container_move::onStart() {
    startPosition = transform().position();
    platform::Object* top = topPoint.get();
    if (!top) {
        platform::Log::error("container_move: Top Point nu este setat!");
        return;
    }
    // The collider's upper corner, not the pivot, has to meet the top point: a start height of 0,
    // a corner at 3 and a point at 10 give a top position of 7.
    const platform::Collider* collider = object().getComponent<platform::Collider>();
    if (!collider) {
        platform::Log::error("container_move: Containerul nu are Collider!");
        return;
    }
    // Without a top there is nowhere to go: the platform stays put rather than drifting to the origin.
    topPosition = startPosition + (top->position() - collider->bounds().max());
    m_cycle = startRoutine(Cycle());
}

platform::Routine container_move::Cycle() {
    while (true) {
        while (!StepToward(transform(), topPosition, moveSpeed)) co_await platform::NextFrame{};
        co_await platform::WaitSeconds(waitAtTop);
        while (!StepToward(transform(), startPosition, moveSpeed)) co_await platform::NextFrame{};
        co_await platform::WaitSeconds(waitAtBottom);
    }
}

PLATFORM_REGISTER_COMPONENT(container_move, platform::Component) {
    t.field("topPoint", &container_move::topPoint);
    t.field("moveSpeed", &container_move::moveSpeed);
    t.field("waitAtTop", &container_move::waitAtTop);
    t.field("waitAtBottom", &container_move::waitAtBottom);
}
