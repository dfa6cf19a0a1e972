/*
 * Connects a component to its object and to the current Runtime, which does the enabling and the
 * routine scheduling. Enabling and stopping tolerate the absence of a runtime; starting a routine
 * first requires a live component on an active object. invoke takes that same path with its
 * callback wrapped in a small coroutine.
 */
#include "platform/core/Component.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

namespace platform {

Component::~Component() { markDead(); }

const std::string& Component::name() const { return m_object->name(); }

void Component::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Until creation only the flag changes and no refresh is requested.
    if (m_created)
        if (Runtime* rt = Runtime::currentOrNull()) rt->refreshEnable(*this);
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && m_created && !m_destroyed && m_object && m_object->activeInHierarchy();
}

std::string Component::displayText() const { return name() + " (" + typeName() + ")"; }

RoutineId Component::startRoutine(Routine routine) {
    if (!m_object || !m_object->activeInHierarchy() || m_destroyed) {
        Log::error("Routine couldn't be started because the object '" + (m_object ? m_object->name() : std::string("?")) +
                   "' is inactive");
        return 0;
    }
    return Runtime::current().startRoutine(*this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) {
    if (Runtime* rt = Runtime::currentOrNull()) rt->stopRoutine(id);
}

void Component::stopAllRoutines() {
    if (Runtime* rt = Runtime::currentOrNull()) rt->stopRoutines(*this);
}

namespace {
// fn is taken by value so it lives in the coroutine frame across the wait.
Routine delayedCall(std::function<void()> fn, float delay) {
    if (delay > 0.0f)
        co_await WaitSeconds{delay};
    else
        co_await NextFrame{};
    fn();
}
} // namespace

RoutineId Component::invoke(std::function<void()> fn, float delaySeconds) {
    return startRoutine(delayedCall(std::move(fn), delaySeconds));
}

} // namespace platform
