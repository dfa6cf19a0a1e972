// Transforms, hierarchy, handles and static events.

#include "TestRuntime.h"

#include "platform/core/Event.h"
#include "platform/core/Layers.h"

#include <functional>
#include <new>
#include <vector>

using namespace platform;
using testing_support::RuntimeTest;

namespace {

// Compares by component with a tolerance, since rotations leave small float errors: a yaw of 90
// degrees need not give exact zeros.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(RuntimeTest, ChildWorldPoseFollowsParent) {
    Object* parent = runtime->createObject("parent");
    parent->setPosition(Vec3(10, 0, 0));
    parent->setRotation(Quat::euler(0, 90, 0)); // forward becomes +x
    Object* child = runtime->activeScene().createObject("child", parent);
    child->setLocalPosition(Vec3(0, 0, 2));
    // The child's 2 along local z turns into 2 along world x: 10 + 2 = 12.
    expectNear(child->position(), Vec3(12, 0, 0));
    expectNear(child->forward(), Vec3(1, 0, 0));
    // The way back: taking off the parent's position leaves 2 along x, which the inverse rotation
    // turns to z.
    expectNear(parent->inverseTransformPoint(Vec3(12, 0, 0)), Vec3(0, 0, 2));
    expectNear(parent->transformDirection(Vec3::forward()), Vec3(1, 0, 0));
    expectNear(parent->inverseTransformDirection(Vec3(1, 0, 0)), Vec3(0, 0, 1));
    parent->setLocalScale(Vec3(2, 2, 2));
    // Scale stretches the child's offset too: 10 + 2 * 2 = 14. After the parent moves to (0, 5, 0)
    // the same 4 is added to x = 0.
    expectNear(child->position(), Vec3(14, 0, 0));
    parent->setPosition(Vec3(0, 5, 0));
    expectNear(child->position(), Vec3(4, 5, 0));
}

TEST_F(RuntimeTest, SetParentKeepsWorldPoseOrLocalPose) {
    Object* a = runtime->createObject("a");
    a->setPosition(Vec3(1, 2, 3));
    a->setRotation(Quat::euler(0, 45, 0));
    Object* b = runtime->createObject("b");
    b->setPosition(Vec3(5, 0, 0));
    // true keeps the world pose, so the local one is recomputed; false further down keeps the
    // local pose and lets the world one jump.
    b->setParent(a, true);
    expectNear(b->position(), Vec3(5, 0, 0));
    EXPECT_EQ(b->parent(), a);
    EXPECT_EQ(a->childCount(), 1u);
    Object* c = runtime->createObject("c");
    c->setLocalPosition(Vec3(0, 0, 1));
    c->setParent(a, false);
    expectNear(c->localPosition(), Vec3(0, 0, 1));
    // With a at (1, 2, 3) and turned by 45 degrees, this is about (1.71, 2, 3.71).
    expectNear(c->position(), a->transformPoint(Vec3(0, 0, 1)));
    c->setParent(nullptr, true);
    EXPECT_EQ(c->parent(), nullptr);
    expectNear(c->position(), a->transformPoint(Vec3(0, 0, 1)));
    // A cycle is refused.
    a->setParent(b);
    // b is already a child of a, so the call must leave a at the scene root and log one error.
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
}

