// The village's odometer service: the zone, its panel and what a rollback
// pays and writes; and the whole road in a real store file: drive in, roll
// back, quit, start again.

#include "MenuRoadTest.h"

#include "Customization/CarDataShop.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIManager.h"
#include "VaruService.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/input/InputSystem.h"
#include "platform/math/Quat.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class OdometerServiceTest : public game_test::MenuRoadTest {
protected:
    // The free-roam village with the player's car as the given odometer and
    // owners, the inventory saying whether it is bought, and the coins.
    void Village(float km, int coins, bool owned = true, int owners = 1, float rolledBack = 0) {
        KeyValueStore& store = KeyValueStore::current();
        store.setInt("AllCoins", coins);
        VEKO_CustomizationLoadout loadout;
        loadout.odometer = km;
        loadout.totalOwners = owners;
        loadout.totalRolledBackKm = rolledBack;
        store.setString(kCar, loadout.ToJson());
        CarDataShopWrapper cars;
        cars.inventory.push_back({kCar, owned});
        store.setString("AllCarsData", cars.ToJson());
        ASSERT_TRUE(LoadVillage(false, MissionsManagement::MissionMode::Parking));
        runtime->tick(kFrame);
        service = runtime->findFirstOfType<VaruService>();
        ASSERT_NE(service, nullptr);
        car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
        ASSERT_NE(car, nullptr);
        ASSERT_EQ(VEKO_Customizer::CleanName(car->object().name()), kCar);
    }
    std::string DigitsShown() const {
        std::string shown;
        for (const auto& label : service->odometerDigitsTxt) shown += label->text;
        return shown;
    }
    VEKO_CustomizationLoadout Stored() const {
        auto loadout = VEKO_CustomizationLoadout::FromJson(KeyValueStore::current().getString(kCar));
        EXPECT_TRUE(loadout.has_value());
        return loadout.value_or(VEKO_CustomizationLoadout{});
    }
    bool ConfirmEnabled() const { return service->confirmButton->isInteractable(); }
    // The car set down south of the zone, facing it, at full throttle until the panel opens.
    bool DriveIntoTheZone() {
        const Vec3 zone = runtime->findByName("ServiceZone", true)->position();
        VEKO::Transport(car, Vec3(zone.x, 0.6f, zone.z - 9.0f), Quat::euler(Vec3(0, 0, 0)));
        InputSystem::instance().keyboard().setKey("w", true);
        const bool opened = runUntil([&] { return service->IsPanelShown(); }, 10.0f);
        InputSystem::instance().keyboard().setKey("w", false);
        return opened;
    }

    static constexpr const char* kCar = "CityHatch";
    VaruService* service = nullptr;
    VEKO_CarController* car = nullptr;
};

TEST_F(OdometerServiceTest, PanelShowsTheReadingOnNineDigitsAndTheCarsHistory) {
    Village(1234.5f, 5000, true, 0, 12.5f);
    service->ShowChangeOdometerPanel(car);
    ASSERT_TRUE(service->IsPanelShown());
    EXPECT_EQ(DigitsShown(), "000012345");
    EXPECT_EQ(service->currentOdometerTxt->text, "1234.5");
    EXPECT_EQ(service->priceText->text, "2200");
    EXPECT_EQ(service->totalRolledBackTxt->text, "12.5");
    EXPECT_EQ(service->totalOwnersTxt->text, "1"); // 0 owners stored
    EXPECT_FLOAT_EQ(service->kmSlider->maxValue(), 1234.5f);
    EXPECT_FLOAT_EQ(service->kmSlider->value(), 1234.5f);
    // Nothing changed yet: nothing to sell.
    EXPECT_FALSE(ConfirmEnabled());
    service->kmSlider->setValue(987.6f);
    EXPECT_EQ(DigitsShown(), "000009876");
    // The slider cannot raise the reading.
    service->kmSlider->setValue(5000.0f);
    EXPECT_FLOAT_EQ(service->kmSlider->value(), 1234.5f);
}

TEST_F(OdometerServiceTest, ConfirmNeedsTheCoinsAndARealChange) {
    struct Case {
        const char* what;
        int coins;
        float newKm;
        bool enabled, warning;
    } cases[] = {{"2199 coins", 2199, 1000.0f, false, true},
                 {"a change of 0.01 km", 5000, 1234.49f, false, false},
                 {"enough coins and a change", 2200, 1234.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Village(1234.5f, c.coins);
        service->ShowChangeOdometerPanel(car);
        service->kmSlider->setValue(c.newKm);
        EXPECT_EQ(ConfirmEnabled(), c.enabled);
        EXPECT_EQ(service->notEnoughMoneyWarning->activeSelf(), c.warning);
        // A click on a stale button pays only what the checks allow.
        service->OnConfirmClicked();
        EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), c.enabled ? c.coins - 2200 : c.coins);
        EXPECT_FLOAT_EQ(Stored().odometer, c.enabled ? c.newKm : 1234.5f);
        EXPECT_FALSE(service->IsPanelShown());
    }
}

