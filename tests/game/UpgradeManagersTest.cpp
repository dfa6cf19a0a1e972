// The upgrade managers below a car's customiser, on the authored CityHatch:
// performance levels from the authored values, suspension tuning, light
// bars, decals, neon, replacement wheels and paint, stored values put back
// in range on load, and remote copies that never write the store.

#include "GameTest.h"

#include "Manager/VEKO.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_CustomizationManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_DecalManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_NeonManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_RimManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SirenManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SpoilerManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_UpgradeManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_WheelManager.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_WheelSlipParticles.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/physics/Collider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/MeshRenderer.h"

using namespace platform;

namespace {

using Slot = VEKO_UpgradeComponent::Slot;

// Each test gets a newly spawned CityHatch and works on it through its customiser. A test that
// needs extra managers, or wants a record in force from the beginning, sets them up before
// start(); the others start the car first and then call the managers. Results are checked in up to
// three places that can disagree: the live car parts, the customiser's loadout in memory, and the
// JSON kept in the key-value store under "CityHatch". Load() brings the stored record into the
// loadout and Initialize() hands the loadout to the managers, so a test that changes the store
// after start() calls both, in that order.
class UpgradeManagersTest : public game_test::GameTest {
protected:
    // Leaves the car spawned but not ticked, so a test can still add managers or store a record
    // before the first start. A failed ASSERT here ends the set-up, and GoogleTest then skips the
    // test body, so tests use car and customizer without checking them again.
    void SetUp() override {
        GameTest::SetUp();
        ground();
        car = VEKO::SpawnVKO(Resources::loadTemplate("CityHatch"), Vec3(0, 0.6f, 0), Quat::identity(), false, false,
                             false);
        ASSERT_NE(car, nullptr);
        customizer = car->Customizer();
        ASSERT_NE(customizer, nullptr);
    }
    // The first start applies the loadout; managers added by a test come before it.
    void start() {
        runtime->tick(0.02f);
        runtime->tick(0.02f);
    }
    template <class T>
    T* manager(Slot slot) {
        // Gives null both for an empty slot and for a manager of another type, so a wrong T shows
        // up as a failed ASSERT_NE instead of a bad cast.
        return dynamic_cast<T*>(customizer->Manager(slot));
    }
    // Parses the store afresh on every call, so it shows what was really written and not what the
    // loadout in memory holds. The result is an optional: dereference it directly only where a
    // save must have happened, and check has_value() first where that is itself in question.
    std::optional<VEKO_CustomizationLoadout> stored() {
        return VEKO_CustomizationLoadout::FromJson(KeyValueStore::current().getString("CityHatch"));
    }
    // A child object of the customiser carrying a new component.
    template <class T>
    T* addBelowCustomizer(const std::string& name) {
        Object* o = runtime->createObject(name);
        o->setParent(&customizer->object(), false);
        return o->addComponent<T>();
    }

