// Templates, field registry, cloning, scenes and asynchronous loads.

#include "TestRuntime.h"

#include "platform/core/Layers.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/scene/Scenes.h"

using namespace platform;
using testing_support::RuntimeTest;

namespace {

enum class TestMode { First, Second };

// Holds one field for each kind of value the registry tests need: object and component references,
// a number, a list, a vector, a colour, a curve and an enum. The two references are what the clone
// tests follow, since they must point into the right tree after a copy.
class TestLinkHolder : public Component {
    PLATFORM_COMPONENT(TestLinkHolder)
public:
    Ref<Object> target;
    Ref<TestLinkHolder> targetHolder;
    // The default differs from the 3 that TestCar sets, so a test can tell a loaded value from an
    // untouched one.
    int count = 1;
    std::vector<float> speeds;
    Vec3 offset;
    Color tint = Color::white();
    Curve curve;
    TestMode mode = TestMode::First;
};

PLATFORM_REGISTER_ENUM(TestMode, "First", "Second");
// These strings are more than labels: the error expected for a bad value spells out
// "TestLinkHolder.count", so renaming a field here breaks that check as well as the data that uses
// the key.
PLATFORM_REGISTER_COMPONENT(TestLinkHolder, Component) {
    t.field("target", &TestLinkHolder::target)
        .field("targetHolder", &TestLinkHolder::targetHolder)
        .field("count", &TestLinkHolder::count)
        .field("speeds", &TestLinkHolder::speeds)
        .field("offset", &TestLinkHolder::offset)
        .field("tint", &TestLinkHolder::tint)
        .field("curve", &TestLinkHolder::curve)
        .field("mode", &TestLinkHolder::mode);
}

// A property whose setter asks for the component's object, as engine components' setters do
// (a body logging a bad mass names its object).
class OwnerNamingProbe : public Component {
    PLATFORM_COMPONENT(OwnerNamingProbe)
public:
    float level() const { return m_level; }
    void setLevel(float value) {
        m_level = value;
        // Needs the component to be attached to its object already. The name is copied at the
        // moment of the call, so renaming the object later leaves setBy as it was.
        setBy = object().name();
    }
    std::string setBy;

private:
    float m_level = 0.0f;
};

PLATFORM_REGISTER_COMPONENT(OwnerNamingProbe, Component) {
    // Registered through the getter and setter instead of a member pointer, so that writing the
    // value runs setLevel and its use of object().
    t.property("level", &OwnerNamingProbe::level, &OwnerNamingProbe::setLevel);
}

class DataTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The old root has to be read before the next line replaces it, or TearDown would have
        // nothing to put back.
        m_previousRoot = Resources::dataRoot();
        Resources::setDataRoot(testing_support::testDataDir());
        Layers::reset();
    }
    // Resources and Layers are reached through static calls and outlive the fixture, so whatever a
    // test leaves in them would carry over into the next one.
    void TearDown() override {
        RuntimeTest::TearDown();
        Resources::reset();
        Resources::setDataRoot(m_previousRoot);
        Layers::reset();
    }

private:
    std::string m_previousRoot;
};