// A cached world pose is checked against the pose version, which counts the
// changes of the object and its ancestors: a grandchild must still see every
// move above it, however moves and reads interleave.
TEST_F(RuntimeTest, DeepChildrenSeeEveryMoveAboveThemInAnyOrder) {
    Object* root = runtime->createObject("root");
    Object* middle = runtime->activeScene().createObject("middle", root);
    Object* leaf = runtime->activeScene().createObject("leaf", middle);
    middle->setLocalPosition(Vec3(0, 1, 0));
    leaf->setLocalPosition(Vec3(0, 0, 1));
    expectNear(leaf->position(), Vec3(0, 1, 1));
    uint64_t seen = leaf->poseVersion();
    // Steps build on each other: leafAt is the leaf's world position after this move and all
    // before it.
    struct Step {
        const char* what;
        std::function<void()> move;
        Vec3 leafAt;
    };
    // Rotating middle by 90 degrees swings the leaf's local (0, 0, 2) onto x, so (7, 1, 2) becomes
    // (7 + 2, 1, 0). The last two steps leave the leaf in place, yet its version must change with
    // the new parent.
    const std::vector<Step> steps = {
        {"root", [&] { root->setPosition(Vec3(5, 0, 0)); }, Vec3(5, 1, 1)},
        {"leaf, then root unread", [&] { leaf->setLocalPosition(Vec3(0, 0, 2)); root->setPosition(Vec3(6, 0, 0)); }, Vec3(6, 1, 2)},
        {"middle read, then root", [&] { middle->position(); root->setPosition(Vec3(7, 0, 0)); }, Vec3(7, 1, 2)},
        {"middle rotated", [&] { middle->setLocalRotation(Quat::euler(0, 90, 0)); }, Vec3(9, 1, 0)},
        {"to the scene root, world pose kept", [&] { leaf->setParent(nullptr); }, Vec3(9, 1, 0)},
        {"back under middle", [&] { leaf->setParent(middle); }, Vec3(9, 1, 0)},
    };
    for (const Step& step : steps) {
        // Every version up the chain read, so none is summed afresh by chance.
        root->poseVersion();
        middle->poseVersion();
        step.move();
        expectNear(leaf->position(), step.leafAt);
        EXPECT_NE(leaf->poseVersion(), seen) << step.what;
        seen = leaf->poseVersion();
    }
    // What did not move keeps its version, whatever else moved: the renderer
    // keeps what it drew from it.
    Object* elsewhere = runtime->createObject("elsewhere");
    Object* elsewhereChild = runtime->activeScene().createObject("elsewhere child", elsewhere);
    elsewhere->setPosition(Vec3(1, 2, 3));
    elsewhereChild->position();
    leaf->position();
    // A single counter shared by all objects would fail here, as the other pair has moved since.
    EXPECT_EQ(leaf->poseVersion(), seen);
    // Moving under a parent that changed more or less often than the old
    // ones together: the version still moves.
    for (int changes = 0; changes < 40; ++changes) {
        Object* other = runtime->createObject("other");
        // If versions were plain sums of change counts, some number of moves here could make this
        // parent's sum equal that of middle and root, and the swap would go unseen; trying 0 to 39
        // looks for that tie.
        for (int i = 0; i < changes; ++i) other->setPosition(Vec3(0, static_cast<float>(i), 0));
        const uint64_t before = leaf->poseVersion();
        leaf->setParent(other, false);
        EXPECT_NE(leaf->poseVersion(), before) << changes;
        expectNear(leaf->position(), other->transformPoint(leaf->localPosition())); // not the pose cached under middle
        // Puts the leaf back, so each round starts from the same parent.
        leaf->setParent(middle, false);
        expectNear(leaf->position(), middle->transformPoint(leaf->localPosition()));
    }
}

TEST_F(RuntimeTest, RefReadsMissingAfterDestroy) {
    Object* o = runtime->createObject("o");
    Ref<Object> ref(o);
    Ref<Object> none;
    EXPECT_TRUE(none.missing());
    EXPECT_FALSE(ref.missing());
    EXPECT_EQ(ref.get(), o);
    runtime->destroyImmediate(o);
    // destroyImmediate takes effect before it returns, so no tick is needed.
    EXPECT_TRUE(ref.missing());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(static_cast<bool>(ref));
}

TEST_F(RuntimeTest, RefToADestroyedObjectEqualsAnEmptyOneNotItsSuccessor) {
    Object* o = runtime->createObject("o");
    Ref<Object> ref(o);
    const Ref<Object> empty;
    EXPECT_FALSE(ref == empty);
    EXPECT_TRUE(ref == o);
    EXPECT_TRUE(o == ref) << "either order compares";
    runtime->destroyImmediate(o);
    EXPECT_TRUE(ref == empty);
    EXPECT_TRUE(ref == nullptr);
    // Memory is reused at once more often than not: look for an object at the old address.
    const void* oldAddress = ref.rawUnchecked();
    Object* successor = nullptr;
    // The misses stay alive, so every attempt gets a new address.
    for (int i = 0; i < 64 && !successor; ++i) {
        Object* made = runtime->createObject("successor");
        if (static_cast<const void*>(made) == oldAddress) successor = made;
    }
    if (!successor) GTEST_SKIP() << "no object landed at the old address";
    // Same address, different object: comparing must look at more than the pointer.
    EXPECT_FALSE(ref == successor);
    EXPECT_FALSE(ref == Ref<Object>(successor));
    EXPECT_EQ(ref.get(), nullptr);
}

