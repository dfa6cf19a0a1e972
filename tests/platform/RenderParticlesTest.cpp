// The CPU particle system stepped at a fixed step with a fixed seed: counts,
// lifetimes, bursts, emission switches and determinism.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/render/ParticleSystem.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

// Drives particle systems through known amounts of time and compares the live count with rate
// times elapsed time, up to the lifetime. The helper returns a seeded system that is stopped and
// empty; a test then sets what it needs, calls play for continuous emission or emit for an
// immediate burst, and advances the clock with simulate. Only the last test leaves the stepping to
// the runtime's frames.
class RenderParticlesTest : public testing_support::RuntimeTest {
protected:
    // Each call makes a new object, so one test can hold several independent systems with the same
    // seed. The system emits nothing by rate until play is called.
    ParticleSystem& system(float rate, float lifetime) {
        Object* o = runtime->createObject("Particles");
        ParticleSystem* p = o->addComponent<ParticleSystem>();
        p->useAutoRandomSeed = false;
        p->randomSeed = 7;
        p->emission.rateOverTime = rate;
        p->main.startLifetime = lifetime;
        p->stop(true); // from a known state, whatever playOnAwake did
        return *p;
    }
};

struct CountCase {
    std::string name;
    float rate;        // particles/s
    float multiplier;
    float lifetime;    // s
    int steps;         // of 0.1 s
    // Rate times multiplier times the shorter of elapsed time and lifetime: "Doubled" runs 3 s but
    // gives 10 * 2 * 1.0 = 20.
    int expected;
};

class RenderParticleCounts : public RenderParticlesTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RenderParticleCounts, CountsSettleAtRateTimesLifetime) {
    const CountCase& c = GetParam();
    ParticleSystem& p = system(c.rate, c.lifetime);
    p.emission.rateOverTimeMultiplier = c.multiplier;
    p.play();
    for (int i = 0; i < c.steps; ++i) p.simulate(0.1f);
    EXPECT_EQ(p.particleCount(), c.expected) << c.name;
    for (const Particle& particle : p.particles()) {
        // A particle is removed in the step that uses up its lifetime, so none is left in the list
        // at zero.
        EXPECT_GT(particle.remainingLifetime, 0.0f);
        EXPECT_LE(particle.remainingLifetime, particle.startLifetime);
    }
}

