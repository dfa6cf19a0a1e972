/*
 * Drives component life cycles, timed routines, deferred destruction and scene swaps from one
 * per-frame call, tick. A component gets onCreate and onEnable when its object is active, waits in
 * m_startQueue for onStart, and sits in priority order in m_dispatch, from which each phase
 * filters its own list. Hooks may destroy, disable or add components while a list is being walked,
 * so the walks hold Refs, swap queues out first or empty slots instead of erasing them. Only the
 * posted-work queue and the registry of live runtimes are locked; everything else belongs to the
 * main thread.
 */
#include "platform/core/Runtime.h"

#include "platform/base/Log.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace platform {
namespace {
Runtime* g_current = nullptr;

// The runtimes alive now, by generation. Never destroyed: a runtime owned by a static may be
// destroyed after every other static, and workers may still post to it at exit.
struct LiveRuntimes {
    std::mutex mutex;
    std::unordered_map<uint64_t, Runtime*> byGeneration;
    // Numbers count up and are not reused, so work posted late for a dead runtime cannot reach a
    // newer one that happens to have the same address. The first runtime gets 1.
    uint64_t lastGeneration = 0;
};

LiveRuntimes& liveRuntimes() {
    static LiveRuntimes* const live = new LiveRuntimes();
    return *live;
}

} // namespace

// The exception is swallowed here, so resume() returns normally to the loop and reports the
// routine as finished; other routines go on.
void Routine::promise_type::unhandled_exception() noexcept {
    Log::error("A routine ended with an exception");
    done = true;
}

Runtime::Runtime() {
    {
        LiveRuntimes& live = liveRuntimes();
        std::lock_guard<std::mutex> lock(live.mutex);
        m_generation = ++live.lastGeneration;
        live.byGeneration[m_generation] = this;
    }
    // Runtimes nest: the newest is current, and its destructor puts back the one it replaced. They
    // must therefore be destroyed in reverse order of construction.
    m_previous = g_current;
    g_current = this;
    m_persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    m_activeScene = std::make_unique<Scene>("Untitled", -1);
}

Runtime::~Runtime() {
    {
        // First: work finishing from now on has no runtime to return to.
        LiveRuntimes& live = liveRuntimes();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.byGeneration.erase(m_generation);
    }
    m_activeScene->destroyAllObjects();
    m_persistent->destroyAllObjects();
    m_routines.clear();
    m_pendingRoutines.clear();
    m_retiredScenes.clear();
    m_activeScene.reset();
    m_persistent.reset();
    // Last, so that current() still answers with this runtime while the objects and scenes above
    // are torn down.
    g_current = m_previous;
}

// Holds the registry lock across the post: the destructor needs the same lock to take itself off
// the registry, so the runtime found here cannot go away before fn is queued. fn is only queued,
// not run, under the lock. Lock order is registry first, then m_postedMutex.
bool Runtime::postIfAlive(uint64_t generation, std::function<void()> fn) {
    LiveRuntimes& live = liveRuntimes();
    std::lock_guard<std::mutex> lock(live.mutex);
    const auto found = live.byGeneration.find(generation);
    if (found == live.byGeneration.end()) return false;
    found->second->postToMainThread(std::move(fn));
    return true;
}

Runtime& Runtime::current() { return *g_current; }
Runtime* Runtime::currentOrNull() { return g_current; }

// ---- scenes -----------------------------------------------------------------

std::vector<Scene*> Runtime::loadedScenes() {
    // Kept objects first: an instance kept across loads wins over one of the scene.
    return {m_persistent.get(), m_activeScene.get()};
}

Scene& Runtime::resetActiveScene(std::string name, int buildIndex) {
    installScene(std::make_unique<Scene>(std::move(name), buildIndex));
    return *m_activeScene;
}

