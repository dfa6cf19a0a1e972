// Rigid-body interpolation as a renderer sees it: between two physics steps
// an interpolated body's object shows a pose between the two step poses,
// while the simulation itself runs exactly as without interpolation.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

// Records the object's pose in the frame phase, when game code reads it.
class PoseProbe : public Component {
    PLATFORM_COMPONENT(PoseProbe)
public:
    std::vector<Vec3> seen;
    void onFrame() override { seen.push_back(object().position()); }
};

class RenderInterpolationTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        runtime->time().fixedDeltaTime = 0.02f;
    }
    Rigidbody& body(const std::string& name, const Vec3& position, RigidbodyInterpolation mode) {
        Object* o = runtime->createObject(name);
        o->setPosition(position);
        o->addComponent<BoxCollider>()->size = Vec3::one();
        Rigidbody* rb = o->addComponent<Rigidbody>();
        rb->setInterpolation(mode);
        rb->setVelocity(Vec3(3, 0, 0));
        return *rb;
    }
};

TEST_F(RenderInterpolationTest, BetweenTwoStepsTheObjectShowsAPoseBetweenThem) {
    Rigidbody& plain = body("Plain", Vec3(0, 10, 0), RigidbodyInterpolation::None);
    Rigidbody& smooth = body("Smooth", Vec3(0, 10, 5), RigidbodyInterpolation::Interpolate);
    PoseProbe* probe = smooth.object().addComponent<PoseProbe>();

    // Frames of half a step: a step every other frame.
    frames(2, 0.01f);
    const Vec3 before = plain.position(); // physics pose after the first step
    frames(2, 0.01f);
    const Vec3 after = plain.position();  // after the second step
    ASSERT_GT((after - before).magnitude(), 0.01f);
    frames(1, 0.01f); // half a step past the second step
    const Vec3 shown = smooth.object().position();
    const Vec3 expected = Vec3::lerp(before, after, 0.5f) + Vec3(0, 0, 5);
    EXPECT_LT((shown - expected).magnitude(), 1e-4f) << "half way between the two step poses";
    EXPECT_EQ(probe->seen.back(), shown) << "frame code sees the shown pose";
    EXPECT_LT((smooth.position() - (after + Vec3(0, 0, 5))).magnitude(), 1e-4f) << "the body keeps its physics pose";
    EXPECT_LT((plain.object().position() - after).magnitude(), 1e-6f) << "without interpolation: the step pose";

    // Many more frames: the simulation is the same with and without interpolation.
    frames(51, 0.01f);
    EXPECT_LT((smooth.position() - plain.position() - Vec3(0, 0, 5)).magnitude(), 1e-4f);
    EXPECT_LT((smooth.velocity() - plain.velocity()).magnitude(), 1e-4f);
}

TEST_F(RenderInterpolationTest, ExtrapolationCarriesTheLastPoseOnByTheVelocity) {
    PhysicsWorld::active().setGravity(Vec3::zero());
    Rigidbody& ahead = body("Ahead", Vec3::zero(), RigidbodyInterpolation::Extrapolate);
    frames(2, 0.01f); // one step
    frames(1, 0.01f); // half a step past it
    EXPECT_NEAR(ahead.object().position().x, ahead.position().x + 3.0f * 0.01f, 1e-4f);
}

TEST_F(RenderInterpolationTest, MovingAnInterpolatedObjectFromGameCodeIsATeleport) {
    Rigidbody& smooth = body("Smooth", Vec3(0, 10, 0), RigidbodyInterpolation::Interpolate);
    frames(3, 0.01f);
    smooth.object().setPosition(Vec3(100, 50, 0));
    frames(2, 0.01f); // the next step starts from the new place
    EXPECT_NEAR(smooth.position().x, 100.0f + 3.0f * 0.02f, 0.01f);
    EXPECT_NEAR(smooth.position().y, 50.0f, 0.05f);
    frames(1, 0.01f);
    // Shown between the two steps since the move, never back towards the old place.
    EXPECT_GE(smooth.object().position().x, 100.0f);
    EXPECT_LE(smooth.object().position().x, smooth.position().x);
}

TEST_F(RenderInterpolationTest, ABodyDisabledBetweenStepsIsLeftOnItsPhysicsPose) {
    Rigidbody& smooth = body("Smooth", Vec3(0, 10, 0), RigidbodyInterpolation::Interpolate);
    frames(5, 0.01f); // two steps, then half a step on: a blended pose is shown
    const Vec3 physics = smooth.position();
    ASSERT_GT((smooth.object().position() - physics).magnitude(), 1e-3f);
    smooth.setEnabled(false);
    EXPECT_LT((smooth.object().position() - physics).magnitude(), 1e-5f);
}

TEST_F(RenderInterpolationTest, ARestingBodyShowsItsRestingPose) {
    Object* ground = runtime->createObject("Ground");
    ground->setPosition(Vec3(0, -0.5f, 0));
    ground->addComponent<BoxCollider>()->size = Vec3(40, 1, 40);
    Rigidbody& smooth = body("Smooth", Vec3(0, 0.5f, 0), RigidbodyInterpolation::Interpolate);
    smooth.setVelocity(Vec3::zero());
    frames(400, 0.01f);
    ASSERT_TRUE(smooth.isSleeping());
    frames(1, 0.01f);
    EXPECT_LT((smooth.object().position() - smooth.position()).magnitude(), 1e-5f);
}

} // namespace
