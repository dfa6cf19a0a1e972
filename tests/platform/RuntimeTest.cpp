// Life cycle, priorities, destruction and routines of the runtime core.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

#include <memory>
#include <string>
#include <vector>

using namespace platform;
using testing_support::RuntimeTest;

namespace {

// Ticks a runtime by hand and checks which hooks its components receive, and in what order.
// Recorder components write entries such as "p0a.start" through note into the journal that
// g_journal points to, and tests compare the whole journal or filter it by hook. LifeCycleTest
// connects the journal before a test and disconnects it after the base teardown, so hooks running
// during teardown still have somewhere to write. The routine tests at the end need no journal:
// RoutineOwner keeps its own list of events, and simulated frames move its waits forward.
std::vector<std::string>* g_journal = nullptr;

// Without a connected journal the entry is dropped, so a Recorder can also live outside
// LifeCycleTest.
void note(const std::string& s) {
    if (g_journal) g_journal->push_back(s);
}

class Recorder : public Component {
    PLATFORM_COMPONENT(Recorder)
public:
    explicit Recorder(std::string id = "r", int priority = 0) : m_id(std::move(id)), m_priorityValue(priority) {}
    // Lower values run earlier: -50 comes before 0, and 0 before 10.
    int executionPriority() const override { return m_priorityValue; }
    void onCreate() override {
        note(m_id + ".create");
        // Disables the component from inside its own creation, after the entry is written, so the
        // journal shows whether an enable still follows.
        if (disableAtCreate) setEnabled(false);
    }
    void onEnable() override { note(m_id + ".enable"); }
    void onStart() override { note(m_id + ".start"); }
    void onPhysicsStep() override { note(m_id + ".physics"); }
    void onFrame() override { note(m_id + ".frame"); }
    void onLateFrame() override { note(m_id + ".late"); }
    void onDisable() override { note(m_id + ".disable"); }
    void onDestroy() override { note(m_id + ".destroy"); }

    // Read in onCreate, so it has to be set before the component is created; its test does that on
    // a detached tree.
    bool disableAtCreate = false;

private:
    std::string m_id;
    int m_priorityValue;
};

class LifeCycleTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        g_journal = &journal;
    }
    void TearDown() override {
        // The base goes first because destroying objects can still call hooks that write to the
        // journal. Clearing the pointer afterwards keeps later entries away from a vector that
        // dies with the fixture.
        RuntimeTest::TearDown();
        g_journal = nullptr;
    }
    // Returns the ids of the entries ending in the suffix, in journal order: ".start" turns
    // "p0a.start" into "p0a". The size test comes first so that the subtraction cannot wrap on a
    // shorter entry.
    std::vector<std::string> only(const std::string& suffix) const {
        std::vector<std::string> out;
        for (const auto& s : journal)
            if (s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(s.substr(0, s.size() - suffix.size()));
        return out;
    }
    std::vector<std::string> journal;
};

TEST_F(LifeCycleTest, PhasesRunByPriorityThenCreationOrder) {
    // Created in an order that differs from priority order.
    Object* a = runtime->createObject("a");
    a->addComponent<Recorder>("p0a", 0);
    a->addComponent<Recorder>("p10", 10);
    Object* b = runtime->createObject("b");
    b->addComponent<Recorder>("m50", -50);
    b->addComponent<Recorder>("p0b", 0);
    b->addComponent<Recorder>("m10", -10);
    b->addComponent<Recorder>("p5", 5);
    b->addComponent<Recorder>("m5", -5);
    // Drops the create and enable entries written while the components were being added, so only
    // the phases of the coming frame are compared.
    journal.clear();
    // A fixed step as long as the frame gives exactly one physics step per frame, so each id
    // appears once in every phase.
    runtime->time().fixedDeltaTime = 0.02f;
    frames(1, 0.02f);
    // p0a and p0b share priority 0 and keep their creation order, although they sit on different
    // objects.
    const std::vector<std::string> expected = {"m50", "m10", "m5", "p0a", "p0b", "p5", "p10"};
    EXPECT_EQ(only(".start"), expected);
    EXPECT_EQ(only(".physics"), expected);
    EXPECT_EQ(only(".frame"), expected);
    EXPECT_EQ(only(".late"), expected);
}

