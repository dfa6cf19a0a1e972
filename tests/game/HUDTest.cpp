// The driving HUD on a scripted player car: speed, unit and gear labels,
// the needle, the indicator lamps and their tick, the bars, and the
// odometer kept in the car's loadout across pauses and car changes.

#include "HUDTestSupport.h"

#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_FuelTank.h"
#include "Vehicle/VEKO_Nos.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/store/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

using namespace platform;
using game_test::HUDTest;

namespace {

struct ReadoutCase {
    const char* name;
    float kmh;
    bool mph;
    // -1 is reverse, 1 is forward.
    int direction;
    bool neutral;
    // Counted from 0, while the label counts from 1: index 1 shows "2".
    int gearIndex;
    const char* speed;
    const char* unit;
    const char* gear;
};

// The gear label is chosen in a fixed order: reverse first, then neutral, then the gear number.
// Speed is shown without its sign, so -12 km/h reads "12", and 100 km/h becomes "62" in miles.
TEST_F(HUDTest, SpeedUnitAndGearLabels) {
    const ReadoutCase cases[] = {
        {"mph", 100, true, 1, false, 0, "62", "MPH", "1"},
        {"kmh", 100, false, 1, false, 0, "100", "KMH", "1"},
        {"reverse whatever the gear", -12, false, -1, false, 3, "12", "KMH", "R"},
        {"reverse wins over neutral", 0, false, -1, true, 0, "0", "KMH", "R"},
        {"neutral", 0, false, 1, true, 2, "0", "KMH", "N"},
        {"second gear", 40, false, 1, false, 1, "40", "KMH", "2"},
    };
    makeHUD();
    for (const ReadoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings object is shared, so each row sets the unit itself instead of relying on
        // the one before. The last row leaves it at km/h.
        VEKO_RuntimeSettings::VEKOSettingsInstance()->useMPH = c.mph;
        car->direction = c.direction;
        car->NGearNow = c.neutral;
        car->currentGear = c.gearIndex;
        hold(c.kmh, 2500, 1);
        EXPECT_EQ(hud->speedText->text, c.speed);
        EXPECT_EQ(hud->speedUnitText->text, c.unit);
        EXPECT_EQ(hud->gearText->text, c.gear);
        EXPECT_EQ(hud->RPMText->text, "2500");
    }
}

TEST_F(HUDTest, NeedleTurnsFromItsRestAngle) {
    makeHUD();
    // Set after the HUD is made but before its first frame, in which the HUD takes the needle's
    // current angle as its rest angle.
    hud->speedometer.needle->setLocalEulerAngles(Vec3(0, 0, 10));
    hold(0, 1000, 1);
    EXPECT_NEAR(hud->speedometer.defRotation, 10.0f, 1e-3f);
    // The needle follows the engine speed here: the car stands still and 1000 RPM turn it by -24.5
    // degrees. Angles are read back between 0 and 360, so 10 - 24.5 appears as 345.5.
    EXPECT_NEAR(hud->speedometer.needle->localEulerAngles().z, 10.0f - 24.5f + 360.0f, 1e-2f);
    hold(0, 0, 1); // the rest angle is read once, not from the turned needle
    EXPECT_NEAR(hud->speedometer.needle->localEulerAngles().z, 10.0f, 1e-2f);
}

TEST_F(HUDTest, IndicatorLampLitBelowHalfTheCycleAndTicksOncePerLitPhase) {
    makeHUD();
    VEKO_Lights* lights = car->Lights();
    ASSERT_NE(lights, nullptr);
    lights->indicatorsLeft = true;
    // The cycle lasts one second and the lamp is lit below 0.5. Three frames move the clock from
    // 0.2 to about 0.26, so the lamp stays lit throughout.
    lights->indicatorTimer = 0.2f;
    hold(0, 0, 3);
    EXPECT_TRUE(hud->leftON->enabled());
    EXPECT_FALSE(hud->rightON->enabled());
    // The flag remembers that the current lit phase has had its tick. It stays set until the dark
    // phase clears it, which keeps the sound from starting again in every frame.
    EXPECT_TRUE(hud->IndicatorAudioSoundLeft); // ticked, and not again while lit
    lights->indicatorTimer = 0.7f;
    hold(0, 0, 1);
    EXPECT_FALSE(hud->leftON->enabled());
    EXPECT_FALSE(hud->IndicatorAudioSoundLeft); // the next lit phase ticks again
    lights->indicatorsLeft = false;
    lights->indicatorsAll = true;
    // One frame adds 0.02 s, giving 0.47, which is still in the lit half.
    lights->indicatorTimer = 0.45f; // the car's clock moves on by the frame before the HUD reads it
    hold(0, 0, 1);
    EXPECT_TRUE(hud->hazard->enabled());
    EXPECT_FALSE(hud->leftON->enabled());
}

TEST_F(HUDTest, HazardLampBlinksOnTheCarsClockInStepWithTheCarsIndicatorLamps) {
    makeHUD();
    VEKO_Lights* lights = car->Lights();
    ASSERT_NE(lights, nullptr);
    std::vector<VEKO_Light*> lamps = lights->Indicatorlights();
    // An empty list would let the lamp loop below pass without checking a single lamp.
    ASSERT_FALSE(lamps.empty());
    lights->indicatorsAll = true;
    // Three blinks: lit in the first half of each second, dark in the second,
    // the HUD lamp and every indicator lamp of the car together.
    int litFrames = 0;
    for (int frame = 0; frame < 150; ++frame) {
        hold(0, 0, 1);
        // Read after the frame, so it is the clock value that the HUD and the lamps have just
        // used.
        const bool lit = lights->indicatorTimer < 0.5f;
        EXPECT_EQ(hud->hazard->enabled(), lit) << "frame " << frame;
        for (VEKO_Light* lamp : lamps)
            EXPECT_EQ(lamp->GetLight()->intensity > 0.5f * lamp->intensity, lit) << "frame " << frame;
        litFrames += lit ? 1 : 0;
    }
    // 150 frames are 3 s, half of them lit. This also proves that the clock runs: if it stood
    // still, the comparisons in the loop would agree although nothing blinks. The margin of 3
    // allows for about one frame per blink.
    EXPECT_NEAR(litFrames, 75, 3);
}

TEST_F(HUDTest, NitrousAndFuelBars) {
    makeHUD();
    VEKO_OtherAddons* addons = car->OtherAddonsManager();
    ASSERT_NE(addons, nullptr);
    ASSERT_NE(addons->Nos(), nullptr);
    addons->Nos()->amount = 0.4f;
    hold(0, 0, 1);
    // Compared with the amount after the frame, not with 0.4, since the car may have changed it in
    // the meantime. The check for more than zero keeps an empty bar from passing.
    EXPECT_NEAR(hud->NOS->fillAmount, addons->Nos()->amount, 1e-6f);
    EXPECT_GT(hud->NOS->fillAmount, 0.0f);
    ASSERT_NE(addons->FuelTank(), nullptr);
    EXPECT_NEAR(hud->gas->fillAmount, addons->FuelTank()->fuelTankFillAmount, 1e-6f);
    // The HUD has already shown this part, so the next frame tests that it copes with the part
    // going away while it runs.
    Runtime::current().destroyImmediate(&addons->Nos()->object());
    hold(0, 0, 1);
    EXPECT_EQ(hud->NOS->fillAmount, 0.0f); // a car without nitrous shows an empty bar
}

// One decimal, rounded, with the whole kilometres padded to four digits: 12.34 gives "0012.3" and
// 12345.67 gives "12345.7". Longer values grow the label instead of being cut.
TEST_F(HUDTest, OdometerLabelFormat) {
    EXPECT_EQ(VEKO_UIManager::FormatOdometer(12.34f), "0012.3 km");
    EXPECT_EQ(VEKO_UIManager::FormatOdometer(12345.67f), "12345.7 km");
    EXPECT_EQ(VEKO_UIManager::FormatOdometer(0.0f), "0000.0 km");
}

TEST_F(HUDTest, OdometerCountsThreeTimesTheDistanceFromTheLoadout) {
    customizerOf(car)->GetLoadout().odometer = 100.0f;
    // Stored before the HUD is made, because the HUD starts counting from the value in the
    // loadout.
    customizerOf(car)->Save();
    makeHUD();
    hold(60, 0, 3000); // 60 s at 60 km/h: 1 km driven
    // 1 km counted three times on top of 100 gives 103. The HUD keeps this running value itself,
    // apart from the loadout.
    EXPECT_NEAR(hud->GetOdometerValue(), 103.0f, 0.01f);
    EXPECT_EQ(hud->odometerText->text, VEKO_UIManager::FormatOdometer(hud->GetOdometerValue()));
    EXPECT_EQ(customizerOf(car)->GetLoadout().odometer, 100.0f); // only SaveOdometerToLoadout writes it
    hud->SaveOdometerToLoadout();
    EXPECT_NEAR(customizerOf(car)->GetLoadout().odometer, 103.0f, 0.01f);
    EXPECT_TRUE(KeyValueStore::current().hasKey("CityHatch"));
}

TEST_F(HUDTest, WithoutCustomiserTheLabelStaysEmptyAndNothingIsSaved) {
    // The fixture's pointer is dead after this, so the next line has to replace it before the HUD
    // is made.
    runtime->destroyImmediate(&car->object());
    car = spawnCar(Vec3(0, 0.5f, 0), "CityHatch", std::nullopt);
    // With the old entry gone, a key found at the end could only come from SaveOdometerToLoadout,
    // which must write nothing for a car without a customiser.
    KeyValueStore::current().deleteKey("CityHatch"); // saved by the first car's tuning
    makeHUD();
    hold(60, 0, 50);
    EXPECT_EQ(hud->odometerText->text, "");
    EXPECT_FALSE(hud->isOdometerLoaded);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "The car or Customizer was not found"));
    hud->SaveOdometerToLoadout();
    EXPECT_FALSE(KeyValueStore::current().hasKey("CityHatch"));
}

