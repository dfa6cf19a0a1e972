// Obstacle avoidance on a real car standing on the ground: the side it
// passes on, the emergency brake, what enters the pool, and a cost that
// stays bounded next to a huge collider.

#include "AITestSupport.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>

namespace {

using namespace ai_test;
using platform::Object;
using platform::Vec3;

class AIObstacleAvoidanceTest : public AITest {
protected:
    void SetUp() override {
        AITest::SetUp();
        navGround();
        car = spawn("CityHatch", Vec3(0, 0.5f, 0));
        ASSERT_NE(car, nullptr);
        ai = addAI(*car, VEKO_AI::BehaviourType::FollowWaypoints, true);
        avoidance = ai->object().getComponent<VEKO_AIDynamicObstacleAvoidance>();
        ASSERT_NE(avoidance, nullptr);
        car->Rigid()->setKinematic(true);
        frames(2, kStep);
        p = car->object().position();
    }
    platform::BoxCollider* obstacle(const char* name, Vec3 position, Vec3 size) {
        Object* o = runtime->createObject(name);
        o->setLayer(platform::Layers::nameToLayer("VEKO_Obstacle"));
        o->setPosition(position);
        auto* box = o->addComponent<platform::BoxCollider>();
        box->size = size;
        return box;
    }

    VEKO_CarController* car = nullptr;
    VEKO_AI* ai = nullptr;
    VEKO_AIDynamicObstacleAvoidance* avoidance = nullptr;
    Vec3 p;
};

TEST_F(AIObstacleAvoidanceTest, AnObstacleInsideTheEmergencyRangeBrakesHard) {
    // Nearest face 1.5 m ahead of the car's position, off to one side.
    auto* box = obstacle("Close", p + Vec3(1.0f, 0.5f, 2.0f), Vec3(1, 1, 1));
    const auto a = avoidance->AnalyzeObstacle(*box, p, 10.0f);
    ASSERT_TRUE(a.isValid);
    EXPECT_NEAR(a.distance, 1.5f, 0.3f);
    EXPECT_GE(a.brakeIntensity, 0.8f);
}

// Moving at 10 m/s toward a block in the way: closer than the emergency
// distance takes at this speed the whole risk brakes; further off only a
// share of it, scaled by the urgency, as the steering is.
TEST_F(AIObstacleAvoidanceTest, AHitWithinTheEmergencyTimeBrakesWithTheWholeRisk) {
    const float v = 10.0f; // m/s, read without a step in between
    car->Rigid()->setKinematic(false);
    car->Rigid()->setVelocity(car->object().forward() * v);
    struct Row {
        float ahead;   // m from the car's position to the block's centre
        float minBrake, maxBrake;
    };
    for (const Row row : {Row{1.5f, 0.5f, 1.0f}, Row{6.0f, 0.01f, 0.3f}}) {
        SCOPED_TRACE(testing::Message() << "block " << row.ahead << " m ahead");
        auto* box = obstacle("Block", p + car->object().forward() * row.ahead + Vec3(0, 0.5f, 0), Vec3(1.5f, 1, 1));
        avoidance->possibleObstacles.clear();
        avoidance->AddObstacle(&box->object());
        avoidance->CalculateAvoidanceInputs();
        ASSERT_FALSE(avoidance->risks.empty());
        EXPECT_GE(avoidance->brakeInput, row.minBrake);
        EXPECT_LE(avoidance->brakeInput, row.maxBrake);
        EXPECT_LE(std::abs(avoidance->steerInput), avoidance->highestRisk.avoidanceUrgency * avoidance->maxSteerInput + 1e-5f);
        runtime->destroyImmediate(&box->object());
    }
}

// The side step is the obstacle's steering scaled by the urgency: a block
// still far off steers a fraction of what its shape asks for, one about to
// be hit the whole of it.
TEST_F(AIObstacleAvoidanceTest, TheSteeringIsScaledByTheUrgency) {
    const float v = 5.0f; // m/s; the reach is then the whole detection radius
    car->Rigid()->setKinematic(false);
    car->Rigid()->setVelocity(car->object().forward() * v);
    const Vec3 right = car->object().right();
    struct Row {
        float ahead; // m from the car's position to the block's centre
        float minUrgency, maxUrgency;
    };
    float steerOf[2] = {};
    int i = 0;
    for (const Row row : {Row{9.0f, 0.6f, 0.9f}, Row{3.0f, 1.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "block " << row.ahead << " m ahead");
        auto* box = obstacle("Block", p + car->object().forward() * row.ahead + right * 0.6f + Vec3(0, 0.5f, 0),
                             Vec3(1.5f, 1, 1));
        avoidance->possibleObstacles.clear();
        avoidance->AddObstacle(&box->object());
        avoidance->CalculateAvoidanceInputs();
        ASSERT_FALSE(avoidance->risks.empty());
        const float urgency = avoidance->highestRisk.avoidanceUrgency;
        const float steer = avoidance->steerInput;
        const float unscaled = avoidance->SteeringFrom(avoidance->AnalyzeObstacle(*box, p, avoidance->detectionRadius),
                                                       avoidance->detectionRadius);
        EXPECT_GE(urgency, row.minUrgency);
        EXPECT_LE(urgency, row.maxUrgency);
        EXPECT_LT(unscaled, -0.1f) << "the block's bulk on the right steers left";
        // 9 m off: urgency 0.77 of -0.27; without the scaling the whole -0.27 would steer.
        EXPECT_NEAR(steer, urgency * unscaled, 1e-3f);
        steerOf[i++] = steer;
        runtime->destroyImmediate(&box->object());
    }
    EXPECT_LT(std::abs(steerOf[0]), 0.5f * std::abs(steerOf[1])) << "a far block steers less than a near one";
}

// Urgency rises with the risk and as the time to collision shrinks, and
// with speed while a collision is still more than a second away.
TEST_F(AIObstacleAvoidanceTest, UrgencyGrowsWithRiskNearnessAndSpeed) {
    using A = VEKO_AIDynamicObstacleAvoidance;
    struct Row {
        float risk, ttc, speed, urgency;
    };
    const Row rows[] = {
        {0.005f, 0.5f, 10.0f, 0.0f},  // negligible risk
        {0.4f, 0.5f, 10.0f, 0.6f},    // under a second: (2 - T) × r
        {0.4f, 0.9f, 10.0f, 0.44f},
        {0.2f, 10.0f, 0.0f, 0.1f},    // 5 / T × r, standing
        {0.2f, 10.0f, 10.0f, 0.15f},  // faster, more urgent
        {0.2f, 10.0f, 40.0f, 0.2f},   // speed counts up to 20 m/s
        {0.9f, 0.2f, 10.0f, 1.0f},    // clamped
    };
    for (const Row& r : rows)
        EXPECT_NEAR(A::Urgency(r.risk, r.ttc, r.speed), r.urgency, 1e-4f)
            << "risk " << r.risk << " ttc " << r.ttc << " speed " << r.speed;
}

TEST_F(AIObstacleAvoidanceTest, BulkToTheRightSteersLeftUnlessTheLeftIsBlocked) {
    auto* block = obstacle("Block", p + Vec3(0.6f, 0.8f, 7.0f), Vec3(2, 1.6f, 1));
    auto a = avoidance->AnalyzeObstacle(*block, p, 10.0f);
    ASSERT_TRUE(a.isValid);
    EXPECT_LT(Vec3::dot(a.avoidanceDirection, car->object().right()), 0.0f);
    EXPECT_LT(avoidance->SteeringFrom(a, 10.0f), 0.0f);

    // A wall close on the left: under half the clearance of the right side.
    obstacle("LeftWall", p + Vec3(-2.0f, 1.0f, 0.0f), Vec3(0.3f, 2, 20));
    a = avoidance->AnalyzeObstacle(*block, p, 10.0f);
    ASSERT_TRUE(a.isValid);
    EXPECT_GT(avoidance->SteeringFrom(a, 10.0f), 0.0f);
}

TEST_F(AIObstacleAvoidanceTest, RaysFromTheCarsOriginLookPastItsOwnBody) {
    // Aimed up through the car's own bonnet at a point ahead: nothing else is there.
    const Vec3 up = (car->object().forward() * 4.0f + Vec3(0, 1.0f, 0)).normalized();
    EXPECT_FLOAT_EQ(avoidance->Clearance(p, up, 10.0f), 10.0f);
    obstacle("Ahead", p + Vec3(0, 2.0f, 8.0f), Vec3(4, 4, 1));
    EXPECT_LT(avoidance->Clearance(p, up, 10.0f), 10.0f);
}

TEST_F(AIObstacleAvoidanceTest, OnlyObstaclesAheadEnterThePool) {
    obstacle("Behind", p + Vec3(0, 0.5f, -6), Vec3(1, 1, 1));
    obstacle("Ahead", p + Vec3(0, 0.5f, 6), Vec3(1, 1, 1));
    obstacle("Far", p + Vec3(0, 0.5f, 30), Vec3(1, 1, 1));
    avoidance->RebuildPool();
    ASSERT_EQ(avoidance->possibleObstacles.size(), 1u);
    EXPECT_EQ(avoidance->possibleObstacles.front()->name(), "Ahead");
    avoidance->AddObstacle(&car->object());
    avoidance->AddObstacle(avoidance->possibleObstacles.front().get());
    EXPECT_EQ(avoidance->possibleObstacles.size(), 1u) << "neither the own car nor a listed one again";
}

TEST_F(AIObstacleAvoidanceTest, AStandingCarOutputsNothing) {
    obstacle("Ahead", p + Vec3(0, 0.5f, 4), Vec3(2, 1, 1));
    avoidance->RebuildPool();
    ASSERT_FALSE(avoidance->possibleObstacles.empty());
    avoidance->CalculateAvoidanceInputs();
    EXPECT_EQ(avoidance->steerInput, 0.0f);
    EXPECT_EQ(avoidance->brakeInput, 0.0f);
}

TEST_F(AIObstacleAvoidanceTest, AHugeColliderCostsABoundedNumberOfRays) {
    // 50 × 10 × 50 m with its near face 5 m ahead: one ray per metre of its
    // bounds would be tens of thousands.
    auto* huge = obstacle("Huge", p + Vec3(0, 5, 30), Vec3(50, 10, 50));
    std::vector<Vec3> samples;
    avoidance->SampleShape(*huge, p, 10.0f, samples);
    EXPECT_LE(VEKO_AIDynamicObstacleAvoidance::kMaxSampleRays - avoidance->raysLeft(),
              VEKO_AIDynamicObstacleAvoidance::kMaxSamplePoints);
    EXPECT_FALSE(samples.empty()) << "the part within reach is still sampled";
    EXPECT_TRUE(avoidance->AnalyzeObstacle(*huge, p, 10.0f).isValid);
}

} // namespace