TEST_F(LifeCycleTest, OneFrameRunsPhysicsStepsThenFrameThenLateFrame) {
    Object* a = runtime->createObject("a");
    a->addComponent<Recorder>("x");
    // Besides the start, this frame uses up one whole physics step, so no leftover time disturbs
    // the step counts below.
    frames(1, 0.02f); // start
    journal.clear();
    runtime->tick(0.05f); // two fixed steps of 0.02 s, 0.01 s carried over
    EXPECT_EQ(journal, (std::vector<std::string>{"x.physics", "x.physics", "x.frame", "x.late"}));
    journal.clear();
    runtime->tick(0.01f); // the carried 0.01 s completes one step
    EXPECT_EQ(journal, (std::vector<std::string>{"x.physics", "x.frame", "x.late"}));
}

TEST_F(LifeCycleTest, BatchCreationFollowsPriorityAndStartPrecedesFirstStep) {
    // A detached tree activated at once: creation is ordered by priority.
    auto tree = std::make_unique<Object>("car");
    // Added before the car component, whose priority of -10 must still put it first.
    tree->addComponent<Recorder>("module", 0);
    tree->addComponent<Recorder>("car", -10);
    Object* raw = tree.get();
    // Adopting the tree only places it in the scene; activateTree is what creates its components.
    runtime->activeScene().adoptRoot(std::move(tree));
    runtime->activateTree(*raw);
    // Create and enable run as a pair for each component, so the car is already enabled when the
    // module is created.
    EXPECT_EQ(journal, (std::vector<std::string>{"car.create", "car.enable", "module.create", "module.enable"}));
    journal.clear();
    runtime->tick(0.02f);
    // Both starts come before the first physics step, so a component may rely on the start of the
    // others in its batch.
    EXPECT_EQ(journal, (std::vector<std::string>{"car.start", "module.start", "car.physics", "module.physics",
                                                  "car.frame", "module.frame", "car.late", "module.late"}));
}

TEST_F(LifeCycleTest, InactiveObjectIsCreatedOnFirstActivation) {
    Object* o = runtime->createObject("o");
    // Deactivated before the component is added, so that adding it does not create it.
    o->setActive(false);
    o->addComponent<Recorder>("r");
    frames(3);
    EXPECT_TRUE(journal.empty());
    o->setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.create", "r.enable"}));
    frames(1);
    EXPECT_EQ(only(".start").size(), 1u);
    // No frame passes between the two calls, yet both take effect at once: one disable and a
    // second enable.
    o->setActive(false);
    o->setActive(true);
    frames(1);
    // A second activation re-enables but never creates or starts again.
    EXPECT_EQ(only(".create").size(), 1u);
    EXPECT_EQ(only(".start").size(), 1u);
    EXPECT_EQ(only(".enable").size(), 2u);
    EXPECT_EQ(only(".disable").size(), 1u);
}

TEST_F(LifeCycleTest, ChildOfInactiveParentWaitsForParent) {
    Object* parent = runtime->createObject("parent");
    parent->setActive(false);
    Object* child = runtime->activeScene().createObject("child", parent);
    child->addComponent<Recorder>("c");
    EXPECT_FALSE(child->activeInHierarchy());
    // activeSelf is the child's own switch and stays true; activeInHierarchy also depends on its
    // parents.
    EXPECT_TRUE(child->activeSelf());
    frames(1);
    EXPECT_TRUE(journal.empty());
    parent->setActive(true);
    EXPECT_TRUE(child->activeInHierarchy());
    EXPECT_EQ(only(".create").size(), 1u);
}

TEST_F(LifeCycleTest, SelfDisablingAtCreationGetsNoEnableOrStart) {
    auto tree = std::make_unique<Object>("o");
    tree->addComponent<Recorder>("r")->disableAtCreate = true;
    Object* raw = tree.get();
    runtime->activeScene().adoptRoot(std::move(tree));
    runtime->activateTree(*raw);
    frames(3);
    // Nothing but the creation is recorded: a component that was never enabled gets no disable
    // either.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.create"}));
    // Switching it on later makes up for what was held back: the first enable, then a start in the
    // next frame.
    raw->getComponent<Recorder>()->setEnabled(true);
    frames(1);
    EXPECT_EQ(only(".enable").size(), 1u);
    EXPECT_EQ(only(".start").size(), 1u);
}

