// The car's loadout record, its stored text and the customiser that loads,
// applies, saves and deletes it through the upgrade managers.

#include "GameTest.h"

#include "Base/VEKO_UpgradeComponent.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/physics/Rigidbody.h"

#include <nlohmann/json.hpp>

using namespace platform;

namespace {

using Slot = VEKO_UpgradeComponent::Slot;

// A manager that notes what the customiser asks of it.
class NotingManager : public VEKO_UpgradeComponent {
public:
    // Tells the customiser where this manager belongs in the order of calls. Tests set mySlot
    // before the car wakes up, because initialisation goes by it.
    Slot slot() const override { return mySlot; }
    // Logs the slot number and keeps the engine level the loadout held at that moment, which shows
    // whether the stored text was read before the managers ran. -99 means there was no loadout,
    // while the initial -1 means Initialize was never called. The calls pointer must be set before
    // the car is activated, as it is used unchecked.
    void Initialize() override {
        calls->push_back("init " + std::to_string(static_cast<int>(mySlot)));
        seenEngineLevel = Loadout() ? Loadout()->engineLevel : -99;
    }
    // With saveOnRestore set, this saves in the middle of the customiser's Delete, which makes the
    // order of Delete's steps visible in the store.
    void Restore() override {
        calls->push_back("restore " + std::to_string(static_cast<int>(mySlot)));
        if (saveOnRestore) Save();
    }
    // Writes just the wheel, so a test can tell that a refresh went through this manager by
    // looking at one member.
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override { loadout.wheel = wheelIndex; }

    Slot mySlot = Slot::Paint;
    std::vector<std::string>* calls = nullptr;
    bool saveOnRestore = false;
    int wheelIndex = 4;
    int seenEngineLevel = -1;
};

// A loadout moved away from its defaults, so a member lost on the way to the store or back shows
// up as a difference. Neighbouring part, level and decal numbers differ, so a swapped pair shows
// as well. Extend it whenever the loadout gains a member, or the round trip will not cover that
// member.
VEKO_CustomizationLoadout EveryMemberChanged() {
    VEKO_CustomizationLoadout l;
    l.paint = {0.1f, 0.2f, 0.3f, 1.0f};
    l.metallic = 0.11f;
    l.smoothness = 0.12f;
    l.rimPaint = {0.4f, 0.5f, 0.6f, 0.7f};
    l.rimMetallic = 0.13f;
    l.rimSmoothness = 0.14f;
    l.spoiler = 2;
    l.siren = 3;
    l.wheel = 4;
    l.engineLevel = 5;
    l.handlingLevel = 1;
    l.brakeLevel = 2;
    l.speedLevel = 3;
    l.decalIndexFront = 6;
    l.decalIndexBack = 7;
    l.decalIndexLeft = 8;
    l.decalIndexRight = 9;
    l.neonIndex = 10;
    l.odometer = 12345.5f;
    l.totalRolledBackKm = 100.25f;
    l.totalOwners = 4;
    // Filled by position, so the order of the constructor's arguments matters. The stored text
    // test checks two of them by name: -2.5 must arrive as cambersFront, and the last colour's
    // green of 0.3 as that of wheelSmokeColor.
    l.customizationData = VEKO_CustomizationData(true, false, false, true, true, true, true, 0.25f, 0.3f, 60000,
                                                 65000, 4000, 4500, 0.4f, 0.6f, -2.5f, 1.5f, 0.7f, 0.2f, true, true,
                                                 true, {1, 0.9f, 0.8f, 1}, {0.2f, 0.3f, 0.4f, 1});
    return l;
}

class LoadoutTest : public game_test::GameTest {
protected:
    // Each call makes a new car from the same template, and all of them share the store key
    // CityHatch. The stored loadout is read during the spawn: tests fill the store first and read
    // GetLoadout() right after, with no frame in between.
    VEKO_CarController* Spawn(bool active = true) {
        Object* prototype = Resources::loadTemplate("CityHatch");
        return VEKO::SpawnVKO(prototype, Vec3(0, 1, 0), Quat::identity(), false, active, false);
    }
    std::vector<std::string> calls;
};

TEST_F(LoadoutTest, StoredTextListsEveryMemberInDeclarationOrder) {
    // Parsed as ordered_json because the library's plain json type sorts keys by name, which would
    // hide the order they were written in.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(EveryMemberChanged().ToJson());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"paint", "metallic", "smoothness", "rimPaint", "rimMetallic",
                                              "rimSmoothness", "spoiler", "siren", "wheel", "engineLevel",
                                              "handlingLevel", "brakeLevel", "speedLevel", "decalIndexFront",
                                              "decalIndexBack", "decalIndexLeft", "decalIndexRight", "neonIndex",
                                              "odometer", "totalRolledBackKm", "totalOwners", "customizationData"}));
    // Also pins how floats are written. 0.4f widened to double would print as 0.4000000059604645,
    // so the text has to use the short decimal form, which still reads back as the same float.
    EXPECT_EQ(j["rimPaint"].dump(), R"({"r":0.4,"g":0.5,"b":0.6,"a":0.7})");
    const auto& data = j["customizationData"];
    EXPECT_EQ(data.begin().key(), "initialized");
    EXPECT_EQ(data["cambersFront"], -2.5);
    EXPECT_EQ(data["SH"], true);
    EXPECT_EQ(data["wheelSmokeColor"]["g"], 0.3);
}