// "Fractional" earns half a particle a step, so the remainder must carry over between steps or
// nothing would ever appear. "ShortLived" gains two a step, each living three steps, which holds
// it at 6. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Steps, RenderParticleCounts,
    ::testing::Values(CountCase{"FirstStep", 10, 1, 1.0f, 1, 1}, CountCase{"HalfLife", 10, 1, 1.0f, 5, 5},
                      CountCase{"FullLife", 10, 1, 1.0f, 10, 10}, CountCase{"Steady", 10, 1, 1.0f, 35, 10},
                      CountCase{"Doubled", 10, 2, 1.0f, 30, 20}, CountCase{"Fractional", 5, 1, 1.0f, 30, 5},
                      CountCase{"Off", 10, 0, 1.0f, 30, 0}, CountCase{"ShortLived", 20, 1, 0.3f, 30, 6}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

TEST_F(RenderParticlesTest, BurstsLiveTheirLifetimeAndMoveAtTheirSpeed) {
    ParticleSystem& p = system(10, 0.5f);
    p.main.startSpeed = 4.0f;
    p.shape.angle = 0.0f; // straight along forward
    p.object().setEulerAngles(Vec3(0, 90, 0)); // forward = +x
    // In world space the stored position already includes the object's turn, so the travel can be
    // read from x.
    p.main.simulationSpace = ParticleSimulationSpace::World;
    p.emit(6);
    EXPECT_EQ(p.particleCount(), 6);
    EXPECT_FALSE(p.isPlaying()) << "a burst does not start the emission";
    // 0.4 s at speed 4 is 1.6 along x, and leaves 0.1 of the 0.5 s lifetime.
    for (int i = 0; i < 4; ++i) p.simulate(0.1f);
    ASSERT_EQ(p.particleCount(), 6);
    for (const Particle& particle : p.particles()) {
        EXPECT_NEAR(particle.position.x, 1.6f, 1e-4f);
        EXPECT_NEAR(particle.remainingLifetime, 0.1f, 1e-5f);
    }
    p.simulate(0.1f);
    EXPECT_EQ(p.particleCount(), 0) << "gone at the end of their lifetime";
}

TEST_F(RenderParticlesTest, StopEndsEmissionButLetsParticlesFinish) {
    ParticleSystem& p = system(10, 1.0f);
    p.play();
    for (int i = 0; i < 10; ++i) p.simulate(0.1f);
    ASSERT_EQ(p.particleCount(), 10);
    p.stop();
    EXPECT_FALSE(p.isEmitting());
    EXPECT_TRUE(p.isSystemAlive());
    p.simulate(0.5f);
    // The five particles emitted in the first half second have passed 1 s by now; the five later
    // ones still have time left.
    EXPECT_EQ(p.particleCount(), 5);
    p.simulate(0.5f);
    EXPECT_EQ(p.particleCount(), 0);
    EXPECT_FALSE(p.isSystemAlive());

    // Emission off while playing: bursts still work, the rate does not.
    p.play();
    p.emission.enabled = false;
    p.simulate(0.5f);
    EXPECT_EQ(p.particleCount(), 0);
    p.emit(2);
    EXPECT_EQ(p.particleCount(), 2);
    p.stop(true);
    EXPECT_EQ(p.particleCount(), 0);
}

TEST_F(RenderParticlesTest, TheSameSeedGivesTheSameParticlesAndRangesHoldTheirBounds) {
    ParticleSystem& a = system(50, 1.0f);
    ParticleSystem& b = system(50, 1.0f);
    // The first system runs to its end before the second starts, so equal results also show that
    // they don't draw from one common random sequence. Lifetimes of at least 1 s keep all 50 * 0.5
    // = 25 particles alive.
    for (ParticleSystem* p : {&a, &b}) {
        p->main.startLifetime = MinMaxFloat(1.0f, 2.0f);
        p->main.startSize = MinMaxFloat(0.2f, 0.4f);
        p->main.startColor = MinMaxColor(Color::red(), Color::yellow());
        p->play();
        for (int i = 0; i < 5; ++i) p->simulate(0.1f);
    }
    ASSERT_EQ(a.particleCount(), 25);
    ASSERT_EQ(b.particleCount(), 25);
    bool varied = false;
    for (int i = 0; i < a.particleCount(); ++i) {
        const Particle& pa = a.particles()[i];
        const Particle& pb = b.particles()[i];
        EXPECT_EQ(pa.position, pb.position);
        EXPECT_EQ(pa.startLifetime, pb.startLifetime);
        EXPECT_GE(pa.startLifetime, 1.0f);
        EXPECT_LE(pa.startLifetime, 2.0f);
        EXPECT_GE(pa.startSize, 0.2f);
        EXPECT_LE(pa.startSize, 0.4f);
        varied |= pa.startLifetime != a.particles()[0].startLifetime;
    }
    EXPECT_TRUE(varied) << "a range gives different values";
}

TEST_F(RenderParticlesTest, CapsBurstsTimingAndTheEndOfANonLoopingCycle) {
    ParticleSystem& p = system(0, 10.0f);
    p.main.maxParticles = 5;
    p.emit(20);
    EXPECT_EQ(p.particleCount(), 5);
    p.stop(true);

    // Raised again first, or the cap of 5 would cut the bursts below short.
    p.main.maxParticles = 1000;
    p.main.duration = 1.0f;
    p.main.loop = false;
    p.emission.bursts = {{0.0f, 3}, {0.5f, 7}};
    p.play();
    p.simulate(0.1f);
    EXPECT_EQ(p.particleCount(), 3);
    // Five steps in all reach 0.5 s, where the second burst brings 3 up to 10.
    for (int i = 0; i < 4; ++i) p.simulate(0.1f);
    EXPECT_EQ(p.particleCount(), 10);
    for (int i = 0; i < 6; ++i) p.simulate(0.1f);
    EXPECT_FALSE(p.isPlaying()) << "one cycle only";
    EXPECT_EQ(p.particleCount(), 10) << "the particles outlive the cycle";

    // A looping cycle fires its bursts again.
    p.stop(true);
    p.main.loop = true;
    p.play();
    // 1.4 s is 0.4 s into the second cycle: 3 + 7 + 3 = 13, with the next burst of 7 due at 1.5 s.
    // This relies on play starting the cycle from zero again.
    for (int i = 0; i < 14; ++i) p.simulate(0.1f);
    EXPECT_EQ(p.particleCount(), 13) << "the first burst again, the second not yet";
}

TEST_F(RenderParticlesTest, TheFrameStepSimulatesByScaledTime) {
    ParticleSystem& p = system(10, 1.0f);
    p.play();
    frames(5, 0.1f);
    EXPECT_EQ(p.particleCount(), 5);
    runtime->time().timeScale = 0.0f;
    // Unscaled, these frames would have brought the count to 10.
    frames(5, 0.1f);
    EXPECT_EQ(p.particleCount(), 5) << "paused with the game";
}

} // namespace