TEST_F(OdometerServiceTest, RollbackPaysLowersTheReadingAndGrowsTheRolledBackTotal) {
    Village(1234.5f, 5000, true, 3, 10.0f);
    service->ShowChangeOdometerPanel(car);
    EXPECT_EQ(service->totalOwnersTxt->text, "3");
    service->kmSlider->setValue(1000.0f);
    ASSERT_TRUE(ConfirmEnabled());
    Tap(service->confirmButton->object().name());
    EXPECT_FALSE(service->IsPanelShown());
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 2800);
    const VEKO_CustomizationLoadout stored = Stored();
    EXPECT_FLOAT_EQ(stored.odometer, 1000.0f);
    EXPECT_NEAR(stored.totalRolledBackKm, 244.5f, 1e-3f);
    EXPECT_EQ(stored.totalOwners, 3);
    EXPECT_FLOAT_EQ(car->Customizer()->GetLoadout().odometer, 1000.0f);
    // The HUD goes on from the new reading.
    EXPECT_NEAR(VEKO_UIManager::Instance()->GetOdometerValue(), 1000.0f, 0.01f);
}

TEST_F(OdometerServiceTest, CancelChangesNothing) {
    Village(1234.5f, 5000);
    service->ShowChangeOdometerPanel(car);
    service->kmSlider->setValue(1000.0f);
    Tap(service->cancelButton->object().name());
    EXPECT_FALSE(service->IsPanelShown());
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 5000);
    EXPECT_FLOAT_EQ(Stored().odometer, 1234.5f);
}

TEST_F(OdometerServiceTest, OnlyACarTheInventoryListsAsBoughtIsServed) {
    struct Case {
        const char* what;
        const char* inventory; // nullptr: no key
        bool served;
    } cases[] = {{"bought", R"({"inventory":[{"name":"CityHatch","isPurchased":true}]})", true},
                 {"bought, listed as a clone", R"j({"inventory":[{"name":"CityHatch(Clone)","isPurchased":true}]})j", true},
                 {"not bought", R"({"inventory":[{"name":"CityHatch","isPurchased":false}]})", false},
                 {"not listed", R"({"inventory":[{"name":"CitySport","isPurchased":true}]})", false},
                 {"no inventory yet: the free car a fresh garage gives", nullptr, true},
                 {"unreadable inventory", "{not json", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Village(1234.5f, 5000);
        if (c.inventory)
            KeyValueStore::current().setString("AllCarsData", c.inventory);
        else
            KeyValueStore::current().deleteKey("AllCarsData");
        log.clear();
        service->ShowChangeOdometerPanel(car);
        EXPECT_EQ(service->IsPanelShown(), c.served);
        EXPECT_EQ(log.contains("The car is not purchased"), !c.served);
        // A confirm without the panel's car pays nothing.
        service->kmSlider->setValue(1000.0f);
        service->OnConfirmClicked();
        EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), c.served ? 2800 : 5000);
    }
}

// A village started before any garage ran: only the free car counts as bought,
// and driving it in opens the panel.
TEST_F(OdometerServiceTest, WithNoInventoryStoredOnlyTheFreeCarIsServed) {
    for (const char* name : {"CityHatch", "CitySport"}) {
        SCOPED_TRACE(name);
        KeyValueStore& store = KeyValueStore::current();
        store.deleteKey("AllCarsData");
        store.setString("SelectedVehicleName", name);
        store.setInt("AllCoins", 5000);
        VEKO_CustomizationLoadout loadout;
        loadout.odometer = 50.0f;
        store.setString(name, loadout.ToJson());
        ASSERT_TRUE(LoadVillage(false, MissionsManagement::MissionMode::Parking));
        runtime->tick(kFrame);
        service = runtime->findFirstOfType<VaruService>();
        car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
        ASSERT_TRUE(service && car);
        ASSERT_EQ(VEKO_Customizer::CleanName(car->object().name()), name);
        const bool free = std::string(name) == "CityHatch";
        log.clear();
        EXPECT_EQ(DriveIntoTheZone(), free);
        EXPECT_EQ(log.contains("The car is not purchased"), !free);
        // Nothing about ownership was written.
        EXPECT_FALSE(store.hasKey("AllCarsData"));
        store.deleteKey("SelectedVehicleName");
        store.deleteKey(name);
    }
}

TEST_F(OdometerServiceTest, TheInventoryTurnedAgainstTheCarAfterThePanelOpenedPaysNothing) {
    Village(1234.5f, 5000);
    service->ShowChangeOdometerPanel(car);
    service->kmSlider->setValue(1000.0f);
    ASSERT_TRUE(ConfirmEnabled());
    KeyValueStore::current().setString("AllCarsData", R"({"inventory":[{"name":"CityHatch","isPurchased":false}]})");
    service->OnConfirmClicked();
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 5000);
    EXPECT_FLOAT_EQ(Stored().odometer, 1234.5f);
}