// Replaces the active scene; objects in m_persistent are not touched. The new scene is already the
// active one when its creation hooks run, so lookups made in them search it and no longer the old
// one.
void Runtime::installScene(std::unique_ptr<Scene> scene) {
    m_activeScene->destroyAllObjects();
    // Kept allocated until the end of tick: this may be called from a hook while tick still walks
    // the old scene through a raw pointer.
    m_retiredScenes.push_back(std::move(m_activeScene));
    m_activeScene = std::move(scene);
    // Also invalidates the misses remembered by findWithTag.
    ++m_sceneLoads;
    // One creation batch for the whole scene, so priorities order it across objects.
    std::vector<Component*> toActivate, toDeactivate;
    for (size_t i = 0; i < m_activeScene->rootCount(); ++i)
        m_activeScene->rootAt(i)->refreshActiveInHierarchy(toActivate, toDeactivate);
    createComponents(toActivate);
}

// Moves the whole tree that holds the object, not just the object, since only roots are owned by a
// scene. Does nothing when the tree is already kept or is in no scene.
void Runtime::keepAcrossLoads(Object& object) {
    Object* root = object.root();
    if (root->scene() == m_persistent.get()) return;
    Scene* from = root->scene();
    if (!from) return;
    std::unique_ptr<Object> owned = from->detachRoot(root);
    if (!owned) return;
    m_persistent->adoptRoot(std::move(owned));
}

Object* Runtime::createObject(std::string name) { return m_activeScene->createObject(std::move(name)); }

// ---- life cycle -------------------------------------------------------------

void Runtime::onComponentAdded(Component& c) {
    c.m_sequence = nextSequence();
    c.m_priority = c.executionPriority();
    if (c.m_object->activeInHierarchy()) {
        std::vector<Component*> one{&c};
        createComponents(one);
    }
}

// Components going inactive get onDisable before any newly active one gets onCreate or onEnable.
void Runtime::activateTree(Object& root) {
    std::vector<Component*> toActivate, toDeactivate;
    root.refreshActiveInHierarchy(toActivate, toDeactivate);
    deactivateComponents(toDeactivate);
    createComponents(toActivate);
}

// Runs onCreate and onEnable back to back for each component, so the first in order is enabled
// before the second is created. The sort is stable and compares priority only: equal priorities
// keep the order in which they were passed in. A hook may destroy or deactivate later entries,
// hence the Refs and the fresh test for each one.
void Runtime::createComponents(std::vector<Component*>& components) {
    std::stable_sort(components.begin(), components.end(),
                     [](const Component* a, const Component* b) { return a->m_priority < b->m_priority; });
    std::vector<Ref<Component>> refs(components.begin(), components.end());
    for (Ref<Component>& ref : refs) {
        Component* c = ref.get();
        if (!c || c->m_destroyed || !c->m_object->activeInHierarchy()) continue;
        if (!c->m_created) {
            // Set, and the component queued for dispatch, before the hook runs: a nested
            // activation then does not create it twice, and unregister can find it if it destroys
            // itself in onCreate.
            c->m_created = true;
            m_pendingDispatch.push_back(c);
            c->m_dispatchIndex = -2; // pending
            c->onCreate();
            if (!ref) continue;
        }
        refreshEnable(*c);
    }
}

// Called once the active flags are already updated, so refreshEnable sees the component as
// unwanted and sends onDisable. Routines are stopped for good here; activating the object again
// does not bring them back.
void Runtime::deactivateComponents(std::vector<Component*>& components) {
    std::vector<Ref<Component>> refs(components.begin(), components.end());
    for (Ref<Component>& ref : refs) {
        Component* c = ref.get();
        if (!c) continue;
        stopRoutines(*c);
        refreshEnable(*c);
    }
}

// Compares the wanted state with the last one delivered and calls a hook only on a difference, so
// repeated calls do nothing. The delivered flag changes before the hook, so a nested call from
// inside it sees the new state.
void Runtime::refreshEnable(Component& c) {
    const bool desired = c.isAlive() && c.m_created && !c.m_destroyed && c.m_enabled && c.m_object->activeInHierarchy();
    if (desired && !c.m_enableDelivered) {
        c.m_enableDelivered = true;
        Ref<Component> ref(&c);
        c.onEnable();
        // onEnable may have destroyed or disabled the component, so both are tested again.
        // m_startQueued keeps a component that is toggled several times before its start from
        // being queued twice.
        if (ref && c.m_enableDelivered && !c.m_started && !c.m_startQueued) {
            c.m_startQueued = true;
            m_startQueue.push_back(ref);
        }
    } else if (!desired && c.m_enableDelivered) {
        c.m_enableDelivered = false;
        c.onDisable();
    }
}