    VEKO_CarController* car = nullptr;
    VEKO_Customizer* customizer = nullptr;
};

// The full engine bonus is 15 percent, so each level adds 3 percent of the authored torque: from
// 200, level 3 gives 200 + 3 * 6 = 218 and level 5 gives 230.
TEST_F(UpgradeManagersTest, EachLevelAddsAFifthOfTheBonusToTheAuthoredValue) {
    start();
    auto* upgrades = manager<VEKO_VehicleUpgrade_UpgradeManager>(Slot::Upgrade);
    ASSERT_NE(upgrades, nullptr);
    VEKO_Engine* engine = car->Engine();
    struct Case {
        int level;
        float torque; // N·m from 200
    };
    // The item captured the authored torque already; a fresh one starts from 200.
    upgrades->Engine()->Restore();
    // The order matters: the old item has to be gone and 200 in place before the next Engine()
    // call, because the item made then takes the engine's torque at that moment as its authored
    // value. Setting 200 under the old item would leave the levels counting from the earlier
    // torque.
    runtime->destroyImmediate(&upgrades->engine->object());
    upgrades->engine = nullptr;
    engine->maximumTorqueAsNM = 200.0f;
    // The last case steps down from 5 to 3 and must land on 218 again, which only works if each
    // level is computed from the authored torque and not from the torque already applied.
    for (const Case c : {Case{0, 200}, {1, 206}, {2, 212}, {3, 218}, {4, 224}, {5, 230}, {3, 218}}) {
        upgrades->Engine()->SetLevel(c.level);
        upgrades->Engine()->UpdateStats();
        upgrades->Engine()->UpdateStats(); // applying twice never compounds
        EXPECT_NEAR(engine->maximumTorqueAsNM, c.torque, 1e-3f) << c.level;
    }
}

// Level five adds 20 percent to both axles, 5000 to 6000 and 3000 to 3600, so the front to rear
// ratio of 5 to 3 is unchanged. Top speed gains 10 percent, 200 to 220.
TEST_F(UpgradeManagersTest, BrakeAndSpeedLevelFiveKeepTheBrakeBalanceAndTheFinalDriveFollows) {
    start();
    auto* upgrades = manager<VEKO_VehicleUpgrade_UpgradeManager>(Slot::Upgrade);
    ASSERT_NE(upgrades, nullptr);
    upgrades->Restore();
    // Both items are cast to Component so that one list can hold the two types; const auto* then
    // adds a const that has to be cast away again to destroy the objects. With them gone, the
    // values set below become the authored ones for the items made by the first upgrade calls.
    for (const auto* item : {static_cast<Component*>(upgrades->brake.get()), static_cast<Component*>(upgrades->speed.get())})
        runtime->destroyImmediate(&const_cast<Component*>(item)->object());
    car->FrontAxle()->maxBrakeTorque = 5000.0f;
    car->RearAxle()->maxBrakeTorque = 3000.0f;
    car->Engine()->maximumSpeed = 200.0f;
    car->Engine()->UpdateMaximumSpeed();
    // Read only after UpdateMaximumSpeed(), so the baseline belongs to a top speed of 200 and the
    // later comparison measures the upgrade alone. If the ratio falls in proportion to the speed,
    // it ends near 200 / 220 = 0.91 of this, clear of the 0.95 bound.
    const float driveBefore = car->Differentials().front()->finalDriveRatio;
    for (int i = 0; i < 5; ++i) {
        upgrades->UpgradeBrake();
        upgrades->UpgradeSpeed();
    }
    EXPECT_NEAR(car->FrontAxle()->maxBrakeTorque, 6000.0f, 1e-2f);
    EXPECT_NEAR(car->RearAxle()->maxBrakeTorque, 3600.0f, 1e-2f); // the balance stays
    EXPECT_NEAR(car->Engine()->maximumSpeed, 220.0f, 1e-3f);
    // A higher top speed means a longer (numerically smaller) final drive.
    EXPECT_LT(car->Differentials().front()->finalDriveRatio, driveBefore * 0.95f);
    EXPECT_EQ(stored()->brakeLevel, 5);
    EXPECT_EQ(stored()->speedLevel, 5);
}

TEST_F(UpgradeManagersTest, AtLevelFiveAnUpgradeChangesAndSavesNothing) {
    start();
    auto* upgrades = manager<VEKO_VehicleUpgrade_UpgradeManager>(Slot::Upgrade);
    for (int i = 0; i < 5; ++i) upgrades->UpgradeEngine();
    const float torque = car->Engine()->maximumTorqueAsNM;
    // Removing the key after the fifth upgrade makes any later save visible: the key would come
    // back. Comparing the stored text instead would miss a save that wrote the same values again.
    KeyValueStore::current().deleteKey("CityHatch");
    upgrades->UpgradeEngine();
    EXPECT_EQ(upgrades->EngineLevel(), 5);
    EXPECT_EQ(car->Engine()->maximumTorqueAsNM, torque);
    EXPECT_FALSE(KeyValueStore::current().hasKey("CityHatch"));
}

TEST_F(UpgradeManagersTest, SuspensionSettersClampAndStoreWhatTheyApply) {
    start();
    auto* tuning = manager<VEKO_VehicleUpgrade_CustomizationManager>(Slot::Customization);
    ASSERT_NE(tuning, nullptr);
    VEKO_Axle* front = car->FrontAxle();
    struct Case {
        float asked, applied; // m
    };
    // A distance of 0.01 or less is replaced by 0.05, not raised to 0.01, while 0.011 just above
    // it is kept as asked. The store must hold the applied distance, so asking for 0 stores 0.05.
    for (const Case c : {Case{0.01f, 0.05f}, {0.0f, 0.05f}, {0.011f, 0.011f}, {0.3f, 0.3f}}) {
        tuning->SetFrontSuspensionsDistances(c.asked);
        for (VEKO_WheelCollider* w : {front->leftWheelCollider.get(), front->rightWheelCollider.get()})
            EXPECT_FLOAT_EQ(w->WheelCollider()->suspensionDistance, c.applied) << c.asked;
        EXPECT_FLOAT_EQ(stored()->customizationData.suspensionDistanceFront, c.applied) << c.asked;
    }
    tuning->SetRearSuspensionsTargetPos(1.7f); // ride height beyond 1 is 1: the spring target 0
    EXPECT_FLOAT_EQ(car->RearAxle()->leftWheelCollider->WheelCollider()->suspensionSpring.targetPosition, 0.0f);
    EXPECT_FLOAT_EQ(customizer->GetLoadout().customizationData.suspensionTargetRear, 1.0f);
}

TEST_F(UpgradeManagersTest, AStoredRideHeightIsTheInverseOfTheSpringTarget) {
    start();
    VEKO_CustomizationLoadout l;
    l.customizationData.initialized = true;
    l.customizationData.suspensionTargetFront = 0.3f;
    // The car has already started, so the new record has to be brought in by hand: stored, loaded
    // into the loadout, then handed to the managers. A ride height of 0.3 becomes a spring target
    // of 1 - 0.3 = 0.7, and the loadout must still say 0.3 afterwards; writing the converted value
    // back would flip the height on each load.
    KeyValueStore::current().setString("CityHatch", l.ToJson());
    customizer->Load();
    customizer->Initialize();
    runtime->tick(0.02f); // the tuning applies at the end of the frame
    for (VEKO_WheelCollider* w : {car->FrontAxle()->leftWheelCollider.get(), car->FrontAxle()->rightWheelCollider.get()})
        EXPECT_NEAR(w->WheelCollider()->suspensionSpring.targetPosition, 0.7f, 1e-6f);
    EXPECT_NEAR(customizer->GetLoadout().customizationData.suspensionTargetFront, 0.3f, 1e-6f);
}

TEST_F(UpgradeManagersTest, AStoredSmokeColourReachesEveryWheelEmitterAtStart) {
    VEKO_CustomizationLoadout l;
    l.customizationData.initialized = true;
    l.customizationData.wheelSmokeColor = platform::Color(0, 0, 1, 1);
    KeyValueStore::current().setString("CityHatch", l.ToJson());
    // The record was written after the car was spawned, so it is loaded explicitly, and before
    // start(), whose first tick then applies it without a call to Initialize().
    customizer->Load();
    start();
    // The stored colour has alpha 1, but smoke is shown at 0.35, and the loadout takes over that
    // alpha as well.
    const platform::Color smoke(0, 0, 1, 0.35f);
    EXPECT_EQ(customizer->GetLoadout().customizationData.wheelSmokeColor, smoke);
    ASSERT_NE(car->Particles(), nullptr);
    ASSERT_FALSE(car->Particles()->wheelParticles.empty());
    for (const VEKO_Particles::WheelParticles& row : car->Particles()->wheelParticles)
        for (const auto& emitter : row.allWheelParticles) EXPECT_EQ(emitter->WheelParticles()->main.startColor.max, smoke);
}

TEST_F(UpgradeManagersTest, HeadlampsAndWheelSmokeTakeTheTunedColours) {
    start();
    auto* tuning = manager<VEKO_VehicleUpgrade_CustomizationManager>(Slot::Customization);
    VEKO_Lights* lights = car->Lights();
    ASSERT_NE(lights, nullptr);
    const std::vector<VEKO_Light*> heads = lights->Headlights();
    ASSERT_FALSE(heads.empty());

    // Every ground emitter of every wheel starts its smoke red at alpha 0.35, and the record keeps that.
    tuning->SetSmokeColor({1, 0, 0, 1});
    const platform::Color smoke(1, 0, 0, 0.35f);
    EXPECT_EQ(customizer->GetLoadout().customizationData.wheelSmokeColor, smoke);
    ASSERT_NE(car->Particles(), nullptr);
    // One row of emitters for each wheel, so a wheel without smoke cannot slip past the loop
    // below.
    ASSERT_EQ(car->Particles()->wheelParticles.size(), car->AllWheelColliders().size());
    // Counts the emitters checked, since rows that were all empty would let the loop pass without
    // testing anything.
    int emitters = 0;
    for (const VEKO_Particles::WheelParticles& row : car->Particles()->wheelParticles)
        for (const auto& emitter : row.allWheelParticles) {
            ASSERT_NE(emitter.get(), nullptr);
            EXPECT_EQ(emitter->WheelParticles()->main.startColor.max, smoke);
            // Both ends of the start colour range are set, so no particle starts with a blend of
            // the old and new colours.
            EXPECT_EQ(emitter->WheelParticles()->main.startColor.min, smoke);
            ++emitters;
        }
    EXPECT_GT(emitters, 0);
    // Without a particle module nothing changes, the record included.
    const VEKO_CustomizationData before = customizer->GetLoadout().customizationData;
    runtime->destroyImmediate(&car->Particles()->object());
    tuning->SetSmokeColor({0, 1, 0, 1});
    EXPECT_EQ(customizer->GetLoadout().customizationData, before);

    const platform::Color blue(0, 0, 1, 1);
    tuning->SetHeadlightsColor(blue);
    for (VEKO_Light* lamp : heads) EXPECT_EQ(lamp->GetLightColor(), blue);
    EXPECT_EQ(customizer->GetLoadout().customizationData.headlightColor, blue);
    for (VEKO_Light* lamp : lights->Brakelights()) EXPECT_NE(lamp->GetLightColor(), blue) << "only headlamps";
}

TEST_F(UpgradeManagersTest, OneLightBarAtATimeAndNoneForMinusOne) {
    start();
    auto* sirens = manager<VEKO_VehicleUpgrade_SirenManager>(Slot::Siren);
    ASSERT_NE(sirens, nullptr);
    ASSERT_EQ(sirens->sirens.size(), 4u);
    // Lists the indices of the bars whose own active flag is set, so a bar left on by an earlier
    // choice shows up as an extra entry. After Upgrade(1) and Upgrade(0) the list must be {0}, not
    // {0, 1}.
    auto shown = [&] {
        std::vector<int> on;
        for (size_t i = 0; i < sirens->sirens.size(); ++i)
            if (sirens->sirens[i]->object().activeSelf()) on.push_back(static_cast<int>(i));
        return on;
    };
    EXPECT_TRUE(shown().empty());
    sirens->Upgrade(1);
    sirens->Upgrade(0);
    EXPECT_EQ(shown(), std::vector<int>{0});
    EXPECT_EQ(stored()->siren, 0);
    sirens->Upgrade(-1);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(stored()->siren, -1);
    sirens->UpgradeWithoutSave(2); // an online copy's choice: shown, not stored
    EXPECT_EQ(shown(), std::vector<int>{2});
    EXPECT_EQ(stored()->siren, -1);
}

TEST_F(UpgradeManagersTest, DecalsStoreTheLastMatchingIndexAndARestoreForgetsThemAll) {
    auto* decals = addBelowCustomizer<VEKO_VehicleUpgrade_DecalManager>("Decals");
    Material a, b;
    // The same material stands at 0 and 2 because Upgrade() is given a material and has to find
    // its index: a is stored as 2, the last match, and b as 1.
    decals->decals = {&a, &b, &a};
    VEKO_VehicleUpgrade_Decal* slots[4];
    const char* names[] = {"Front", "Back", "Left", "Right"};
    for (int i = 0; i < 4; ++i) {
        Object* o = runtime->createObject(names[i]);
        o->setParent(&decals->object(), false);
        slots[i] = o->addComponent<VEKO_VehicleUpgrade_Decal>();
    }
    decals->decalFront = slots[0];
    decals->decalBack = slots[1];
    decals->decalLeft = slots[2];
    decals->decalRight = slots[3];
    start();
    // The slot numbers run front 0, back 1, left 2, right 3; only the back gets b.
    for (int i = 0; i < 4; ++i) decals->Upgrade(i, i == 1 ? &b : &a);
    EXPECT_EQ(stored()->decalIndexFront, 2);
    EXPECT_EQ(stored()->decalIndexBack, 1);
    customizer->Delete();
    for (VEKO_VehicleUpgrade_Decal* slot : slots) EXPECT_FALSE(slot->object().activeSelf());
    // Painting one slot saves the whole record, so this shows whether Delete() also cleared the
    // indices the manager remembers. If it had only hidden the decals, the front would be stored
    // as 2 again.
    decals->Upgrade(1, &b);
    const auto after = stored();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->decalIndexBack, 1);
    EXPECT_EQ(after->decalIndexFront, -1); // the emptied slots stay empty
    EXPECT_EQ(after->decalIndexLeft, -1);
    EXPECT_EQ(after->decalIndexRight, -1);
    EXPECT_FALSE(slots[0]->object().activeSelf());
}