TEST_F(LoadoutTest, SavedLoadoutReadsBackOnAnotherCopyOfTheCarMemberByMember) {
    VEKO_CarController* first = Spawn();
    VEKO_Customizer* writer = first->Customizer();
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->saveFileName, "CityHatch");
    writer->GetLoadout() = EveryMemberChanged();
    // Save goes to the key-value store, which outlives the car object. The second car therefore
    // has only the stored text to get these values from.
    writer->Save();

    VEKO_CarController* second = Spawn();
    const VEKO_CustomizationLoadout& read = second->Customizer()->GetLoadout();
    const VEKO_CustomizationLoadout expected = EveryMemberChanged();
    // The single members are compared before the whole, so a failure names the part that differs;
    // the last check covers the rest and prints the text that was read.
    EXPECT_EQ(read.paint, expected.paint);
    EXPECT_EQ(read.rimPaint, expected.rimPaint);
    EXPECT_EQ(read.odometer, expected.odometer);
    EXPECT_EQ(read.totalRolledBackKm, expected.totalRolledBackKm);
    EXPECT_EQ(read.customizationData, expected.customizationData);
    EXPECT_TRUE(read == expected) << read.ToJson();
}

TEST_F(LoadoutTest, DeletedLoadoutStaysGoneOnTheNextCopyOfTheCar) {
    VEKO_CarController* first = Spawn();
    first->Customizer()->GetLoadout() = EveryMemberChanged();
    first->Customizer()->Save();
    first->Customizer()->Delete();
    EXPECT_FALSE(KeyValueStore::current().hasKey("CityHatch"));
    // Delete resets the loadout held by the live car as well as the store. Otherwise a later Save
    // would bring the deleted values back.
    EXPECT_TRUE(first->Customizer()->GetLoadout() == VEKO_CustomizationLoadout{});

    VEKO_CarController* second = Spawn();
    EXPECT_TRUE(second->Customizer()->GetLoadout() == VEKO_CustomizationLoadout{})
        << second->Customizer()->GetLoadout().ToJson();
}

TEST_F(LoadoutTest, PartialOrOlderTextKeepsTheDefaultsOfMissingMembers) {
    // Members are left out at both levels: most of the outer ones, and all but ABS inside
    // customizationData. Reading must fill in what is present and leave the rest alone, not
    // replace the nested record with an empty one.
    KeyValueStore::current().setString(
        "CityHatch", R"({"paint":{"r":0.5,"g":0,"b":0,"a":1},"engineLevel":3,"customizationData":{"ABS":true}})");
    const VEKO_CustomizationLoadout& l = Spawn()->Customizer()->GetLoadout();
    EXPECT_EQ(l.paint, Color(0.5f, 0, 0, 1));
    EXPECT_EQ(l.engineLevel, 3);
    EXPECT_TRUE(l.customizationData.ABS);

    VEKO_CustomizationLoadout expected;
    expected.paint = l.paint;
    expected.engineLevel = 3;
    expected.customizationData.ABS = true;
    EXPECT_TRUE(l == expected) << l.ToJson();
    // Spelled out as numbers because the comparison above takes its defaults from the same class.
    // A changed default would pass there but fail here, and it would alter what older stored texts
    // mean.
    EXPECT_EQ(l.totalOwners, 1);
    EXPECT_EQ(l.customizationData.suspensionSpringForceFront, 55000);
}

