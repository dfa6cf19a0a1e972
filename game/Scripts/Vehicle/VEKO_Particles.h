#pragma once
// Contact and wheel particles of the car: a burst of sparks where a
// collision starts (relative speed 5 m/s or more), scratch sparks at each
// contact point while the body slides along something (2 m/s or more, on
// the layers of collisionFilter), rim sparks from a flat tyre still turning
// at 250 RPM or more, and per-wheel tyre smoke chosen by the ground under
// the wheel, growing with slip and with tyre heat from 20 to 125 °C.
//
// Every emitter is made once at first start and reused: a collision only
// moves and restarts an idle pooled one, and when all are playing there is
// no burst. Disabling the module switches every emitter's emission off, so
// a far car (level of detail) stops smoking; live particles fade out.

#include "Base/VEKO_Component.h"

#include <cstdint>
#include <vector>

namespace platform {
class Object;
class ParticleSystem;
struct Collision;
} // namespace platform

class VEKO_WheelCollider;
class VEKO_WheelSlipParticles;

class VEKO_Particles : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Particles)
public:
    static constexpr float kMinBurstSpeed = 5.0f;      // m/s relative, for contact sparks
    static constexpr float kMinScratchSpeed = 2.0f;    // m/s relative, for scratch sparks
    static constexpr float kImpulsePerRate = 500.0f;   // N·s of impulse per unit of burst rate multiplier
    static constexpr float kMinRimSparkRPM = 250.0f;   // RPM of a flat tyre that throws sparks
    static constexpr float kColdTyre = 20.0f;          // °C: no smoke at or below
    static constexpr float kTyreHeatRange = 105.0f;    // °C from cold to full smoke

    // One wheel's ground emitters, one per row of the ground-materials
    // friction table, in table order.
    struct WheelParticles {
        platform::Ref<VEKO_WheelCollider> wheelCollider;
        std::vector<platform::Ref<VEKO_WheelSlipParticles>> allWheelParticles;
        // Emitter groundIndex smokes by clamp((T - 20) / 105, 0, 1) × slip; the others stop.
        void EnableParticleByIndex(int groundIndex, float slip, float tyreTemperature);
        void DisableParticles();
        bool stopped = false; // every emitter of the row off since the last DisableParticles
    };

    // Forwarded by the car: contact start, ongoing contact and contact end.
    void OnCollision(const platform::Collision& collision);
    void OnContactStay(const platform::Collision& collision);
    void OnContactExit(const platform::Collision& collision);

    platform::Ref<platform::Object> contactSparklePrefab; // templates
    platform::Ref<platform::Object> scratchSparklePrefab;
    platform::Ref<platform::Object> wheelSparklePrefab;
    uint32_t collisionFilter = 0xFFFFFFFFu; // layer bits that make scratch sparks
    int maximumContactSparkle = 5;          // size of the contact pool and of the scratch pool
    std::vector<platform::Ref<platform::ParticleSystem>> contactSparkeList;
    std::vector<platform::Ref<platform::ParticleSystem>> scratchSparkeList;
    std::vector<platform::Ref<platform::ParticleSystem>> wheelSparkleList; // one per wheel
    std::vector<WheelParticles> wheelParticles;                            // one per wheel

protected:
    void OnStart() override;
    void OnDisabled() override;
    void onFrame() override;

private:
    // Instantiates prototype at position, keeps its world pose under parent,
    // and returns its particle system with emission off (none without one).
    platform::ParticleSystem* MakeEmitter(const platform::Object& prototype, platform::Object& parent);
    void CreateWheelParticles();

    std::vector<uint8_t> m_rimSparksOn; // per wheel: emission as last written (2: not yet)
};