TEST_F(LifeCycleTest, DestroyIsDeferredToEndOfFrame) {
    Object* o = runtime->createObject("o");
    o->addComponent<Recorder>("r");
    // A Ref can be asked whether its target is gone, which the plain pointer o cannot once the
    // object is destroyed.
    Ref<Object> ref(o);
    Ref<Recorder> comp(o->getComponent<Recorder>());
    frames(1);
    runtime->destroy(o);
    EXPECT_FALSE(ref.missing()); // still there until the frame ends
    journal.clear();
    runtime->tick(0.02f);
    EXPECT_TRUE(ref.missing());
    EXPECT_TRUE(comp.missing());
    // The condemned object still takes part in the whole frame; disable and destroy follow its
    // last late phase.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.physics", "r.frame", "r.late", "r.disable", "r.destroy"}));
    EXPECT_EQ(runtime->activeScene().rootCount(), 0u);
}

TEST_F(LifeCycleTest, DestroyedComponentIsDisabledFirst) {
    Object* o = runtime->createObject("o");
    Recorder* deferred = o->addComponent<Recorder>("deferred");
    Recorder* immediate = o->addComponent<Recorder>("immediate");
    frames(1);
    journal.clear();
    runtime->destroyImmediate(immediate);
    // Only the destroyed component is told; its neighbour on the same object receives nothing.
    EXPECT_EQ(journal, (std::vector<std::string>{"immediate.disable", "immediate.destroy"}));
    journal.clear();
    runtime->destroy(deferred);
    runtime->tick(0.02f);
    EXPECT_EQ(only(".disable"), (std::vector<std::string>{"deferred"}));
    // The deferred component still runs its phases in this tick, so only the last two entries are
    // checked. The size is asserted first, because size() - 2 would wrap on a shorter journal.
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[journal.size() - 2], "deferred.disable");
    EXPECT_EQ(journal.back(), "deferred.destroy");
    EXPECT_TRUE(o->isAlive()) << "the object stays";
}

TEST_F(LifeCycleTest, SiblingsReadInactiveInOnDisableWhileTheirTreeIsDestroyed) {
    // Each witness looks at the others while it is disabled: the tree is intact, but no part of it
    // counts as active and enabled any more, whichever is disabled first.
    struct Witness : Component {
        std::vector<Ref<Component>> others;
        std::vector<int>* seen = nullptr; // per look: 1 when the other read active and enabled
        void onDisable() override {
            for (const Ref<Component>& other : others) seen->push_back(other && other->isActiveAndEnabled() ? 1 : 0);
        }
    };
    Object* parent = runtime->createObject("parent");
    Object* a = runtime->activeScene().createObject("a", parent);
    Object* b = runtime->activeScene().createObject("b", parent);
    Witness* onParent = parent->addComponent<Witness>();
    Witness* onA = a->addComponent<Witness>();
    Witness* alsoOnA = a->addComponent<Witness>();
    Witness* onB = b->addComponent<Witness>();
    std::vector<int> seen;
    for (Witness* w : {onParent, onA, alsoOnA, onB}) {
        // The witnesses write through a pointer to a local vector; they are destroyed further
        // down, while it still exists.
        w->seen = &seen;
        for (Witness* other : {onParent, onA, alsoOnA, onB})
            if (other != w) w->others.push_back(Ref<Component>(other));
    }
    frames(1);
    runtime->destroyImmediate(parent);
    // Four witnesses looking at three others each make 12 looks. The exact length also shows that
    // each onDisable ran once.
    EXPECT_EQ(seen, std::vector<int>(12, 0));
}

TEST_F(LifeCycleTest, ComponentDisabledBeforeItsFirstStepWaitsToStartUntilReEnabled) {
    Object* o = runtime->createObject("o");
    Recorder* r = o->addComponent<Recorder>("r");
    r->setEnabled(false);
    frames(3);
    EXPECT_TRUE(only(".start").empty());
    EXPECT_TRUE(only(".frame").empty());
    EXPECT_TRUE(only(".physics").empty());
    r->setEnabled(true);
    frames(2);
    EXPECT_EQ(only(".start").size(), 1u);
    // Two frames give two calls, so the delayed start and the first frame hook share the same
    // frame.
    EXPECT_EQ(only(".frame").size(), 2u);
}

