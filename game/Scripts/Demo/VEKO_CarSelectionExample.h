#pragma once
// The garage of the main menu. It merges the catalogue (allCars, scene
// data, the same cars in the same order as VEKO_DemoVehicles) with the
// stored inventory "AllCarsData", keeps one hidden showcase copy of every
// car template at the turntable and shows one at a time with its stored
// loadout. The player previews any car, buys one with coins, selects an
// owned one ("SelectedVehicleName"), buys engine, top-speed and brake levels
// and body and rim colours for the car shown, and switches the garage's
// panels. Every spend goes through Wallet, which flushes the coins and the
// bought item together.

#include "Base/VEKO_GenericComponent.h"
#include "Customization/CarDataShop.h"
#include "IButtonCallTarget.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Color.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Material;
class TextMesh;
class Texture2D;
} // namespace platform

namespace platform::ui {
class Button;
class Image;
class InputField;
class RectTransform;
class Slider;
class Text;
} // namespace platform::ui

class SceneManagement;
class ScrollViewCenterOnSelect;
class VEKO_CarController;
class VEKO_Customizer;
class VEKO_UI_FileChooser;
class VEKO_VehicleUpgrade_CustomizationManager;

class VEKO_CarSelectionExample : public VEKO_GenericComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_CarSelectionExample)
public:
    enum class UpgradeType { Engine, Transmission, Brake };
    static constexpr int kFallbackUpgradePrice = 3000; // coins per level without a catalogue entry
    static constexpr float kHorsePowerFactor = 0.8f / 7127.0f; // N·m × RPM to the shown HP

    // ---- inventory and showcase ---------------------------------------------
    void GetCarsDataFromKeystash();
    void CheckAndAddNewCarsToKeystash();
    void ValidateCarPurchasesByPrice();
    void ResetSoldCarsDetails();
    void SetCarsDataToKeystash();
    void CreateVehicles();
    void SpawnVehicle();
    void SpawnVehicle(int indexToSpawn);
    void SelectVehicle();
    void SelectVehicle(int index);
    void SelectVehicleWithoutSave(int index);
    void DeSelectVehicle();
    void UpdatePurchaseButtons(const CarDataShop* car);
    void BuyCar();
    void UpdateCarDetailUI();
    static std::string NormalizeName(const std::string& name);
    static std::string FormatOdometer(float km);
    static int HorsePower(float torqueNm, float maxEngineRpm);

    // ---- the car strip --------------------------------------------------------
    void ShowAllCars();
    void ShowMyCars();
    void RefreshViewport();
    void OnCarButtonClickedByName(const std::string& nameFromButton);
    void UpdateViewportUI();
    void UpdateViewportUI(const std::string& currentName);

    // ---- paid upgrades and colours ----------------------------------------------
    void ButtonUpgradeEngine() { UpgradeVehiclePart(UpgradeType::Engine); }
    void ButtonUpgradeTransmission() { UpgradeVehiclePart(UpgradeType::Transmission); }
    void ButtonUpgradeBrake() { UpgradeVehiclePart(UpgradeType::Brake); }
    void UpgradeVehiclePart(UpgradeType type);
    int GetUpgradePrice(UpgradeType type, int nextLevel) const;
    void UpdateAllPerformanceUI();
    void ShowPerformanceEnginePanel();
    void ShowPerformanceTransmissionPanel();
    void ShowPerformanceBrakePanel();
    // Closes whichever upgrade dialog is open.
    void ClosePerformancePanels();
    void UpdateColor(float value);
    void UpdateRimColor(float value);
    void CheckDefaultColor();
    void CheckDefaultRimColor();
    void ColorButtonUI();
    void RimColorButtonUI();
    void ColorBuy();
    void RimColorBuy();

    // ---- suspension, number plate, light bar and wrap picture (all free) --------------
    static constexpr int kMaxWrapSide = 4096;                      // px, the texture limit
    static constexpr unsigned long long kMaxWrapFileBytes = 32ull << 20; // bytes read for a picture
    void SuspensionUI();
    void ResetSuspension();
    void NumberUISet();
    void NumberUI();
    void UpdateNumberPlate(const std::string& newNumber);
    void SaveNumber();
    void NumberButtonUI();
    void VerifyFrontNumber();
    void FrontNumber();
    void ToggleOn();
    void ToggleOff();
    void SpecialEquipmentPressedUI();
    // Fits light bar index (-1: none) on the shown car and stores it.
    void ChooseSiren(int index);
    void LoadTextureFromGallery();
    // The picker's completion: puts the picture at path on the shown car.
    void ApplyWrapPicture(const std::optional<std::string>& path);
    void DeleteTextureFromGallery();
    void DeleteTextureFromGalleryAwake();
    // The body material instances of the shown car (those made from its catalogue paint material).
    const std::vector<platform::Material*>& CollectBodyInstances();

    // ---- panels ----------------------------------------------------------------
    void GoToCustomize();
    void GoToCustomizeBack();
    void GoToPerformance();
    void GoToVisual();
    void GoToCarWrap();
    void GoToCarColor();
    void GoToColorBack();
    void GoToRimColor();
    void GoToRimColorBack();
    void GoToSuspension();
    void GoToSuspensionBack();
    void GoToNumberPlate();
    void GoToNumberPlateBack();
    void GoToSpecialEquipment();
    void GoToSpecialEquipmentBack();
    void GarageButtonBack();

    bool CallBound(const std::string& call, int argument) override;

    // The turntable and its car are seen only while the garage is open (the
    // menu's camera looks at them from behind the other panels too).
    void ShowShowcase(bool shown);
    bool ShowcaseShown() const { return showcaseShown; }

    // The showcase car at a catalogue index; none outside the list.
    VEKO_CarController* ShowcaseCar(int index) const;
    // Catalogue index of the car on the turntable now; -1 before any is shown.
    int ShownIndex() const { return shownIndex; }

    // ---- scene data ----------------------------------------------------------------
    std::vector<CarDataShop> allCars;
    std::vector<platform::Ref<VEKO_CarController>> spawnedVehicles;
    platform::Ref<platform::Object> spawnPosition;
    std::string spawnPositionName = "GarageSpawnPoint"; // looked up by name when spawnPosition is not set
    platform::Ref<platform::Object> turntable;
    std::string turntableName = "GarageTurntable"; // looked up by name when turntable is not set
    platform::Ref<platform::Object> garageCamera; // the orbit camera, live while the garage is open
    std::string garageCameraName = "GarageCamera"; // looked up by name when garageCamera is not set
    int selectedIndex = 0;
    int currentPreviewIndex = 0;
    platform::Ref<SceneManagement> sceneManagement;
    std::string nextScene;
    std::string carsDataKey = "AllCarsData";
    std::string selectedCarNameKey = "SelectedVehicleName";
    platform::Ref<platform::Object> buyCarBtn, customizeCarBtn;
    platform::Ref<platform::ui::Text> priceCarDetail;
    platform::Ref<platform::ui::Text> odometerValueTxt, topSpeedValueTxt, horsePowerValueTxt, brakeValueTxt;
    platform::Ref<platform::ui::Slider> topSpeedSliderInfoCar, horsePowerSliderInfoCar, brakeSliderInfoCar;

    std::vector<CarDataShop> currentDisplayList;
    platform::Ref<platform::Object> carButtonPrefab;
    platform::Ref<platform::ui::RectTransform> contentParent;
    platform::Ref<ScrollViewCenterOnSelect> scrollCentering;

    int maxLevelUpgrades = 5;
    int priceChangeColor = 2200;
    platform::Color buyColor{0, 0, 0, 0};
    float metallic = 0.0f, smoothness = 0.0f;
    platform::Color buyColorRim{0, 0, 0, 0};
    float metallicRim = 0.0f, smoothnessRim = 0.0f;
    float alpha = 0.5f, alphaRim = 0.5f;
    platform::Ref<platform::ui::Slider> hueSlider, saturationSlider, valueSlider, metallicSlider, smoothnessSlider;
    platform::Ref<platform::ui::Slider> hueSliderRim, saturationSliderRim, valueSliderRim, metallicSliderRim,
        smoothnessSliderRim;
    platform::Ref<platform::ui::Image> saturationBg, saturationBgRim;
    platform::Ref<platform::Object> buttonColorPanel, buttonRimColorPanel;
    platform::Ref<platform::ui::Button> buyColorBtn, buyColorBtnRim;
    platform::Ref<platform::ui::Text> priceColor, priceColorRim;

    platform::Ref<platform::ui::Slider> engineSlider, transmissionSlider, brakeSlider;
    platform::Ref<platform::ui::Text> enginePriceTxt, transmissionPriceTxt, brakePriceTxt;
    platform::Ref<platform::Object> priceEngineContainer, priceTransmissionContainer, priceBrakeContainer;
    platform::Ref<platform::Object> maxReachedLevelEngine, maxReachedLevelTransmission, maxReachedLevelBrake;
    platform::Ref<platform::Object> enginePanel, transmissionPanel, brakePanel;
    platform::Ref<platform::ui::Text> enginePanelPriceTxt, transmissionPanelPriceTxt, brakePanelPriceTxt;
    platform::Ref<platform::Object> enginePanelPriceContainer, transmPanelPriceContainer, brakePanelPriceContainer;
    platform::Ref<platform::Object> maxReachedLevelPanelEngine, maxReachedLevelPanelTransmission,
        maxReachedLevelPanelBrake;
    platform::Ref<platform::ui::Slider> enginePanelSlider, transmissionPanelSlider, brakePanelSlider;
    platform::Ref<platform::Object> noEnoughMoneyPanelEngine, noEnoughMoneyPanelTransmission,
        noEnoughMoneyPanelBrake;
    platform::Ref<platform::Object> buyUpgradeEngineBtn, buyUpgradeTransmissionBtn, buyUpgradeBrakeBtn;
    platform::Ref<platform::Object> closeMaxEngineBtn, closeMaxTransmissionBtn, closeMaxBrakeBtn;

    platform::Ref<platform::ui::Slider> frontCamber, rearCamber, frontSuspensionSpringForce, rearSuspensionSpringForce,
        frontSuspensions, rearSuspensions, frontSuspensionSpringDamp, rearSuspensionSpringDamp;
    float cambersFront = 0.0f, cambersRear = 0.0f;                                 // degrees
    float suspensionDistanceFront = 0.2f, suspensionDistanceRear = 0.2f;           // m
    float suspensionSpringForceFront = 55000.0f, suspensionSpringForceRear = 55000.0f; // N/m
    float suspensionDamperFront = 3500.0f, suspensionDamperRear = 3500.0f;         // N·s/m
    float suspensionTargetFront = 0.5f, suspensionTargetRear = 0.5f;               // ride height 0..1
    platform::Ref<platform::TextMesh> frontNumber, backNumber;
    platform::Ref<platform::ui::InputField> inputField;
    platform::Ref<platform::Object> buttonNumberPanel, toggleOn, toggleOff, frontNumberPlates;
    std::vector<platform::Ref<platform::Object>> siren; // one marker per light-bar choice
    platform::Ref<VEKO_UI_FileChooser> fileChooser;
    platform::Ref<platform::ui::Text> wrapStatus; // shown when a pick did not reach the car, and why
    std::vector<platform::Material*> instanceMaterials; // rebuilt by CollectBodyInstances
    platform::Ref<VEKO_CarController> currentCar;

    platform::Ref<platform::Object> infoCarPanel, garagePanel, customizePanel, performancePanel, visualPanel,
        carWrapPanel, carColorPanel, rimColorPanel, suspensionsPanel, numberPlatePanel, specialEquipmentPanel;

protected:
    void onStart() override;

private:
    void ShowWrapStatus(const std::string& why); // empty: hidden
    struct UpgradeWidgets;
    UpgradeWidgets Widgets(UpgradeType type);
    static int& LevelOf(struct VEKO_CustomizationLoadout& loadout, UpgradeType type);
    // The shown car's customiser when that car is owned; none otherwise.
    VEKO_Customizer* OwnedShownCustomizer();
    int IndexOfName(const std::string& name) const;
    void StoreSelection(int index);
    void SetColorSliders(bool rim, const platform::Color& color, float metallicValue, float smoothnessValue);

    void SubscribeSuspensionSliders();
    // The tuning manager of the car on the turntable; none without one.
    VEKO_VehicleUpgrade_CustomizationManager* ShownTuning();
    // The wrap picture of each car this session, by clean name (the body instances point at it).
    std::map<std::string, std::unique_ptr<platform::Texture2D>> wrapTextures;
    int shownIndex = -1;
    bool showcaseShown = true;
};
