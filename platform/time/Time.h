/*
 * Forwards reads and writes to the TimeState of Runtime::current() and keeps no state of its own,
 * so a value set here belongs to that runtime. deltaTime() returns its field as it stands, while
 * time() picks its clock on each call.
 */
#pragma once
// Static view of the current runtime's clock. Inside a physics step
// deltaTime() is the fixed step and time() the fixed-step clock.

#include "platform/core/Runtime.h"

namespace platform::Time {

inline float deltaTime() { return Runtime::current().time().deltaTime; }
inline float unscaledDeltaTime() { return Runtime::current().time().unscaledDeltaTime; }
inline float fixedDeltaTime() { return Runtime::current().time().fixedDeltaTime; }
// Zero or a negative step is ignored and the previous step stays in force.
inline void setFixedDeltaTime(float seconds) {
    if (seconds > 0.0f) Runtime::current().time().fixedDeltaTime = seconds;
}
inline float timeScale() { return Runtime::current().time().timeScale; }
// Negative scales become 0, so -0.5 stores 0; there is no upper limit.
inline void setTimeScale(float scale) { Runtime::current().time().timeScale = scale < 0.0f ? 0.0f : scale; }
inline float time() {
    const TimeState& t = Runtime::current().time();
    return static_cast<float>(t.inPhysicsStep ? t.fixedTime : t.time);
}
inline float unscaledTime() { return static_cast<float>(Runtime::current().time().unscaledTime); }
inline float fixedTime() { return static_cast<float>(Runtime::current().time().fixedTime); }
inline uint64_t frameCount() { return Runtime::current().time().frameCount; }
inline int targetFrameRate() { return Runtime::current().time().targetFrameRate; }
inline void setTargetFrameRate(int fps) { Runtime::current().time().targetFrameRate = fps; }
inline bool inPhysicsStep() { return Runtime::current().time().inPhysicsStep; }

} // namespace platform::Time
