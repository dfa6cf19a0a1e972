// The garage controller in the main menu: the start-up merge of catalogue
// and stored inventory, purchases through the one wallet, the detail
// read-outs, paid levels and colours on the car shown, and the car strip's
// centring.

#include "MenuRoadTest.h"

#include "Customization/CarDataShop.h"
#include "Demo/ScrollViewCenterOnSelect.h"
#include "Demo/VEKO_CarSelectionExample.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Engine.h"
#include "Wallet.h"

#include "platform/scene/Scenes.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

using Garage = VEKO_CarSelectionExample;
using Slot = VEKO_UpgradeComponent::Slot;

// Tests put coins, inventory and loadouts into the store first and then call openMenu, because
// start-up merges and rewrites that data while the menu loads. The handlers are then driven either
// by tapping objects or by calling the garage directly, and results are read back from the store,
// the widgets or the showcase car. garage stays null until openMenu has found it, so snapshot and
// shownCustomizer must come after that call.
class GarageTest : public game_test::MenuRoadTest {
protected:
    // The menu, started on whatever the store holds now, with its garage open.
    void openMenu(bool openGarage = true) {
        // The ASSERT macros need a function returning void, so the garage found here is handed on
        // through the member and not as a result.
        ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
        runtime->tick(kFrame);
        garage = runtime->findFirstOfType<Garage>(true);
        ASSERT_NE(garage, nullptr);
        if (openGarage) Tap("GarageButton");
    }
    std::vector<CarDataEssential> inventory() {
        // A missing or unreadable list fails the test here but still yields an empty vector, so
        // the callers' size checks and loops have something valid to work on.
        auto stored = CarDataShopWrapper::FromJson(store().getString("AllCarsData"));
        EXPECT_TRUE(stored.has_value());
        return stored ? stored->inventory : std::vector<CarDataEssential>{};
    }
    KeyValueStore& store() { return KeyValueStore::current(); }
    VEKO_Customizer* shownCustomizer() {
        VEKO_CarController* car = garage->ShowcaseCar(garage->ShownIndex());
        return car ? car->Customizer() : nullptr;
    }
    void setCoins(int coins) {
        store().setInt("AllCoins", coins);
        store().flush();
    }
    // Every value the garage may write, to compare before and after a refused spend.
    std::vector<std::string> snapshot() {
        // The default of -1 keeps a missing balance apart from a stored zero, so a refused spend
        // that merely created the key would also show up as a change.
        std::vector<std::string> values = {std::to_string(store().getInt("AllCoins", -1)),
                                           store().getString("AllCarsData"), store().getString("SelectedVehicleName")};
        // Each car's loadout is stored under the car's own name, so levels and paint written for
        // any catalogue car are caught, not just those of the one shown.
        for (const CarDataShop& car : garage->allCars) values.push_back(store().getString(car.name));
        return values;
    }
    Garage* garage = nullptr;
};

TEST_F(GarageTest, FirstRunWritesTheCatalogueAndOwnsAndSelectsTheFreeCar) {
    openMenu(false);
    EXPECT_FALSE(garage->ShowcaseCar(0)->object().activeSelf()); // the turntable waits for the garage
    EXPECT_FALSE(runtime->findByName("GarageTurntable")->activeSelf());
    Tap("GarageButton");
    const std::vector<CarDataEssential> stored = inventory();
    ASSERT_EQ(stored.size(), garage->allCars.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].name, garage->allCars[i].name);
        // A price of zero or below means the car is owned from the start. The name is streamed so
        // that a failure in the loop tells which car it was.
        EXPECT_EQ(stored[i].isPurchased, garage->allCars[i].price <= 0) << stored[i].name;
    }
    EXPECT_EQ(store().getString("SelectedVehicleName"), "CityHatch");
    EXPECT_EQ(garage->ShownIndex(), 0);
    EXPECT_EQ(VEKO_Customizer::CleanName(garage->ShowcaseCar(0)->object().name()), "CityHatch");
    EXPECT_TRUE(garage->ShowcaseCar(0)->object().activeSelf());
    EXPECT_FALSE(garage->ShowcaseCar(1)->object().activeSelf()); // one car on the turntable at a time
    Tap("GarageBackButton");
    EXPECT_FALSE(garage->ShowcaseCar(0)->object().activeSelf());
}

