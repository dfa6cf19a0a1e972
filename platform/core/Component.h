#pragma once
// Base of every behaviour attached to an Object.
//
// Life cycle, driven by the Runtime in execution-priority order (lower runs
// earlier; equal priorities keep creation order):
//   onCreate    once, when the object is first active in a live scene
//   onEnable    each time the component becomes enabled and active
//   onStart     once, before the component's first physics step or frame
//   onPhysicsStep / onFrame / onLateFrame   every fixed step / frame
//   onDisable   each time it stops being enabled and active
//   onDestroy   once, when destroyed (only if it was created)
// A component that disables itself in onCreate gets no onEnable or onStart.

#include "platform/base/Ref.h"
#include "platform/core/Routine.h"

#include <functional>
#include <string>

namespace platform {

class Object;
class Runtime;
struct Collision;
class Collider;

class Component : public Trackable {
public:
    Component() = default;
    ~Component() override;

    Object& object() const { return *m_object; }
    Object& transform() const { return *m_object; }
    bool hasObject() const { return m_object != nullptr; } // false while data is loaded into a new component
    const std::string& name() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool created() const { return m_created; }
    bool started() const { return m_started; }

    static constexpr const char* kTypeName = "Component";
    // Stable type name ("VEKO_Engine"); set by PLATFORM_COMPONENT.
    virtual const char* typeName() const { return "Component"; }
    // "ObjectName (TypeName)".
    std::string displayText() const;
    // Lower runs earlier in every phase.
    virtual int executionPriority() const { return 0; }

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInParent(bool includeInactive = true) const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;

    // ---- timed routines (owned by this component) -----------------------
    // The routine dies when the object is deactivated or destroyed.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();
    // Calls fn after delay seconds of scaled time (0: at the next frame).
    RoutineId invoke(std::function<void()> fn, float delaySeconds);

    // ---- hooks --------------------------------------------------------
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    // The runtime stops calling a per-step hook once the class turns out not
    // to override it (these bodies only note that); an override never calls them.
    virtual void onPhysicsStep() { m_idleHooks |= kIdlePhysicsStep; }
    virtual void onFrame() { m_idleHooks |= kIdleFrame; }
    virtual void onLateFrame() { m_idleHooks |= kIdleLateFrame; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}
    // Contacts and triggers, sent by the physics world after its step.
    virtual void onContactEnter(const Collision& /*collision*/) {}
    virtual void onContactStay(const Collision& /*collision*/) {}
    virtual void onContactExit(const Collision& /*collision*/) {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}

private:
    friend class Runtime;
    friend class Object;

    Object* m_object = nullptr;
    bool m_enabled = true;
    bool m_created = false;
    bool m_started = false;
    bool m_enableDelivered = false; // onEnable sent, onDisable not yet
    bool m_startQueued = false;
    bool m_destroyed = false;
    int m_priority = 0;
    uint64_t m_sequence = 0;  // creation order, ties within a priority
    int m_dispatchIndex = -1; // slot in the runtime's dispatch list
    static constexpr unsigned char kIdlePhysicsStep = 1, kIdleFrame = 2, kIdleLateFrame = 4;
    unsigned char m_idleHooks = 0; // per-step hooks the class leaves empty
};

} // namespace platform

// Declares the stable type name of a component class.
#define PLATFORM_COMPONENT(Class)                                                   \
public:                                                                             \
    static constexpr const char* kTypeName = #Class;                                \
    const char* typeName() const override { return kTypeName; }                     \
                                                                                    \
private:
