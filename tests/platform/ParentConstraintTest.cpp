// Parent constraint: an object follows its sources' poses with the offsets
// taken when the source was added.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/physics/ParentConstraint.h"

namespace {

using platform::Object;
using platform::Quat;
using platform::Vec3;

bool near(const Vec3& a, const Vec3& b) { return (a - b).magnitude() < 1e-4f; }

class ParentConstraintTest : public testing_support::RuntimeTest {};

TEST_F(ParentConstraintTest, FollowsTheSourceLikeAChildKeepingItsOffset) {
    Object* source = runtime->createObject("Source");
    Object* part = runtime->createObject("Part");
    part->setPosition({0, 1, 2});
    auto* c = part->addComponent<platform::ParentConstraint>();
    EXPECT_EQ(c->addSource({source, 1.0f}), 0);
    EXPECT_TRUE(near(c->getTranslationOffset(0), {0, 1, 2}));

    source->setPositionAndRotation({5, 0, 0}, Quat::euler(0, 90, 0));
    frames(1);
    // Forward (+z) turns to right (+x) under +90 about y.
    EXPECT_TRUE(near(part->position(), {7, 1, 0}));
    EXPECT_TRUE(Quat::sameRotation(part->rotation(), Quat::euler(0, 90, 0)));

    c->constraintActive = false;
    source->setPosition({0, 0, 0});
    frames(1);
    EXPECT_TRUE(near(part->position(), {7, 1, 0})); // switched off: stays
}

TEST_F(ParentConstraintTest, TwoSourcesAverageByWeightAndBadIndicesAreHarmless) {
    Object* a = runtime->createObject("A");
    Object* b = runtime->createObject("B");
    Object* part = runtime->createObject("Part");
    auto* c = part->addComponent<platform::ParentConstraint>();
    c->addSource({a, 1.0f});
    c->addSource({b, 3.0f});
    a->setPosition({4, 0, 0});
    b->setPosition({0, 0, 4});
    frames(1);
    EXPECT_TRUE(near(part->position(), {1, 0, 3}));

    c->removeSource(7);
    EXPECT_EQ(c->sourceCount(), 2);
    EXPECT_TRUE(near(c->getTranslationOffset(-1), {}));
    runtime->destroyImmediate(b); // a destroyed source drops out of the blend
    frames(1);
    EXPECT_TRUE(near(part->position(), {4, 0, 0}));
}

} // namespace