TEST_F(GarageTest, AStoredListMergesWithTheCatalogue) {
    // An owned car dropped from the catalogue, an owned catalogue car, and two catalogue cars missing.
    store().setString("AllCarsData",
                      R"({"inventory":[{"name":"Retired","isPurchased":true},{"name":"RanchPickup","isPurchased":true}]})");
    store().setString("SelectedVehicleName", "RanchPickup");
    openMenu();
    const std::vector<CarDataEssential> stored = inventory();
    // Two stored entries become four: Retired goes, RanchPickup keeps its ownership but moves to
    // its catalogue place, the free CityHatch joins as owned, and CitySport and HillRunner join as
    // not owned.
    ASSERT_EQ(stored.size(), 4u);
    const std::pair<std::string, bool> expected[] = {
        {"CityHatch", true}, {"RanchPickup", true}, {"CitySport", false}, {"HillRunner", false}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stored[i].name, expected[i].first);
        EXPECT_EQ(stored[i].isPurchased, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(garage->ShownIndex(), 1); // the stored selection is owned, so it stays
}

// A car counts as sold here when it has a stored loadout but is not owned: RanchPickup gets no
// inventory entry, so the start-up merge lists it as not purchased. Every value is set away from
// its default, so a kept field can be told from a reset one. The handling level is kept along with
// the paint and the owner history, while engine, brake and speed levels go back to 0.
TEST_F(GarageTest, ASoldCarLosesItsOdometerAndPaidLevelsButKeepsItsLooks) {
    VEKO_CustomizationLoadout sold;
    sold.odometer = 812.5f;
    sold.engineLevel = 3;
    sold.brakeLevel = 2;
    sold.speedLevel = 4;
    sold.handlingLevel = 2;
    sold.paint = {0.2f, 0.4f, 0.6f, 0.5f};
    sold.totalOwners = 3;
    sold.totalRolledBackKm = 40.0f;
    store().setString("RanchPickup", sold.ToJson());
    // The loadout has to be in the store before this call, since the reset happens while the menu
    // starts and opens.
    openMenu();
    auto after = VEKO_CustomizationLoadout::FromJson(store().getString("RanchPickup"));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->odometer, 0.0f);
    EXPECT_EQ(after->engineLevel, 0);
    EXPECT_EQ(after->brakeLevel, 0);
    EXPECT_EQ(after->speedLevel, 0);
    EXPECT_EQ(after->handlingLevel, 2);
    EXPECT_EQ(after->paint, sold.paint);
    EXPECT_EQ(after->totalOwners, 3);
    EXPECT_EQ(after->totalRolledBackKm, 40.0f);
}

TEST_F(GarageTest, BuyingTakesExactlyThePriceAndOneCoinShortChangesNothing) {
    openMenu();
    const int price = garage->allCars[1].price; // RanchPickup
    ASSERT_GT(price, 0);
    struct Case {
        int coins;
        bool bought;
    };
    // Both cases run in one session, and the refused one must come first: it leaves the car
    // unowned and the selection on CityHatch, which the second pass checks again before buying.
    for (const Case c : {Case{price - 1, false}, {price, true}}) {
        setCoins(c.coins);
        garage->OnCarButtonClickedByName("RanchPickup");
        // A preview moves the mark and shows the price, and stores no selection.
        EXPECT_TRUE(garage->contentParent->object().find("RanchPickup")->find("Selected")->activeSelf());
        EXPECT_FALSE(garage->contentParent->object().find("CityHatch")->find("Selected")->activeSelf());
        EXPECT_EQ(store().getString("SelectedVehicleName"), "CityHatch");
        EXPECT_EQ(garage->priceCarDetail->text, std::to_string(price));
        // Taken after the preview and right before BuyCar, so that the comparison covers the
        // purchase alone.
        const std::vector<std::string> before = snapshot();
        garage->BuyCar();
        if (!c.bought) {
            EXPECT_EQ(snapshot(), before);
            continue;
        }
        EXPECT_EQ(store().getInt("AllCoins"), 0);
        // Index 1 is RanchPickup, because the stored inventory follows the catalogue's order.
        EXPECT_TRUE(inventory()[1].isPurchased);
        // The rebuilt strip shows no price on the bought car.
        Object* button = garage->contentParent->object().find("RanchPickup");
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->find("PriceBox")->activeSelf());
        EXPECT_TRUE(garage->contentParent->object().find("HillRunner")->find("PriceBox")->activeSelf());
        EXPECT_EQ(store().getString("SelectedVehicleName"), "RanchPickup");
        EXPECT_EQ(garage->selectedIndex, 1);
    }
    garage->BuyCar(); // an owned car is not sold twice
    EXPECT_EQ(store().getInt("AllCoins"), 0);
}