TEST_F(DataTest, TemplateFieldsAndLayerLoad) {
    Object* proto = Resources::loadTemplate("TestCar");
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->layer(), 8);
    EXPECT_FALSE(proto->activeInHierarchy()); // prototypes never run
    auto* h = proto->getComponent<TestLinkHolder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(h->speeds, (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ(h->offset, Vec3(0, 1, 2));
    EXPECT_EQ(h->tint, Color(1, 0.5f, 0.25f, 1));
    EXPECT_FLOAT_EQ(h->curve.evaluate(0.5f), 0.5f);
    EXPECT_EQ(h->mode, TestMode::Second);
    // The links form a cycle: the root refers to its child and the child back to the root. Neither
    // object can be completely filled in before the other exists.
    EXPECT_EQ(h->target.get(), proto->find("Axles/Front"));
    EXPECT_EQ(h->targetHolder.get(), proto->find("Axles/Front")->getComponent<TestLinkHolder>());
    EXPECT_EQ(proto->find("Axles/Front")->getComponent<TestLinkHolder>()->target.get(), proto);
    EXPECT_EQ(Resources::loadTemplate("TestCar"), proto); // loaded once
    // The loader reports bad keys and values in the log and still returns a template, so a
    // non-null result alone would not prove a clean load.
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(DataTest, InstantiatedTwiceEachCopyPointsIntoItself) {
    Object* proto = Resources::loadTemplate("TestCar");
    ASSERT_NE(proto, nullptr);
    Object* a = instantiate(*proto, Vec3(10, 0, 0), Quat::identity());
    Object* b = instantiate(*proto, Vec3(-10, 0, 0), Quat::euler(0, 180, 0));
    ASSERT_NE(a, b);
    for (Object* car : {a, b}) {
        auto* h = car->getComponent<TestLinkHolder>();
        Object* front = car->find("Axles/Front");
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(h->target.get(), front);
        EXPECT_EQ(h->targetHolder.get(), front->getComponent<TestLinkHolder>());
        EXPECT_EQ(front->getComponent<TestLinkHolder>()->target.get(), car);
        EXPECT_TRUE(car->activeInHierarchy());
        EXPECT_TRUE(h->created());
    }
    // A half turn about y negates z, so a front axle 1.4 ahead of the car's origin ends up at
    // -1.4. The tolerance absorbs rounding in the rotation.
    EXPECT_NEAR(b->find("Axles/Front")->position().z, -1.4f, 1e-5f);
    // A live copy of a copy remaps into the new tree too.
    Object* c = instantiate(*a);
    EXPECT_EQ(c->getComponent<TestLinkHolder>()->target.get(), c->find("Axles/Front"));
    // Changing one copy leaves the other and the prototype alone.
    a->getComponent<TestLinkHolder>()->count = 99;
    EXPECT_EQ(b->getComponent<TestLinkHolder>()->count, 3);
    EXPECT_EQ(proto->getComponent<TestLinkHolder>()->count, 3);
}

TEST_F(DataTest, CloneKeepsReferencesThatPointOutsideTheCopiedTree) {
    Object* outside = runtime->createObject("Outside");
    Object* car = runtime->createObject("Car");
    Object* inner = runtime->activeScene().createObject("Inner", car);
    auto* holder = car->addComponent<TestLinkHolder>();
    holder->target = outside;
    // The component added to the inner object here is the one the next line fetches, so these two
    // statements can't be swapped.
    holder->targetHolder = inner->addComponent<TestLinkHolder>();
    inner->getComponent<TestLinkHolder>()->target = car;

    Object* copy = instantiate(*car);
    auto* copied = copy->getComponent<TestLinkHolder>();
    EXPECT_EQ(copied->target.get(), outside) << "outside the tree: kept as it was";
    EXPECT_EQ(copied->targetHolder.get(), copy->find("Inner")->getComponent<TestLinkHolder>()) << "inside: remapped";
    EXPECT_EQ(copy->find("Inner")->getComponent<TestLinkHolder>()->target.get(), copy);
}

TEST_F(DataTest, CloneSetsPropertiesOnComponentsThatAlreadyHaveTheirObject) {
    Object* source = runtime->createObject("Source");
    source->addComponent<OwnerNamingProbe>()->setLevel(3.0f);
    // The copy is owned by this pointer and destroyed when the test body ends, before TearDown
    // runs.
    std::unique_ptr<Object> copy = cloneTree(*source);
    copy->setName("Copy");
    const auto* probe = copy->getComponent<OwnerNamingProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->level(), 3.0f);
    EXPECT_EQ(probe->setBy, "Source") << "set while on the copied object, before it was renamed";
}

TEST_F(DataTest, UnknownTypesAndFieldsAreLoggedWithFileAndPath) {
    Object* proto = Resources::loadTemplate("BrokenTemplate");
    ASSERT_NE(proto, nullptr);
    auto* h = proto->getComponent<TestLinkHolder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, 1); // bad value keeps the default
    std::vector<std::string> errors;
    // Only errors are gathered, so a warning would not shift the positions checked below.
    for (const auto& e : log.entries())
        if (e.level == LogLevel::Error) errors.push_back(e.message);
    // Loading carries on past each problem, giving one error apiece. A wrong count must stop the
    // test here, because the checks below index up to errors[3] and rely on the order.
    ASSERT_EQ(errors.size(), 4u);
    for (const auto& e : errors) EXPECT_NE(e.find("BrokenTemplate.json"), std::string::npos) << e;
    EXPECT_NE(errors[0].find("unknown key 'color'"), std::string::npos);
    EXPECT_NE(errors[1].find("unknown component type 'NoSuchType'"), std::string::npos);
    EXPECT_NE(errors[2].find("unknown field 'noSuchField'"), std::string::npos);
    EXPECT_NE(errors[3].find("Broken.TestLinkHolder.count: expected a number"), std::string::npos);
}