TEST_F(LifeCycleTest, DestroyImmediateAndDelayedDestroy) {
    Object* parent = runtime->createObject("parent");
    Object* child = runtime->activeScene().createObject("child", parent);
    child->addComponent<Recorder>("c");
    Ref<Object> childRef(child);
    // Destroying the parent takes the child with it, and the child's component still gets its
    // onDestroy.
    runtime->destroyImmediate(parent);
    EXPECT_TRUE(childRef.missing());
    EXPECT_EQ(only(".destroy").size(), 1u);

    Object* later = runtime->createObject("later");
    Ref<Object> laterRef(later);
    runtime->destroy(later, 0.1f);
    // Four frames add up to 0.08 s, short of the 0.1 s delay, and two more reach 0.12 s. Checking
    // on either side avoids depending on how 0.1 is rounded.
    frames(4, 0.02f);
    EXPECT_FALSE(laterRef.missing());
    frames(2, 0.02f);
    EXPECT_TRUE(laterRef.missing());
}

TEST_F(LifeCycleTest, ComponentDestroyedDuringPhaseIsSkippedSafely) {
    struct Killer : Component {
        Ref<Object> victim;
        void onFrame() override {
            // After the first kill get() returns null, so the later frames do nothing.
            if (Object* v = victim.get()) Runtime::current().destroyImmediate(v);
        }
    };
    Object* a = runtime->createObject("a");
    Object* b = runtime->createObject("b");
    a->addComponent<Killer>()->victim = b;
    b->addComponent<Recorder>("victim");
    frames(3); // the victim runs after the killer in every phase
    // In the first frame both get their physics step, then the killer removes the victim before
    // its turn in the frame phase. The phase has to skip the entry that vanished while it was
    // walking its list.
    EXPECT_EQ(only(".physics").size(), 1u);
    EXPECT_TRUE(only(".frame").empty());
    EXPECT_TRUE(only(".late").empty());
    EXPECT_EQ(only(".destroy").size(), 1u);
}

