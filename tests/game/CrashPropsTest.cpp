#include "DamageTestSupport.h"

#include "Others/VEKO_CrashHammer.h"
#include "Others/VEKO_CrashPress.h"
#include "Others/VEKO_CrashShredder.h"
#include "Others/VEKO_Prop.h"
#include "Others/VEKO_RepairStation.h"
#include "Others/VEKO_SpikeStrip.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"

namespace {

using damage_test::DamageTest;
using platform::Vec3;

// Puts the roadside props and crash machines next to a damageable car or on their own, and checks
// their effect on damage, wheels, lifetime and motion. Trigger and contact callbacks are mostly
// called by hand with a chosen collider or impulse, so the outcome doesn't depend on a simulated
// collision. Frames then run the start-up code, the timers and the repair or motor work that
// follows. The car tests call built() before they add the car's collider.
class CrashPropsTest : public DamageTest {
protected:
    // Adds a box to the car's own object, so that a callback given this collider can find its way
    // to the car.
    platform::Collider* carCollider() {
        auto* box = car->object().addComponent<platform::BoxCollider>();
        box->size = Vec3(2, 1, 4);
        return box;
    }
};

TEST_F(CrashPropsTest, TheRepairStationAsksTheCarEnteringItForARepair) {
    built();
    platform::Collider* body = carCollider();
    hit(7500.0f * 4, Vec3(0, 0.5f, 2.0f));
    frames(1);
    auto* station = runtime->createObject("Station")->addComponent<VEKO_RepairStation>();
    platform::Object* stranger = runtime->createObject("Crate");
    // The crate has no damage component to ask, so the request flag has to stay down.
    station->onTriggerEnter(*stranger->addComponent<platform::BoxCollider>());
    EXPECT_FALSE(damage->repairNow);
    station->onTriggerEnter(*body);
    // Entering only raises the request. The repair itself happens in the next frame, which is why
    // the vertices are compared after it.
    EXPECT_TRUE(damage->repairNow);
    frames(1);
    EXPECT_TRUE(damage->repaired);
    EXPECT_EQ(bodyVerts(), damage->originalMeshData[0].meshVerts);
}

TEST_F(CrashPropsTest, TheSpikeStripFlattensOnlyTheWheelsInsideItAndCancelsARepair) {
    built();
    platform::Collider* body = carCollider();
    platform::Object* strip = runtime->createObject("Strip");
    strip->setPosition(Vec3(0, 0, 1.4f)); // across the front axle
    strip->addComponent<platform::BoxCollider>()->size = Vec3(3, 1.2f, 0.5f); // holds the hanging wheels' centres
    auto* spikes = strip->addComponent<VEKO_SpikeStrip>();
    frames(1);
    // The strip turned its own box into a trigger during its first frame; the test never set that.
    EXPECT_TRUE(strip->getComponent<platform::BoxCollider>()->isTrigger());
    // Sets up a repair in progress, so that the spikes have something to cancel.
    damage->repairNow = true;
    damage->repaired = false;
    spikes->onTriggerStay(*body);
    const auto& wheels = car->AllWheelColliders();
    // The box spans z from 1.15 to 1.65, which takes in the front wheels only, so a wheel must be
    // flat exactly when its z is positive.
    for (const auto& w : wheels) EXPECT_EQ(w->deflated, w->object().position().z > 0) << w->object().name();
    EXPECT_FALSE(damage->repairNow);
    EXPECT_TRUE(damage->deformingNow);

    // Disabled, it does nothing.
    for (const auto& w : wheels) w->Inflate();
    spikes->setEnabled(false);
    spikes->onTriggerStay(*body);
    for (const auto& w : wheels) EXPECT_FALSE(w->deflated);
}

TEST_F(CrashPropsTest, APropHitWithAHundredVanishesThreeSecondsLaterAndNinetyNineStays) {
    // The two impulses sit on either side of the limit, and 100 itself counts as a hit.
    for (float impulse : {99.0f, 100.0f}) {
        platform::Object* cone = runtime->createObject("Cone");
        cone->addComponent<platform::Rigidbody>();
        platform::Object* shape = child(*cone, "Shape");
        auto* box = shape->addComponent<platform::BoxCollider>();
        auto* prop = cone->addComponent<VEKO_Prop>();
        frames(1);
        const int wheelLayer = platform::Layers::nameToLayer("VEKO_WheelCollider");
        // An unknown layer name gives -1, and shifting by a negative count below would be
        // undefined.
        ASSERT_GE(wheelLayer, 0);
        // The box is on a child object, so this also shows that the exclusion reaches the shapes
        // below the prop.
        EXPECT_NE(box->excludeLayers & (1u << wheelLayer), 0u);
        EXPECT_EQ(cone->layer(), platform::Layers::nameToLayer("VEKO_Prop"));
        platform::Collision collision;
        collision.impulse = Vec3(0, 0, impulse);
        prop->onContactEnter(collision);
        // The reference turns false once the object is destroyed, where the raw pointer would
        // dangle.
        platform::Ref<platform::Object> ref(cone);
        frames(145); // 2.9 s
        EXPECT_TRUE(ref) << impulse;
        // Ten more frames of 0.02 s bring the total to 3.1 s, just past the delay of three
        // seconds.
        frames(10);
        EXPECT_EQ(static_cast<bool>(ref), impulse < 100.0f) << impulse;
        // The cone hit with 99 is still there and is removed before the next round.
        if (ref) runtime->destroyImmediate(cone);
    }
}

TEST_F(CrashPropsTest, TheShredderNeverSpinsPastFiveRadiansPerSecond) {
    platform::Object* drum = runtime->createObject("Shredder");
    drum->setPosition(Vec3(0, 5, 0));
    auto* body = drum->addComponent<platform::Rigidbody>();
    body->setUseGravity(false);
    drum->addComponent<platform::BoxCollider>()->size = Vec3(2, 0.5f, 0.5f);
    auto* joint = drum->addComponent<platform::ConfigurableJoint>();
    // Locking the three linear axes leaves the drum free to turn but not to move away.
    joint->xMotion = joint->yMotion = joint->zMotion = platform::ConfigurableJointMotion::Locked;
    auto* shredder = drum->addComponent<VEKO_CrashShredder>();
    shredder->force = 50.0f;
    float fastest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        frames(1);
        // Keeps the peak of 100 frames, since a short overshoot would not show in the final speed.
        fastest = std::max(fastest, body->angularVelocity().magnitude());
    }
    // The lower bound proves that the motor really drives the drum close to its limit; a drum at
    // rest would pass the upper bound alone.
    EXPECT_GT(fastest, 4.5f);
    EXPECT_LE(fastest, 5.0f + 1e-3f);
    EXPECT_NE(runtime->findByName("Hinge_Shredder"), nullptr);
    EXPECT_LT(Vec3::distance(drum->position(), Vec3(0, 5, 0)), 0.05f); // held on its hinge
}

TEST_F(CrashPropsTest, AMachineWithoutAJointSaysSoAndOnlyTheHammerStops) {
    platform::Object* press = runtime->createObject("Press");
    press->addComponent<platform::Rigidbody>()->setUseGravity(false);
    auto* pressPart = press->addComponent<VEKO_CrashPress>();
    platform::Object* hammer = runtime->createObject("Hammer");
    hammer->addComponent<platform::Rigidbody>()->setUseGravity(false);
    auto* hammerPart = hammer->addComponent<VEKO_CrashHammer>();
    frames(1);
    EXPECT_TRUE(pressPart->enabled());
    EXPECT_FALSE(hammerPart->enabled());
    size_t notes = 0;
    for (const auto& e : log.entries())
        if (e.level == platform::LogLevel::Info && e.message.find("Configurable Joint not found") != std::string::npos) ++notes;
    // One note from each machine.
    EXPECT_EQ(notes, 2u);
    frames(50);
    // With gravity off, any speed must come from the press, which keeps pushing without a joint.
    EXPECT_GT(press->getComponent<platform::Rigidbody>()->velocity().magnitude(), 0.01f); // pushed
}

} // namespace
