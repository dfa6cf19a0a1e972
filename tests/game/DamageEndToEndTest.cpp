// The demo car driven into a wall at 50 km/h on the real physics: the front
// dents, the front bumper comes loose, the headlamps break; a repair zone
// puts everything back; a stored record loaded after a restart gives the
// same meshes.

#include "GameTest.h"

#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Base/VEKO_Singleton.h"
#include "Manager/VEKO.h"
#include "Others/VEKO_DetachablePart.h"
#include "Others/VEKO_RepairStation.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

#include <memory>
#include <vector>

namespace {

using platform::Object;
using platform::Vec3;

// Copies in local coordinates, so they stay valid after the runtime that held the car is gone and
// can be compared wherever the car stands.
struct Snapshot {
    std::vector<std::vector<Vec3>> meshes;
    std::vector<Vec3> wheels;
};

class DamageEndToEndTest : public game_test::GameTest {
protected:
    // Also used after the restart, so it lays the ground and installs fresh inputs again. Returns
    // null when the spawn fails, for the caller to assert on.
    VEKO_CarController* spawn() {
        ground();
        car = VEKO::SpawnVKO(platform::Resources::loadTemplate("CityHatch"), Vec3(0, 0.2f, 0), platform::Quat::identity(),
                             true, true, true);
        if (!car) return nullptr;
        inputs = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(inputs);
        frames(10);
        return car;
    }
    VEKO_Damage& damage() { return *car->Damage(); }
    VEKO_DetachablePart* part(const std::string& name) {
        Object* o = game_test::BodyPart(car->object(), name);
        return o ? o->getComponent<VEKO_DetachablePart>() : nullptr;
    }
    std::vector<VEKO_Light*> headlamps() {
        std::vector<VEKO_Light*> out;
        if (const VEKO_Lights* lights = car->Lights())
            for (VEKO_Light* l : lights->Headlights()) out.push_back(l);
        return out;
    }
    Snapshot snapshot() {
        Snapshot s;
        // Meshes are kept in meshFilters order; the test compares by index across two spawns of
        // the same template.
        for (const auto& f : damage().meshFilters) s.meshes.push_back(f->sharedMesh()->vertices());
        for (const auto& w : car->AllWheelColliders()) s.wheels.push_back(w->object().localPosition());
        return s;
    }
    // Drives up to 50 km/h, then into a wall set 2 m ahead of the bumper.
    void crash() {
        // An ASSERT in here leaves only crash(), not the test. If 50 km/h is never reached,
        // impactSpeed stays 0 and the caller's range check fails.
        inputs->throttleInput = 1.0f;
        ASSERT_TRUE(runUntil([&] { return car->speed >= 50.0f; }, 20.0f));
        inputs->throttleInput = 0.0f;
        impactSpeed = car->speed;
        Object* wall = runtime->createObject("Wall");
        // 2 m gap, 1.95 m from the car's origin to the bumper and 0.5 m for half the wall's depth
        // put its centre 4.45 m ahead.
        wall->setPosition(car->object().transformPoint(Vec3(0, 1.0f, 2.0f + 1.95f + 0.5f)));
        wall->setRotation(car->object().rotation());
        wall->addComponent<platform::BoxCollider>()->size = Vec3(8, 2, 1);
        ASSERT_TRUE(runUntil([&] { return car->Rigid()->velocity().magnitude() < 1.0f; }, 3.0f));
        frames(5);
    }

