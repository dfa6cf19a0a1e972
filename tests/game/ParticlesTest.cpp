// Contact and wheel particles on the authored CityHatch: pooled collision
// bursts, scratch sparks by layer, rim sparks of a flat tyre, tyre smoke by
// ground, slip and heat, and a disabled module that stops smoking.

#include "GameTest.h"

#include "Data Assets/VEKO_GroundMaterials.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_WheelCollider.h"
#include "Vehicle/VEKO_WheelSlipParticles.h"

#include "platform/base/Log.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/ParticleSystem.h"

using namespace platform;

namespace {

// Feeds made-up collisions and wheel states to the particle module of a spawned car and reads the
// emitters back. The module keeps fixed pools for impacts, scratches and rim sparks, plus a row of
// smoke emitters on each wheel, one for each ground type. The first tick in SetUp fills these
// pools, and every later effect reuses an emitter from them. Wheel tests set spin, slip or heat by
// hand and then run the module's frame step alone, so that physics does not overwrite the values.
constexpr float kRpmToSpin = 2.0f * 3.14159265f / 60.0f; // rad/s per RPM

class ParticlesTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        car = carOnGround();
        ASSERT_NE(car, nullptr);
        // The pools are made in the component's first start, so reading them before this tick
        // would find them unfilled.
        runtime->tick(0.02f); // first start: the pools
        particles = car->Particles();
        ASSERT_NE(particles, nullptr);
    }
    // Speed is the length of the relative velocity and impulse is set independently, so a test can
    // vary either alone. Contacts lie 1 m apart along x, starting at (1, 0.5, 2), which lets a
    // test tell which emitter went to which contact.
    static Collision hit(float speed, float impulse, int contacts = 1, Object* other = nullptr) {
        Collision c;
        c.object = other;
        c.relativeVelocity = Vec3(0, 0, -speed);
        c.impulse = Vec3(impulse, 0, 0);
        for (int i = 0; i < contacts; ++i) c.contacts.push_back({Vec3(1.0f + i, 0.5f, 2.0f), Vec3::up()});
        return c;
    }
    // Counts the emitters still playing; one that has finished its burst no longer counts and can
    // be reused.
    static int playing(const std::vector<Ref<ParticleSystem>>& pool) {
        int n = 0;
        for (const auto& p : pool) n += p->isPlaying();
        return n;
    }
    // The frame step alone, with the wheels' physics state as the test set it.
    void frame() { static_cast<Component&>(*particles).onFrame(); }

    VEKO_CarController* car = nullptr;
    VEKO_Particles* particles = nullptr;
};

TEST_F(ParticlesTest, PoolsAreMadeOnceWithEmissionOff) {
    const size_t wheels = car->AllWheelColliders().size();
    ASSERT_EQ(wheels, 4u);
    EXPECT_EQ(particles->contactSparkeList.size(), 5u);
    EXPECT_EQ(particles->scratchSparkeList.size(), 5u);
    EXPECT_EQ(particles->wheelSparkleList.size(), wheels);
    ASSERT_EQ(particles->wheelParticles.size(), wheels);
    const size_t rows = particles->VEKOGroundMaterials()->frictions.size();
    for (const VEKO_Particles::WheelParticles& row : particles->wheelParticles) {
        ASSERT_EQ(row.allWheelParticles.size(), rows) << "one emitter per ground row, in table order";
        for (const auto& e : row.allWheelParticles) {
            ASSERT_NE(e.get(), nullptr);
            // Each smoke emitter hangs under its own wheel collider's object, so it travels with
            // that wheel.
            EXPECT_EQ(e->object().parent(), &row.wheelCollider->object());
            EXPECT_FALSE(e->WheelParticles()->emission.enabled);
        }
    }
    for (const auto& p : particles->contactSparkeList) EXPECT_FALSE(p->emission.enabled);
    // A second start makes nothing new.
    const Object* first = &particles->contactSparkeList.front()->object();
    particles->setEnabled(false);
    particles->setEnabled(true);
    runtime->tick(0.02f);
    EXPECT_EQ(particles->contactSparkeList.size(), 5u);
    EXPECT_EQ(&particles->contactSparkeList.front()->object(), first);
}