TEST_F(UpgradeManagersTest, StoredIndicesAndLevelsOutOfRangeArePutBackOnLoad) {
    auto* neon = addBelowCustomizer<VEKO_VehicleUpgrade_NeonManager>("NeonManager");
    Material glow;
    neon->neons = {&glow};
    auto* decals = addBelowCustomizer<VEKO_VehicleUpgrade_DecalManager>("Decals");
    decals->decals = {&glow};
    start();
    // Two kinds of bad value are put right at different points. Levels and the wheel are checked
    // straight after Load(): -3 becomes 0, 9 becomes 5 and wheel -7 becomes -1. The siren, decal
    // and neon indices depend on how many entries the manager has, such as neon 3 with a single
    // neon, and are checked after Initialize(), where each ends as -1.
    KeyValueStore::current().setString(
        "CityHatch", R"({"engineLevel":-3,"brakeLevel":9,"wheel":-7,"siren":12,"decalIndexFront":5,"neonIndex":3})");
    customizer->Load();
    const VEKO_CustomizationLoadout& l = customizer->GetLoadout();
    EXPECT_EQ(l.engineLevel, 0);
    EXPECT_EQ(l.brakeLevel, 5);
    EXPECT_EQ(l.wheel, -1);
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "The stored loadout of CityHatch held an out-of-range value: engineLevel -3 -> 0"));
    customizer->Initialize();
    EXPECT_EQ(neon->index, -1);
    EXPECT_FALSE(neon->Neon()->object().activeSelf());
    EXPECT_EQ(decals->index_decalFront, -1);
    EXPECT_EQ(manager<VEKO_VehicleUpgrade_SirenManager>(Slot::Siren)->sirenIndex, -1);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "The stored neon 3 is beyond the car's 1 neons; none is shown"));
}