// Lower priority value first, then the one added earlier. For example, (priority 10, sequence 5),
// (0, 9) and (10, 2) run in the order 9, 2, 5.
bool Runtime::runsBefore(const Component* a, const Component* b) {
    if (a->m_priority != b->m_priority) return a->m_priority < b->m_priority;
    return a->m_sequence < b->m_sequence;
}

// Takes the queue by swap, so components that get enabled by an onStart wait for the next
// runStarts. Dead refs are removed before the sort because the comparison reads the components
// without checking them.
void Runtime::runStarts() {
    if (m_startQueue.empty()) return;
    std::vector<Ref<Component>> queue;
    queue.swap(m_startQueue);
    queue.erase(std::remove_if(queue.begin(), queue.end(), [](const Ref<Component>& r) { return r.missing(); }),
                queue.end());
    std::stable_sort(queue.begin(), queue.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
        return runsBefore(a.rawUnchecked(), b.rawUnchecked());
    });
    for (Ref<Component>& ref : queue) {
        Component* c = ref.get();
        if (!c) continue;
        // Cleared even when the start is skipped below: a component disabled in the meantime is
        // queued again by its next onEnable.
        c->m_startQueued = false;
        if (c->m_started || !c->isActiveAndEnabled()) continue;
        c->m_started = true;
        for (PhaseList& list : m_phaseLists) list.compact = true; // its first calls come next
        c->onStart();
    }
}

// Brings m_dispatch up to date. Emptied slots go first, because runsBefore dereferences both
// sides. The old part is still sorted, so only the new components need sorting before the two runs
// are merged in linear time.
void Runtime::mergeDispatch() {
    // A hook may get here (a quit, a pause) while a phase walks its list: the
    // list stays as it is until the phase ends.
    if (m_runningList) return;
    if (m_pendingDispatch.empty() && !m_dispatchDirty) return;
    if (m_dispatchDirty) {
        m_dispatch.erase(std::remove(m_dispatch.begin(), m_dispatch.end(), nullptr), m_dispatch.end());
        m_dispatchDirty = false;
    }
    if (!m_pendingDispatch.empty()) {
        std::stable_sort(m_pendingDispatch.begin(), m_pendingDispatch.end(), runsBefore);
        const size_t mid = m_dispatch.size();
        m_dispatch.insert(m_dispatch.end(), m_pendingDispatch.begin(), m_pendingDispatch.end());
        m_pendingDispatch.clear();
        std::inplace_merge(m_dispatch.begin(), m_dispatch.begin() + static_cast<std::ptrdiff_t>(mid), m_dispatch.end(),
                           runsBefore);
    }
    // Positions have shifted, so each index is written again; unregister uses it to find a slot
    // without a search. The phase lists are copies and have to be rebuilt as well.
    for (size_t i = 0; i < m_dispatch.size(); ++i) m_dispatch[i]->m_dispatchIndex = static_cast<int>(i);
    for (PhaseList& list : m_phaseLists) list.rebuild = true;
}

