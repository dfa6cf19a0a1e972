/*
 * Runs the car's sparks and tyre smoke from emitters created once at start. Collision callbacks
 * take idle emitters from two pools, one for impact bursts and one for scratches, and move them to
 * the contact points. The frame step drives the emitters tied to wheels: rim sparks for deflated
 * wheels, and a row of ground emitters per wheel while it skids. Wheel sparks are matched to
 * wheels by index, and ground emitters to the ground table by index, so empty entries are kept in
 * both. Disabling the module silences all of them.
 */
#include "Vehicle/VEKO_Particles.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"
#include "Vehicle/VEKO_WheelSlipParticles.h"
#include "Data Assets/VEKO_GroundMaterials.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

using platform::ParticleSystem;

namespace {

void emitting(ParticleSystem& p, bool on) { p.emission.enabled = on; }

// Moves an idle emitter to point and starts it at rate multiplier rate.
void fire(ParticleSystem& p, const platform::Vec3& point, float rate) {
    p.object().setPosition(point);
    emitting(p, true);
    p.emission.rateOverTimeMultiplier = rate;
    p.play();
}

} // namespace

// ---- wheel rows -----------------------------------------------------------------

void VEKO_Particles::WheelParticles::EnableParticleByIndex(int groundIndex, float slip, float tyreTemperature) {
    // Clearing this lets onFrame call DisableParticles once when the skid ends.
    stopped = false;
    // Heat runs from 0 at kColdTyre to 1 once kTyreHeatRange above it. A tyre halfway up that
    // range with a slip of 0.6 emits with 0.5 * 0.6 = 0.3.
    const float heat = std::clamp((tyreTemperature - kColdTyre) / kTyreHeatRange, 0.0f, 1.0f);
    const float amount = heat * slip;
    // The whole row is visited so that the emitter of the ground just left is turned off as the
    // new one starts. An index outside the row turns them all off.
    for (size_t i = 0; i < allWheelParticles.size(); ++i) {
        VEKO_WheelSlipParticles* emitter = allWheelParticles[i].get();
        if (!emitter) continue;
        // Cold tyres make no smoke, not the emitter's least rate.
        if (static_cast<int>(i) == groundIndex)
            emitter->Emit(amount > 0.0f, amount);
        else
            emitter->Emit(false, 0.0f);
    }
}

void VEKO_Particles::WheelParticles::DisableParticles() {
    for (const auto& ref : allWheelParticles)
        if (VEKO_WheelSlipParticles* emitter = ref.get()) emitter->Emit(false);
    // onFrame checks this flag and does not send the same stop on each frame without a skid.
    stopped = true;
}

// ---- pools ------------------------------------------------------------------------

ParticleSystem* VEKO_Particles::MakeEmitter(const platform::Object& prototype, platform::Object& parent) {
    platform::Object* made = platform::instantiate(prototype, parent.position(), platform::Quat::identity(), nullptr);
    if (!made) return nullptr;
    made->setParent(&parent, true);
    ParticleSystem* p = made->getComponentInChildren<ParticleSystem>(true);
    if (!p) {
        platform::Log::warning("VEKO_Particles: template '" + prototype.name() + "' has no ParticleSystem");
        return nullptr;
    }
    // New emitters stay silent until fire or the rim spark step turns their emission on.
    emitting(*p, false);
    return p;
}

void VEKO_Particles::OnStart() {
    VEKO_Component::OnStart();
    VEKO_CarController* car = CarController();
    if (!car) return;
    // A negative setting gives empty pools. The same size serves both the contact and the scratch
    // pool, and each pool is filled only while empty, so a second start adds no duplicates.
    const int pool = std::max(0, maximumContactSparkle);
    if (const platform::Object* t = contactSparklePrefab.get(); t && contactSparkeList.empty())
        for (int i = 0; i < pool; ++i) contactSparkeList.emplace_back(MakeEmitter(*t, object()));
    if (const platform::Object* t = scratchSparklePrefab.get(); t && scratchSparkeList.empty())
        for (int i = 0; i < pool; ++i) scratchSparkeList.emplace_back(MakeEmitter(*t, object()));
    // A missing wheel or a failed emitter still takes an entry, because onFrame pairs entry i with
    // the car's wheel i.
    if (const platform::Object* t = wheelSparklePrefab.get(); t && wheelSparkleList.empty())
        for (const auto& wheel : car->AllWheelColliders())
            wheelSparkleList.emplace_back(wheel ? MakeEmitter(*t, wheel->object()) : nullptr);
    if (wheelParticles.empty()) CreateWheelParticles();
}

// Needs a car: it is used without a check here, and OnStart has already returned if there is none.
void VEKO_Particles::CreateWheelParticles() {
    VEKO_CarController* car = CarController();
    const VEKO_GroundMaterials* ground = VEKOGroundMaterials();
    for (const auto& ref : car->AllWheelColliders()) {
        VEKO_WheelCollider* wheel = ref.get();
        if (!wheel) continue;
        WheelParticles row;
        row.wheelCollider = wheel;
        // Without a ground table the wheel still gets a row, only with no emitters in it.
        if (ground)
            for (const GroundMaterialFrictions& friction : ground->frictions) {
                VEKO_WheelSlipParticles* emitter = nullptr;
                if (const platform::Object* t = friction.groundParticles.get()) {
                    platform::Object* made = platform::instantiate(*t, &wheel->object());
                    if (made) {
                        made->setLocalPosition(platform::Vec3::zero());
                        made->setLocalRotation(platform::Quat::identity());
                        if (ParticleSystem* p = made->getComponent<ParticleSystem>()) emitting(*p, false);
                        emitter = made->getComponent<VEKO_WheelSlipParticles>();
                    }
                }
                // A row without a template (or emitter) keeps its slot, so indices match the table.
                row.allWheelParticles.emplace_back(emitter);
            }
        wheelParticles.push_back(std::move(row));
    }
}

