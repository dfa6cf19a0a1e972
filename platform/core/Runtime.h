#pragma once
// The engine instance: scenes, time, the frame loop, component dispatch in
// execution-priority order, routines and deferred destruction.
//
// One Runtime is current at a time (tests create one per fixture); game code
// reaches it through the static lookups (Runtime::current(), Time, Scenes).
//
// tick(frame seconds) runs, in order:
//   every due fixed step: pending starts, scene systems' beforePhysicsStep,
//     physics-step phase, scene systems (physics world, contacts),
//     physics-step routines;
//   pending starts, scene systems' frame (rigid-body interpolation), frame
//   phase, frame routines, late-frame phase, scene systems' lateFrame,
//   end-of-frame routines, deferred and delayed destroys.

#include "platform/core/FramePacer.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"

#include <deque>
#include <mutex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct TimeState {
    double time = 0.0;            // scaled game time since start, s
    double unscaledTime = 0.0;    // real time since start, s
    double fixedTime = 0.0;       // scaled time of the last fixed step, s
    float deltaTime = 0.0f;       // scaled frame time, s (the fixed step inside physics steps)
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f; // physics step, s
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f; // longest frame the fixed steps catch up on, s
    int targetFrameRate = -1;     // -1: as fast as possible
    uint64_t frameCount = 0;
    uint64_t physicsStepCount = 0;
    bool inPhysicsStep = false;
    double fixedAccumulator = 0.0;
};

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& current();
    static Runtime* currentOrNull();

    // ---- loop ----------------------------------------------------------
    void tick(float frameSeconds);
    // Ticks at a fixed frame length until gameSeconds of unscaled time passed or quit.
    void runFor(float seconds, float frameSeconds = 1.0f / 60.0f);
    // Real-time loops: waits until the frame the target frame rate allows
    // (time().targetFrameRate; -1 does not wait), returns the real frame
    // length in s to pass to tick().
    float paceFrame() { return static_cast<float>(m_pacer.wait(m_time.targetFrameRate)); }
    TimeState& time() { return m_time; }
    const TimeState& time() const { return m_time; }

    // ---- scenes ----------------------------------------------------------
    Scene& activeScene() { return *m_activeScene; }
    // Holds the objects kept across scene loads.
    Scene& persistentScene() { return *m_persistent; }
    // Replaces the active scene by an empty one (its objects are destroyed).
    Scene& resetActiveScene(std::string name, int buildIndex);
    // Makes a prepared scene active; the old one is destroyed.
    void installScene(std::unique_ptr<Scene> scene);
    void keepAcrossLoads(Object& object);
    std::vector<Scene*> loadedScenes();

    // Creates an active root object in the active scene.
    Object* createObject(std::string name = "Object");

    // ---- destruction ---------------------------------------------------
    void destroy(Object* object, float delaySeconds = 0.0f);
    void destroy(Component* component, float delaySeconds = 0.0f);
    void destroyImmediate(Object* object);
    void destroyImmediate(Component* component);

    // ---- lookups over all loaded scenes (kept objects first) ---------------
    Object* findByName(std::string_view name, bool includeInactive = true);
    // Active only. A search that found nothing is not repeated until a tag,
    // an arrival, an activation or a scene load could change its answer
    // (scripts ask every frame for a camera a scene may never have).
    Object* findWithTag(std::string_view tag);
    std::vector<Object*> findAllWithTag(std::string_view tag);
    void forEachObject(const std::function<void(Object&)>& fn, bool includeInactive);
    template <class T>
    T* findFirstOfType(bool includeInactive = false);
    template <class T>
    std::vector<T*> findAllOfType(bool includeInactive = false);

    // A task run once per frame after the late-frame phase until it returns
    // true (scene loads use it).
    void addFrameTask(std::function<bool()> task);
    // Process-wide services (the input system) updated at the start of every
    // tick of whichever runtime is current, before the physics steps.
    static void addFrameStartHook(std::function<void()> hook);

    // Thread-safe: fn runs on the main thread at the start of the next frame.
    void postToMainThread(std::function<void()> fn);
    bool hasPostedWork();
    // postToMainThread on a runtime that may have been destroyed meanwhile:
    // background workers hold the generation of the runtime they started
    // from, never its address (a later runtime may live at the same one).
    // False, and fn dropped, when that runtime is gone.
    static bool postIfAlive(uint64_t generation, std::function<void()> fn);
    // Unique among all runtimes of the process, never reused; never 0.
    uint64_t generation() const { return m_generation; }

    // ---- application -----------------------------------------------------
    void setApplicationPaused(bool paused);
    void quit();
    bool quitRequested() const { return m_quit; }

    // ---- engine internals (Object / Component / loaders) ------------------
    void activateTree(Object& root);
    void deactivateComponents(std::vector<Component*>& components);
    void createComponents(std::vector<Component*>& components);
    void onComponentAdded(Component& component);
    void refreshEnable(Component& component);
    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineId id);
    void stopRoutines(const Component& owner);
    bool isRoutineRunning(RoutineId id) const;
    uint64_t nextSequence() { return ++m_sequence; }