TEST_F(ParticlesTest, ACollisionBurstNeedsFiveMetresASecondAndAnIdleEmitter) {
    particles->OnCollision(hit(4.0f, 1000.0f));
    EXPECT_EQ(playing(particles->contactSparkeList), 0) << "4 m/s makes no sparks";

    particles->OnCollision(hit(6.0f, 1000.0f));
    ASSERT_EQ(playing(particles->contactSparkeList), 1) << "one burst per collision";
    const ParticleSystem& burst = *particles->contactSparkeList.front();
    // An impulse of 1000 must give a rate of 2.
    EXPECT_FLOAT_EQ(burst.emission.rateOverTimeMultiplier, 2.0f);
    EXPECT_TRUE(burst.emission.enabled);
    EXPECT_LT((burst.object().position() - Vec3(1.0f, 0.5f, 2.0f)).magnitude(), 1e-4f) << "at the first contact";

    // The impulses are 1000, 1500, 2000 and 2500, and together with the first burst they occupy
    // all five emitters.
    for (int i = 0; i < 4; ++i) particles->OnCollision(hit(6.0f, 500.0f * (i + 2)));
    EXPECT_EQ(playing(particles->contactSparkeList), 5);
    std::vector<float> rates;
    for (const auto& p : particles->contactSparkeList) rates.push_back(p->emission.rateOverTimeMultiplier);
    particles->OnCollision(hit(6.0f, 9000.0f)); // the sixth: every emitter busy
    // The sixth hit is far stronger, so taking over a busy emitter would show as a changed rate.
    // It has to be dropped instead.
    for (size_t i = 0; i < rates.size(); ++i)
        EXPECT_EQ(particles->contactSparkeList[i]->emission.rateOverTimeMultiplier, rates[i]) << i;

    // A burst is short: once it ends its emitter is free again.
    ASSERT_TRUE(runUntil([&] { return playing(particles->contactSparkeList) == 0; }, 2.0f));
    particles->OnCollision(hit(6.0f, 9000.0f));
    EXPECT_EQ(playing(particles->contactSparkeList), 1);
}

TEST_F(ParticlesTest, ScratchSparksFollowTheLayerFilterAndStopWhenContactEnds) {
    Object* wall = runtime->createObject("Wall");
    wall->setLayer(9);
    // Every bit is set except bit 9, the wall's layer.
    particles->collisionFilter = ~(1u << 9);
    particles->OnContactStay(hit(8.0f, 100.0f, 3, wall));
    EXPECT_EQ(playing(particles->scratchSparkeList), 0) << "a layer outside the filter";

    particles->collisionFilter = 0xFFFFFFFFu;
    particles->OnContactStay(hit(1.5f, 100.0f, 3, wall));
    EXPECT_EQ(playing(particles->scratchSparkeList), 0) << "below 2 m/s";
    particles->OnContactStay(hit(8.0f, 100.0f, 3, wall));
    EXPECT_EQ(playing(particles->scratchSparkeList), 3) << "one emitter per contact point";
    for (int i = 0; i < 3; ++i) {
        const ParticleSystem& p = *particles->scratchSparkeList[i];
        // The rate equals the sliding speed of 8 m/s; the impulse of 100 does not show in it.
        EXPECT_FLOAT_EQ(p.emission.rateOverTimeMultiplier, 8.0f);
        EXPECT_LT((p.object().position() - Vec3(1.0f + i, 0.5f, 2.0f)).magnitude(), 1e-4f);
    }
    particles->OnContactExit(hit(8.0f, 100.0f, 3, wall));
    EXPECT_EQ(playing(particles->scratchSparkeList), 0);
}

TEST_F(ParticlesTest, AFlatTyreThrowsRimSparksFrom250Rpm) {
    // The first wheel and the first rim spark emitter belong together, since both lists use the
    // same order.
    VEKO_WheelCollider* wheel = car->AllWheelColliders().front().get();
    ParticleSystem* sparks = particles->wheelSparkleList.front().get();
    ASSERT_NE(sparks, nullptr);
    struct Case {
        bool deflated;
        float rpm;
        bool sparks;
    } cases[] = {{true, 240, false}, {true, 260, true}, {true, -260, true}, {false, 900, false}};
    for (const Case& c : cases) {
        wheel->deflated = c.deflated;
        wheel->WheelCollider()->state().spin = c.rpm * kRpmToSpin;
        frame();
        EXPECT_EQ(sparks->isEmitting(), c.sparks) << c.rpm << " rpm, deflated " << c.deflated;
    }
    // The last row left a sound tyre, so a sparking state is set up again; the disabled collider
    // is then the one reason for silence.
    wheel->WheelCollider()->state().spin = 260 * kRpmToSpin;
    wheel->deflated = true;
    wheel->WheelCollider()->setEnabled(false);
    frame();
    EXPECT_FALSE(sparks->isEmitting()) << "a detached wheel throws none";
}