// ---- contacts -----------------------------------------------------------------------

void VEKO_Particles::OnCollision(const platform::Collision& collision) {
    // The enabled check matters because VEKO_Lod switches this module off for distant cars, and a
    // collision passed on then must not start sparks.
    if (!enabled() || collision.contacts.empty()) return;
    if (collision.relativeVelocity.magnitude() < kMinBurstSpeed) return;
    for (const auto& ref : contactSparkeList) {
        ParticleSystem* p = ref.get();
        // Emitters still playing are left to finish. If the whole pool is busy, this collision
        // makes no burst.
        if (!p || p->isPlaying()) continue;
        // Only the first contact point is used, and a harder hit gives a proportionally higher
        // rate.
        fire(*p, collision.contacts.front().point, collision.impulse.magnitude() / kImpulsePerRate);
        return; // one burst per collision
    }
}

void VEKO_Particles::OnContactStay(const platform::Collision& collision) {
    if (!enabled() || collision.contacts.empty()) return;
    const float speed = collision.relativeVelocity.magnitude();
    if (speed < kMinScratchSpeed) return;
    // A collision that names no object is filtered as layer 0.
    const int layer = collision.object ? collision.object->layer() : 0;
    // The range test must come before the shift, since shifting a 32-bit value by 32 or more is
    // undefined. Layer 3, for example, tests bit value 8 of collisionFilter.
    if (layer < 0 || layer >= 32 || (collisionFilter & (1u << layer)) == 0) return;
    // Contact i uses emitter i, so with 6 contacts and a pool of 5 the last contact makes no
    // sparks. An emitter still playing stays where it was fired.
    const size_t n = std::min(collision.contacts.size(), scratchSparkeList.size());
    for (size_t i = 0; i < n; ++i) {
        ParticleSystem* p = scratchSparkeList[i].get();
        if (p && !p->isPlaying()) fire(*p, collision.contacts[i].point, speed);
    }
}

void VEKO_Particles::OnContactExit(const platform::Collision& /*collision*/) {
    if (!enabled()) return;
    // Stops the whole scratch pool, whichever body parted. If another body is still scraping,
    // OnContactStay fires the emitters again once they are idle.
    for (const auto& ref : scratchSparkeList)
        if (ParticleSystem* p = ref.get()) {
            emitting(*p, true);
            p->stop();
        }
}

// ---- every frame ----------------------------------------------------------------------

void VEKO_Particles::onFrame() {
    VEKO_CarController* car = CarController();
    if (!car) return;
    // The two lists may differ in length if the car's wheels changed after start, so the loop
    // below stops at the shorter one.
    const auto& wheels = car->AllWheelColliders();
    // Emitters this module switched off stay off: only a change is written.
    m_rimSparksOn.resize(wheelSparkleList.size(), 2); // 2: not written yet
    for (size_t i = 0; i < wheelSparkleList.size() && i < wheels.size(); ++i) {
        VEKO_WheelCollider* wheel = wheels[i].get();
        // PhysicsWheelEnabled is tested before the physics wheel is read for its rpm, so keep this
        // order. The absolute value lets a flat tyre spark when rolling backwards too.
        const bool on = wheel && wheel->deflated && wheel->PhysicsWheelEnabled() &&
                        std::abs(wheel->WheelCollider()->rpm()) >= kMinRimSparkRPM;
        // State 0 means already switched off. The initial 2 gets past this test, so an emitter is
        // written once even if its wheel never sparks.
        if (!on && m_rimSparksOn[i] == 0) continue;
        ParticleSystem* sparks = wheelSparkleList[i].get();
        if (!sparks) continue;
        emitting(*sparks, on);
        m_rimSparksOn[i] = on ? 1 : 0;
        if (on && !sparks->isPlaying()) sparks->play();
    }
    for (WheelParticles& row : wheelParticles) {
        VEKO_WheelCollider* wheel = row.wheelCollider.get();
        // While the skid lasts the row is updated on each frame, so the smoke follows changes in
        // ground, slip and temperature.
        if (wheel && wheel->isSkidding && wheel->PhysicsWheelEnabled())
            row.EnableParticleByIndex(wheel->groundIndex, wheel->TotalSlip(), wheel->totalWheelTemp);
        else if (!row.stopped)
            row.DisableParticles();
    }
}

void VEKO_Particles::OnDisabled() {
    VEKO_Component::OnDisabled();
    for (auto* list : {&contactSparkeList, &scratchSparkeList, &wheelSparkleList})
        for (const auto& ref : *list)
            if (ParticleSystem* p = ref.get()) emitting(*p, false);
    // Records the rim sparks as already off, matching the emission just cleared. After enabling
    // again, a wheel that still qualifies passes the test in onFrame and restarts its sparks.
    std::fill(m_rimSparksOn.begin(), m_rimSparksOn.end(), uint8_t{0});
    for (WheelParticles& row : wheelParticles) row.DisableParticles();
}

// Only the settings are registered; the pools and wheel rows are built from them in OnStart.
PLATFORM_REGISTER_COMPONENT(VEKO_Particles, VEKO_Component) {
    t.field("contactSparklePrefab", &VEKO_Particles::contactSparklePrefab);
    t.field("scratchSparklePrefab", &VEKO_Particles::scratchSparklePrefab);
    t.field("wheelSparklePrefab", &VEKO_Particles::wheelSparklePrefab);
    t.field("collisionFilter", &VEKO_Particles::collisionFilter);
    t.field("maximumContactSparkle", &VEKO_Particles::maximumContactSparkle);
}