// Calls one hook on each started and enabled component in dispatch order. The phase list cannot
// grow during the walk, since mergeDispatch returns early while m_runningList is set; components
// created by a hook join at the merge on the last line and are first called in a later phase.
void Runtime::runPhase(Phase phase) {
    mergeDispatch();
    const unsigned char idle = phase == Phase::PhysicsStep ? Component::kIdlePhysicsStep
                               : phase == Phase::Frame     ? Component::kIdleFrame
                                                           : Component::kIdleLateFrame;
    PhaseList& list = m_phaseLists[static_cast<int>(phase)];
    std::vector<Component*>& items = list.items;
    // Components find out they leave a phase empty on their first call, so
    // only a pass after a rebuild or a start looks for them: the passes in
    // between pay nothing for it.
    bool check = list.compact;
    list.compact = false;
    if (list.rebuild) {
        items.clear();
        // Disabled and not yet started components stay in the list and are skipped at call time,
        // so toggling one needs no rebuild. Only the idle bit for this phase keeps a component
        // out.
        for (Component* c : m_dispatch)
            if (c && !(c->m_idleHooks & idle)) items.push_back(c);
        list.rebuild = false;
        check = true;
    }
    const auto call = [phase](Component* c) {
        switch (phase) {
        case Phase::PhysicsStep: c->onPhysicsStep(); break;
        case Phase::Frame: c->onFrame(); break;
        case Phase::LateFrame: c->onLateFrame(); break;
        }
    };
    // Priority order scatters the components over memory: fetching a few ahead hides the
    // misses that walking them in creation order would not have. Each hook reads its
    // component and, nearly always, its object's pose: the component comes first, its
    // object (found through the component, by then in cache) a few calls later.
    constexpr size_t kAhead = 8, kObjectAhead = 4;
    const size_t count = items.size();
    bool turnedIdle = false;
    // Lets unregister empty the slot of a component that is destroyed during the walk.
    m_runningList = &items;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const char* next = reinterpret_cast<const char*>(items[i + kAhead]);
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
        }
        if (i + kObjectAhead < count)
            if (const Component* soon = items[i + kObjectAhead]; soon && soon->m_object) soon->m_object->prefetchPose();
        Component* c = items[i];
        if (!c || !c->m_started || !c->m_enableDelivered) continue;
        call(c);
        // Destroyed by its own hook: the slot is empty now.
        if (check && items[i] && (items[i]->m_idleHooks & idle)) turnedIdle = true;
    }
    // Must be cleared before the mergeDispatch below, which would otherwise return without doing
    // anything.
    m_runningList = nullptr;
    // Removes the component from this phase only. It stays in m_dispatch for the other phases and
    // for the pause and quit hooks.
    if (turnedIdle) std::erase_if(items, [idle](const Component* c) { return !c || (c->m_idleHooks & idle); });
    mergeDispatch();
}

// Has to run before a component is freed, since the dispatch lists hold raw pointers. The slot is
// emptied rather than erased, so the indexes stored in the other components stay right until the
// next merge. Index -2 (pending) or -1 leads to the search of the pending list.
void Runtime::unregister(Component& c) {
    if (c.m_dispatchIndex >= 0 && static_cast<size_t>(c.m_dispatchIndex) < m_dispatch.size() &&
        m_dispatch[static_cast<size_t>(c.m_dispatchIndex)] == &c) {
        m_dispatch[static_cast<size_t>(c.m_dispatchIndex)] = nullptr;
        m_dispatchDirty = true;
        // The running phase may still come to it.
        if (m_runningList) std::replace(m_runningList->begin(), m_runningList->end(), &c, static_cast<Component*>(nullptr));
    } else {
        m_pendingDispatch.erase(std::remove(m_pendingDispatch.begin(), m_pendingDispatch.end(), &c),
                                m_pendingDispatch.end());
    }
    c.m_dispatchIndex = -1;
}

// ---- destruction ------------------------------------------------------------

void Runtime::destroy(Object* object, float delaySeconds) {
    if (!object || !object->isAlive()) return;
    // Due times use scaled game time: a delay of 2 s asked for at time 10 is due at 12, and does
    // not run down while the time scale is 0. destroyQueued is not set until then, so an immediate
    // destroy can still come first.
    if (delaySeconds > 0.0f) {
        m_delayedDestroys.push_back({m_time.time + delaySeconds, Ref<Object>(object), {}});
        return;
    }
    if (object->destroyQueued()) return;
    object->setDestroyQueued();
    m_destroyObjects.emplace_back(object);
}

void Runtime::destroy(Component* component, float delaySeconds) {
    if (!component || !component->isAlive()) return;
    if (delaySeconds > 0.0f) {
        m_delayedDestroys.push_back({m_time.time + delaySeconds, {}, Ref<Component>(component)});
        return;
    }
    m_destroyComponents.emplace_back(component);
}

// Unlike refreshEnable this does not look at the wanted state: the component is going away, so an
// onEnable it received is always paired with an onDisable.
void Runtime::sendDisable(Component& c) {
    if (c.m_enableDelivered) {
        c.m_enableDelivered = false;
        c.onDisable();
    }
}

