// The garage as a player uses it, headless, by pointer taps from an empty
// store: the menu's GARAGE shows the free car selected; with 10,000 coins
// the player buys the 5,000 car, its first engine level (1,500) and a body
// colour (2,200), and PLAY takes that car, painted and with 1.03 × torque,
// to the village.

#include "MenuRoadTest.h"

#include "Customization/CarDataShop.h"
#include "Demo/VEKO_CarSelectionExample.h"
#include "Manager/VEKO_SceneManager.h"
#include "SceneManagement.h"
#include "Upgrades/VEKO_VehicleUpgrade_Paint.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Engine.h"

#include "platform/data/Resources.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scenes.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

class GarageEndToEndTest : public game_test::MenuRoadTest {
protected:
    // An object of the garage panel by its path below the panel.
    Object* In(const std::string& path) {
        Object* panel = runtime->findByName("GaragePanel", true);
        Object* found = panel ? panel->find(path) : nullptr;
        EXPECT_NE(found, nullptr) << path;
        return found;
    }
};

constexpr const char* kBought = "CitySport"; // the catalogue's 5,000-coin car

// The body colour a car's painters show: the paint instance of its first painter, else the shared material.
Color ShownPaint(VEKO_CarController& car) {
    auto* painter = car.object().getComponentInChildren<VEKO_VehicleUpgrade_Paint>(true);
    if (!painter || painter->instanceMaterials.empty() || !painter->instanceMaterials.front())
        return painter && painter->paintMaterial ? painter->paintMaterial->getColor("_DiffuseColor") : Color();
    return painter->instanceMaterials.front()->getColor("_DiffuseColor");
}

// A slider moved as a finger would: the value changes and its listeners run.
void Slide(Object* slider, float value) {
    ASSERT_NE(slider, nullptr);
    slider->getComponent<ui::Slider>()->setValue(value);
}