// Only the player's car driving in opens the panel, one frame after it entered.
TEST_F(OdometerServiceTest, DrivingIntoTheZoneOpensThePanel) {
    Village(1234.5f, 5000);
    ASSERT_TRUE(DriveIntoTheZone());
    // The running odometer was saved on the way in.
    EXPECT_GT(Stored().odometer, 1234.5f);
    EXPECT_FLOAT_EQ(service->currentOdometer, Stored().odometer);
}

// A real store file: what the rollback paid is in the file as soon as it is
// confirmed (a copy of the file then holds it), and after a quit and a new
// start the odometer and the coins are as paid.
TEST_F(OdometerServiceTest, RollbackInTheVillageSurvivesARestart) {
    const fs::path dir = fs::temp_directory_path() / ("odometer_service_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string path = (dir / "store.db").string();
    KeyValueStore::setCurrent(KeyValueStore::openFile(path));
    ASSERT_TRUE(KeyValueStore::current().savesToDisk());

    Village(1234.5f, 5000);
    KeyValueStore::current().flush();
    ASSERT_TRUE(DriveIntoTheZone());
    const float entered = service->currentOdometer;
    service->kmSlider->setValue(1000.0f);
    Tap(service->confirmButton->object().name());
    ASSERT_FALSE(service->IsPanelShown());

    // The file as a kill now would leave it.
    const fs::path copy = dir / "copy.db";
    fs::copy_file(path, copy);
    if (fs::exists(path + "-wal")) fs::copy_file(path + "-wal", copy.string() + "-wal");
    {
        std::unique_ptr<KeyValueStore> flushed = KeyValueStore::openFile(copy.string());
        ASSERT_NE(flushed, nullptr);
        EXPECT_EQ(flushed->getInt("AllCoins"), 2800);
        auto loadout = VEKO_CustomizationLoadout::FromJson(flushed->getString(kCar));
        ASSERT_TRUE(loadout.has_value());
        EXPECT_NEAR(loadout->odometer, 1000.0f, 1e-3f);
        EXPECT_NEAR(loadout->totalRolledBackKm, entered - 1000.0f, 1e-3f);
    }

    // Quit, then a new start on the same file.
    runtime->quit();
    runtime->tick(kFrame);
    runtime.reset();
    KeyValueStore::setCurrent(nullptr);
    runtime = std::make_unique<Runtime>();
    KeyValueStore::setCurrent(KeyValueStore::openFile(path));
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 2800);
    const VEKO_CustomizationLoadout stored = Stored();
    EXPECT_NEAR(stored.odometer, 1000.0f, 0.1f); // what the car drove after the rollback
    EXPECT_GE(stored.odometer, 1000.0f);
    EXPECT_NEAR(stored.totalRolledBackKm, entered - 1000.0f, 1e-3f);
    ASSERT_TRUE(LoadVillage(false, MissionsManagement::MissionMode::Parking));
    runUntil([] { return false; }, 0.2f);
    EXPECT_NEAR(VEKO_UIManager::Instance()->GetOdometerValue(), stored.odometer, 0.1f);

    KeyValueStore::setCurrent(KeyValueStore::openMemory());
    fs::remove_all(dir);
}

// The panel as the player sees it, drawn offscreen: it covers the village,
// the tenths wheel stands out from the others. With ODOMETER_SCREENSHOT_DIR
// set the picture is written there (the README's).
TEST_F(OdometerServiceTest, PanelDrawnOffscreenCoversTheVillage) {
    constexpr int kWidth = 1280, kHeight = 720; // pixels
    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    Village(1234.5f, 5000, true, 2, 80.0f);
    service->ShowChangeOdometerPanel(car);
    service->kmSlider->setValue(1000.0f);
    runtime->tick(kFrame);
    renderer.render(*context);
    Image image = context->readPixels();
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    if (const char* dir = std::getenv("ODOMETER_SCREENSHOT_DIR"))
        image.writePng(std::string(dir) + "/odometer_service.png");
    auto share = [&](int x0, int y0, int x1, int y1, auto test) {
        int hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) hits += test(image.pixel(x, y)) ? 1 : 0;
        return static_cast<float>(hits) / static_cast<float>((x1 - x0) * (y1 - y0));
    };
    auto orange = [](const Color& c) { return c.r > 0.8f && c.g > 0.45f && c.g < 0.75f && c.b < 0.3f; };
    auto dark = [](const Color& c) { return c.r < 0.2f && c.g < 0.2f && c.b < 0.25f; };
    // The tenths wheel (right end of the row) and the first wheel.
    EXPECT_GT(share(862, 220, 906, 280, orange), 0.5f);
    EXPECT_LT(share(386, 220, 430, 280, orange), 0.05f);
    EXPECT_GT(share(386, 220, 430, 280, dark), 0.5f);
    // Sky and grass are gone behind the panel.
    EXPECT_GT(share(0, 0, 200, 100, dark), 0.9f);
}

} // namespace