// m_destroyed is set first, so a hook that destroys the same component again returns at the top. A
// component that never got onCreate gets no onDestroy either. Routines are stopped after the
// hooks, which also catches those the hooks started.
void Runtime::destroyImmediate(Component* component) {
    if (!component || !component->isAlive() || component->m_destroyed) return;
    Component& c = *component;
    c.m_destroyed = true;
    sendDisable(c);
    if (c.m_created) c.onDestroy();
    stopRoutines(c);
    unregister(c);
    Object* owner = c.m_object;
    owner->removeComponentInternal(&c); // frees it
}

// Runs the hooks and unregisters the components; the caller frees the tree. With every component
// marked first, no hook can enable one again or destroy it singly halfway through.
void Runtime::destroyTreeImmediate(Object& object) {
    // Disable and destroy steps for the whole tree first (components still see
    // an intact tree), then free it.
    std::vector<Component*> all = object.getComponentsInChildren<Component>(true);
    for (Component* c : all) c->m_destroyed = true;
    std::vector<Ref<Component>> refs(all.begin(), all.end());
    for (auto& r : refs)
        if (Component* c = r.get()) sendDisable(*c);
    for (auto& r : refs)
        if (Component* c = r.get()) {
            if (c->m_created) c->onDestroy();
        }
    for (auto& r : refs)
        if (Component* c = r.get()) {
            stopRoutines(*c);
            unregister(*c);
        }
}

void Runtime::destroyImmediate(Object* object) {
    if (!object || !object->isAlive()) return;
    Ref<Object> ref(object);
    destroyTreeImmediate(*object);
    if (!ref) return; // a destroy step already removed it
    // Systems hear of the removal while the object is still attached and not yet marked as
    // destroyed.
    if (Scene* scene = object->scene())
        for (auto& sys : scene->systems()) sys->onObjectRemoved(*object);
    object->markDestroyedTree();
    // Ownership is taken from the parent or the scene first, so the tree is freed only after it is
    // unlinked.
    std::unique_ptr<Object> owned;
    if (Object* parent = object->parent())
        owned = parent->detachChild(object);
    else if (Scene* scene = object->scene())
        owned = scene->detachRoot(object);
    owned.reset();
}

// Due delayed entries move to the normal queues first and so die in this same flush, components
// before objects. The queues are swapped out: whatever the destroy hooks queue waits for the next
// flush.
void Runtime::flushDestroys() {
    for (size_t i = 0; i < m_delayedDestroys.size();) {
        if (m_delayedDestroys[i].atTime <= m_time.time + 1e-9) {
            // Copied because the erase overwrites the slot. The index is not advanced, as the next
            // entry has moved into this position.
            DelayedDestroy d = m_delayedDestroys[i];
            m_delayedDestroys.erase(m_delayedDestroys.begin() + static_cast<std::ptrdiff_t>(i));
            if (Object* o = d.object.get()) destroy(o);
            if (Component* c = d.component.get()) destroy(c);
        } else {
            ++i;
        }
    }
    std::vector<Ref<Component>> comps;
    comps.swap(m_destroyComponents);
    for (auto& r : comps)
        if (Component* c = r.get()) destroyImmediate(c);
    std::vector<Ref<Object>> objs;
    objs.swap(m_destroyObjects);
    for (auto& r : objs)
        if (Object* o = r.get()) destroyImmediate(o);
}

// ---- routines ---------------------------------------------------------------

void Runtime::armWait(WaitRequest& w) {
    if (!w.armed) return;
    w.armed = false;
    const double now = w.kind == WaitKind::RealSeconds ? m_time.unscaledTime : m_time.time;
    w.until = now + static_cast<double>(w.seconds);
}

// Returns 0 for an empty routine; real ids begin at 1. A routine that finishes without waiting
// still gets an id but is never listed, so isRoutineRunning says false for it.
RoutineId Runtime::startRoutine(Component& owner, Routine routine) {
    if (!routine.valid()) return 0;
    const RoutineId id = ++m_nextRoutineId;
    RoutineEntry entry{id, &owner, owner.lifeToken(), std::move(routine)};
    if (!entry.routine.resume()) return id; // finished without waiting
    armWait(entry.routine.wait());
    // resumeRoutines holds a reference into m_routines while routine code runs; appending there
    // could move the entries under it.
    if (m_resumingRoutines)
        m_pendingRoutines.push_back(std::move(entry));
    else
        m_routines.push_back(std::move(entry));
    return id;
}