TEST_F(GarageTest, DetailReadOuts) {
    EXPECT_EQ(Garage::HorsePower(200.0f, 7000.0f), 157);
    // The number is padded with zeros to four digits before the point and keeps one after it, so
    // 12.3 reads 0012.3.
    EXPECT_EQ(Garage::FormatOdometer(12.3f), "0012.3 km");
    EXPECT_EQ(Garage::FormatOdometer(0.0f), "0000.0 km");
    VEKO_CustomizationLoadout driven;
    driven.odometer = 12.3f;
    store().setString("CityHatch", driven.ToJson());
    openMenu();
    EXPECT_EQ(garage->odometerValueTxt->text, "0012.3 km");
    const VEKO_Engine* engine = garage->ShowcaseCar(0)->Engine();
    // The expected text is worked out from the engine's own torque and top revs, so retuning the
    // car does not break this check; the fixed 157 above is what pins the formula.
    EXPECT_EQ(garage->horsePowerValueTxt->text,
              std::to_string(Garage::HorsePower(engine->maximumTorqueAsNM, engine->maxEngineRPM)) + " HP");
}

TEST_F(GarageTest, UpgradePricesFollowTheCarsBasePriceAndFallBackWithoutAnEntry) {
    // CitySport has to be stored as both owned and selected, so that it is the car shown and its
    // base price the one used.
    store().setString("AllCarsData", R"({"inventory":[{"name":"CitySport","isPurchased":true}]})");
    store().setString("SelectedVehicleName", "CitySport");
    openMenu();
    ASSERT_EQ(garage->allCars[static_cast<size_t>(garage->ShownIndex())].baseUpgradePrice, 1500);
    // The price is the base times the level: with 1500, level 3 costs 4500.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(garage->GetUpgradePrice(Garage::UpgradeType::Brake, n), 1500 * n);
    // A garage on a bare object has no catalogue entry to take a base price from, so the engine
    // falls back to 3000 per level: 3000, 6000, 9000. The object is switched off before the
    // component is added.
    Object* bare = runtime->createObject("BareGarage");
    bare->setActive(false);
    auto* empty = bare->addComponent<Garage>();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(empty->GetUpgradePrice(Garage::UpgradeType::Engine, n), 3000 * n);
}

TEST_F(GarageTest, AtLevelFiveTheDialogShowsTheMaximumAndTheBuyDoesNothing) {
    VEKO_CustomizationLoadout top;
    top.engineLevel = 5;
    store().setString("CityHatch", top.ToJson());
    openMenu();
    // Plenty of coins, so that only the level can be the reason for the hidden buy button and the
    // refused purchase.
    setCoins(100000);
    garage->GoToCustomize();
    garage->ShowPerformanceEnginePanel();
    EXPECT_TRUE(garage->maxReachedLevelPanelEngine->activeSelf());
    EXPECT_TRUE(garage->closeMaxEngineBtn->activeSelf());
    EXPECT_FALSE(garage->enginePanelPriceContainer->activeSelf());
    EXPECT_FALSE(garage->buyUpgradeEngineBtn->activeSelf());
    EXPECT_TRUE(garage->maxReachedLevelEngine->activeSelf());
    // The handler is called directly although its button is hidden, because it has to refuse by
    // itself and not rely on the dialog.
    garage->ButtonUpgradeEngine();
    EXPECT_EQ(store().getInt("AllCoins"), 100000);
    // Short of coins for the next brake level: the notice instead of the buy button.
    setCoins(10);
    garage->ShowPerformanceBrakePanel();
    EXPECT_TRUE(garage->noEnoughMoneyPanelBrake->activeSelf());
    EXPECT_FALSE(garage->buyUpgradeBrakeBtn->activeSelf());
    // The brake is still at level 0, so the next level costs one times the base of 1000, far above
    // the 10 coins held.
    EXPECT_EQ(garage->brakePanelPriceTxt->text, "1000");
}

TEST_F(GarageTest, LevelsAreBoughtOnlyForTheOwnedCarOnTheTurntable) {
    openMenu();
    setCoins(100000);
    garage->OnCarButtonClickedByName("RanchPickup"); // previewed, not owned
    garage->ButtonUpgradeEngine();
    EXPECT_EQ(store().getInt("AllCoins"), 100000);
    // The strip of owned cars puts the selected one back on the turntable: that is the car upgraded.
    garage->ShowMyCars();
    ASSERT_EQ(garage->ShownIndex(), 0);
    garage->ButtonUpgradeEngine();
    EXPECT_EQ(store().getInt("AllCoins"), 100000 - 1000);
    EXPECT_EQ(VEKO_CustomizationLoadout::FromJson(store().getString("CityHatch"))->engineLevel, 1);
    // No loadout key at all shows that the refused upgrade wrote nothing for the previewed car,
    // not even a default one.
    EXPECT_FALSE(store().hasKey("RanchPickup"));
}