TEST_F(DataTest, MissingAndMalformedResources) {
    EXPECT_EQ(Resources::loadTemplate("DoesNotExist"), nullptr);
    EXPECT_EQ(Resources::loadJson("NotJson"), nullptr);
    // Both loads return null, yet they log a single error between them: one of the two failures is
    // silent.
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
}

TEST_F(DataTest, SceneLoadsByNameAndIndexWithTemplates) {
    ASSERT_TRUE(Scenes::loadImmediate(2));
    EXPECT_EQ(Scenes::activeName(), "Village");
    EXPECT_EQ(Scenes::active().buildIndex(), 2);
    Object* a = runtime->findByName("CarA");
    Object* b = runtime->findByName("CarB");
    // Stops the test before either pointer is used if a car is missing.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->position(), Vec3(5, 0, 0));
    EXPECT_EQ(a->getComponent<TestLinkHolder>()->target.get(), a->find("Axles/Front"));
    EXPECT_EQ(runtime->findWithTag("Finish")->name(), "Ground");
    // An unknown name makes the load return false and log an error; it does not throw.
    EXPECT_FALSE(Scenes::loadImmediate("Nowhere"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "Scene 'Nowhere' couldn't be loaded because it is not in the build list"));
}

TEST_F(DataTest, AsyncLoadHoldsAtNineTenthsUntilAllowed) {
    int loadedCalls = 0;
    Scenes::loaded().subscribe(this, [&](Scene& s) {
        ++loadedCalls;
        EXPECT_EQ(s.name(), "Village");
    });
    auto op = Scenes::loadAsync("Village");
    // Has to be set before the first frame runs, or the load could go on to activate the scene.
    op->allowSceneActivation = false;
    frames(10);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(Scenes::activeName(), "Untitled");
    op->allowSceneActivation = true;
    // One frame is enough once activation is allowed, because the ten before it brought the load
    // to its holding point.
    frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(Scenes::activeName(), "Village");
    EXPECT_EQ(loadedCalls, 1);
    // The handler refers to the local loadedCalls, so it must be gone before the test returns.
    // Keep to EXPECT in this test: a failed ASSERT would return early and skip this line.
    Scenes::loaded().unsubscribe(this);
}

TEST_F(DataTest, ProgressRisesMonotonicallyToActivation) {
    auto op = Scenes::loadAsync(1); // "Menu" has no file: an empty scene with a warning
    float last = 0.0f;
    // The limit of ten frames turns a load that never finishes into a failure below instead of a
    // hang. allowSceneActivation is left alone, so the load must activate by itself.
    for (int i = 0; i < 10 && !op->isDone(); ++i) {
        frames(1);
        // Equal values pass, so progress may stand still for a frame but not fall back.
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(Scenes::activeName(), "Menu");
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Scene 'Menu' has no data file; it starts empty"));
}

} // namespace