TEST_F(HUDTest, PauseAndQuitSaveTheOdometerAndFlushTheStore) {
    // This store keeps changes in memory and reports how many there are when flushed. That message
    // makes the flush visible to the test.
    KeyValueStore::setCurrent(KeyValueStore::openUnsaved("test store"));
    customizerOf(car)->GetLoadout().odometer = 5.0f;
    makeHUD();
    // 36 km/h for 0.2 s is 2 m, counted as 6 m, so the odometer moves just above 5 km.
    hold(36, 0, 10);
    // Drops earlier messages, so that the one found below must come from the pause.
    log.clear();
    runtime->setApplicationPaused(true);
    EXPECT_GT(customizerOf(car)->GetLoadout().odometer, 5.0f);
    EXPECT_TRUE(KeyValueStore::current().hasKey("CityHatch"));
    EXPECT_TRUE(log.contains("KeyValueStore: nothing is saved (test store); 1 change is kept in memory only"));
    runtime->setApplicationPaused(false);
    // The current store is global, so the test puts a plain memory store back for whatever runs
    // next.
    KeyValueStore::setCurrent(KeyValueStore::openMemory());
}

TEST_F(HUDTest, CarChangeKeepsEachOdometerWithItsOwnCar) {
    VEKO_CarController* first = car;
    customizerOf(first)->GetLoadout().odometer = 50.0f;
    customizerOf(first)->GetLoadout().siren = 0;
    customizerOf(first)->Save();
    makeHUD();
    platform::ui::Button* police = widget<platform::ui::Button>(hudRoot, "Police");
    platform::ui::Button* taxi = widget<platform::ui::Button>(hudRoot, "Taxi");
    hud->policeButton = police;
    hud->TaxiButton = taxi;
    // The buttons were assigned after the HUD was made, so their state has to be brought up to
    // date by hand once. After the car change below, the HUD does it without this call.
    hud->ShowSirenButton();
    hold(36, 0, 50); // 1 s: +0.03 km
    EXPECT_TRUE(police->object().activeSelf());

    // The loadout holds an odometer of 900 km and siren 2, which shows the taxi button; siren 0 on
    // the first car shows the police button.
    VEKO_CarController* second = spawnCar(Vec3(10, 0.5f, 0), "RanchPickup", game_test::Loadout{900.0f, 2});
    car = second;
    // The speed is zero, so the second car's odometer stays at exactly 900 while the HUD switches
    // over.
    hold(0, 0, 2);
    ASSERT_EQ(VEKO_SceneManager::Instance()->activePlayerVehicle.get(), second);

    // 36 km/h for 1 s is 10 m, counted as 0.03 km. The change of car must write this to the first
    // car before the HUD loads the second car's value.
    EXPECT_NEAR(customizerOf(first)->GetLoadout().odometer, 50.03f, 0.005f);
    EXPECT_EQ(customizerOf(second)->GetLoadout().odometer, 900.0f);
    EXPECT_NEAR(hud->GetOdometerValue(), 900.0f, 1e-3f);
    EXPECT_FALSE(police->object().activeSelf()); // the light-bar button follows the current car
    EXPECT_TRUE(taxi->object().activeSelf());
    EXPECT_EQ(customizerOf(second)->saveFileName, "RanchPickup");
}

