// The in-game customisation panel of the village's HUD on the player car:
// colours and levels priced as in the garage through the one wallet, tuning
// sliders, the reset that keeps what was paid for, the switcher's greyed-out
// buttons, and the way in and out from the HUD.

#include "MenuRoadTest.h"

#include "Customization/CarDataShop.h"
#include "UI/VEKO_ColorPickerBySliders.h"
#include "UI/VEKO_UI_Color.h"
#include "UI/VEKO_UI_CustomizationSlider.h"
#include "UI/VEKO_UI_Customizer.h"
#include "UI/VEKO_UI_Decal.h"
#include "UI/VEKO_UI_DecalSetLocation.h"
#include "UI/VEKO_UI_DeleteCustomization.h"
#include "UI/VEKO_UI_Neon.h"
#include "UI/VEKO_UI_Siren.h"
#include "UI/VEKO_UI_Spoiler.h"
#include "UI/VEKO_UI_Upgrade.h"
#include "UI/VEKO_UI_Wheel.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SirenManager.h"
#include "Upgrades/VEKO_VehicleUpgrade_Siren.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_WheelCollider.h"
#include "Wallet.h"

#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

// Plays the customisation panel as a player would: it loads the village with an owned car and a
// set number of coins, taps buttons or moves sliders by name, and compares the results. A change
// is checked in the loadout stored as JSON under the car's name, in the wallet balance and often
// on the live car or its labels. Button states and the coin label are refreshed per frame, so a
// tick has to come between a change and reading them. Where the panel has no button for a part,
// the test creates one and calls it directly.
constexpr const char* kCar = "CityHatch"; // 1,000 coins a level in the garage

class CustomizationPanelTest : public game_test::MenuRoadTest {
protected:
    // The coins are stored before the village loads, and the loadout is the state the car arrives
    // with. On return the panel is open, with no page chosen yet by the test.
    void openVillage(int coins, const VEKO_CustomizationLoadout& loadout = {}) {
        KeyValueStore::current().setInt("AllCoins", coins);
        car = VillageWithOwnCar(kCar, loadout);
        ASSERT_NE(car, nullptr);
        // The cleaned object name is the key of the stored loadout, so Stored would read the wrong
        // entry if it differed from kCar.
        ASSERT_EQ(VEKO_Customizer::CleanName(car->object().name()), kCar);
        Tap("Customise");
        ASSERT_TRUE(Shown("CustomizationPanel"));
    }
    // Reads the loadout afresh from the store on each call, so it shows what was saved and not
    // what the car holds in memory.
    VEKO_CustomizationLoadout Stored() {
        auto l = VEKO_CustomizationLoadout::FromJson(KeyValueStore::current().getString(kCar));
        // An EXPECT is used because a gtest ASSERT can't stand in a function that returns a value;
        // the fallback is a default loadout.
        EXPECT_TRUE(l.has_value());
        return l.value_or(VEKO_CustomizationLoadout{});
    }
    template <class T>
    T* On(const std::string& name) { // inactive pages included
        Object* o = runtime->findByName(name, true);
        EXPECT_NE(o, nullptr) << name;
        // Gives null both for a missing object and for one without the component, so callers that
        // can't rely on the layout check the result first.
        return o ? o->getComponent<T>() : nullptr;
    }
    VEKO_CarController* car = nullptr;
};