TEST_F(UpgradeManagersTest, ReplacementWheelsMirrorOnTheRightAndTheOwnWheelsComeBackWithTheirRadius) {
    start();
    auto* wheels = manager<VEKO_VehicleUpgrade_WheelManager>(Slot::Wheel);
    ASSERT_NE(wheels, nullptr);
    Object* rim = runtime->createObject("TestRim");
    rim->setPosition(Vec3(50, 5, 50));
    // The template's collider decides the size of the new wheels: all four wheel colliders must
    // take this radius of 0.42.
    rim->addComponent<SphereCollider>()->radius = 0.42f;
    const float authored = car->FrontAxle()->leftWheelCollider->WheelCollider()->radius;

    wheels->ChangeWheels(rim, true);
    wheels->ChangeWheels(rim, true); // the second change replaces the first copies
    ASSERT_EQ(wheels->instantiatedWheels.size(), 4u);
    int mirrored = 0;
    for (const auto& copy : wheels->instantiatedWheels) {
        // Two levels above the copy is the object whose local x tells the side of the car. Copies
        // on the right, where x is positive, are mirrored by a negative x scale; those on the left
        // are not.
        const bool right = copy->parent()->parent()->localPosition().x > 0.0f;
        EXPECT_EQ(copy->localScale().x < 0.0f, right) << copy->parent()->parent()->name();
        mirrored += right ? 1 : 0;
    }
    EXPECT_EQ(mirrored, 2);
    for (const auto& w : car->AllWheelColliders()) EXPECT_NEAR(w->WheelCollider()->radius, 0.42f, 1e-4f);

    // Puts 0 into the store first, so that finding -1 afterwards proves UpdateWheel() wrote it and
    // it was not there all along.
    customizer->GetLoadout().wheel = 0; // a replacement stored before
    customizer->Save();
    wheels->UpdateWheel(-1);
    EXPECT_TRUE(wheels->instantiatedWheels.empty());
    for (const auto& w : car->AllWheelColliders()) EXPECT_FLOAT_EQ(w->WheelCollider()->radius, authored);
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->wheel, -1); // the choice of the car's own wheels is stored
    rim->setActive(false);
    wheels->ChangeWheels(rim, true); // a template inactive in itself changes nothing
    EXPECT_TRUE(wheels->instantiatedWheels.empty());
}