TEST_F(HUDTest, AuthoredHUDIsWiredAndShowsTheCar) {
    Object* root = instantiate(*Resources::loadTemplate("VEKO_HUD"));
    ASSERT_NE(root, nullptr);
    hud = root->getComponent<VEKO_UIManager>();
    ASSERT_NE(hud, nullptr);
    for (ui::Text* label : {hud->speedText.get(), hud->speedUnitText.get(), hud->odometerText.get(),
                            hud->RPMText.get(), hud->gearText.get()})
        EXPECT_NE(label, nullptr);
    ASSERT_NE(hud->NOS.get(), nullptr);
    // fillAmount only shows on an image of the filled type.
    EXPECT_EQ(hud->NOS->type, ui::Image::Type::Filled); // the bars fill
    customizerOf(car)->GetLoadout().odometer = 12.34f;
    customizerOf(car)->Save();
    // One frame at 50 km/h adds less than 0.001 km, too little to change the label's single
    // decimal.
    hold(50, 3000, 1);
    EXPECT_EQ(hud->speedText->text, "50");
    // Only the number and the space are compared; the unit that follows is left open.
    EXPECT_EQ(hud->odometerText->text.substr(0, 7), "0012.3 ");
    EXPECT_FALSE(root->find("MobileControls")->activeSelf()); // keyboard layout: no on-screen controls
}

// No frame runs here, so both references must already be set when makeHUD() returns.
TEST_F(HUDTest, EnablingAnnouncesTheHUDToTheSceneManager) {
    makeHUD();
    EXPECT_EQ(VEKO_SceneManager::Instance()->activePlayerCanvas.get(), hud);
    EXPECT_EQ(VEKO_UIManager::Instance(), hud);
}

} // namespace