// Only flags the entry. The coroutine may be the one running now, and its frame must not be
// destroyed until it is suspended; the end of the next resume pass drops it, and its locals live
// until then.
void Runtime::stopRoutine(RoutineId id) {
    for (auto& e : m_routines)
        if (e.id == id) e.owner = nullptr;
    for (auto& e : m_pendingRoutines)
        if (e.id == id) e.owner = nullptr;
}

void Runtime::stopRoutines(const Component& owner) {
    for (auto& e : m_routines)
        if (e.owner == &owner) e.owner = nullptr;
    for (auto& e : m_pendingRoutines)
        if (e.owner == &owner) e.owner = nullptr;
}

bool Runtime::isRoutineRunning(RoutineId id) const {
    for (const auto& e : m_routines)
        if (e.id == id && e.owner && e.ownerToken->alive) return true;
    for (const auto& e : m_pendingRoutines)
        if (e.id == id && e.owner && e.ownerToken->alive) return true;
    return false;
}

// Timed waits and conditions are looked at only in the NextFrame pass. The 1e-9 absorbs rounding
// in the summed frame times, so a wait until 10.5 does not slip a frame when time reads
// 10.4999999999. An empty predicate counts as ready at once.
bool Runtime::routineReady(RoutineEntry& e, WaitKind pass) {
    WaitRequest& w = e.routine.wait();
    switch (w.kind) {
    case WaitKind::PhysicsStep: return pass == WaitKind::PhysicsStep;
    case WaitKind::EndOfFrame: return pass == WaitKind::EndOfFrame;
    case WaitKind::NextFrame: return pass == WaitKind::NextFrame;
    case WaitKind::ScaledSeconds: return pass == WaitKind::NextFrame && m_time.time + 1e-9 >= w.until;
    case WaitKind::RealSeconds: return pass == WaitKind::NextFrame && m_time.unscaledTime + 1e-9 >= w.until;
    case WaitKind::Until: return pass == WaitKind::NextFrame && (!w.predicate || w.predicate());
    case WaitKind::While: return pass == WaitKind::NextFrame && (!w.predicate || !w.predicate());
    }
    return false;
}

// Resumes each ready routine at most once per pass, so a zero-length wait made during the pass
// still lasts until the next tick. The token is tested before the owner is used, as the owner may
// already be freed.
void Runtime::resumeRoutines(WaitKind pass) {
    m_resumingRoutines = true;
    for (size_t i = 0; i < m_routines.size(); ++i) {
        RoutineEntry& e = m_routines[i];
        if (!e.owner || !e.ownerToken->alive) continue;
        if (!routineReady(e, pass)) continue;
        // A stopped entry (owner cleared) is never resumed again; the resume
        // may stop this very routine, which only flags it.
        if (!e.routine.resume()) {
            e.owner = nullptr;
            continue;
        }
        armWait(e.routine.wait());
    }
    m_resumingRoutines = false;
    m_routines.erase(std::remove_if(m_routines.begin(), m_routines.end(),
                                    [](const RoutineEntry& e) { return !e.owner || !e.ownerToken->alive; }),
                     m_routines.end());
    // Routines started during the pass join only now and get their first resume in a later pass.
    for (auto& p : m_pendingRoutines)
        if (p.owner && p.ownerToken->alive) m_routines.push_back(std::move(p));
    m_pendingRoutines.clear();
}

// ---- loop -------------------------------------------------------------------