TEST_F(UpgradeManagersTest, PaintKeepsTheAuthoredColourUntilPaintedAndThePreviewPaintsTheSpoilerAlike) {
    auto* spoilers = addBelowCustomizer<VEKO_VehicleUpgrade_SpoilerManager>("Spoilers");
    Object* wing = runtime->createObject("Wing");
    wing->setParent(&spoilers->object(), false);
    auto* wingRenderer = wing->addComponent<MeshRenderer>();
    Material wingPaint("Standard");
    // This material takes its paint on "_BaseColor" while the body uses "_DiffuseColor", so the
    // test also covers the spoiler being painted through a property of its own.
    wingRenderer->setSharedMaterial(&wingPaint);
    auto* spoiler = wing->addComponent<VEKO_VehicleUpgrade_Spoiler>();
    spoiler->bodyRenderer = wingRenderer;
    spoiler->index = 0;
    spoilers->spoilers = {spoiler};
    start();
    spoilers->Upgrade(0);
    auto* paint = manager<VEKO_VehicleUpgrade_PaintManager>(Slot::Paint);
    ASSERT_NE(paint, nullptr);
    VEKO_VehicleUpgrade_Paint* painter = paint->paints.front().get();
    const Color authored = painter->paintMaterial->getColor("_DiffuseColor");
    EXPECT_TRUE(painter->instanceMaterials.empty()); // unpainted: nothing was repainted

    // This local hides the fixture's stored() for the rest of the test, which is why the store is
    // read directly below.
    const Color stored{0.1f, 0.2f, 0.9f, 0.5f};
    ASSERT_TRUE(paint->Paint(stored, 0.3f, 0.4f));
    EXPECT_EQ(wingRenderer->materialAt(0)->getColor("_BaseColor"), stored);
    // Taken between the saved paint and the preview. The preview must change only the materials:
    // the stored text stays identical and the loadout keeps the saved colour.
    const std::string saved = KeyValueStore::current().getString("CityHatch");
    const Color preview{0.9f, 0.8f, 0.1f, 0.5f};
    ASSERT_TRUE(paint->PaintWithoutSave(preview, 0.1f, 0.1f));
    EXPECT_EQ(painter->instanceMaterials.front()->getColor("_DiffuseColor"), preview);
    EXPECT_EQ(wingRenderer->materialAt(0)->getColor("_BaseColor"), preview); // body and spoiler alike
    EXPECT_EQ(KeyValueStore::current().getString("CityHatch"), saved);
    EXPECT_EQ(customizer->GetLoadout().paint, stored);

    paint->Restore();
    EXPECT_EQ(painter->instanceMaterials.front()->getColor("_DiffuseColor"), authored);
}

