/*
 * Swaps an intact fence for a set of loose rigid bodies when something hits it hard enough.
 * onCreate freezes and collects the pieces and shows the whole fence; onContactEnter turns a hit
 * into force, point and direction, and Break pays the bonus, plays the sound, swaps the objects
 * and launches the pieces. The isBroken flag makes this one-way, as nothing here clears it.
 */
#include "FenceBroken.h"

#include "Levels/Arcade/LevelsArcade.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

using platform::Rigidbody;
using platform::Vec3;

void FenceBroken::onCreate() {
    levelsArcade = platform::Runtime::current().findFirstOfType<LevelsArcade>();
    fenceCollider = object().getComponent<platform::Collider>();
    pieces.clear();
    if (platform::Object* broken = fenceBroken.get())
        for (Rigidbody* piece : broken->getComponentsInChildren<Rigidbody>(true)) {
            // Kinematic, weightless and at rest, the pieces keep their places until Break hands
            // them over to the physics.
            piece->setKinematic(true);
            piece->setUseGravity(false);
            piece->setVelocity(Vec3::zero());
            piece->setAngularVelocity(Vec3::zero());
            pieces.emplace_back(piece);
        }
    if (platform::Collider* collider = fenceCollider.get()) collider->setEnabled(true);
    if (platform::Object* intact = fenceIntact.get()) intact->setActive(true);
    if (platform::Object* broken = fenceBroken.get()) broken->setActive(false);
}

void FenceBroken::onContactEnter(const platform::Collision& collision) {
    if (isBroken) return;
    const float impulse = collision.impulse.magnitude();
    if (impulse < breakThreshold) return;
    // A collision without contact points falls back to the fence's own position as the blast
    // centre.
    const Vec3 point = collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
    const float speed = collision.relativeVelocity.magnitude();
    // Dividing by the speed gives a unit vector. At almost no speed the direction stays zero
    // instead, which makes the directional push in Break zero as well.
    const Vec3 direction = speed > kMinDirectionLength ? collision.relativeVelocity / speed : Vec3::zero();
    // With the default values a hit right at the threshold gives 7000 × 0.07 = 490 N·s of break
    // force.
    Break(impulse * forceMultiplier, point, direction);
}

void FenceBroken::Break(float force, const Vec3& point, const Vec3& direction) {
    // Checked here too because Break is public and can be called without a contact; a second call
    // would pay the reward again.
    if (isBroken) return;
    isBroken = true;
    lastBreakForce = force;
    if (LevelsArcade* level = levelsArcade.get()) level->AddBonus(reward);
    if (platform::AudioSource* source = audioSource.get())
        if (platform::AudioClip* clip = breakSound.get()) source->playOneShot(*clip);
    if (platform::Collider* collider = fenceCollider.get()) collider->setEnabled(false);
    if (platform::Object* intact = fenceIntact.get()) intact->setActive(false);
    if (platform::Object* broken = fenceBroken.get()) broken->setActive(true);
    for (const platform::Ref<Rigidbody>& ref : pieces) {
        Rigidbody* piece = ref.get();
        if (!piece) continue;
        // The piece has to be dynamic before the impulses below, since a kinematic body does not
        // respond to forces.
        piece->setKinematic(false);
        piece->setUseGravity(true);
        piece->addExplosionForce(force, point, explosionRadius, upwardModifier, platform::ForceMode::Impulse);
        // For a force of 490 and the default share of 0.7 this is a push of 343 N·s along the hit.
        piece->addForce(direction * (force * directionalForce), platform::ForceMode::Impulse);
        piece->addTorque(m_random.insideUnitSphere() * (force * torqueMultiplier), platform::ForceMode::Impulse);
    }
}

PLATFORM_REGISTER_COMPONENT(FenceBroken, platform::Component) {
    t.field("fenceIntact", &FenceBroken::fenceIntact);
    t.field("fenceBroken", &FenceBroken::fenceBroken);
    t.field("reward", &FenceBroken::reward);
    t.field("audioSource", &FenceBroken::audioSource);
    t.field("breakSound", &FenceBroken::breakSound);
    t.field("breakThreshold", &FenceBroken::breakThreshold);
    t.field("explosionRadius", &FenceBroken::explosionRadius);
    t.field("upwardModifier", &FenceBroken::upwardModifier);
    t.field("forceMultiplier", &FenceBroken::forceMultiplier);
    t.field("directionalForce", &FenceBroken::directionalForce);
    t.field("torqueMultiplier", &FenceBroken::torqueMultiplier);
}