namespace {
// Built on first use, so hooks may be added during static initialisation. The list is shared by
// all runtimes.
std::vector<std::function<void()>>& frameStartHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

void Runtime::addFrameStartHook(std::function<void()> hook) { frameStartHooks().push_back(std::move(hook)); }

// One frame: physics steps, posted work, starts, frame phase, routines, late phase, end-of-frame
// routines, then destruction. Destroys come after all hooks, so an object passed to destroy()
// lives out the frame. The retired scenes go at the end, when nothing here points into them any
// more.
void Runtime::tick(float frameSeconds) {
    if (frameSeconds < 0.0f) frameSeconds = 0.0f;
    // The loaded scenes as loadedScenes() lists them, without a list made five times a frame.
    for (const auto& hook : frameStartHooks()) hook();
    m_time.unscaledDeltaTime = frameSeconds;
    m_time.unscaledTime += frameSeconds;
    // The cap applies before the scale: a 0.5 s frame with a maximum of 0.1 and a scale of 2 gives
    // 0.2 s of game time, while unscaledTime still grows by 0.5. A negative scale counts as 0.
    const float scaled = std::min(frameSeconds, m_time.maximumDeltaTime) * std::max(0.0f, m_time.timeScale);

    if (m_time.fixedDeltaTime > 0.0f && scaled > 0.0f) {
        m_time.fixedAccumulator += scaled;
        const double step = m_time.fixedDeltaTime;
        // Runs as many whole steps as have built up and carries the rest over: with a step of
        // 0.02, 0.005 left over plus 0.05 new makes 0.055, so two steps run and 0.015 stays. The
        // tolerance accepts a sum a hair short of a step, which can leave the accumulator just
        // below zero, hence the clamp after the loop.
        while (m_time.fixedAccumulator + 1e-7 >= step) {
            m_time.fixedAccumulator -= step;
            m_time.fixedTime += step;
            m_time.inPhysicsStep = true;
            // Hooks read the step length as deltaTime during a physics step; the frame value is
            // set after the loop.
            m_time.deltaTime = m_time.fixedDeltaTime;
            runStarts();
            // By index: a system may create another one while it steps.
            for (Scene* s : {m_persistent.get(), m_activeScene.get()})
                for (size_t i = 0; i < s->systems().size(); ++i) s->systems()[i]->beforePhysicsStep();
            runPhase(Phase::PhysicsStep);
            for (Scene* s : {m_persistent.get(), m_activeScene.get()})
                for (size_t i = 0; i < s->systems().size(); ++i) s->systems()[i]->physicsStep(m_time.fixedDeltaTime);
            resumeRoutines(WaitKind::PhysicsStep);
            m_time.inPhysicsStep = false;
            ++m_time.physicsStepCount;
        }
        if (m_time.fixedAccumulator < 0.0) m_time.fixedAccumulator = 0.0;
    }

    m_time.deltaTime = scaled;
    m_time.time += scaled;
    // Ahead of runStarts, so components created by posted work start in this same frame.
    runPosted();
    runStarts();
    for (Scene* s : {m_persistent.get(), m_activeScene.get()})
        for (size_t i = 0; i < s->systems().size(); ++i) s->systems()[i]->frame(scaled);
    runPhase(Phase::Frame);
    resumeRoutines(WaitKind::NextFrame);
    runPhase(Phase::LateFrame);
    for (Scene* s : {m_persistent.get(), m_activeScene.get()})
        for (size_t i = 0; i < s->systems().size(); ++i) s->systems()[i]->lateFrame(scaled);
    resumeRoutines(WaitKind::EndOfFrame);
    flushDestroys();
    if (!m_frameTasks.empty()) {
        std::vector<std::function<bool()>> tasks;
        // Tasks that return false are put back for the next tick; one added by a running task also
        // waits until then.
        tasks.swap(m_frameTasks);
        for (auto& task : tasks)
            if (!task()) m_frameTasks.push_back(std::move(task));
    }
    m_retiredScenes.clear();
    ++m_time.frameCount;
}

// Measures unscaled time in whole frames, so it may overshoot: 1 s at 0.3 s per frame takes four
// ticks and ends at about 1.2. A frame of zero or less is refused because the loop would not
// advance.
void Runtime::runFor(float seconds, float frameSeconds) {
    if (frameSeconds <= 0.0f) return;
    const double end = m_time.unscaledTime + seconds;
    while (!m_quit && m_time.unscaledTime + 1e-9 < end) tick(frameSeconds);
}

void Runtime::addFrameTask(std::function<bool()> task) { m_frameTasks.push_back(std::move(task)); }

void Runtime::postToMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m_postedMutex);
    m_posted.push_back(std::move(fn));
}