TEST_F(LifeCycleTest, LookupsFindByTypeTagNameAndAcrossLoads) {
    Object* a = runtime->createObject("alpha");
    a->setTag("SpawnPoint");
    Object* hidden = runtime->activeScene().createObject("hidden", a);
    hidden->setActive(false);
    hidden->addComponent<Recorder>("h");
    Object* kept = runtime->createObject("kept");
    kept->addComponent<Recorder>("k");
    runtime->keepAcrossLoads(*kept);

    EXPECT_EQ(runtime->findWithTag("SpawnPoint"), a);
    // The flag decides whether inactive objects count, so the same name is found with true and not
    // with false.
    EXPECT_EQ(runtime->findByName("hidden", true), hidden);
    EXPECT_EQ(runtime->findByName("hidden", false), nullptr);
    // The kept instance wins over one of the scene.
    EXPECT_EQ(&runtime->findFirstOfType<Recorder>(false)->object(), kept);
    // Including inactive objects gives the hidden and the kept recorder; without them only the
    // kept one remains.
    EXPECT_EQ(runtime->findAllOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(runtime->findAllOfType<Recorder>(false).size(), 1u);
    runtime->resetActiveScene("next", 1);
    EXPECT_EQ(runtime->findByName("alpha"), nullptr);
    EXPECT_EQ(runtime->findByName("kept"), kept);
}

// A tag search that found nothing is remembered; each way an object can
// come to carry the tag, active, in a loaded scene must make it search again.
TEST_F(LifeCycleTest, ATagSearchThatFoundNothingFindsWhatArrivesLater) {
    struct Case {
        const char* what;
        // Makes a tagged object reachable in one particular way and returns it, as the object the
        // next search must find.
        Object* (*arrive)(Runtime& rt);
    };
    const Case cases[] = {
        {"tag set on an existing object",
         [](Runtime& rt) {
             Object* o = rt.activeScene().rootAt(0);
             o->setTag("Goal");
             return o;
         }},
        {"new object created with the tag",
         [](Runtime& rt) {
             Object* o = rt.createObject("new");
             o->setTag("Goal");
             return o;
         }},
        {"tagged object activated",
         [](Runtime& rt) {
             Object* o = rt.activeScene().rootAt(1);
             o->setActive(true);
             return o;
         }},
        {"tagged child activated with its parent",
         [](Runtime& rt) {
             Object* parent = rt.activeScene().rootAt(2);
             parent->setActive(true);
             return parent->child(0);
         }},
        {"tagged object moved in from outside any scene",
         [](Runtime& rt) {
             auto loose = std::make_unique<Object>("loose");
             loose->setTag("Goal");
             Object* raw = loose.get();
             // The tag was set while the object belonged to no scene, so its arrival, and not the
             // tag change, has to end the remembered miss.
             rt.activeScene().rootAt(0)->adoptChild(std::move(loose));
             rt.activateTree(*raw);
             return raw;
         }},
        {"scene with a tagged object installed",
         [](Runtime& rt) {
             auto next = std::make_unique<Scene>("next", 1);
             auto o = std::make_unique<Object>("there");
             o->setTag("Goal");
             Object* raw = o.get();
             next->adoptRoot(std::move(o));
             // Replaces the active scene altogether. As the last case, it also leaves behind the
             // tagged object that the check after the loop uses.
             rt.installScene(std::move(next));
             return raw;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime->resetActiveScene("start", 0);
        // The cases address the roots by index, so this creation order matters: 0 is plain, 1 is
        // off and 2 is offParent.
        runtime->createObject("plain");
        Object* off = runtime->createObject("off");
        off->setTag("Goal");
        off->setActive(false);
        Object* offParent = runtime->createObject("offParent");
        offParent->setActive(false);
        runtime->activeScene().createObject("child", offParent)->setTag("Goal");
        // Two tagged objects exist already, one inactive itself and one under an inactive parent,
        // and neither may be found.
        ASSERT_EQ(runtime->findWithTag("Goal"), nullptr);
        ASSERT_EQ(runtime->findWithTag("Goal"), nullptr); // the remembered miss
        Object* arrived = c.arrive(*runtime);
        EXPECT_EQ(runtime->findWithTag("Goal"), arrived);
    }
    // A found object that loses its tag is not found again.
    Object* last = runtime->findWithTag("Goal");
    ASSERT_NE(last, nullptr);
    last->setTag("Untagged");
    EXPECT_EQ(runtime->findWithTag("Goal"), nullptr);
}

// The runtime stops calling the hooks a class leaves empty; each phase on its own.
TEST_F(LifeCycleTest, EachPhaseReachesTheComponentsThatOverrideIt) {
    struct OnlyPhysics : Component {
        void onPhysicsStep() override { ++calls; }
        int calls = 0;
    };
    struct OnlyFrame : Component {
        void onFrame() override { ++calls; }
        int calls = 0;
    };
    struct OnlyLate : Component {
        void onLateFrame() override { ++calls; }
        int calls = 0;
    };
    // Overrides a hook that its base has already overridden and calls it, so both counters must
    // advance; a class is not to be judged by its direct base alone.
    struct FrameFromBase : OnlyFrame {
        void onFrame() override {
            OnlyFrame::onFrame();
            ++own;
        }
        int own = 0;
    };
    Object* o = runtime->createObject("o");
    auto* physics = o->addComponent<OnlyPhysics>();
    auto* frame = o->addComponent<OnlyFrame>();
    auto* late = o->addComponent<OnlyLate>();
    auto* derived = o->addComponent<FrameFromBase>();
    runtime->time().fixedDeltaTime = 0.02f;
    frames(5, 0.02f);
    EXPECT_EQ(physics->calls, 5);
    EXPECT_EQ(frame->calls, 5);
    EXPECT_EQ(late->calls, 5);
    EXPECT_EQ(derived->calls, 5);
    EXPECT_EQ(derived->own, 5);
    // Disabled and enabled again: still called.
    late->setEnabled(false);
    frames(1, 0.02f);
    late->setEnabled(true);
    frames(2, 0.02f);
    EXPECT_EQ(late->calls, 7);
}

// Each phase walks its own list of the components that run it: the lists
// must follow components added later, components that leave a phase empty
// discovered later, and a hook that asks for the application's pause or quit
// (both walk every component) in the middle of a phase.
TEST_F(LifeCycleTest, PhaseListsFollowLaterArrivalsAndHooksThatWalkEveryComponent) {
    struct Pauser : Component {
        Object* spawnOn = nullptr;
        int calls = 0;
        int pauses = 0;
        void onFrame() override {
            // Acts in its third frame only, so the spawn and the pause happen once, after the
            // lists have been in use for two frames.
            if (++calls != 3) return;
            spawnOn->addComponent<Recorder>("spawned", -1); // ahead of everything
            Runtime::current().setApplicationPaused(true);
        }
        void onApplicationPause(bool) override { ++pauses; }
    };
    Object* o = runtime->createObject("o");
    auto* pauser = o->addComponent<Pauser>();
    pauser->spawnOn = o;
    // Its hooks are the empty ones of the base, which gives the runtime something to drop from the
    // phase lists after the first frame.
    o->addComponent<Component>(); // runs no phase
    frames(1);
    o->addComponent<Recorder>("late");
    frames(1); // "late" joins after the lists were built and trimmed
    EXPECT_EQ(only(".frame"), (std::vector<std::string>{"late"}));
    frames(1); // the pause walks every component while the frame phase runs
    EXPECT_EQ(pauser->pauses, 1);
    EXPECT_EQ(pauser->calls, 3);
    EXPECT_EQ(only(".frame"), (std::vector<std::string>{"late", "late"}));
    frames(1); // the component added inside the phase runs from the next frame, in its place
    EXPECT_EQ(only(".frame"), (std::vector<std::string>{"late", "late", "spawned", "late"}));
    // The application pause reached the components as a hook call but did not hold back the
    // frames: the pauser is called a fourth time.
    EXPECT_EQ(pauser->calls, 4);
}

TEST_F(LifeCycleTest, DirectChildAndParentLookups) {
    Object* car = runtime->createObject("car");
    car->addComponent<Recorder>("root");
    Object* mid = runtime->activeScene().createObject("mid", car);
    Object* deep = runtime->activeScene().createObject("deep", mid);
    deep->addComponent<Recorder>("deep");
    mid->setActive(false);
    // The search upwards starts at the object itself, so deep finds its own component, while mid
    // has none and goes on to the car.
    EXPECT_EQ(&deep->getComponentInParent<Recorder>(true)->object(), deep);
    EXPECT_EQ(&mid->getComponentInParent<Recorder>(true)->object(), car);
    EXPECT_EQ(car->getComponentsInChildren<Recorder>(true).size(), 2u);
    // The inactive mid hides everything below it, so only the car's own component is left.
    EXPECT_EQ(car->getComponentsInChildren<Recorder>(false).size(), 1u);
    // The path is relative to the car, one name per level, and passes through the inactive mid.
    EXPECT_EQ(car->find("mid/deep"), deep);
    EXPECT_EQ(car->getComponent<Recorder>()->displayText(), "car (Recorder)");
}

// ---- routines -------------------------------------------------------------

class RoutineOwner : public Component {
public:
    std::vector<std::string> events;
    // The delay is taken by value, so the suspended routine holds its own copy. Events go through
    // this, so it must not be resumed once its component is destroyed.
    Routine waitScaled(float s) {
        events.push_back("begin");
        co_await WaitSeconds{s};
        events.push_back("scaled");
    }
    Routine waitReal(float s) {
        co_await WaitRealSeconds{s};
        events.push_back("real");
    }
    // Has no end of its own: it runs until it is stopped, or until its object is deactivated or
    // destroyed.
    Routine everyFrame() {
        for (;;) {
            co_await NextFrame{};
            events.push_back("frame");
        }
    }
    Routine physicsThenEnd() {
        co_await NextPhysicsStep{};
        events.push_back("physics");
        co_await EndOfFrame{};
        events.push_back("end");
    }
    Routine untilFlag() {
        // The condition reads the flag through this each time it is tested, so a test can release
        // the routine from outside.
        co_await WaitUntil{[this] { return flag; }};
        events.push_back("until");
    }
    bool flag = false;
};

TEST_F(RuntimeTest, ScaledWaitsStopAtTimeScaleZeroRealWaitsDoNot) {
    Object* o = runtime->createObject("o");
    auto* r = o->addComponent<RoutineOwner>();
    r->startRoutine(r->waitScaled(0.5f));
    r->startRoutine(r->waitReal(0.5f));
    EXPECT_EQ(r->events, (std::vector<std::string>{"begin"})); // runs at once to its first wait
    Time::setTimeScale(0.0f);
    const uint64_t steps = runtime->time().physicsStepCount;
    frames(60, 0.02f); // 1.2 s of real time
    // 60 frames of 0.02 s are well past the 0.5 s real wait, while the scaled wait has not
    // advanced at all.
    EXPECT_EQ(r->events, (std::vector<std::string>{"begin", "real"}));
    EXPECT_EQ(runtime->time().physicsStepCount, steps); // no physics while paused
    Time::setTimeScale(1.0f);
    // Back at normal speed, 24 frames give 0.48 s, still too short; two more reach 0.52 s. The
    // time spent at scale zero counted for nothing.
    frames(24, 0.02f);
    EXPECT_EQ(r->events.size(), 2u);
    frames(2, 0.02f);
    EXPECT_EQ(r->events.back(), "scaled");
}

TEST_F(RuntimeTest, RoutineWaitKindsResumeAtTheirPoints) {
    Object* o = runtime->createObject("o");
    auto* r = o->addComponent<RoutineOwner>();
    r->startRoutine(r->physicsThenEnd());
    r->startRoutine(r->untilFlag());
    runtime->tick(0.02f);
    // One tick carries the routine through both waits, as the end of the frame comes after the
    // physics step in the same tick. The other routine stays suspended because its flag is still
    // false.
    EXPECT_EQ(r->events, (std::vector<std::string>{"physics", "end"}));
    r->flag = true;
    runtime->tick(0.02f);
    EXPECT_EQ(r->events.back(), "until");
}

TEST_F(RuntimeTest, RoutinesDieWithDeactivationAndDestruction) {
    Object* o = runtime->createObject("o");
    auto* r = o->addComponent<RoutineOwner>();
    const RoutineId id = r->startRoutine(r->everyFrame());
    frames(2);
    EXPECT_EQ(r->events.size(), 2u);
    EXPECT_TRUE(runtime->isRoutineRunning(id));
    // Deactivating ends the routine for good: activating again at once does not resume it, and the
    // event count stays at 2.
    o->setActive(false);
    o->setActive(true);
    frames(2);
    EXPECT_EQ(r->events.size(), 2u);
    EXPECT_FALSE(runtime->isRoutineRunning(id));

    r->startRoutine(r->everyFrame());
    frames(1);
    runtime->destroyImmediate(o);
    frames(2); // would crash or write into freed memory if still resumed
    SUCCEED();
}

TEST_F(RuntimeTest, StopRoutineAndDelayedCall) {
    Object* o = runtime->createObject("o");
    auto* r = o->addComponent<RoutineOwner>();
    const RoutineId id = r->startRoutine(r->everyFrame());
    frames(1);
    r->stopRoutine(id);
    frames(2);
    // The single event comes from the frame before the stop; the two frames after it add nothing.
    EXPECT_EQ(r->events.size(), 1u);
    int calls = 0;
    r->invoke([&] { ++calls; }, 0.1f);
    // The call is due after 0.1 s: four frames make 0.08 s and must not trigger it, two more make
    // 0.12 s and must do so exactly once.
    frames(4, 0.02f);
    EXPECT_EQ(calls, 0);
    frames(2, 0.02f);
    EXPECT_EQ(calls, 1);
    // Checked before the object is deactivated, so the same message found further down can only
    // come from the refused start.
    EXPECT_TRUE(log.contains(LogLevel::Error, "Routine couldn't be started because the object 'o' is inactive") ==
                false);
    o->setActive(false);
    // An id of 0 stands for a routine that was not started.
    EXPECT_EQ(r->startRoutine(r->everyFrame()), 0u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Routine couldn't be started because the object 'o' is inactive"));
}

} // namespace