TEST_F(LoadoutTest, UnreadableTextKeepsTheHeldLoadoutAndSaysSo) {
    // Stored before the spawn, so the car meets the bad text on its first load. It then holds the
    // defaults it was built with.
    KeyValueStore::current().setString("CityHatch", "not json {");
    VEKO_Customizer* customizer = Spawn()->Customizer();
    EXPECT_TRUE(customizer->GetLoadout() == VEKO_CustomizationLoadout{});
    EXPECT_TRUE(log.contains(LogLevel::Error, "The stored loadout of CityHatch is unreadable; the car keeps its loadout"));
}

// The marker is matched by squared distance with a tiny tolerance. An alpha of 0.000001 is close
// enough and 0.0001 is not; red at 0.99999 is off by 0.00001, squared about 1e-10, and that
// already counts as painted. The limit therefore lies between 1e-12 and about 1e-10.
TEST_F(LoadoutTest, UnpaintedMarkerIsOnlyWhiteWithZeroAlpha) {
    struct Case {
        Color color;
        bool unpainted;
    };
    const Case cases[] = {
        {{1, 1, 1, 0}, true},
        {{1, 1, 1, 0.000001f}, true},   // squared 1e-12
        {{1, 1, 1, 0.0001f}, false},    // squared 1e-8
        {{1, 1, 1, 1}, false},          // painted white
        {{0.99999f, 1, 1, 0}, false},
        {{0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VEKO_CustomizationLoadout::IsUnpainted(c.color), c.unpainted)
            << c.color.r << " " << c.color.g << " " << c.color.b << " " << c.color.a;
    // A new loadout starts with body and rims both unpainted, so a car that was never customised
    // can be told from one painted white.
    EXPECT_TRUE(VEKO_CustomizationLoadout::IsUnpainted(VEKO_CustomizationLoadout{}.paint));
    EXPECT_TRUE(VEKO_CustomizationLoadout::IsUnpainted(VEKO_CustomizationLoadout{}.rimPaint));
}

TEST_F(LoadoutTest, ManagersApplyInSlotOrderAndRefreshCopiesTheChangedOne) {
    // Built under an inactive holder so the managers are in place before the car is created.
    Object* holder = runtime->createObject("Holder");
    holder->setActive(false);
    Object* carObject = instantiate(*Resources::loadTemplate("CityHatch"), holder);
    Object* customizerObject = carObject->find("Customizer");
    ASSERT_NE(customizerObject, nullptr);
    // Only the noting managers below: the template's own ones go.
    while (customizerObject->childCount() > 0) runtime->destroyImmediate(customizerObject->child(0));
    // Added out of order, one below an inactive child.
    for (Slot s : {Slot::Neon, Slot::Paint, Slot::Customization}) {
        // Added in the order 9, 0, 7, with slot 3 following on the hidden child. The sorted calls
        // below can then come only from the slot numbers, not from the order of adding or the
        // place in the hierarchy.
        auto* m = customizerObject->addComponent<NotingManager>();
        m->mySlot = s;
        m->calls = &calls;
    }
    Object* hidden = runtime->activeScene().createObject("Hidden", customizerObject);
    // An inactive object gets no start calls of its own, so this manager's entry in the list shows
    // that the customiser looks for managers on inactive children too and calls them itself.
    hidden->setActive(false);
    auto* wheels = hidden->addComponent<NotingManager>();
    wheels->mySlot = Slot::Wheel;
    wheels->calls = &calls;

    KeyValueStore::current().setString("CityHatch", R"({"engineLevel":2})");
    holder->setActive(true);
    VEKO_CarController* car = carObject->getComponent<VEKO_CarController>();
    ASSERT_NE(car, nullptr);
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"init 0", "init 3", "init 7", "init 9"}));
    // The stored text set engineLevel to 2, so seeing 2 here means the loadout was read before the
    // managers were initialised.
    EXPECT_EQ(wheels->seenEngineLevel, 2);

    wheels->wheelIndex = 6;
    // Refresh has the manager copy its state into the loadout held by the customiser, through
    // CopyToLoadout.
    wheels->Refresh(wheels);
    EXPECT_EQ(car->Customizer()->GetLoadout().wheel, 6);
    // Neither null nor a component that isn't an upgrade manager has anything to copy, so both
    // calls must leave the wheel at 6.
    car->Customizer()->GetLoadout().UpdateLoadout(nullptr);
    car->Customizer()->GetLoadout().UpdateLoadout(car);
    EXPECT_EQ(car->Customizer()->GetLoadout().wheel, 6);
}