TEST_F(GarageTest, NonPositivePricesBuyNothing) {
    openMenu();
    setCoins(50000);
    struct Case {
        int baseUpgradePrice, colourPrice;
    };
    // Each case spoils one price and leaves the other valid. A negative price matters most: taking
    // -1500 from 50000 would raise the balance to 51500.
    for (const Case c : {Case{0, 2200}, {-1500, 2200}, {1000, 0}, {1000, -2200}}) {
        garage->allCars[0].baseUpgradePrice = c.baseUpgradePrice;
        garage->priceChangeColor = c.colourPrice;
        const std::vector<std::string> before = snapshot();
        if (c.baseUpgradePrice <= 0) garage->ButtonUpgradeEngine();
        else garage->ColorBuy();
        EXPECT_EQ(snapshot(), before) << c.baseUpgradePrice << " " << c.colourPrice;
        EXPECT_EQ(store().getInt("AllCoins"), 50000);
    }
}

TEST_F(GarageTest, ABodyColourCosts2200AndIsStoredWithAlphaHalf) {
    openMenu();
    garage->GoToCarColor();
    // These sliders give a strong green: hue 0.33 at full saturation and value 0.7 comes to about
    // red 0.01, green 0.7, blue 0. That is why the stored paint is later expected to have more
    // green than red.
    garage->hueSlider->setValue(0.33f);
    garage->saturationSlider->setValue(1.0f);
    garage->valueSlider->setValue(0.7f);
    EXPECT_TRUE(garage->buttonColorPanel->activeSelf());
    setCoins(2199);
    const std::vector<std::string> before = snapshot();
    garage->ColorBuy();
    EXPECT_EQ(snapshot(), before);
    setCoins(2200);
    garage->ColorBuy();
    EXPECT_EQ(store().getInt("AllCoins"), 0);
    auto l = VEKO_CustomizationLoadout::FromJson(store().getString("CityHatch"));
    ASSERT_TRUE(l.has_value());
    // Compared with a tolerance because the value has been through JSON text.
    EXPECT_NEAR(l->paint.a, 0.5f, 1e-6f);
    EXPECT_GT(l->paint.g, l->paint.r);
    EXPECT_FALSE(garage->buttonColorPanel->activeSelf());
}

TEST_F(GarageTest, ABodyColourForACarWithoutPaintersCostsNothing) {
    openMenu();
    auto* paint = dynamic_cast<VEKO_VehicleUpgrade_PaintManager*>(shownCustomizer()->Manager(Slot::Paint));
    ASSERT_NE(paint, nullptr);
    // With no painters left, the colour has nothing to go on, so the purchase must fail before any
    // coins are taken.
    paint->paints.clear();
    setCoins(5000);
    // Set directly, without the picker, so that a colour is waiting to be bought.
    garage->buyColor = {0, 0, 1, 0.5f};
    garage->ColorBuy();
    EXPECT_EQ(store().getInt("AllCoins"), 5000);
}

TEST_F(GarageTest, APreviewThenBackShowsTheStoredPaintAndLeavesTheStore) {
    openMenu();
    auto* paint = dynamic_cast<VEKO_VehicleUpgrade_PaintManager*>(shownCustomizer()->Manager(Slot::Paint));
    ASSERT_NE(paint, nullptr);
    VEKO_VehicleUpgrade_Paint* painter = paint->paints.front().get();
    // Read from the painter's source material before any preview, as the reference for the
    // unpainted look.
    const Color authored = painter->paintMaterial->getColor("_DiffuseColor");
    // While the painter has no instance materials the car shows the authored colour; once it has
    // some, the first one tells what is on screen.
    auto shownColour = [&] {
        return painter->instanceMaterials.empty() ? authored : painter->instanceMaterials.front()->getColor("_DiffuseColor");
    };
    // Unpainted: opening the picker keeps the authored colour (no white car), and its sliders sit on it.
    garage->GoToCarColor();
    EXPECT_EQ(shownColour(), authored);
    float h = 0, s = 0, v = 0;
    Color::rgbToHsv(authored, h, s, v);
    EXPECT_NEAR(garage->hueSlider->value(), h, 1e-4f);
    const std::string before = store().getString("CityHatch");
    garage->hueSlider->setValue(0.6f);
    EXPECT_NE(shownColour(), authored);
    garage->GoToColorBack();
    EXPECT_EQ(shownColour(), authored);
    EXPECT_EQ(store().getString("CityHatch"), before);

    // Painted: back shows the stored paint.
    const Color bought{0.1f, 0.5f, 0.2f, 0.5f};
    VEKO_CustomizationLoadout painted;
    painted.paint = bought;
    store().setString("CityHatch", painted.ToJson());
    // The store was changed behind the running customizer, so it must first load the new loadout
    // and then apply it. Without both steps, going back would be checked against the earlier
    // state.
    shownCustomizer()->Load();
    shownCustomizer()->Initialize();
    garage->GoToCarColor();
    garage->hueSlider->setValue(0.9f);
    garage->GoToColorBack();
    EXPECT_EQ(shownColour(), bought);
    EXPECT_EQ(VEKO_CustomizationLoadout::FromJson(store().getString("CityHatch"))->paint, bought);
}