TEST_F(GarageEndToEndTest, EmptyStoreToTheVillageWithTheBoughtPaintedUpgradedCar) {
    ASSERT_TRUE(Scenes::loadImmediate("Boot"));
    ASSERT_TRUE(RunUntilScene("MainMenu"));
    runtime->tick(kFrame);
    Tap("GarageButton");
    ASSERT_TRUE(Shown("GaragePanel"));
    auto* garage = runtime->findFirstOfType<VEKO_CarSelectionExample>(true);
    ASSERT_NE(garage, nullptr);
    KeyValueStore& store = KeyValueStore::current();
    // The free car is owned and selected, and the inventory lists the catalogue.
    EXPECT_EQ(store.getString("SelectedVehicleName"), "CityHatch");
    auto inventory = CarDataShopWrapper::FromJson(store.getString("AllCarsData"));
    ASSERT_TRUE(inventory.has_value());
    ASSERT_EQ(inventory->inventory.size(), 4u);
    EXPECT_EQ(inventory->inventory[0].name, "CityHatch");
    EXPECT_TRUE(inventory->inventory[0].isPurchased);
    EXPECT_TRUE(Shown("CustomizeButton"));
    EXPECT_FALSE(Shown("BuyCarButton"));

    store.setInt("AllCoins", 10000);
    store.flush();
    Tap(In(std::string("GaragePage/CarStrip/Viewport/Content/") + kBought)); // its button in the strip
    EXPECT_TRUE(Shown("BuyCarButton"));
    EXPECT_EQ(Find("PriceCarDetail")->getComponent<ui::Text>()->text, "5000");
    EXPECT_EQ(store.getString("SelectedVehicleName"), "CityHatch"); // a preview stores nothing
    Tap("BuyCarButton");
    EXPECT_EQ(store.getInt("AllCoins"), 5000);
    EXPECT_EQ(store.getString("SelectedVehicleName"), kBought);
    EXPECT_TRUE(Shown("CustomizeButton"));

    VEKO_CarController* showcase = garage->ShowcaseCar(garage->ShownIndex());
    ASSERT_NE(showcase, nullptr);
    ASSERT_EQ(showcase->object().name(), kBought);
    const float authoredTorque = showcase->Engine()->maximumTorqueAsNM;

    Tap("CustomizeButton");
    ASSERT_TRUE(Shown("PerformancePanel"));
    Tap(In("CustomizePanel/PerformancePanel/EngineRow/Open"));
    ASSERT_TRUE(Shown("EnginePanel"));
    EXPECT_EQ(In("EnginePanel/PriceBox/Price")->getComponent<ui::Text>()->text, "1500");
    Tap(In("EnginePanel/Buttons/Buy"));
    EXPECT_EQ(store.getInt("AllCoins"), 3500);
    EXPECT_NEAR(showcase->Engine()->maximumTorqueAsNM, authoredTorque * 1.03f, 1e-3f);
    Tap(In("EnginePanel/Buttons/Close"));
    {
        // Short of the next level's price: BUY goes, and CLOSE stands alone mid-dialog, not off to one side.
        store.setInt("AllCoins", 100);
        Tap(In("CustomizePanel/PerformancePanel/EngineRow/Open"));
        runtime->tick(kFrame);
        ui::Canvas::forceUpdateCanvases(); // the layouts, as drawing the frame rebuilds them
        ASSERT_TRUE(In("EnginePanel/NoMoney")->activeInHierarchy());
        EXPECT_FALSE(In("EnginePanel/Buttons/Buy")->activeSelf());
        const Rect dialog = In("EnginePanel")->getComponent<ui::RectTransform>()->worldRect();
        const Rect close = In("EnginePanel/Buttons/Close")->getComponent<ui::RectTransform>()->worldRect();
        EXPECT_NEAR(close.x + close.width / 2, dialog.x + dialog.width / 2, 1.0f);
        Tap(In("EnginePanel/Buttons/Close"));
        store.setInt("AllCoins", 3500);
    }

    Tap("VisualTab");
    Tap("BodyColourButton");
    ASSERT_TRUE(Shown("CarColorPanel"));
    Slide(In("CarColorPanel/HueSlider"), 0.6f);
    Slide(In("CarColorPanel/SaturationSlider"), 0.9f);
    Slide(In("CarColorPanel/ValueSlider"), 0.8f);
    ASSERT_TRUE(Shown("BuyPanel"));
    Tap(In("CarColorPanel/BuyPanel/BuyColour"));
    EXPECT_EQ(store.getInt("AllCoins"), 1300);
    Tap(In("CarColorPanel/ColourBack"));
    Tap("CustomizeBackButton");
    Tap("GarageBackButton");
    ASSERT_TRUE(Shown("HomePanel"));

    // All of it is in the store (the store flushes what it holds; nothing is pending after each buy).
    auto loadout = VEKO_CustomizationLoadout::FromJson(store.getString(kBought));
    ASSERT_TRUE(loadout.has_value());
    EXPECT_EQ(loadout->engineLevel, 1);
    EXPECT_NEAR(loadout->paint.a, 0.5f, 1e-6f);
    const Color bought = loadout->paint;
    EXPECT_GT(bought.b, bought.r); // hue 0.6 is blue
    inventory = CarDataShopWrapper::FromJson(store.getString("AllCarsData"));
    ASSERT_TRUE(inventory.has_value());
    EXPECT_TRUE(inventory->inventory[2].isPurchased);
    EXPECT_EQ(inventory->inventory[2].name, kBought);

    Tap("PlayButton");
    Tap("OpenWorldButton");
    ASSERT_TRUE(RunUntilScene("Village"));
    for (int i = 0; i < 5; ++i) runtime->tick(kFrame);
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(VEKO_Customizer::CleanName(car->object().name()), kBought);
    EXPECT_NEAR(car->Engine()->maximumTorqueAsNM, authoredTorque * 1.03f, 1e-3f);
    for (const LogEntry& e : log.entries())
        EXPECT_EQ(e.message.find("Routine couldn't be started"), std::string::npos) << e.message;
    const Color shown = ShownPaint(*car);
    EXPECT_NEAR(shown.r, bought.r, 1e-5f);
    EXPECT_NEAR(shown.g, bought.g, 1e-5f);
    EXPECT_NEAR(shown.b, bought.b, 1e-5f);
}

} // namespace