TEST_F(ParticlesTest, SmokeGrowsWithSlipAndTyreHeatOnTheWheelsGround) {
    VEKO_Particles::WheelParticles& row = particles->wheelParticles.front();
    ASSERT_GE(row.allWheelParticles.size(), 3u);
    auto emitter = [&](int i) { return row.allWheelParticles[i]->WheelParticles(); };
    struct Case {
        // The rates fit 2.5 + 22.5 * slip * heat, where heat is (temperature - 20) / 105 and both
        // factors stop at 1. For 72.5 degrees and slip 0.8, heat is 0.5 and the rate is 2.5 + 22.5
        // * 0.4 = 11.5. At 20 degrees heat is 0: the rate stays at its base of 2.5 and the emitter
        // is off.
        float temperature, slip;
        bool on;
        float rate;
    } cases[] = {{72.5f, 0.8f, true, 11.5f}, {125.0f, 2.0f, true, 25.0f}, {200.0f, 1.0f, true, 25.0f},
                 {20.0f, 1.0f, false, 2.5f}};
    for (const Case& c : cases) {
        row.EnableParticleByIndex(1, c.slip, c.temperature);
        EXPECT_EQ(emitter(1)->emission.enabled, c.on) << c.temperature;
        EXPECT_NEAR(emitter(1)->emission.rateOverTime, c.rate, 1e-4f) << c.temperature;
        EXPECT_FALSE(emitter(0)->emission.enabled);
        EXPECT_FALSE(emitter(2)->emission.enabled);
    }
    row.EnableParticleByIndex(2, 0.8f, 72.5f); // onto another ground
    // Switching ground must turn off the emitter of the old one, or both would smoke at once.
    EXPECT_FALSE(emitter(1)->emission.enabled);
    EXPECT_TRUE(emitter(2)->emission.enabled);
    row.DisableParticles();
    for (const auto& e : row.allWheelParticles) EXPECT_FALSE(e->WheelParticles()->emission.enabled);
}

TEST_F(ParticlesTest, OnlyASkiddingWheelSmokesAndADisabledModuleStops) {
    VEKO_Particles::WheelParticles& row = particles->wheelParticles.front();
    VEKO_WheelCollider* wheel = row.wheelCollider.get();
    wheel->groundIndex = 1;
    wheel->totalWheelTemp = 100.0f;
    wheel->_filteredForwardSlip = 1.0f;
    // Ground, heat and slip are all enough for smoke, so the skid flag alone decides between this
    // step and the next.
    wheel->isSkidding = false;
    frame();
    EXPECT_FALSE(row.allWheelParticles[1]->WheelParticles()->emission.enabled);
    wheel->isSkidding = true;
    frame();
    EXPECT_TRUE(row.allWheelParticles[1]->WheelParticles()->emission.enabled);
    EXPECT_GT(row.allWheelParticles[1]->WheelParticles()->emission.rateOverTime, 2.5f);

    particles->setEnabled(false);
    // Checked before any tick: disabling must switch the smoke off at once, because no later frame
    // step will do it.
    for (const auto& r : particles->wheelParticles)
        for (const auto& e : r.allWheelParticles) EXPECT_FALSE(e->WheelParticles()->emission.enabled);
    runtime->tick(0.02f);
    EXPECT_FALSE(row.allWheelParticles[1]->WheelParticles()->emission.enabled) << "no frame step while disabled";
    // The collision handler is called directly, so it has to check for itself that the module is
    // enabled.
    particles->OnCollision(hit(10.0f, 1000.0f));
    EXPECT_EQ(playing(particles->contactSparkeList), 0) << "no bursts while disabled";
}

TEST_F(ParticlesTest, AnEmitterWithoutAParticleSystemIsNoneAndSaysSo) {
    Object* bare = runtime->createObject("BareSmoke");
    auto* emitter = bare->addComponent<VEKO_WheelSlipParticles>();
    // Drops whatever was logged while the object was set up, so that the count covers just the two
    // calls below.
    log.clear();
    EXPECT_EQ(emitter->WheelParticles(), nullptr);
    emitter->Emit(true, 0.5f); // nothing to switch; no crash
    int said = 0;
    for (const LogEntry& e : log.entries())
        said += e.level == LogLevel::Error && e.message.find("BareSmoke") != std::string::npos &&
                e.message.find("ParticleSystem") != std::string::npos;
    // One message comes from the direct lookup and one from Emit, which looks the system up again;
    // a failed lookup is reported every time.
    EXPECT_EQ(said, 2) << "names the object and what it lacks, each time it is asked";
}

} // namespace