bool Runtime::hasPostedWork() {
    std::lock_guard<std::mutex> lock(m_postedMutex);
    return !m_posted.empty();
}

// The lock covers only the swap, so a function may post again without deadlock; what it posts runs
// next tick.
void Runtime::runPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(m_postedMutex);
        work.swap(m_posted);
    }
    for (auto& fn : work) fn();
}

// ---- application --------------------------------------------------------

void Runtime::setApplicationPaused(bool paused) {
    mergeDispatch();
    std::vector<Ref<Component>> refs(m_dispatch.begin(), m_dispatch.end());
    refs.insert(refs.end(), m_pendingDispatch.begin(), m_pendingDispatch.end()); // left unmerged inside a phase
    for (auto& r : refs)
        if (Component* c = r.get()) c->onApplicationPause(paused);
}

void Runtime::quit() {
    if (m_quit) return;
    // Set before the hooks, so a quit() from inside one returns at once. A tick in progress still
    // runs to its end; runFor stops before the next.
    m_quit = true;
    mergeDispatch();
    std::vector<Ref<Component>> refs(m_dispatch.begin(), m_dispatch.end());
    refs.insert(refs.end(), m_pendingDispatch.begin(), m_pendingDispatch.end()); // left unmerged inside a phase
    for (auto& r : refs)
        if (Component* c = r.get()) c->onApplicationQuit();
}

// ---- lookups ----------------------------------------------------------------

namespace {
// Parents before children, depth first. An inactive object ends its branch, as nothing below it
// can be active in the hierarchy.
void visit(Object& o, const std::function<void(Object&)>& fn, bool includeInactive) {
    if (!o.isAlive()) return;
    if (!includeInactive && !o.activeInHierarchy()) return;
    fn(o);
    for (size_t i = 0; i < o.childCount(); ++i) visit(*o.child(i), fn, includeInactive);
}
} // namespace

void Runtime::forEachObject(const std::function<void(Object&)>& fn, bool includeInactive) {
    for (Scene* s : loadedScenes())
        for (size_t i = 0; i < s->rootCount(); ++i) visit(*s->rootAt(i), fn, includeInactive);
}

// Kept objects are searched before the active scene, and the first match in tree order wins. The
// walk has no early exit, so the cost is that of all objects even after a hit.
Object* Runtime::findByName(std::string_view name, bool includeInactive) {
    Object* found = nullptr;
    forEachObject(
        [&](Object& o) {
            if (!found && o.name() == name) found = &o;
        },
        includeInactive);
    return found;
}

// Remembers only misses, so no object pointer is stored that could go stale; a hit walks the tree
// again each time. Inactive objects are not found.
Object* Runtime::findWithTag(std::string_view tag) {
    const uint64_t changes = m_persistent->objectChanges() + m_activeScene->objectChanges();
    auto miss = std::find_if(m_tagMisses.begin(), m_tagMisses.end(), [&](const TagMiss& m) { return m.tag == tag; });
    // The load count is compared too, because a new scene brings its own change counter: 3 + 7
    // before a load and 3 + 7 after it would look the same by the sum alone.
    if (miss != m_tagMisses.end() && miss->sceneLoads == m_sceneLoads && miss->objectChanges == changes) return nullptr;
    Object* found = nullptr;
    forEachObject(
        [&](Object& o) {
            if (!found && o.tag() == tag) found = &o;
        },
        false);
    if (found) {
        if (miss != m_tagMisses.end()) m_tagMisses.erase(miss);
    } else if (miss != m_tagMisses.end()) {
        miss->sceneLoads = m_sceneLoads;
        miss->objectChanges = changes;
    } else {
        m_tagMisses.push_back({std::string(tag), m_sceneLoads, changes});
    }
    return found;
}

std::vector<Object*> Runtime::findAllWithTag(std::string_view tag) {
    std::vector<Object*> out;
    forEachObject(
        [&](Object& o) {
            if (o.tag() == tag) out.push_back(&o);
        },
        false);
    return out;
}

} // namespace platform
