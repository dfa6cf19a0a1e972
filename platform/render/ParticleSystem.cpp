/*
 * Simulates particles on the CPU and describes their settings to the type registry for loading
 * from data. Each frame simulate first ages and moves the live particles, then removes the dead,
 * then emits new ones from the rate and the bursts, and last ends or wraps the cycle. Every birth
 * goes through emitOne, which applies the particle limit and draws the starting values from the
 * system's own generator. play starts a cycle and resets its clock, its emission debt and its
 * burst flags, which simulate then advances.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr float kGravity = 9.81f;      // m/s², straight down
constexpr float kDeathEpsilon = 1e-5f; // s; remaining life at or below this is over (float steps)
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// A fixed value uses up no random number, so turning a range into a constant shifts what later
// draws of the same seed return.
float sample(const MinMaxFloat& v, Random& r) { return v.min == v.max ? v.max : r.range(v.min, v.max); }
// One draw blends all channels together, so the results lie on the line between min and max.
Color sample(const MinMaxColor& c, Random& r) {
    return c.min == c.max ? c.max : Color::lerp(c.min, c.max, r.value());
}
} // namespace

// Data: a number, or [min, max].
template <>
struct FieldTraits<MinMaxFloat> {
    static void load(MinMaxFloat& v, const Json& j, LoadContext& ctx) {
        if (j.is_number()) {
            v = MinMaxFloat(j.get<float>());
        } else if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
            v = MinMaxFloat(j[0].get<float>(), j[1].get<float>());
        } else {
            // v is left as it was, so the value from before the load stays in force.
            ctx.error("expected a number or [min, max]");
        }
    }
    static void copy(const MinMaxFloat& s, MinMaxFloat& d, const CloneContext&) { d = s; }
};
// Data: a colour, or {"min": colour, "max": colour}.
template <>
struct FieldTraits<MinMaxColor> {
    static void load(MinMaxColor& v, const Json& j, LoadContext& ctx) {
        if (j.is_object()) {
            // Either key may be missing; that end of the range then keeps its present value.
            if (j.contains("min")) FieldTraits<Color>::load(v.min, j["min"], ctx);
            if (j.contains("max")) FieldTraits<Color>::load(v.max, j["max"], ctx);
            return;
        }
        // Starts from the present max, so anything the colour loader leaves untouched keeps that
        // value. Both ends then become this one colour.
        Color c = v.max;
        FieldTraits<Color>::load(c, j, ctx);
        v = MinMaxColor(c);
    }
    static void copy(const MinMaxColor& s, MinMaxColor& d, const CloneContext&) { d = s; }
};

// The multiplier is odd, so ids that differ in their low 32 bits give different seeds. The
// automatic seed depends on the id alone, so reseeding the same system restarts the same sequence.
void ParticleSystem::reseed() {
    // Without a fixed seed every system still gets its own sequence.
    m_random.seed(useAutoRandomSeed ? static_cast<uint32_t>(instanceId() * 2654435761u + 1u) : randomSeed);
    m_seeded = true;
}

// On a system that is already playing this only lifts a pause; its clock, bursts and particles
// carry on. Otherwise a new cycle starts at time 0.
void ParticleSystem::play() {
    m_paused = false;
    if (m_playing) return;
    // While particles from an earlier run are still alive the generator carries on, so the new
    // ones do not repeat their values.
    if (m_particles.empty() || !m_seeded) reseed();
    m_playing = true;
    m_time = 0.0f;
    m_emitDebt = 0.0f;
    m_burstDone.assign(emission.bursts.size(), false);
}

void ParticleSystem::stop(bool clearParticles) {
    m_playing = false;
    m_paused = false;
    m_emitDebt = 0.0f;
    if (clearParticles) m_particles.clear();
}

// Leaves m_playing set, so play can resume in mid-cycle. Until then simulate does nothing, even
// when called by hand.
void ParticleSystem::pause() { m_paused = true; }

void ParticleSystem::clear() { m_particles.clear(); }

void ParticleSystem::emit(int count) {
    // Particles may be requested before the first play, which is otherwise where the generator
    // gets its seed.
    if (!m_seeded) reseed();
    for (int i = 0; i < count; ++i) emitOne();
}

// Adds one particle, or none at the limit. The order of the draws below is part of what a fixed
// seed reproduces: moving one changes the particles that follow.
void ParticleSystem::emitOne() {
    if (static_cast<int>(m_particles.size()) >= main.maxParticles) return;
    Particle p;
    // Direction: uniform over the cone's cap around local forward.
    Vec3 dir = Vec3::forward();
    Vec3 offset;
    if (shape.enabled) {
        const float cosMax = std::cos(std::clamp(shape.angle, 0.0f, 180.0f) * kDegToRad);
        // Drawing the cosine evenly, not the angle, spreads directions evenly over the cap instead
        // of crowding them at the axis. With an angle of 60 degrees cosMax is 0.5, and a draw of
        // 0.5 gives cosT 0.75, about 41 degrees off the axis.
        const float cosT = 1.0f - m_random.value() * (1.0f - cosMax);
        // Rounding could push the difference just below zero, where sqrt would give NaN.
        const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        const float phi = m_random.value() * 2.0f * 3.14159265358979f;
        dir = Vec3(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
        if (shape.radius > 0.0f) offset = m_random.insideUnitSphere() * shape.radius;
    }
    const float speed = sample(main.startSpeed, m_random);
    if (main.simulationSpace == ParticleSimulationSpace::World) {
        const Object& o = object();
        p.position = o.transformPoint(offset);
        // The velocity takes only the object's rotation, so its scale does not change the speed,
        // while the start point goes through the full transform.
        p.velocity = o.rotation() * dir * speed;
    } else {
        p.position = offset;
        p.velocity = dir * speed;
    }
    p.startLifetime = std::max(0.0f, sample(main.startLifetime, m_random));
    p.remainingLifetime = p.startLifetime;
    p.startSize = sample(main.startSize, m_random);
    p.size = p.startSize;
    p.rotation = sample(main.startRotation, m_random);
    p.startColor = sample(main.startColor, m_random);
    p.color = p.startColor;
    // A particle born without lifetime is dropped here, after its draws have been made.
    if (p.remainingLifetime > kDeathEpsilon) m_particles.push_back(p);
}

void ParticleSystem::simulate(float dt) {
    if (m_paused || dt <= 0.0f) return;
    if (m_particles.empty() && !m_playing) return; // an idle emitter costs nothing
    dt *= main.simulationSpeed;
    Vec3 gravity = Vec3(0.0f, -kGravity * main.gravityModifier, 0.0f);
    // Local particles move in the object's frame, so gravity is turned into that frame to keep
    // pointing down in the world.
    if (main.simulationSpace == ParticleSimulationSpace::Local && !m_particles.empty())
        gravity = object().inverseTransformDirection(gravity);
    for (Particle& p : m_particles) {
        p.remainingLifetime -= dt;
        // Velocity changes before position, so the new speed already counts in this step: from
        // rest with gravityModifier 1 and dt 0.1, velocity becomes -0.981 and the drop is 0.0981.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        const float age = std::clamp(p.normalizedAge(), 0.0f, 1.0f);
        p.color = overLifetime.colorEnabled ? Color::lerp(p.startColor, overLifetime.endColor, age) : p.startColor;
        p.size = overLifetime.sizeEnabled ? p.startSize * (1.0f + (overLifetime.endSizeMultiplier - 1.0f) * age)
                                          : p.startSize;
    }
    // Removed before emission, so the freed places count towards maxParticles in the same step.
    // Particles born below are first moved in the next step.
    std::erase_if(m_particles, [](const Particle& p) { return p.remainingLifetime <= kDeathEpsilon; });

    if (!m_playing) return;
    m_time += dt;
    if (emission.enabled) {
        // Carries fractions between steps: at 10 per second and dt 0.016 the debt grows by 0.16,
        // reaches 1.12 at the seventh step, emits one and keeps 0.12.
        m_emitDebt += std::max(0.0f, emission.rate()) * dt;
        const int n = static_cast<int>(std::floor(m_emitDebt + 1e-4f)); // float steps: 0.1 × 10 is one
        // The tolerance above can round up, which would leave a tiny negative debt. Births refused
        // at the limit are paid off too, so no backlog bursts out later.
        m_emitDebt = std::max(0.0f, m_emitDebt - static_cast<float>(n));
        for (int i = 0; i < n; ++i) emitOne();
        // The burst list can change during play; added entries start as not yet fired.
        m_burstDone.resize(emission.bursts.size(), false);
        for (size_t i = 0; i < emission.bursts.size(); ++i)
            if (!m_burstDone[i] && m_time + 1e-6f >= emission.bursts[i].time) {
                m_burstDone[i] = true;
                for (int k = 0; k < emission.bursts[i].count; ++k) emitOne();
            }
    }
    // With a duration of zero or less the cycle has no end, and each burst fires once per play.
    if (main.duration > 0.0f && m_time >= main.duration) {
        if (main.loop) {
            // Keeps the overshoot, so cycles do not drift: 5.1 s with a duration of 5 continues at
            // 0.1.
            m_time = std::fmod(m_time, main.duration);
            m_burstDone.assign(emission.bursts.size(), false);
        } else {
            // Only emission ends; later steps still move the remaining particles until they die.
            m_playing = false;
        }
    }
}

Bounds ParticleSystem::bounds() const {
    if (m_particles.empty()) return Bounds(object().position(), Vec3::zero());
    const bool local = main.simulationSpace == ParticleSimulationSpace::Local;
    auto world = [&](const Vec3& p) { return local ? object().transformPoint(p) : p; };
    // Starts at a real particle, so the world origin is not drawn into the box.
    Bounds b(world(m_particles[0].position), Vec3::zero());
    for (const Particle& p : m_particles) {
        const Vec3 c = world(p.position);
        const Vec3 half(p.size * 0.5f, p.size * 0.5f, p.size * 0.5f);
        b.encapsulate(c - half);
        b.encapsulate(c + half);
    }
    return b;
}

std::string ParticleSystem::materialName() const {
    const Material* m = material.get();
    return m ? m->name() : std::string();
}

void ParticleSystem::setMaterialName(std::string name) { material = name.empty() ? nullptr : Material::load(name); }

void ParticleSystem::onCreate() {
    if (main.playOnAwake) play();
}

void ParticleSystem::onFrame() { simulate(Time::deltaTime()); }

} // namespace platform

using platform::ParticleBurst;
using platform::ParticleSystem;
using MainModule = platform::ParticleSystem::MainModule;
using EmissionModule = platform::ParticleSystem::EmissionModule;
using ShapeModule = platform::ParticleSystem::ShapeModule;
using OverLifetime = platform::ParticleSystem::OverLifetime;
// Names are listed in the order of the enumerators, so a change to one needs the same change to
// the other.
PLATFORM_REGISTER_ENUM(platform::ParticleSimulationSpace, "Local", "World");
PLATFORM_REGISTER_STRUCT(ParticleBurst) {
    t.field("time", &ParticleBurst::time);
    t.field("count", &ParticleBurst::count);
}
PLATFORM_REGISTER_STRUCT(MainModule) {
    t.field("duration", &MainModule::duration);
    t.field("loop", &MainModule::loop);
    t.field("playOnAwake", &MainModule::playOnAwake);
    t.field("startLifetime", &MainModule::startLifetime);
    t.field("startSpeed", &MainModule::startSpeed);
    t.field("startSize", &MainModule::startSize);
    t.field("startRotation", &MainModule::startRotation);
    t.field("startColor", &MainModule::startColor);
    t.field("gravityModifier", &MainModule::gravityModifier);
    t.field("maxParticles", &MainModule::maxParticles);
    t.field("simulationSpace", &MainModule::simulationSpace);
    t.field("simulationSpeed", &MainModule::simulationSpeed);
}
PLATFORM_REGISTER_STRUCT(EmissionModule) {
    t.field("enabled", &EmissionModule::enabled);
    t.field("rateOverTime", &EmissionModule::rateOverTime);
    t.field("rateOverTimeMultiplier", &EmissionModule::rateOverTimeMultiplier);
    t.field("bursts", &EmissionModule::bursts);
}
PLATFORM_REGISTER_STRUCT(ShapeModule) {
    t.field("enabled", &ShapeModule::enabled);
    t.field("angle", &ShapeModule::angle);
    t.field("radius", &ShapeModule::radius);
}
PLATFORM_REGISTER_STRUCT(OverLifetime) {
    t.field("colorEnabled", &OverLifetime::colorEnabled);
    t.field("endColor", &OverLifetime::endColor);
    t.field("sizeEnabled", &OverLifetime::sizeEnabled);
    t.field("endSizeMultiplier", &OverLifetime::endSizeMultiplier);
}
PLATFORM_REGISTER_COMPONENT(ParticleSystem, platform::Component) {
    t.field("main", &ParticleSystem::main);
    t.field("emission", &ParticleSystem::emission);
    t.field("shape", &ParticleSystem::shape);
    t.field("overLifetime", &ParticleSystem::overLifetime);
    t.field("useAutoRandomSeed", &ParticleSystem::useAutoRandomSeed);
    t.field("randomSeed", &ParticleSystem::randomSeed);
    // Goes through the name accessors, so data holds a resource name rather than the material
    // itself.
    t.property("material", &ParticleSystem::materialName, &ParticleSystem::setMaterialName);
}