TEST_F(GarageTest, TheStripCentresTheChosenCarAndTellsOfUnknownNames) {
    struct Case {
        float viewport, item;
        int padding;
    };
    // The padding is half the space left over, with halves rounded to the even number: 1001 - 200
    // leaves 400.5 and gives 400, while 1003 - 200 leaves 401.5 and gives 402.
    for (const Case c : {Case{1000, 200, 400}, {1001, 200, 400}, {1003, 200, 402}, {1002, 200, 401}})
        EXPECT_EQ(ScrollViewCenterOnSelect::CentringPadding(c.viewport, c.item), c.padding) << c.viewport;
    openMenu();
    ui::RectTransform* viewport = garage->scrollCentering->scrollRect->viewport.get();
    Object* chosen = garage->contentParent->object().find("CityHatch");
    ASSERT_NE(chosen, nullptr);
    const Rect v = viewport->worldRect(), b = chosen->getComponent<ui::RectTransform>()->worldRect();
    // A difference of up to one unit is allowed, as the padding is a whole number and may be half
    // a unit off.
    EXPECT_NEAR(b.x + b.width / 2, v.x + v.width / 2, 1.0f);
    garage->OnCarButtonClickedByName("Nope");
    EXPECT_TRUE(log.contains(LogLevel::Error, "Warning! Car with name Nope not found in allCars list!"));
}

TEST_F(GarageTest, TheWalletRefusesShortBalancesAndBadPricesAndPaysWithTheItemInOneFlush) {
    setCoins(100);
    int granted = 0;
    // Counts its calls, so the test can tell a spend refused beforehand from one that handed out
    // the item and then failed.
    auto grant = [&] {
        ++granted;
        KeyValueStore::current().setString("Item", "bought");
        return true;
    };
    EXPECT_FALSE(Wallet::Spend(101, grant));
    EXPECT_FALSE(Wallet::Spend(0, grant));
    EXPECT_FALSE(Wallet::Spend(-5, grant));
    // The balance and the price are checked before the item is given: none of the three refused
    // spends reached the callback.
    EXPECT_EQ(granted, 0);
    EXPECT_FALSE(Wallet::Spend(40, [] { return false; })); // an item that could not be given costs nothing
    EXPECT_EQ(Wallet::Balance(), 100);
    // Spending the whole balance is allowed; only a price above it is refused.
    EXPECT_TRUE(Wallet::Spend(100, grant));
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(Wallet::Balance(), 0);
    EXPECT_EQ(KeyValueStore::current().getString("Item"), "bought");
}

TEST_F(GarageTest, TheOrbitCameraCirclesTheCarOnlyWhileTheGarageIsOpen) {
    openMenu(false);
    Object* lens = runtime->findByName("GarageCamera");
    ASSERT_NE(lens, nullptr);
    EXPECT_FALSE(lens->activeInHierarchy());
    Tap("GarageButton");
    ASSERT_TRUE(lens->activeInHierarchy());
    const Vec3 pivot = runtime->findByName("GarageCameraTarget")->position();
    const Vec3 before = lens->position();
    for (int i = 0; i < 30; ++i) runtime->tick(kFrame);
    // Moving while keeping the distance is what makes it an orbit. On a circle of radius 5, a
    // shift of 0.5 is a turn of roughly 6 degrees, so the camera must turn by itself within these
    // 30 frames, with no input given.
    EXPECT_GT(Vec3::distance(lens->position(), before), 0.5f);
    EXPECT_NEAR(Vec3::distance(lens->position(), pivot), 5.0f, 0.05f);
    Tap("GarageBackButton");
    EXPECT_FALSE(lens->activeInHierarchy());
}

} // namespace