    VEKO_CarController* car = nullptr;
    std::shared_ptr<VEKO_Inputs> inputs;
    float impactSpeed = 0.0f;
};

TEST_F(DamageEndToEndTest, AFiftyKilometreCrashIsShownRepairedStoredAndRestored) {
    ASSERT_NE(spawn(), nullptr);
    ASSERT_FALSE(headlamps().empty());
    ASSERT_NE(part("FrontBumper"), nullptr);
    // Taken from the first car, but also the yardstick for the repair of the second one after the
    // restart.
    const Snapshot clean = snapshot();
    ASSERT_FALSE(clean.meshes.empty());

    crash();
    EXPECT_GE(impactSpeed, 50.0f);
    EXPECT_LE(impactSpeed, 56.0f);
    // The body dents at the front, against the hit, and nowhere else.
    const auto& filters = damage().meshFilters;
    Object& root = car->object();
    int dentedFront = 0, movedElsewhere = 0;
    for (size_t m = 0; m < filters.size(); ++m) {
        const Object& frame = filters[m]->object();
        const auto& now = filters[m]->sharedMesh()->vertices();
        for (size_t v = 0; v < now.size(); ++v) {
            // Both positions go through the mesh object's present pose into the car's frame, so a
            // part that hangs or swings is counted only where its vertices moved, and the limit of
            // 1 m ahead means the same for each mesh.
            const Vec3 before = root.inverseTransformPoint(frame.transformPoint(clean.meshes[m][v]));
            const Vec3 after = root.inverseTransformPoint(frame.transformPoint(now[v]));
            if (Vec3::distance(before, after) < 1e-4f) continue;
            // A vertex going from z 1.8 to 1.7 counts as a front dent; one from 0.9 to 0.8, or one
            // pushed forwards, counts as moved elsewhere.
            if (before.z > 1.0f && after.z < before.z) ++dentedFront;
            else ++movedElsewhere;
        }
    }
    EXPECT_GT(dentedFront, 20);
    EXPECT_EQ(movedElsewhere, 0);
    VEKO_DetachablePart* bumper = part("FrontBumper");
    EXPECT_TRUE(bumper->IsLoose() || bumper->broken) << "strength " << bumper->strength;
    for (VEKO_Light* lamp : headlamps()) EXPECT_TRUE(lamp->broken) << lamp->object().name();
    EXPECT_FLOAT_EQ(part("RearBumper")->strength, 100.0f);

    // Stored, and the game restarted.
    damage().Save();
    frames(1); // a background save stores in its continuation
    const Snapshot dented = snapshot();
    std::vector<bool> lampsBroken;
    for (VEKO_Light* lamp : damage().lights) lampsBroken.push_back(lamp->broken);
    // The old runtime must be gone before the next is constructed; a plain assignment would build
    // the new one first. From here filters, root and bumper refer to destroyed objects, so the
    // rest goes through car, which spawn() sets again.
    runtime.reset();
    runtime = std::make_unique<platform::Runtime>();
    ASSERT_NE(spawn(), nullptr);
    // The new car must start out different, or the match after Load() would prove nothing.
    EXPECT_TRUE(snapshot().meshes != dented.meshes);
    damage().Load();
    frames(2);
    EXPECT_TRUE(snapshot().meshes == dented.meshes);

    std::vector<bool> lampsNow;
    for (VEKO_Light* lamp : damage().lights) lampsNow.push_back(lamp->broken);
    EXPECT_EQ(lampsNow, lampsBroken);

    // A repair zone around the car puts it all back.
    Object* zone = runtime->createObject("RepairZone");
    zone->setPosition(car->object().position());
    auto* box = zone->addComponent<platform::BoxCollider>();
    box->size = Vec3(6, 4, 8);
    // A trigger reports the overlap without pushing the car that already stands inside it.
    box->setTrigger(true);
    zone->addComponent<VEKO_RepairStation>();
    // repairNow falls and repaired rises when the repair is done, so both are awaited.
    ASSERT_TRUE(runUntil([&] { return damage().repaired && !damage().repairNow; }, 1.0f));
    frames(1);
    const Snapshot repaired = snapshot();
    for (size_t m = 0; m < repaired.meshes.size(); ++m)
        EXPECT_TRUE(repaired.meshes[m] == clean.meshes[m]) << damage().meshFilters[m]->object().name();
    EXPECT_TRUE(repaired.wheels == clean.wheels);
    for (VEKO_Light* lamp : headlamps()) EXPECT_FALSE(lamp->broken);
    EXPECT_FLOAT_EQ(part("FrontBumper")->strength, 100.0f);
}

} // namespace