// The same check where the allocator gives no say: line-aligned objects are
// seldom placed at a freed address at once, so the test above may skip.
TEST(RefTest, ARefToADestroyedTargetDoesNotSeeTheNextOneBuiltInItsPlace) {
    struct Probe : Trackable {};
    // Building in a fixed buffer forces both probes to one address, which the heap cannot promise.
    alignas(Probe) unsigned char storage[sizeof(Probe)];
    Probe* first = new (storage) Probe;
    Ref<Probe> ref(first);
    first->~Probe();
    Probe* successor = new (storage) Probe;
    ASSERT_EQ(static_cast<void*>(successor), static_cast<void*>(first));
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(ref == successor);
    EXPECT_FALSE(ref == Ref<Probe>(successor));
    EXPECT_TRUE(Ref<Probe>(successor) == successor);
    // Placement new leaves the destructor call to the test; the buffer will not make it.
    successor->~Probe();
}

TEST(LayersTest, BuiltInLayersAndMask) {
    EXPECT_EQ(Layers::nameToLayer("Default"), 0);
    EXPECT_EQ(Layers::nameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(Layers::nameToLayer("NoSuchLayer"), -1);
    // The default mask leaves out layer 2, Ignore Raycast, and keeps layer 0.
    EXPECT_EQ(Layers::kDefaultRaycastMask & Layers::maskOf(2), 0u);
    EXPECT_NE(Layers::kDefaultRaycastMask & Layers::maskOf(0), 0u);
}

TEST(EventTest, RaisesInSubscriptionOrderOverSnapshot) {
    Event<int> e;
    std::vector<std::string> calls;
    int ownerA = 0, ownerB = 0, ownerC = 0;
    e.subscribe(&ownerA, [&](int v) {
        calls.push_back(std::string("a").append(std::to_string(v)));
        // The handler still uses its captures after this, so the raise must keep the running
        // closure alive.
        e.unsubscribe(&ownerA); // removes itself mid-raise
        e.subscribe(&ownerC, [&](int w) { calls.push_back(std::string("c").append(std::to_string(w))); });
    });
    e.subscribe(&ownerB, [&](int v) { calls.push_back(std::string("b").append(std::to_string(v))); });
    e.raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"})); // the late subscriber waits
    calls.clear();
    e.raise(2);
    // The first handler is gone, and the one subscribed during the first raise comes after b.
    EXPECT_EQ(calls, (std::vector<std::string>{"b2", "c2"}));
}

TEST(EventTest, UnsubscribeOfNoOwnerKeepsOwnerlessHandlers) {
    Event<> e;
    int owner = 0;
    int calls = 0;
    e.subscribe([&] { ++calls; });
    e.subscribe(nullptr, [&] { ++calls; });
    e.subscribe(&owner, [&] { ++calls; });
    // Null marks handlers without an owner here, so treating it as a key would drop two of the
    // three.
    e.unsubscribe(nullptr);
    e.raise();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(e.subscriberCount(), 3u);
}

TEST(EventTest, RemovalDuringRaiseTakesEffectFromTheNextRaise) {
    Event<> e;
    int ownerA = 0, ownerB = 0;
    int bCalls = 0;
    // The second handler is removed while the raise is under way but still gets that call, so
    // whatever it captures has to live until the raise ends. On the second raise this finds
    // nothing left to remove.
    e.subscribe(&ownerA, [&] { e.unsubscribe(&ownerB); });
    e.subscribe(&ownerB, [&] { ++bCalls; });
    e.raise();
    EXPECT_EQ(bCalls, 1);
    e.raise();
    EXPECT_EQ(bCalls, 1);
    EXPECT_EQ(e.subscriberCount(), 1u);
    e.reset();
    EXPECT_EQ(e.subscriberCount(), 0u);
}

} // namespace