TEST_F(CustomizationPanelTest, OrangeIsStoredWithAnAlphaOfOneAndCostsTheGaragesColourPrice) {
    openVillage(5000);
    // The panel shows the coins its colours and levels are paid from, as they are spent.
    auto coinsShown = [&] {
        // The label follows the wallet once a frame, so it is read after a tick.
        runtime->tick(kFrame);
        Object* value = runtime->findByName("CustomizationPanel", true)->find("Coins/Value");
        // A hidden label gives "(none)", which can't be mistaken for an amount and makes a failure
        // easy to read.
        return value && value->activeInHierarchy() ? value->getComponent<ui::Text>()->text : std::string("(none)");
    };
    EXPECT_EQ(coinsShown(), "5000");
    Tap("PaintsTab");
    Tap("SwatchOrange");
    // A new colour costs 2,200: 5,000 - 2,200 = 2,800.
    EXPECT_EQ(coinsShown(), "2800");
    VEKO_CustomizationLoadout l = Stored();
    EXPECT_EQ(l.paint, Color(1, 0.5f, 0, 1));
    EXPECT_FLOAT_EQ(l.metallic, 0.35f);
    EXPECT_FLOAT_EQ(l.smoothness, 0.35f);
    EXPECT_EQ(Wallet::Balance(), 2800);
    Tap("SwatchOrange"); // the colour it has already: free
    EXPECT_EQ(Wallet::Balance(), 2800);
    // Walks the enum by number, up to and including Pink, to check that each channel stays between
    // 0 and 1.
    for (int picked = 0; picked <= static_cast<int>(VEKO_UI_Color::PickedColor::Pink); ++picked) {
        const Color c = VEKO_UI_Color::ColorOf(static_cast<VEKO_UI_Color::PickedColor>(picked));
        for (float v : {c.r, c.g, c.b, c.a}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    }
    Tap("SwatchBlue"); // 2,800 coins cover one more
    // Blue left 2,800 - 2,200 = 600 coins, so this tap must change neither the paint nor the
    // balance.
    Tap("SwatchGreen"); // 600 do not
    EXPECT_EQ(Stored().paint, Color(0, 0, 1, 1));
    EXPECT_EQ(Wallet::Balance(), 600);
    // What 600 coins buy shows: a new colour is greyed out, the one the car has is not.
    runtime->tick(kFrame);
    EXPECT_FALSE(On<ui::Button>("SwatchGreen")->interactable());
    EXPECT_TRUE(On<ui::Button>("SwatchBlue")->interactable());
    // Exactly the price is enough: with 2,200 coins the button can be used again.
    KeyValueStore::current().setInt("AllCoins", 2200);
    runtime->tick(kFrame);
    EXPECT_TRUE(On<ui::Button>("SwatchGreen")->interactable());
}

TEST_F(CustomizationPanelTest, LevelsTheGarageSellsCostWhatItChargesAndHandlingIsFree) {
    // 1,500 coins pay for the first engine level at 1,000 and leave 500, too few for any further
    // priced level.
    openVillage(1500);
    Tap("UpgradesTab");
    runtime->tick(kFrame);
    EXPECT_TRUE(On<ui::Button>("EngineUpgrade")->interactable());
    Tap("EngineUpgrade");
    EXPECT_EQ(Stored().engineLevel, 1);
    EXPECT_EQ(Wallet::Balance(), 500);
    EXPECT_EQ(On<ui::Text>("EngineLevel")->text, "1");
    Tap("EngineUpgrade"); // level 2 costs 2,000
    EXPECT_EQ(Stored().engineLevel, 1);
    EXPECT_EQ(Wallet::Balance(), 500);
    Tap("HandlingUpgrade");
    EXPECT_EQ(Stored().handlingLevel, 1);
    EXPECT_EQ(Wallet::Balance(), 500);
    // Each upgrade has its own price step: speed is still at its first level's 1,000 although the
    // engine has moved on to 2,000.
    EXPECT_EQ(On<VEKO_UI_Upgrade>("SpeedUpgrade")->NextPrice(), 1000);
    // 500 coins: the priced levels are greyed out, the free one is not.
    runtime->tick(kFrame);
    EXPECT_FALSE(On<ui::Button>("EngineUpgrade")->interactable());
    EXPECT_FALSE(On<ui::Button>("SpeedUpgrade")->interactable());
    EXPECT_TRUE(On<ui::Button>("HandlingUpgrade")->interactable());
}

TEST_F(CustomizationPanelTest, AFrontRideHeightOf03PutsBothFrontWheelsAtTarget07AndStoresIt) {
    openVillage(0);
    Tap("TuningTab");
    auto* slider = On<ui::Slider>("SuspensionTargetsFront");
    ASSERT_NE(slider, nullptr);
    // Setting the value from code has the same effect as dragging: the slider's listener stores it
    // and applies it to the car at once.
    slider->setValue(0.3f);
    EXPECT_FLOAT_EQ(Stored().customizationData.suspensionTargetFront, 0.3f);
    int front = 0;
    for (VEKO_WheelCollider* wheel : car->object().getComponentsInChildren<VEKO_WheelCollider>(true)) {
        // The axle is told by world z relative to the car, which works because the car stands
        // facing +Z here.
        if (wheel->object().position().z < car->object().position().z) continue; // rear axle
        ++front;
        // The spring's target runs against the slider, as 1 minus the ride height: 1 - 0.3 = 0.7.
        EXPECT_NEAR(wheel->WheelCollider()->suspensionSpring.targetPosition, 0.7f, 1e-6f);
    }
    EXPECT_EQ(front, 2);
    EXPECT_EQ(On<ui::Text>("SuspensionTargetsFrontValue")->text, "0.30");
}

TEST_F(CustomizationPanelTest, EveryTuningSliderStoresItsOwnField) {
    openVillage(0);
    Tap("TuningTab");
    using D = VEKO_CustomizationData;
    // Pairs a slider's object name with a pointer to the member it must fill, so one loop can
    // check ten different fields.
    const struct {
        const char* slider;
        float value;
        float D::*field;
    } cases[] = {{"SuspensionTargetsFront", 0.3f, &D::suspensionTargetFront},
                 {"SuspensionTargetsRear", 0.8f, &D::suspensionTargetRear},
                 {"SuspensionSpringsFront", 42000, &D::suspensionSpringForceFront},
                 {"SuspensionSpringsRear", 61000, &D::suspensionSpringForceRear},
                 {"SuspensionDampersFront", 2500, &D::suspensionDamperFront},
                 {"SuspensionDampersRear", 6500, &D::suspensionDamperRear},
                 {"SuspensionDistancesFront", 0.15f, &D::suspensionDistanceFront},
                 {"SuspensionDistancesRear", 0.35f, &D::suspensionDistanceRear},
                 {"CambersFront", -3, &D::cambersFront},
                 {"CambersRear", 4, &D::cambersRear}};
    // The sliders are all moved before anything is read back. With ten different values, a slider
    // that wrote into another's field would show up.
    for (const auto& c : cases) {
        auto* slider = On<ui::Slider>(c.slider);
        ASSERT_NE(slider, nullptr) << c.slider;
        slider->setValue(c.value);
    }
    const D stored = Stored().customizationData;
    for (const auto& c : cases) EXPECT_FLOAT_EQ(stored.*c.field, c.value) << c.slider;
    // Each label reads its value in a step that shows a change: whole N/m and degrees, 0.01 m and ride height.
    EXPECT_EQ(On<ui::Text>("SuspensionSpringsRearValue")->text, "61000");
    EXPECT_EQ(On<ui::Text>("CambersFrontValue")->text, "-3");
    EXPECT_EQ(On<ui::Text>("SuspensionDistancesRearValue")->text, "0.35");
    EXPECT_EQ(On<ui::Text>("SuspensionTargetsRearValue")->text, "0.80");
}

TEST_F(CustomizationPanelTest, ALightBarButtonFitsTheBarAndStoresItForFree) {
    openVillage(100);
    Tap("SirensTab");
    ASSERT_TRUE(Shown("Sirens"));
    // The customizer hands out managers by slot as a base type, so the cast is needed to reach the
    // list of bars.
    auto* bars = dynamic_cast<VEKO_VehicleUpgrade_SirenManager*>(
        car->Customizer()->Manager(VEKO_UpgradeComponent::Slot::Siren));
    ASSERT_NE(bars, nullptr);
    // The test reads entries 0 and 1 below, so a shorter list must stop it here.
    ASSERT_GE(bars->sirens.size(), 2u);
    Tap("BarBeacon");
    EXPECT_EQ(Stored().siren, 1);
    EXPECT_TRUE(bars->sirens[1]->object().activeSelf());
    EXPECT_FALSE(bars->sirens[0]->object().activeSelf());
    // No bar is stored as -1, since 0 is already the first entry of the list.
    Tap("BarNone");
    EXPECT_EQ(Stored().siren, -1);
    EXPECT_FALSE(bars->sirens[1]->object().activeSelf());
    EXPECT_EQ(Wallet::Balance(), 100);
}

TEST_F(CustomizationPanelTest, AWheelButtonStoresTheListsWheelsAndTheCarsOwnAgain) {
    openVillage(0);
    // A button made outside the panel works too, because the component finds the player's car by
    // itself.
    Object* button = runtime->createObject("WheelButton");
    auto* wheel = button->addComponent<VEKO_UI_Wheel>();
    wheel->wheelIndex = 1;
    wheel->OnClick();
    EXPECT_EQ(Stored().wheel, 1);
    // -1 stands for the car's own wheels and is stored as such.
    wheel->wheelIndex = -1;
    wheel->OnClick();
    EXPECT_EQ(Stored().wheel, -1);
}

// What each of the car's wheels shows: the own model or a copy of a listed
// wheel inside its pivot, and the physics radius.
struct WheelLook {
    // Both counts cover active children only, so a part that is switched off counts as absent.
    int ownPartsShown = 0, copies = 0;
    float radius = 0;      // m, the physics wheel's
    float drawnRadius = 0; // m, the copy's tyre as drawn
};
// Sorts the children of each wheel model by name: those beginning with copyName are fitted copies,
// the rest belong to the car's own wheel. The result has one entry for each wheel that has a
// model.
std::vector<WheelLook> WheelsOf(VEKO_CarController& car, const std::string& copyName) {
    std::vector<WheelLook> looks;
    for (const auto& w : car.AllWheelColliders()) {
        Object* model = w->wheelModel.get();
        if (!model) continue;
        WheelLook look;
        for (size_t i = 0; i < model->childCount(); ++i) {
            Object* c = model->child(i);
            // rfind with position 0 can only match at the start, which makes it a prefix test and
            // lets a suffix on the copy's name pass.
            if (c->name().rfind(copyName, 0) == 0) {
                look.copies += c->activeSelf() ? 1 : 0;
                const Mesh* tyre = c->getComponent<MeshFilter>()->sharedMesh();
                // The axle lies along X, so the larger half size in Y or Z is the tyre's radius.
                // The mesh is unscaled, and the copy's own scale turns it into the drawn size.
                look.drawnRadius = std::max(tyre->bounds().extents.y, tyre->bounds().extents.z) *
                                   std::abs(c->localScale().y);
            } else
                look.ownPartsShown += c->activeSelf() ? 1 : 0;
        }
        look.radius = w->WheelCollider()->radius;
        looks.push_back(look);
    }
    return looks;
}

TEST_F(CustomizationPanelTest, AWheelsPageTapFitsTheListedWheelOnEveryWheelFreeAndStoresIt) {
    openVillage(500);
    Tap("WheelsTab");
    ASSERT_TRUE(Shown("Wheels"));
    Tap("WheelOffRoad");
    EXPECT_EQ(Stored().wheel, 2);
    EXPECT_EQ(Wallet::Balance(), 500);
    std::vector<WheelLook> looks = WheelsOf(*car, "Rim_OffRoad");
    // Wheels without a model are skipped in WheelsOf, so the count makes sure that the loop below
    // checks four of them.
    ASSERT_EQ(looks.size(), 4u);
    for (const WheelLook& l : looks) {
        EXPECT_EQ(l.ownPartsShown, 0);
        EXPECT_EQ(l.copies, 1);
        // The pickup's wheel drawn at the hatch's own size, which the physics keeps.
        EXPECT_NEAR(l.radius, 0.3f, 1e-3f);
        // Looser than the physics radius, since this one is measured from the mesh bounds.
        EXPECT_NEAR(l.drawnRadius, 0.3f, 0.01f);
    }
    Tap("WheelOwn");
    EXPECT_EQ(Stored().wheel, -1);
    // The shorter prefix matches a copy of whichever listed wheel, not just the off-road one
    // fitted above.
    for (const WheelLook& l : WheelsOf(*car, "Rim_")) {
        EXPECT_EQ(l.copies, 0);
        EXPECT_GT(l.ownPartsShown, 0);
        EXPECT_NEAR(l.radius, 0.3f, 1e-3f);
    }
}

TEST_F(CustomizationPanelTest, ADecalSlotButtonPointsEveryDecalButtonAtItsSlotHiddenOnesIncluded) {
    openVillage(0);
    Object* shown = runtime->createObject("DecalShown");
    Object* hidden = runtime->createObject("DecalHidden");
    auto* a = shown->addComponent<VEKO_UI_Decal>();
    auto* b = hidden->addComponent<VEKO_UI_Decal>();
    // Hidden only after its component was added, like a button on a page that isn't open. It must
    // still get the slot, or it would use an old one when its page is shown.
    hidden->setActive(false);
    auto* slot = runtime->createObject("DecalSlotLeft")->addComponent<VEKO_UI_DecalSetLocation>();
    slot->location = 2;
    slot->Upgrade();
    EXPECT_EQ(a->location, 2);
    EXPECT_EQ(b->location, 2);
}

TEST_F(CustomizationPanelTest, ResetLooksKeepsPaidLevelsPaintAndTheMileageHistory) {
    VEKO_CustomizationLoadout paid;
    paid.engineLevel = 3;
    paid.handlingLevel = 4;
    paid.brakeLevel = 2;
    paid.speedLevel = 1;
    paid.paint = Color(0, 0, 1, 1);
    paid.metallic = 0.6f;
    paid.rimPaint = Color(1, 0, 0, 1); // bought in the garage
    paid.rimSmoothness = 0.2f;
    paid.odometer = 1234.5f;
    paid.totalRolledBackKm = 200;
    paid.totalOwners = 3;
    paid.siren = 1;
    // A free tuning value far from the default, so the reset has something visible to undo.
    paid.customizationData.suspensionSpringForceFront = 90000;
    openVillage(0, paid);
    // The car starts with no coins, so what survives the reset can't have been bought again.
    Tap("ResetLooks");
    const VEKO_CustomizationLoadout l = Stored();
    EXPECT_EQ(l.engineLevel, 3);
    EXPECT_EQ(l.handlingLevel, 4);
    EXPECT_EQ(l.brakeLevel, 2);
    EXPECT_EQ(l.speedLevel, 1);
    EXPECT_EQ(l.paint, Color(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(l.metallic, 0.6f);
    EXPECT_EQ(l.rimPaint, Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(l.rimSmoothness, 0.2f);
    // The car is live in the village and may have rolled a little, so the mileage may grow but
    // must not fall.
    EXPECT_GE(l.odometer, 1234.5f);
    EXPECT_FLOAT_EQ(l.totalRolledBackKm, 200);
    EXPECT_EQ(l.totalOwners, 3);
    EXPECT_EQ(l.siren, -1); // the free looks are back to the factory's
    EXPECT_NE(l.customizationData.suspensionSpringForceFront, 90000);
}

TEST_F(CustomizationPanelTest, TheSwitcherGreysOutPartsTheCarLacksAndEverythingWithoutACar) {
    openVillage(5000);
    auto* switcher = runtime->findFirstOfType<VEKO_UI_Customizer>(true);
    ASSERT_NE(switcher, nullptr);
    // The village's cars carry no decals: a decal button would be greyed out.
    Object* decalButton = runtime->createObject("DecalsButton");
    // Gives the switcher a button that the panel lacks. It is greyed out on the next tick because
    // this car has no decals.
    switcher->decalsButton = decalButton->addComponent<ui::Button>();
    runtime->tick(kFrame);
    EXPECT_TRUE(On<ui::Button>("PaintsTab")->interactable());
    EXPECT_TRUE(On<ui::Button>("UpgradesTab")->interactable());
    EXPECT_FALSE(switcher->decalsButton->interactable());

    // Without an active vehicle there is nothing to customise, so the tabs that worked a moment
    // ago must be greyed out too.
    VEKO_SceneManager::Instance()->activePlayerVehicle = nullptr;
    runtime->tick(kFrame);
    for (const char* tab : {"PaintsTab", "TuningTab", "UpgradesTab", "SirensTab"}) EXPECT_FALSE(On<ui::Button>(tab)->interactable());
    // The stored text is compared as a whole, so a change to any field by the calls below would be
    // noticed.
    const std::string before = KeyValueStore::current().getString(kCar);
    ASSERT_NE(On<VEKO_UI_Color>("SwatchRed"), nullptr);
    // Calls the handlers directly, which skips the greyed-out state of the buttons: each one has
    // to cope with a missing car by itself.
    On<VEKO_UI_Color>("SwatchRed")->OnClick();
    ASSERT_NE(On<VEKO_UI_Upgrade>("EngineUpgrade"), nullptr);
    On<VEKO_UI_Upgrade>("EngineUpgrade")->OnClick();
    On<VEKO_UI_DeleteCustomization>("ResetLooks")->OnClick();
    On<VEKO_UI_Siren>("BarBeacon")->Upgrade();
    Object* parts = runtime->createObject("PartButtons");
    parts->addComponent<VEKO_UI_Wheel>()->wheelIndex = 1;
    // The index is set to a real entry first, so the call is stopped by the missing car and not by
    // an empty choice.
    parts->getComponent<VEKO_UI_Wheel>()->OnClick();
    parts->addComponent<VEKO_UI_Spoiler>()->index = 0;
    parts->getComponent<VEKO_UI_Spoiler>()->OnClick();
    parts->addComponent<VEKO_UI_Neon>()->Upgrade();
    parts->addComponent<VEKO_UI_Decal>()->Upgrade();
    EXPECT_EQ(KeyValueStore::current().getString(kCar), before);
    EXPECT_EQ(Wallet::Balance(), 5000);
}

TEST_F(CustomizationPanelTest, TheHeadlightSlidersRecolourBothBeamsOnlyWhenMovedAndOnlyWithACar) {
    openVillage(0);
    Tap("SirensTab");
    ASSERT_TRUE(Shown("Sirens"));
    runtime->tick(kFrame);
    ASSERT_NE(car->Lights(), nullptr);
    const std::vector<VEKO_Light*> heads = car->Lights()->Headlights();
    bool low = false, high = false;
    for (VEKO_Light* lamp : heads) {
        low |= lamp->lightType == VEKO_Light::LightType::Headlight_LowBeam;
        high |= lamp->lightType == VEKO_Light::LightType::Headlight_HighBeam;
    }
    // Both kinds of beam must be present, or the loops over the lamps would pass without having
    // tested one of them.
    ASSERT_TRUE(low && high);

    Color picked = Stored().customizationData.headlightColor; // the sliders start from it
    EXPECT_FLOAT_EQ(On<ui::Slider>("HeadlightsBlue")->value(), picked.b);
    // Only red changes. Green and blue must keep the stored values, as the colour sent is put
    // together from the three sliders.
    picked.r = 0.25f;
    On<ui::Slider>("HeadlightsRed")->setValue(0.25f);
    // The slider's new value reaches the lamps on the next frame, not inside setValue.
    runtime->tick(kFrame);
    for (VEKO_Light* lamp : heads) EXPECT_EQ(lamp->GetLightColor(), picked);
    EXPECT_EQ(Stored().customizationData.headlightColor, picked);

    // Sliders left alone send nothing: a lamp recoloured elsewhere keeps its colour.
    const Color other(0, 1, 0, 1);
    // Changes one lamp behind the panel's back; if the sliders sent their colour each frame, the
    // two ticks would overwrite it.
    heads.front()->SetLightColor(other);
    runtime->tick(kFrame);
    runtime->tick(kFrame);
    EXPECT_EQ(heads.front()->GetLightColor(), other);

    // The lamps still exist without an active vehicle, so an unwanted write could be seen both on
    // them and in the store.
    VEKO_SceneManager::Instance()->activePlayerVehicle = nullptr;
    const std::string before = KeyValueStore::current().getString(kCar);
    On<ui::Slider>("HeadlightsBlue")->setValue(0.5f);
    runtime->tick(kFrame);
    EXPECT_EQ(KeyValueStore::current().getString(kCar), before);
    // The last lamp was not touched by the recolouring above, so it still shows the colour picked
    // with the sliders.
    EXPECT_EQ(heads.back()->GetLightColor(), picked);
}

TEST_F(CustomizationPanelTest, TheHudOpensThePanelOnePageAtATimeAndCloseLeavesIt) {
    openVillage(0);
    Tap("PaintsTab");
    EXPECT_TRUE(Shown("Paints"));
    Tap("UpgradesTab");
    EXPECT_TRUE(Shown("Upgrades"));
    // Opening a page has to close the one before it, as the pages share the same panel.
    EXPECT_FALSE(Shown("Paints"));
    Tap("CloseCustomization");
    EXPECT_FALSE(Shown("CustomizationPanel"));
    // Closing must leave the HUD's button working, so the panel can be opened a second time.
    Tap("Customise");
    EXPECT_TRUE(Shown("CustomizationPanel"));
}

} // namespace
