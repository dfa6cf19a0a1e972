#pragma once
// A CPU particle system. While playing it emits rateOverTime ×
// rateOverTimeMultiplier particles per second (when emission is enabled)
// from its object's position, within a cone of shape.angle degrees around the
// object's forward axis, and moves them by their velocity and gravity until
// their lifetime ends. emit(n) bursts n particles at once, playing or not.
// Particles live in world space unless simulationSpace is Local, where they
// are in the object's frame. The system steps in onFrame by the frame time;
// simulate(dt) steps it by hand (tests and previews).
//
// Random starting values come from a generator seeded by randomSeed when
// useAutoRandomSeed is off, so a fixed seed gives the same particles.

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/render/RenderListing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A value fixed (min == max) or drawn uniformly from min..max per particle.
struct MinMaxFloat {
    float min = 0.0f;
    float max = 0.0f;
    MinMaxFloat() = default;
    MinMaxFloat(float constant) : min(constant), max(constant) {}
    MinMaxFloat(float lo, float hi) : min(lo), max(hi) {}
    float constant() const { return max; }
};

struct MinMaxColor {
    Color min = Color::white();
    Color max = Color::white();
    MinMaxColor() = default;
    MinMaxColor(const Color& constant) : min(constant), max(constant) {}
    MinMaxColor(const Color& lo, const Color& hi) : min(lo), max(hi) {}
};

struct ParticleBurst {
    float time = 0.0f; // s after play
    int count = 10;
};

struct Particle {
    Vec3 position;            // m (world, or local for Local space)
    Vec3 velocity;            // m/s
    Color startColor;
    Color color;              // current, after colour over lifetime
    float startSize = 1.0f;   // m
    float size = 1.0f;        // m, current
    float rotation = 0.0f;    // degrees about the view axis
    float startLifetime = 1.0f; // s
    float remainingLifetime = 1.0f; // s
    // 0 at birth, 1 at death.
    float normalizedAge() const { return startLifetime > 0.0f ? 1.0f - remainingLifetime / startLifetime : 1.0f; }
};

enum class ParticleSimulationSpace { Local, World };

class ParticleSystem : public Component {
    PLATFORM_COMPONENT(ParticleSystem)
public:
    // ---- main -----------------------------------------------------------
    struct MainModule {
        float duration = 5.0f;          // s of one cycle
        bool loop = true;
        bool playOnAwake = true;
        MinMaxFloat startLifetime{5.0f}; // s
        MinMaxFloat startSpeed{5.0f};    // m/s
        MinMaxFloat startSize{1.0f};     // m
        MinMaxFloat startRotation{0.0f}; // degrees
        MinMaxColor startColor;
        float gravityModifier = 0.0f;   // multiplies world gravity (9.81 m/s² down)
        int maxParticles = 1000;        // new ones beyond this are not born
        ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
        float simulationSpeed = 1.0f;   // multiplies the step
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;          // particles/s
        float rateOverTimeMultiplier = 1.0f; // scales rateOverTime
        std::vector<ParticleBurst> bursts;   // once per cycle each
        float rate() const { return rateOverTime * rateOverTimeMultiplier; }
    };
    struct ShapeModule {
        bool enabled = true;
        float angle = 25.0f; // degrees, half-angle of the cone around forward
        float radius = 0.0f; // m, spread of the start points around the origin
    };
    struct OverLifetime {
        bool colorEnabled = false;
        Color endColor = Color::white(); // colour at death, blended from the start colour
        bool sizeEnabled = false;
        float endSizeMultiplier = 1.0f;  // size at death / start size
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    OverLifetime overLifetime;
    bool useAutoRandomSeed = true;
    uint32_t randomSeed = 0;
    Ref<Material> material; // drawn with; nullptr: the renderer's default particle material
    // The material by resource name (data: "material": "SmokePuff"); "" for none.
    std::string materialName() const;
    void setMaterialName(std::string name);

    // ---- control ----------------------------------------------------------
    void play();
    // Stops emitting; live particles finish unless clear is set.
    void stop(bool clear = false);
    void pause();
    void clear();
    // Emits count particles now (playing or not).
    void emit(int count);
    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }
    bool isEmitting() const { return m_playing && emission.enabled; }
    // Playing, or particles remain.
    bool isSystemAlive() const { return m_playing || !m_particles.empty(); }

    // ---- state ------------------------------------------------------------
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    const std::vector<Particle>& particles() const { return m_particles; }
    float time() const { return m_time; } // s into the current cycle
    // Advances by dt seconds (the frame step calls this with the frame time).
    void simulate(float dt);
    // World box around the live particles (their size included).
    Bounds bounds() const;

    void onCreate() override;
    void onFrame() override;

protected:
    void onEnable() final { m_listing.join(*this); }
    void onDisable() final { m_listing.leave(); }

private:
    RenderListing m_listing{RenderListing::Kind::ParticleSystem};
    void emitOne();
    void reseed();

    std::vector<Particle> m_particles;
    Random m_random;
    bool m_seeded = false;
    bool m_playing = false;
    bool m_paused = false;
    float m_time = 0.0f;
    float m_emitDebt = 0.0f; // fractional particles owed by the rate
    std::vector<bool> m_burstDone;
};

} // namespace platform