// Delete has to reset the loadout and drop the key first, then restore the managers. Were the key
// dropped last, the record saved by the restoring manager would vanish with it; were the loadout
// reset last, that record would hold the old values.
TEST_F(LoadoutTest, DeleteDropsTheKeyBeforeTheManagersRestoreSoASavingRestoreWritesAFreshRecord) {
    Object* holder = runtime->createObject("Holder");
    holder->setActive(false);
    Object* carObject = instantiate(*Resources::loadTemplate("CityHatch"), holder);
    auto* tuning = carObject->find("Customizer")->addComponent<NotingManager>();
    tuning->mySlot = Slot::Customization;
    tuning->calls = &calls;
    tuning->saveOnRestore = true;
    holder->setActive(true);
    frames(1);
    VEKO_Customizer* customizer = carObject->getComponent<VEKO_CarController>()->Customizer();
    customizer->GetLoadout() = EveryMemberChanged();
    customizer->Save();

    customizer->Delete();
    EXPECT_EQ(calls.back(), "restore 7");
    ASSERT_TRUE(KeyValueStore::current().hasKey("CityHatch"));
    // Comparing the whole text shows that nothing from EveryMemberChanged survived in the record
    // written during the restore.
    EXPECT_EQ(KeyValueStore::current().getString("CityHatch"), VEKO_CustomizationLoadout{}.ToJson());
}

TEST_F(LoadoutTest, DelayedInitializeWaitsForThePhysicsStepAfterTheFirstStart) {
    Object* holder = runtime->createObject("Holder");
    holder->setActive(false);
    Object* carObject = instantiate(*Resources::loadTemplate("CityHatch"), holder);
    Object* customizerObject = carObject->find("Customizer");
    // Set while the holder is inactive, because the customiser acts on the chosen method once it
    // wakes up.
    customizerObject->getComponent<VEKO_Customizer>()->initializeMethod =
        VEKO_Customizer::InitializeMethod::DelayedWithFixedUpdate;
    auto* paint = customizerObject->addComponent<NotingManager>();
    paint->calls = &calls;
    holder->setActive(true);
    // A frame shorter than the physics step runs starts but no step.
    runtime->tick(0.005f);
    EXPECT_TRUE(calls.empty());
    // Now enough time has passed for a physics step. The list holds exactly one entry, so the
    // delayed call ran once and was not repeated.
    runtime->tick(0.02f);
    EXPECT_EQ(calls, (std::vector<std::string>{"init 0"}));
}

TEST_F(LoadoutTest, HelpersOnACarWithoutCustomizerLogAndDoNothing) {
    Object* holder = runtime->createObject("Holder");
    holder->setActive(false);
    Object* carObject = instantiate(*Resources::loadTemplate("CityHatch"), holder);
    runtime->destroyImmediate(carObject->find("Customizer"));
    // Placed on another object of the car, since the customiser's own object was destroyed just
    // above. The manager can still reach the car from there but finds no customiser on it.
    auto* paint = carObject->find("Lights")->addComponent<NotingManager>();
    paint->calls = &calls;
    holder->setActive(true);
    frames(1);
    const std::string name = carObject->name();
    EXPECT_EQ(paint->Loadout(), nullptr);
    paint->Save();
    paint->Refresh(paint);
    // At least three, one each for Loadout, Save and Refresh. The check is a lower bound because a
    // helper may log more than once on its way.
    EXPECT_GE(log.count("Customizer component couldn't found on the " + name + "!"), 3u);
    EXPECT_FALSE(KeyValueStore::current().hasKey(""));
}

} // namespace