TEST_F(UpgradeManagersTest, RimsPaintOnTheirOwnPropertiesAndRestoreTheAuthoredMetal) {
    start();
    auto* rims = manager<VEKO_VehicleUpgrade_RimManager>(Slot::Rim);
    ASSERT_NE(rims, nullptr);
    VEKO_VehicleUpgrade_Rim* rim = rims->rims.front().get();
    const Color metal = rim->paintMaterial->getColor("_Color"); // the rim material has no "_DiffuseColor"
    // The last argument ends up in "_Glossiness", here 0.3. The paint goes onto the instance
    // materials, and Restore() has to bring both colour and gloss back to the values of the
    // authored paintMaterial.
    ASSERT_TRUE(rims->PaintRims({0.9f, 0.1f, 0.1f, 0.5f}, 0.2f, 0.3f));
    ASSERT_FALSE(rim->instanceMaterials.empty());
    EXPECT_EQ(rim->instanceMaterials.front()->getColor("_Color"), Color(0.9f, 0.1f, 0.1f, 0.5f));
    EXPECT_FLOAT_EQ(rim->instanceMaterials.front()->getFloat("_Glossiness"), 0.3f);
    EXPECT_EQ(stored()->rimPaint, Color(0.9f, 0.1f, 0.1f, 0.5f));
    rims->Restore();
    EXPECT_EQ(rim->instanceMaterials.front()->getColor("_Color"), metal);
    EXPECT_FLOAT_EQ(rim->instanceMaterials.front()->getFloat("_Glossiness"), rim->paintMaterial->getFloat("_Glossiness"));
}

TEST_F(UpgradeManagersTest, ARemoteCopyNeverWritesTheStore) {
    start();
    KeyValueStore::current().setString("CityHatch", R"({"siren":2})");
    // Set after start() but before Load(), so the record is read and applied by a customiser that
    // already counts as a remote copy.
    customizer->isRemoteCopy = true;
    customizer->Load();
    customizer->Initialize();
    runtime->tick(0.02f);
    auto* sirens = manager<VEKO_VehicleUpgrade_SirenManager>(Slot::Siren);
    EXPECT_EQ(sirens->sirenIndex, 2); // it shows the record
    // A manager with a light bar choice, another with a level, an explicit save and a delete are
    // tried in turn. The final check compares the whole stored text, so even a rewrite that kept
    // the siren at 2 but added other fields would fail.
    sirens->Upgrade(0);
    manager<VEKO_VehicleUpgrade_UpgradeManager>(Slot::Upgrade)->UpgradeEngine();
    customizer->Save();
    customizer->Delete();
    EXPECT_EQ(KeyValueStore::current().getString("CityHatch"), R"({"siren":2})");
}

} // namespace