private:
    enum class Phase { PhysicsStep, Frame, LateFrame };
    struct RoutineEntry {
        RoutineId id;
        Component* owner;
        std::shared_ptr<LifeToken> ownerToken;
        Routine routine;
    };
    struct DelayedDestroy {
        double atTime;
        Ref<Object> object;
        Ref<Component> component;
    };

    // Execution order: priority, then creation.
    static bool runsBefore(const Component* a, const Component* b);
    void runPhase(Phase phase);
    void runStarts();
    void mergeDispatch();
    void resumeRoutines(WaitKind kind);
    bool routineReady(RoutineEntry& e, WaitKind kind);
    void armWait(WaitRequest& w);
    void flushDestroys();
    void runPosted();
    void destroyTreeImmediate(Object& object);
    void unregister(Component& component);
    void sendDisable(Component& component);

    TimeState m_time;
    FramePacer m_pacer;
    std::unique_ptr<Scene> m_persistent;
    std::unique_ptr<Scene> m_activeScene;
    std::vector<std::unique_ptr<Scene>> m_retiredScenes;

    std::vector<Component*> m_dispatch; // created components, sorted by (priority, sequence)
    std::vector<Component*> m_pendingDispatch;
    bool m_dispatchDirty = false;
    // Per phase, the dispatch entries whose class may run it, in dispatch
    // order: a phase walks only these, never the components that leave it
    // empty (most of them), so it touches no memory of theirs.
    struct PhaseList {
        std::vector<Component*> items;
        bool rebuild = true; // the dispatch list changed since it was built
        bool compact = false; // a member may turn out to leave the phase empty: check the next pass
    };
    PhaseList m_phaseLists[3];
    std::vector<Component*>* m_runningList = nullptr; // the list a phase walks now
    std::vector<Ref<Component>> m_startQueue;

    std::vector<RoutineEntry> m_routines;
    std::vector<RoutineEntry> m_pendingRoutines;
    bool m_resumingRoutines = false;
    RoutineId m_nextRoutineId = 0;

    std::vector<std::function<bool()>> m_frameTasks;
    std::mutex m_postedMutex;
    std::vector<std::function<void()>> m_posted;
    std::vector<Ref<Object>> m_destroyObjects;
    std::vector<Ref<Component>> m_destroyComponents;
    std::vector<DelayedDestroy> m_delayedDestroys;

    // Tag searches that found nothing, with the scenes' change counts then.
    struct TagMiss {
        std::string tag;
        uint64_t sceneLoads;
        uint64_t objectChanges;
    };
    std::vector<TagMiss> m_tagMisses;
    uint64_t m_sceneLoads = 0;

    uint64_t m_sequence = 0;
    bool m_quit = false;
    Runtime* m_previous = nullptr;
    uint64_t m_generation = 0;
};

template <class T>
T* Runtime::findFirstOfType(bool includeInactive) {
    T* found = nullptr;
    for (Scene* scene : loadedScenes()) {
        for (size_t i = 0; i < scene->rootCount() && !found; ++i)
            found = scene->rootAt(i)->getComponentInChildren<T>(includeInactive);
        if (found) break;
    }
    return found;
}

template <class T>
std::vector<T*> Runtime::findAllOfType(bool includeInactive) {
    std::vector<T*> out;
    for (Scene* scene : loadedScenes())
        for (size_t i = 0; i < scene->rootCount(); ++i) {
            std::vector<T*> part = scene->rootAt(i)->getComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
    return out;
}

} // namespace platform
