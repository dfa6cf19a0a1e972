/*
 * Runs the garage: it reconciles the catalogue allCars with the stored ownership, spawns the
 * showcase cars, puts one on the turntable and sells cars, upgrades and paint. selectedIndex is
 * the chosen car, currentPreviewIndex the clicked one and shownIndex the one on the turntable; all
 * three index allCars, while spawned cars are found by cleaned name. Purchases pass Wallet::Spend
 * a callback that makes and records the change, and the screen is refreshed only when Spend
 * reports success. onStart must settle ownership before it spawns cars and builds the strip.
 */
#include "Demo/VEKO_CarSelectionExample.h"

#include "CarShopButton.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Demo/ScrollViewCenterOnSelect.h"
#include "Manager/VEKO.h"
#include "SceneManagement.h"
#include "NumberPlates.h"
#include "UI/VEKO_UI_FileChooser.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_CustomizationManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_RimManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SirenManager.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Engine.h"
#include "Wallet.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

using platform::KeyValueStore;
using platform::Object;
using platform::Ref;
using Slot = VEKO_UpgradeComponent::Slot;

namespace {
// The helpers here accept references that are not assigned and then do nothing, so a scene may
// leave widgets out.
void Show(const Ref<Object>& o, bool on) {
    if (Object* object = o.get()) object->setActive(on);
}

void SetText(const Ref<platform::ui::Text>& label, const std::string& text) {
    if (platform::ui::Text* t = label.get()) t->text = text;
}

// Uses the notifying setter. Sliders whose listeners write back to the car need SetSliderSilently.
void SetSlider(const Ref<platform::ui::Slider>& slider, float value) {
    if (platform::ui::Slider* s = slider.get()) s->setValue(value);
}

// The price label's parent lays out again at once (a price box that fits its text).
void RebuildParent(const Ref<platform::ui::Text>& label) {
    // Does nothing unless the label has a parent with a RectTransform.
    platform::ui::Text* t = label.get();
    Object* parent = t ? t->object().parent() : nullptr;
    if (auto* rect = parent ? parent->getComponent<platform::ui::RectTransform>() : nullptr)
        platform::ui::LayoutRebuilder::forceRebuildLayoutImmediate(*rect);
}

// Every object below root, depth first, inactive ones included.
void CollectBelow(Object& root, std::vector<Object*>& out) {
    for (size_t i = 0; i < root.childCount(); ++i) {
        out.push_back(root.child(i));
        CollectBelow(*root.child(i), out);
    }
}

// The root itself is not in the list.
std::vector<Object*> Below(Object& root) {
    std::vector<Object*> out;
    CollectBelow(root, out);
    return out;
}

// Shows a value without running the slider's listeners (they would save it again).
void SetSliderSilently(const Ref<platform::ui::Slider>& slider, float value) {
    if (platform::ui::Slider* s = slider.get()) s->setValueWithoutNotify(value);
}

// A missing slider reads as 0, so a colour page without its value slider would mix black.
float SliderValue(const Ref<platform::ui::Slider>& slider) {
    const platform::ui::Slider* s = slider.get();
    return s ? s->value() : 0.0f;
}
} // namespace

// The widgets of one upgrade type: the first four sit on the performance page, the rest in the
// type's dialog. Widgets fills them by position and many share a type, so swapping two entries
// would still compile. The pointers refer to members of the component and must not outlive it.
struct VEKO_CarSelectionExample::UpgradeWidgets {
    Ref<platform::ui::Slider>* pageSlider;
    Ref<platform::ui::Text>* pagePrice;
    Ref<Object>* pagePriceBox;
    Ref<Object>* pageMax;
    Ref<Object>* dialog;
    Ref<platform::ui::Text>* dialogPrice;
    Ref<Object>* dialogPriceBox;
    Ref<Object>* dialogMax;
    Ref<platform::ui::Slider>* dialogSlider;
    Ref<Object>* noMoney;
    Ref<Object>* buy;
    Ref<Object>* closeMax;
};

// Lets UpdateAllPerformanceUI treat the three upgrades in one loop. Brake doubles as the default,
// so a value is returned for whatever type comes in.
VEKO_CarSelectionExample::UpgradeWidgets VEKO_CarSelectionExample::Widgets(UpgradeType type) {
    switch (type) {
    case UpgradeType::Engine:
        return {&engineSlider, &enginePriceTxt, &priceEngineContainer, &maxReachedLevelEngine, &enginePanel,
                &enginePanelPriceTxt, &enginePanelPriceContainer, &maxReachedLevelPanelEngine, &enginePanelSlider,
                &noEnoughMoneyPanelEngine, &buyUpgradeEngineBtn, &closeMaxEngineBtn};
    case UpgradeType::Transmission:
        return {&transmissionSlider, &transmissionPriceTxt, &priceTransmissionContainer,
                &maxReachedLevelTransmission, &transmissionPanel, &transmissionPanelPriceTxt,
                &transmPanelPriceContainer, &maxReachedLevelPanelTransmission, &transmissionPanelSlider,
                &noEnoughMoneyPanelTransmission, &buyUpgradeTransmissionBtn, &closeMaxTransmissionBtn};
    case UpgradeType::Brake:
    default:
        return {&brakeSlider, &brakePriceTxt, &priceBrakeContainer, &maxReachedLevelBrake, &brakePanel,
                &brakePanelPriceTxt, &brakePanelPriceContainer, &maxReachedLevelPanelBrake, &brakePanelSlider,
                &noEnoughMoneyPanelBrake, &buyUpgradeBrakeBtn, &closeMaxBrakeBtn};
    }
}

// Returns a reference, so the same lookup serves reading a level and raising it. Transmission is
// stored as speedLevel.
int& VEKO_CarSelectionExample::LevelOf(VEKO_CustomizationLoadout& l, UpgradeType type) {
    switch (type) {
    case UpgradeType::Engine: return l.engineLevel;
    case UpgradeType::Transmission: return l.speedLevel;
    case UpgradeType::Brake:
    default: return l.brakeLevel;
    }
}

// ---- start -------------------------------------------------------------------------

void VEKO_CarSelectionExample::onStart() {
    // The order of these five calls matters. Stored ownership is read first, and cars at no cost
    // are marked as owned before ResetSoldCarsDetails runs, or they would lose their upgrades at
    // each start.
    GetCarsDataFromKeystash();
    CheckAndAddNewCarsToKeystash();
    ValidateCarPurchasesByPrice();
    ResetSoldCarsDetails();
    // Writes the list whole from allCars, so stored entries for cars that left the catalogue drop
    // out here.
    SetCarsDataToKeystash();
    const std::string firstName = allCars.empty() ? std::string() : allCars.front().name;
    const std::string selected = KeyValueStore::current().getString(selectedCarNameKey, firstName);
    const int index = IndexOfName(selected);
    // A stored name that is no longer in the catalogue falls back to the first car.
    selectedIndex = currentPreviewIndex = index < 0 ? 0 : index;
    // The search by name is only a fallback for a reference that was not assigned.
    if (turntable.missing()) turntable = platform::Runtime::current().findByName(turntableName);
    if (garageCamera.missing()) garageCamera = platform::Runtime::current().findByName(garageCameraName);
    if (SceneManagement* menu = sceneManagement.get()) {
        // The showcase starts visible only if the garage panel is open. This has to be known
        // before ShowAllCars, because SpawnVehicle activates a car only while showcaseShown is
        // set.
        const Object* panel = menu->garagePanel.get();
        showcaseShown = panel && panel->activeInHierarchy();
    }
    Show(turntable, showcaseShown);
    Show(garageCamera, showcaseShown);
    // A first start stores the car it shows, so the driving scenes spawn the same one.
    if (!KeyValueStore::current().hasKey(selectedCarNameKey)) StoreSelection(selectedIndex);
    // Must come before ShowAllCars: the strip puts a car on the turntable, and SpawnVehicle
    // returns at once while no cars exist.
    CreateVehicles();
    ShowAllCars();
    // All five sliders share one handler, since a colour is always mixed from all of them
    // together.
    for (auto* slider : {&hueSlider, &saturationSlider, &valueSlider, &metallicSlider, &smoothnessSlider})
        if (platform::ui::Slider* s = slider->get()) s->onValueChanged.subscribe(this, [this](float v) { UpdateColor(v); });
    for (auto* slider : {&hueSliderRim, &saturationSliderRim, &valueSliderRim, &metallicSliderRim, &smoothnessSliderRim})
        if (platform::ui::Slider* s = slider->get())
            s->onValueChanged.subscribe(this, [this](float v) { UpdateRimColor(v); });
    SubscribeSuspensionSliders();
    if (fileChooser.missing()) fileChooser = platform::Runtime::current().findFirstOfType<VEKO_UI_FileChooser>(true);
    // Runs after the strip is built and replaces a selection the player does not own with an owned
    // car.
    SpawnVehicle();
    VerifyFrontNumber();
    CheckDefaultColor();
    CheckDefaultRimColor();
    // The buy panels start hidden; UpdateColor and UpdateRimColor open them when a slider moves.
    Show(buttonColorPanel, false);
    Show(buttonRimColorPanel, false);
}

int VEKO_CarSelectionExample::IndexOfName(const std::string& name) const {
    // Exact comparison, first match wins, -1 when the name is unknown. Callers test for the
    // negative result before indexing.
    for (size_t i = 0; i < allCars.size(); ++i)
        if (allCars[i].name == name) return static_cast<int>(i);
    return -1;
}

void VEKO_CarSelectionExample::GetCarsDataFromKeystash() {
    KeyValueStore& store = KeyValueStore::current();
    // On a first start nothing is stored, and the ownership flags from the scene data stand.
    if (!store.hasKey(carsDataKey)) return;
    std::optional<CarDataShopWrapper> stored = CarDataShopWrapper::FromJson(store.getString(carsDataKey));
    if (!stored) {
        platform::Log::warning("VEKO_CarSelectionExample: the stored inventory is unreadable; it is written again "
                               "from the catalogue");
        return;
    }
    // Only the ownership flag is taken over. Prices and the other details come from the catalogue,
    // and stored names it does not know are ignored.
    for (const CarDataEssential& entry : stored->inventory)
        if (int i = IndexOfName(entry.name); i >= 0) allCars[static_cast<size_t>(i)].isPurchased = entry.isPurchased;
}

// Brings a stored list up to date with a catalogue that has grown: missing cars are appended with
// their current flag and existing entries stay as they are. Without a stored list the whole
// catalogue is written.
void VEKO_CarSelectionExample::CheckAndAddNewCarsToKeystash() {
    KeyValueStore& store = KeyValueStore::current();
    if (!store.hasKey(carsDataKey)) {
        SetCarsDataToKeystash();
        return;
    }
    std::optional<CarDataShopWrapper> stored = CarDataShopWrapper::FromJson(store.getString(carsDataKey));
    if (!stored) return; // rewritten whole below
    bool appended = false;
    for (const CarDataShop& car : allCars) {
        bool known = false;
        // Compares by name, so the order of the stored list may differ from that of the catalogue.
        for (const CarDataEssential& entry : stored->inventory) known = known || entry.name == car.name;
        if (known) continue;
        stored->inventory.push_back({car.name, car.isPurchased});
        appended = true;
    }
    // Nothing is written when each car was already listed.
    if (!appended) return;
    store.setString(carsDataKey, stored->ToJson());
    store.flush();
}

// A price of zero or less means the car belongs to the player from the start, whatever was stored.
void VEKO_CarSelectionExample::ValidateCarPurchasesByPrice() {
    for (CarDataShop& car : allCars)
        if (car.price <= 0) car.isPurchased = true;
}

// A car that is not owned starts from zero again: its odometer and the three upgrade levels are
// cleared in its saved loadout. Paint and the other settings in the loadout are kept.
void VEKO_CarSelectionExample::ResetSoldCarsDetails() {
    KeyValueStore& store = KeyValueStore::current();
    for (const CarDataShop& car : allCars) {
        // The car's name is the storage key of its loadout. Owned cars, unnamed cars and cars
        // without a saved loadout are skipped.
        if (car.isPurchased || car.name.empty() || !store.hasKey(car.name)) continue;
        std::optional<VEKO_CustomizationLoadout> loadout = VEKO_CustomizationLoadout::FromJson(store.getString(car.name));
        // A loadout that cannot be read is left as it is.
        if (!loadout) continue;
        loadout->odometer = 0.0f;
        loadout->engineLevel = 0;
        loadout->brakeLevel = 0;
        loadout->speedLevel = 0;
        store.setString(car.name, loadout->ToJson());
    }
    // One flush after the loop covers all the cars changed in it.
    store.flush();
}

// Stores a name and an ownership flag per car, nothing else of the catalogue.
void VEKO_CarSelectionExample::SetCarsDataToKeystash() {
    CarDataShopWrapper wrapper;
    for (const CarDataShop& car : allCars) wrapper.inventory.push_back({car.name, car.isPurchased});
    KeyValueStore& store = KeyValueStore::current();
    store.setString(carsDataKey, wrapper.ToJson());
    store.flush();
}

void VEKO_CarSelectionExample::CreateVehicles() {
    if (spawnPosition.missing()) spawnPosition = platform::Runtime::current().findByName(spawnPositionName);
    const Object* point = spawnPosition.get();
    // Without a spawn point the cars are placed at the origin, unrotated.
    const platform::Vec3 position = point ? point->position() : platform::Vec3();
    const platform::Quat rotation = point ? point->rotation() : platform::Quat::identity();
    const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance();
    if (!list) {
        platform::Log::error("VEKO_CarSelectionExample: VEKO_DemoVehicles is missing; the garage has no cars to show");
        return;
    }
    for (const Ref<Object>& prototype : list->vehicles) {
        const Object* proto = prototype.get();
        if (!proto) continue;
        VEKO_CarController* car = VEKO::SpawnVKO(proto, position, rotation, false, false, false);
        // Skipped prototypes leave no gap, so a position in spawnedVehicles need not match one in
        // allCars. That is why ShowcaseCar searches by name.
        if (!car) continue;
        // The cleaned name is what ties things together: the object takes it so that ShowcaseCar
        // can match it with the catalogue, and the customizer takes it as its save name.
        const std::string name = NormalizeName(proto->name());
        car->object().setName(name);
        if (VEKO_Customizer* customizer = car->Customizer()) customizer->saveFileName = name;
        // Each car starts hidden; SpawnVehicle activates the one to show.
        car->object().setActive(false);
        spawnedVehicles.emplace_back(car);
    }
}

// ---- showing and selecting ---------------------------------------------------------------

VEKO_CarController* VEKO_CarSelectionExample::ShowcaseCar(int index) const {
    // Finds the spawned car for a catalogue index. Null means the index is out of range or no such
    // car was spawned, and callers take that as nothing to do.
    if (index < 0 || index >= static_cast<int>(allCars.size())) return nullptr;
    const std::string& name = allCars[static_cast<size_t>(index)].name;
    for (const auto& car : spawnedVehicles)
        if (VEKO_CarController* c = car.get(); c && NormalizeName(c->object().name()) == name) return c;
    return nullptr;
}

// Makes sure an owned car is selected where there is one: if the selection is not owned, the first
// owned car takes over and is stored. If no car is owned, the selection stays and that car is
// shown.
void VEKO_CarSelectionExample::SpawnVehicle() {
    const bool owned = selectedIndex >= 0 && selectedIndex < static_cast<int>(allCars.size()) &&
                       allCars[static_cast<size_t>(selectedIndex)].isPurchased;
    if (!owned)
        for (size_t i = 0; i < allCars.size(); ++i)
            if (allCars[i].isPurchased) {
                // Both indices move together so that the detail read-outs describe the car that
                // appears.
                selectedIndex = currentPreviewIndex = static_cast<int>(i);
                StoreSelection(selectedIndex);
                break;
            }
    SpawnVehicle(selectedIndex);
}

void VEKO_CarSelectionExample::SpawnVehicle(int indexToSpawn) {
    if (allCars.empty() || spawnedVehicles.empty()) return;
    // An index out of range shows the first car.
    if (indexToSpawn < 0 || indexToSpawn >= static_cast<int>(allCars.size())) indexToSpawn = 0;
    const std::string& name = allCars[static_cast<size_t>(indexToSpawn)].name;
    // Goes through all spawned cars and does not stop at the match, because the car shown before
    // has to be switched off as well.
    for (const auto& ref : spawnedVehicles) {
        VEKO_CarController* car = ref.get();
        if (!car) continue;
        const bool match = NormalizeName(car->object().name()) == name;
        car->object().setActive(match && showcaseShown);
        if (!match) continue;
        // Recorded even while the showcase is hidden, so ShowShowcase knows which car to bring up.
        shownIndex = indexToSpawn;
        if (VEKO_Customizer* customizer = car->Customizer()) {
            // The loadout is read before Initialize applies it. Changes to it that were never
            // saved are replaced at this point.
            customizer->Load();
            // A hidden car is applied when the garage opens.
            if (showcaseShown) customizer->Initialize();
        }
    }
    UpdateCarDetailUI();
    // The plate labels belong to the individual car, so they are looked up again after each
    // change.
    NumberUISet();
}

void VEKO_CarSelectionExample::ShowShowcase(bool shown) {
    showcaseShown = shown;
    Show(turntable, shown);
    Show(garageCamera, shown);
    // Showing the same car again makes its visibility follow the new flag and, on opening, applies
    // its loadout. selectedIndex serves while no car has been shown yet.
    SpawnVehicle(shownIndex >= 0 ? shownIndex : selectedIndex);
}

void VEKO_CarSelectionExample::StoreSelection(int index) {
    // An index out of range leaves the stored choice untouched.
    if (index < 0 || index >= static_cast<int>(allCars.size())) return;
    KeyValueStore& store = KeyValueStore::current();
    // The name is stored, not the index, so the choice survives a reordered catalogue.
    store.setString(selectedCarNameKey, allCars[static_cast<size_t>(index)].name);
    store.flush();
}

void VEKO_CarSelectionExample::SelectVehicle() {
    if (VEKO_CarController* car = ShowcaseCar(selectedIndex)) VEKO::SetEngine(car, false);
    SelectVehicle(selectedIndex);
}

// Makes the car the player's choice and stores it. The engine is switched off because the car only
// stands on show here.
void VEKO_CarSelectionExample::SelectVehicle(int index) {
    selectedIndex = index;
    if (VEKO_CarController* car = ShowcaseCar(index)) VEKO::SetEngine(car, false);
    StoreSelection(index);
}

// For a car the player only looks at: neither selectedIndex nor the stored choice changes, so a
// car that was not bought does not become the player's car.
void VEKO_CarSelectionExample::SelectVehicleWithoutSave(int index) {
    if (VEKO_CarController* car = ShowcaseCar(index)) VEKO::SetEngine(car, false);
}

// Takes the selected car away from the player: it is deregistered, moved back to the spawn point
// if there is one, and left without engine or control.
void VEKO_CarSelectionExample::DeSelectVehicle() {
    VEKO_CarController* car = ShowcaseCar(selectedIndex);
    if (!car) return;
    VEKO::DeRegisterPlayerVehicle();
    if (const Object* point = spawnPosition.get()) VEKO::Transport(car, point->position(), point->rotation());
    VEKO::SetEngine(car, false);
    VEKO::SetControl(car, false);
}

void VEKO_CarSelectionExample::UpdatePurchaseButtons(const CarDataShop* car) {
    if (!car) return;
    // The buy button stays visible when the money is short but cannot be pressed: with 900 coins
    // and a price of 1000 it shows greyed. With exactly 1000 it works.
    Show(buyCarBtn, !car->isPurchased);
    if (Object* buy = buyCarBtn.get())
        if (auto* button = buy->getComponent<platform::ui::Button>())
            button->setInteractable(!car->isPurchased && Wallet::Balance() >= car->price);
    // Only owned cars can be customized.
    Show(customizeCarBtn, car->isPurchased);
}

void VEKO_CarSelectionExample::BuyCar() {
    // The car bought is the previewed one, which is not yet the selected one.
    if (currentPreviewIndex < 0 || currentPreviewIndex >= static_cast<int>(allCars.size())) return;
    CarDataShop& car = allCars[static_cast<size_t>(currentPreviewIndex)];
    // Stops a second payment for a car already owned.
    if (car.isPurchased) return;
    // Ownership, the stored list and the stored choice are all changed inside the callback given
    // to Spend. What follows runs only when Spend returns true.
    const bool bought = Wallet::Spend(car.price, [&] {
        car.isPurchased = true;
        CarDataShopWrapper wrapper;
        for (const CarDataShop& c : allCars) wrapper.inventory.push_back({c.name, c.isPurchased});
        KeyValueStore& store = KeyValueStore::current();
        store.setString(carsDataKey, wrapper.ToJson());
        store.setString(selectedCarNameKey, car.name);
        return true;
    });
    if (!bought) return;
    // Moves selectedIndex to the new car before RefreshViewport, which looks for the selected car
    // first.
    SelectVehicle(currentPreviewIndex);
    UpdatePurchaseButtons(&car);
    RefreshViewport();
    if (SceneManagement* menu = sceneManagement.get()) menu->UpdateUI();
}

// ---- detail read-outs ---------------------------------------------------------------------

std::string VEKO_CarSelectionExample::NormalizeName(const std::string& name) { return VEKO_Customizer::CleanName(name); }

std::string VEKO_CarSelectionExample::FormatOdometer(float km) {
    char text[32];
    // The width of 6 includes the point and the decimal: 12.34 gives "0012.3 km", while 12345.6
    // needs seven characters and is printed in full.
    std::snprintf(text, sizeof text, "%06.1f km", static_cast<double>(km));
    return text;
}

// An estimate: it multiplies peak torque by the rev limit as if the engine reached both together,
// then rounds to a whole number.
int VEKO_CarSelectionExample::HorsePower(float torqueNm, float maxEngineRpm) {
    return static_cast<int>(std::lround(torqueNm * maxEngineRpm * kHorsePowerFactor));
}

// Fills the read-outs for the previewed car. Each part depends on its own component, so a car
// without an engine or a front axle leaves the matching labels and sliders as they were.
void VEKO_CarSelectionExample::UpdateCarDetailUI() {
    VEKO_CarController* car = ShowcaseCar(currentPreviewIndex);
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    if (odometerValueTxt.missing()) platform::Log::warning("Warning! Odometer Text Object is not assigned on script");
    // Without a customizer the odometer shows "0000.0 km".
    SetText(odometerValueTxt, FormatOdometer(customizer ? customizer->GetLoadout().odometer : 0.0f));
    if (VEKO_Engine* engine = car ? car->Engine() : nullptr) {
        SetText(topSpeedValueTxt, std::to_string(std::lround(engine->maximumSpeed)));
        SetSlider(topSpeedSliderInfoCar, engine->maximumSpeed);
        const int hp = HorsePower(engine->maximumTorqueAsNM, engine->maxEngineRPM);
        SetText(horsePowerValueTxt, std::to_string(hp) + " HP");
        SetSlider(horsePowerSliderInfoCar, static_cast<float>(hp));
    }
    // The front axle's brake torque stands for the whole car.
    if (VEKO_Axle* front = car ? car->FrontAxle() : nullptr) {
        SetText(brakeValueTxt, std::to_string(std::lround(front->maxBrakeTorque)));
        SetSlider(brakeSliderInfoCar, front->maxBrakeTorque);
    }
    if (currentPreviewIndex >= 0 && currentPreviewIndex < static_cast<int>(allCars.size())) {
        const CarDataShop& shown = allCars[static_cast<size_t>(currentPreviewIndex)];
        // The price is written only for cars still to be bought. The label's parent is laid out
        // again because a new number can change its width.
        if (!shown.isPurchased) {
            SetText(priceCarDetail, std::to_string(shown.price));
            RebuildParent(priceCarDetail);
        }
    }
}

// ---- the car strip ------------------------------------------------------------------------

void VEKO_CarSelectionExample::ShowAllCars() {
    // The strip works on copies of the catalogue entries. RefreshViewport replaces them with the
    // current ones each time it runs.
    currentDisplayList = allCars;
    RefreshViewport();
}

void VEKO_CarSelectionExample::ShowMyCars() {
    // The filter is applied only here, so the strip changes to the owned cars and stays so until
    // ShowAllCars is called.
    currentDisplayList.clear();
    for (const CarDataShop& car : allCars)
        if (car.isPurchased) currentDisplayList.push_back(car);
    RefreshViewport();
}

void VEKO_CarSelectionExample::RefreshViewport() {
    // Stops the scrolling before the buttons under it are destroyed.
    if (ScrollViewCenterOnSelect* centring = scrollCentering.get()) centring->ResetTarget();
    // The strip lists catalogue cars: each entry as the catalogue holds it now (a purchase since included).
    for (CarDataShop& car : currentDisplayList)
        if (const int i = IndexOfName(car.name); i >= 0) car = allCars[static_cast<size_t>(i)];
    platform::ui::RectTransform* content = contentParent.get();
    if (content) {
        // The old buttons go at once, not at the end of the frame: the loop counts on childCount
        // shrinking, and the search by name further down must not find a button of the previous
        // list. Removing from the end spares the others a move.
        Object& strip = content->object();
        while (strip.childCount() > 0) platform::Runtime::current().destroyImmediate(strip.child(strip.childCount() - 1));
    }
    // Also reached when ShowMyCars finds no owned car. Both buttons are hidden and the car on the
    // turntable stays.
    if (currentDisplayList.empty()) {
        platform::Log::warning("VEKO_CarSelectionExample: the car list is empty; add the cars to the garage's "
                               "catalogue (allCars) in the scene data");
        Show(buyCarBtn, false);
        Show(customizeCarBtn, false);
        return;
    }
    // Chooses the car to show in three steps: the selected car if the list has it, otherwise the
    // first owned car in the list, otherwise the first entry. The result is an index into allCars,
    // not into the list.
    int index = -1;
    const std::string selectedName =
        selectedIndex >= 0 && selectedIndex < static_cast<int>(allCars.size()) ? allCars[static_cast<size_t>(selectedIndex)].name : "";
    // Compared by name because a filtered list has other positions: the fifth car of the catalogue
    // may be the second one owned.
    for (const CarDataShop& car : currentDisplayList)
        if (car.name == selectedName) index = selectedIndex;
    if (index < 0) {
        for (const CarDataShop& car : currentDisplayList)
            if (car.isPurchased) {
                index = IndexOfName(car.name);
                break;
            }
        if (index < 0) index = IndexOfName(currentDisplayList.front().name);
    }
    SpawnVehicle(index);
    // Guards the case where a listed name is not in allCars and IndexOfName returned -1.
    const bool valid = index >= 0 && index < static_cast<int>(allCars.size());
    if (valid) UpdatePurchaseButtons(&allCars[static_cast<size_t>(index)]);
    const std::string shownName = valid ? allCars[static_cast<size_t>(index)].name : std::string();
    const Object* prefab = carButtonPrefab.get();
    if (content && prefab) {
        for (const CarDataShop& car : currentDisplayList) {
            Object* button = platform::instantiate(*prefab, &content->object());
            // The button carries the car's name, which is how it is found again for centring
            // below.
            button->setName(car.name);
            button->setActive(true);
            if (auto* shop = button->getComponent<CarShopButton>()) shop->SetupButtonFromViewport(car, shownName);
            if (auto* click = button->getComponent<platform::ui::Button>()) {
                // The handler outlives this loop and the list may be replaced, so it captures its
                // own copy of the name.
                const std::string name = car.name;
                click->onClick.subscribe(this, [this, name] { OnCarButtonClickedByName(name); });
            }
        }
    }
    UpdateCarDetailUI();
    if (!valid || !content) return;
    // Centring waits until all buttons exist, as the position of one depends on the others in the
    // row.
    Object* target = content->object().find(shownName);
    auto* rect = target ? target->getComponent<platform::ui::RectTransform>() : nullptr;
    if (ScrollViewCenterOnSelect* centring = scrollCentering.get(); centring && rect) centring->SnapToItem(rect);
}

void VEKO_CarSelectionExample::OnCarButtonClickedByName(const std::string& nameFromButton) {
    const int index = IndexOfName(nameFromButton);
    // A button may name a car that is not in the catalogue; the preview then stays unchanged.
    if (index < 0) {
        platform::Log::error("Warning! Car with name " + nameFromButton + " not found in allCars list!");
        return;
    }
    // Set before SpawnVehicle, which refreshes the detail read-outs from this index.
    currentPreviewIndex = index;
    const CarDataShop& car = allCars[static_cast<size_t>(index)];
    UpdatePurchaseButtons(&car);
    SpawnVehicle(index);
    UpdateViewportUI(car.name);
    // Clicking an owned car also selects and stores it. Clicking any other car only shows it.
    if (car.isPurchased) SelectVehicle(index);
    else SelectVehicleWithoutSave(index);
    UpdateCarDetailUI();
}

void VEKO_CarSelectionExample::UpdateViewportUI() {
    // Without a name the selected car is highlighted; an invalid selection changes nothing.
    if (!allCars.empty() && selectedIndex >= 0 && selectedIndex < static_cast<int>(allCars.size()))
        UpdateViewportUI(allCars[static_cast<size_t>(selectedIndex)].name);
}

void VEKO_CarSelectionExample::UpdateViewportUI(const std::string& currentName) {
    platform::ui::RectTransform* content = contentParent.get();
    if (!content) return;
    // All buttons are told the current name, so the one highlighted before can drop its mark.
    // Children without a CarShopButton are passed over.
    for (size_t i = 0; i < content->object().childCount(); ++i)
        if (auto* shop = content->object().child(i)->getComponent<CarShopButton>()) shop->UpdateSelectionVisual(currentName);
}

// ---- paid upgrades --------------------------------------------------------------------------

VEKO_Customizer* VEKO_CarSelectionExample::OwnedShownCustomizer() {
    // The gate for paid changes: it returns a customizer only if the car on the turntable is owned
    // and was spawned. Upgrades, paint and rim paint stop on null before any money is asked for,
    // so a previewed car cannot be charged.
    if (shownIndex < 0 || shownIndex >= static_cast<int>(allCars.size())) return nullptr;
    if (!allCars[static_cast<size_t>(shownIndex)].isPurchased) return nullptr;
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    return car ? car->Customizer() : nullptr;
}

// The price grows with the level and is the same for all types: with a base of 500, level 1 costs
// 500 and level 3 costs 1500, so going from 0 to 3 costs 3000 in all.
int VEKO_CarSelectionExample::GetUpgradePrice(UpgradeType /*type*/, int nextLevel) const {
    const int index = shownIndex >= 0 ? shownIndex : currentPreviewIndex;
    if (index >= 0 && index < static_cast<int>(allCars.size()) && index < static_cast<int>(spawnedVehicles.size()))
        return nextLevel * allCars[static_cast<size_t>(index)].baseUpgradePrice;
    return nextLevel * kFallbackUpgradePrice;
}

void VEKO_CarSelectionExample::UpgradeVehiclePart(UpgradeType type) {
    VEKO_Customizer* customizer = OwnedShownCustomizer();
    if (!customizer) return;
    VEKO_CustomizationLoadout& loadout = customizer->GetLoadout();
    // The level is read once, so the price asked and the level written belong together.
    const int level = LevelOf(loadout, type);
    // At the top level nothing is charged.
    if (level >= maxLevelUpgrades) return;
    // The new level is written to the loadout and saved inside the callback, so payment and
    // upgrade go together.
    const bool paid = Wallet::Spend(GetUpgradePrice(type, level + 1), [&] {
        LevelOf(loadout, type) = level + 1;
        customizer->Save();
        return true;
    });
    if (!paid) return;
    // Initialize applies the new level to the car. It comes before the read-outs below, which take
    // their values from the car's engine and axle.
    customizer->Initialize();
    if (SceneManagement* menu = sceneManagement.get()) menu->UpdateUI();
    UpdateCarDetailUI();
    UpdateAllPerformanceUI();
}

// Redraws all three upgrades for the car on the turntable, since one purchase lowers the balance
// for the other two as well.
void VEKO_CarSelectionExample::UpdateAllPerformanceUI() {
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    if (!customizer) return;
    const int coins = Wallet::Balance();
    for (UpgradeType type : {UpgradeType::Engine, UpgradeType::Transmission, UpgradeType::Brake}) {
        const int level = LevelOf(customizer->GetLoadout(), type);
        // The price is for the next level. At the top level it has no meaning and the price boxes
        // are hidden.
        const int price = GetUpgradePrice(type, level + 1);
        const bool open = level < maxLevelUpgrades;
        const UpgradeWidgets w = Widgets(type);
        SetSlider(*w.pageSlider, static_cast<float>(level));
        Show(*w.pagePriceBox, open);
        // The price box and the mark for the top level take turns; one of them is visible.
        Show(*w.pageMax, !open);
        if (open) {
            SetText(*w.pagePrice, std::to_string(price));
            RebuildParent(*w.pagePrice);
        }
        const Object* dialog = w.dialog->get();
        // A closed dialog is skipped. The methods that open one therefore show it first and
        // refresh afterwards.
        if (!dialog || !dialog->activeInHierarchy()) continue;
        Show(*w.dialogPriceBox, open);
        Show(*w.dialogMax, !open);
        Show(*w.closeMax, !open);
        if (open) {
            SetText(*w.dialogPrice, std::to_string(price));
            RebuildParent(*w.dialogPrice);
        }
        SetSlider(*w.dialogSlider, static_cast<float>(level));
        // Buying and the note about missing money exclude each other: at a price of 1500, 1200
        // coins show the note and 1500 show the button. At the top level both are hidden.
        Show(*w.buy, open && coins >= price);
        Show(*w.noMoney, open && coins < price);
    }
}

// The panel must be active before the refresh, or UpdateAllPerformanceUI would pass over it and
// leave old prices in it.
void VEKO_CarSelectionExample::ShowPerformanceEnginePanel() {
    Show(enginePanel, true);
    UpdateAllPerformanceUI();
}

// Same order as for the engine: show, then refresh.
void VEKO_CarSelectionExample::ShowPerformanceTransmissionPanel() {
    Show(transmissionPanel, true);
    UpdateAllPerformanceUI();
}

void VEKO_CarSelectionExample::ShowPerformanceBrakePanel() {
    Show(brakePanel, true);
    UpdateAllPerformanceUI();
}

// Closes all three whichever was open, since opening one does not close the others.
void VEKO_CarSelectionExample::ClosePerformancePanels() {
    Show(enginePanel, false);
    Show(transmissionPanel, false);
    Show(brakePanel, false);
}

// ---- colours ---------------------------------------------------------------------------------

void VEKO_CarSelectionExample::UpdateColor(float /*value*/) {
    // The value passed in is ignored and the sliders are read again, because it does not tell
    // which of the five has moved.
    const float h = SliderValue(hueSlider), s = SliderValue(saturationSlider), v = SliderValue(valueSlider);
    // The sliders hold no transparency, so alpha comes from its own setting. The mixed colour
    // stays in buyColor until ColorBuy charges for it.
    buyColor = platform::Color::hsvToRgb(h, s, v, true).withAlpha(alpha);
    metallic = SliderValue(metallicSlider);
    smoothness = SliderValue(smoothnessSlider);
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    // dynamic_cast gives null when the slot holds another kind of manager, and the preview is then
    // left out.
    if (auto* paint = customizer ? dynamic_cast<VEKO_VehicleUpgrade_PaintManager*>(customizer->Manager(Slot::Paint)) : nullptr)
        paint->PaintWithoutSave(buyColor, metallic, smoothness);
    // The background of the saturation slider shows the chosen hue at full strength, whatever the
    // other sliders say.
    if (platform::ui::Image* bg = saturationBg.get()) bg->color = platform::Color::hsvToRgb(h, 1, 1, true);
    // A moved slider means there is something to buy, so the buy panel opens.
    Show(buttonColorPanel, true);
}

void VEKO_CarSelectionExample::UpdateRimColor(float /*value*/) {
    // Works like UpdateColor, with the rims' own sliders and pending values, so body and rim
    // previews do not overwrite each other.
    const float h = SliderValue(hueSliderRim), s = SliderValue(saturationSliderRim), v = SliderValue(valueSliderRim);
    buyColorRim = platform::Color::hsvToRgb(h, s, v, true).withAlpha(alphaRim);
    metallicRim = SliderValue(metallicSliderRim);
    smoothnessRim = SliderValue(smoothnessSliderRim);
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    // The manager is searched for among the car's objects here, whereas RimColorBuy asks the
    // customizer for it.
    auto* rims = car ? car->object().getComponentInChildren<VEKO_VehicleUpgrade_RimManager>(true) : nullptr;
    if (rims) {
        // The rims are collected on first use; with an empty list there would be nothing to paint.
        if (rims->rims.empty()) rims->GetAllRims();
        rims->PaintRimsWithoutSave(buyColorRim, metallicRim, smoothnessRim);
    } else {
        platform::Log::error("[UI Rim] ATENȚIE: Nu am găsit componenta VEKO_VehicleUpgrade_RimManager pe mașina spawnată!");
    }
    if (platform::ui::Image* bg = saturationBgRim.get()) bg->color = platform::Color::hsvToRgb(h, 1, 1, true);
    Show(buttonRimColorPanel, true);
}

void VEKO_CarSelectionExample::SetColorSliders(bool rim, const platform::Color& color, float m, float s) {
    float h = 0, sat = 0, v = 0;
    platform::Color::rgbToHsv(color, h, sat, v);
    // Values and sliders are matched by position: hue, saturation, value, metallic, smoothness.
    // Both arrays must keep this order.
    const float values[] = {h, sat, v, m, s};
    Ref<platform::ui::Slider>* sliders[] = {rim ? &hueSliderRim : &hueSlider, rim ? &saturationSliderRim : &saturationSlider,
                                            rim ? &valueSliderRim : &valueSlider, rim ? &metallicSliderRim : &metallicSlider,
                                            rim ? &smoothnessSliderRim : &smoothnessSlider};
    // Set silently, because UpdateColor and UpdateRimColor would take the change for the player's
    // own and open the buy panel.
    for (size_t i = 0; i < 5; ++i)
        if (platform::ui::Slider* slider = sliders[i]->get()) slider->setValueWithoutNotify(values[i]);
}

// The sliders move to the stored paint and the car shows it again (an
// unbought preview is dropped); an unpainted car shows its authored paint.
void VEKO_CarSelectionExample::CheckDefaultColor() {
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    auto* paint = customizer ? dynamic_cast<VEKO_VehicleUpgrade_PaintManager*>(customizer->Manager(Slot::Paint)) : nullptr;
    if (!customizer) return;
    const VEKO_CustomizationLoadout& l = customizer->GetLoadout();
    // The pending values are reset as well, so ColorBuy cannot sell a preview that has been
    // dropped.
    buyColor = l.paint;
    metallic = l.metallic;
    smoothness = l.smoothness;
    // An unpainted loadout holds no real colour, so the values for the sliders come from the car's
    // factory paint.
    if (VEKO_CustomizationLoadout::IsUnpainted(l.paint)) {
        if (paint && paint->FactoryPaint(buyColor, metallic, smoothness)) paint->Restore();
    } else if (paint) {
        // The stored paint is put back through the preview call, as it is saved already.
        paint->PaintWithoutSave(l.paint, l.metallic, l.smoothness);
    }
    // Comes last so that the sliders show the values settled above.
    SetColorSliders(false, buyColor, metallic, smoothness);
}

void VEKO_CarSelectionExample::CheckDefaultRimColor() {
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    auto* rims = customizer ? dynamic_cast<VEKO_VehicleUpgrade_RimManager*>(customizer->Manager(Slot::Rim)) : nullptr;
    if (!customizer) return;
    const VEKO_CustomizationLoadout& l = customizer->GetLoadout();
    // The same steps as for the body, on the rim fields of the loadout: reset the pending values,
    // put the stored or factory paint back, then move the sliders.
    buyColorRim = l.rimPaint;
    metallicRim = l.rimMetallic;
    smoothnessRim = l.rimSmoothness;
    if (VEKO_CustomizationLoadout::IsUnpainted(l.rimPaint)) {
        if (rims && rims->FactoryPaint(buyColorRim, metallicRim, smoothnessRim)) rims->Restore();
    } else if (rims) {
        rims->PaintRimsWithoutSave(l.rimPaint, l.rimMetallic, l.rimSmoothness);
    }
    SetColorSliders(true, buyColorRim, metallicRim, smoothnessRim);
}

// Called when the page opens and after a purchase, the moments when the balance may no longer
// match the button.
void VEKO_CarSelectionExample::ColorButtonUI() {
    if (platform::ui::Button* b = buyColorBtn.get()) b->setInteractable(Wallet::CanAfford(priceChangeColor));
}

// Rims cost the same as the body: both use priceChangeColor.
void VEKO_CarSelectionExample::RimColorButtonUI() {
    if (platform::ui::Button* b = buyColorBtnRim.get()) b->setInteractable(Wallet::CanAfford(priceChangeColor));
}

void VEKO_CarSelectionExample::ColorBuy() {
    // Null for a car the player does not own, so the colour can be previewed there but not bought.
    VEKO_Customizer* customizer = OwnedShownCustomizer();
    auto* paint = customizer ? dynamic_cast<VEKO_VehicleUpgrade_PaintManager*>(customizer->Manager(Slot::Paint)) : nullptr;
    if (!paint) return;
    const bool paid = Wallet::Spend(priceChangeColor, [&] {
        // If the painter refuses, the callback returns false before anything is saved.
        if (!paint->Paint(buyColor, metallic, smoothness)) return false;
        customizer->Save();
        return true;
    });
    if (!paid) return;
    // The panel closes because nothing is left to buy until a slider moves again.
    Show(buttonColorPanel, false);
    ColorButtonUI();
    if (SceneManagement* menu = sceneManagement.get()) menu->UpdateUI();
    SelectVehicle();
}

void VEKO_CarSelectionExample::RimColorBuy() {
    VEKO_Customizer* customizer = OwnedShownCustomizer();
    if (!customizer) return;
    auto* rims = dynamic_cast<VEKO_VehicleUpgrade_RimManager*>(customizer->Manager(Slot::Rim));
    // A missing rim manager is reported before Spend is called, so no money is involved.
    if (!rims) {
        platform::Log::error("Rim Manager not found on this vehicle!");
        return;
    }
    const bool paid = Wallet::Spend(priceChangeColor, [&] {
        // As with the body paint, a refusal is reported to Spend and the save is skipped.
        if (!rims->PaintRims(buyColorRim, metallicRim, smoothnessRim)) return false;
        customizer->Save();
        return true;
    });
    if (!paid) return;
    Show(buttonRimColorPanel, false);
    RimColorButtonUI();
    if (SceneManagement* menu = sceneManagement.get()) menu->UpdateUI();
    SelectVehicle();
}

// ---- panels -----------------------------------------------------------------------------------

void VEKO_CarSelectionExample::GoToCustomize() {
    Show(garagePanel, false);
    Show(customizePanel, true);
}

void VEKO_CarSelectionExample::GoToCustomizeBack() {
    Show(customizePanel, false);
    Show(garagePanel, true);
}

// The three tabs exclude each other. This one is also redrawn, because levels and balance may have
// changed while it was hidden.
void VEKO_CarSelectionExample::GoToPerformance() {
    Show(performancePanel, true);
    Show(visualPanel, false);
    Show(carWrapPanel, false);
    UpdateAllPerformanceUI();
}

void VEKO_CarSelectionExample::GoToVisual() {
    Show(performancePanel, false);
    Show(carWrapPanel, false);
    Show(visualPanel, true);
}

void VEKO_CarSelectionExample::GoToCarWrap() {
    Show(performancePanel, false);
    Show(visualPanel, false);
    Show(carWrapPanel, true);
}

// The page opens on the stored paint, with the buy button matched to the balance and the buy panel
// closed until a slider moves.
void VEKO_CarSelectionExample::GoToCarColor() {
    Show(infoCarPanel, false);
    Show(customizePanel, false);
    Show(carColorPanel, true);
    CheckDefaultColor();
    ColorButtonUI();
    Show(buttonColorPanel, false);
}

// Leaving the page drops a preview that was not bought: CheckDefaultColor puts the stored paint
// back on the car.
void VEKO_CarSelectionExample::GoToColorBack() {
    Show(infoCarPanel, true);
    Show(customizePanel, true);
    Show(carColorPanel, false);
    CheckDefaultColor();
}

// Opens like the body colour page, on the stored rim paint and with nothing pending.
void VEKO_CarSelectionExample::GoToRimColor() {
    Show(infoCarPanel, false);
    Show(customizePanel, false);
    Show(rimColorPanel, true);
    CheckDefaultRimColor();
    RimColorButtonUI();
    Show(buttonRimColorPanel, false);
}

// An unbought rim colour is dropped on the way out.
void VEKO_CarSelectionExample::GoToRimColorBack() {
    Show(infoCarPanel, true);
    Show(customizePanel, true);
    Show(rimColorPanel, false);
    CheckDefaultRimColor();
}

// The sliders are set from the loadout each time, since another car may be on the turntable than
// at the last visit.
void VEKO_CarSelectionExample::GoToSuspension() {
    Show(infoCarPanel, false);
    Show(customizePanel, false);
    Show(suspensionsPanel, true);
    SuspensionUI();
}

// Nothing is restored here: the suspension sliders act on the car as they move, and there is no
// preview to drop.
void VEKO_CarSelectionExample::GoToSuspensionBack() {
    Show(infoCarPanel, true);
    Show(customizePanel, true);
    Show(suspensionsPanel, false);
}

void VEKO_CarSelectionExample::GoToNumberPlate() {
    Show(infoCarPanel, false);
    Show(customizePanel, false);
    Show(numberPlatePanel, true);
    // NumberUI fills the field and attaches the handler; the save panel then stays hidden until
    // the text is edited.
    NumberUI();
    VerifyFrontNumber();
    Show(buttonNumberPanel, false);
}

void VEKO_CarSelectionExample::GoToNumberPlateBack() {
    Show(infoCarPanel, true);
    Show(customizePanel, true);
    Show(numberPlatePanel, false);
    Show(buttonNumberPanel, false);
    NumberUISet(); // an unsaved edit is dropped: the stored plate shows again
}

// SpecialEquipmentPressedUI loads the saved loadout again, so the page opens on the stored light
// bar.
void VEKO_CarSelectionExample::GoToSpecialEquipment() {
    Show(infoCarPanel, false);
    Show(customizePanel, false);
    Show(specialEquipmentPanel, true);
    SpecialEquipmentPressedUI();
}

void VEKO_CarSelectionExample::GoToSpecialEquipmentBack() {
    Show(infoCarPanel, true);
    Show(customizePanel, true);
    Show(specialEquipmentPanel, false);
}

// Leaves all pages at once, whichever is open, and so drops unbought colours and unsaved plates
// too. The order matters: the first five calls each show customizePanel again, so
// GoToCustomizeBack has to follow them. GoToPerformance then sets the tab for the next visit.
void VEKO_CarSelectionExample::GarageButtonBack() {
    GoToColorBack();
    GoToRimColorBack();
    GoToSuspensionBack();
    GoToNumberPlateBack();
    GoToSpecialEquipmentBack();
    GoToCustomizeBack();
    GoToPerformance();
}

// ---- suspension --------------------------------------------------------------------------------

void VEKO_CarSelectionExample::SuspensionUI() {
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    if (!customizer) return;
    // Read from the loadout, so the sliders show the car's own values and not the defaults of
    // ResetSuspension.
    const VEKO_CustomizationData& d = customizer->GetLoadout().customizationData;
    auto set = SetSliderSilently;
    set(frontCamber, d.cambersFront);
    set(rearCamber, d.cambersRear);
    set(frontSuspensionSpringForce, d.suspensionSpringForceFront);
    set(rearSuspensionSpringForce, d.suspensionSpringForceRear);
    set(frontSuspensions, d.suspensionDistanceFront);
    set(rearSuspensions, d.suspensionDistanceRear);
    set(frontSuspensionSpringDamp, d.suspensionDamperFront);
    set(rearSuspensionSpringDamp, d.suspensionDamperRear);
}

void VEKO_CarSelectionExample::ResetSuspension() {
    // The sliders move silently and the setters are called directly below. Notifying sliders would
    // apply eight of the values a second time.
    auto set = SetSliderSilently;
    set(frontCamber, cambersFront);
    set(rearCamber, cambersRear);
    set(frontSuspensionSpringForce, suspensionSpringForceFront);
    set(rearSuspensionSpringForce, suspensionSpringForceRear);
    set(frontSuspensions, suspensionDistanceFront);
    set(rearSuspensions, suspensionDistanceRear);
    set(frontSuspensionSpringDamp, suspensionDamperFront);
    set(rearSuspensionSpringDamp, suspensionDamperRear);
    VEKO_VehicleUpgrade_CustomizationManager* tuning = ShownTuning();
    // Without a tuning manager the sliders still return to the defaults, but no car is changed.
    if (!tuning) return;
    tuning->SetFrontSuspensionsDistances(suspensionDistanceFront);
    tuning->SetFrontSuspensionsSpringForce(suspensionSpringForceFront);
    tuning->SetFrontSuspensionsSpringDamper(suspensionDamperFront);
    // The target positions have no slider, so of the code here only this reset sets them.
    tuning->SetFrontSuspensionsTargetPos(suspensionTargetFront);
    tuning->SetFrontCambers(cambersFront);
    tuning->SetRearSuspensionsDistances(suspensionDistanceRear);
    tuning->SetRearSuspensionsSpringForce(suspensionSpringForceRear);
    tuning->SetRearSuspensionsSpringDamper(suspensionDamperRear);
    tuning->SetRearSuspensionsTargetPos(suspensionTargetRear);
    tuning->SetRearCambers(cambersRear);
}

// Looks the manager up afresh on each call, because the car on the turntable changes. Null without
// a car, a customizer or a manager of this type in the slot.
VEKO_VehicleUpgrade_CustomizationManager* VEKO_CarSelectionExample::ShownTuning() {
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    return customizer ? dynamic_cast<VEKO_VehicleUpgrade_CustomizationManager*>(customizer->Manager(Slot::Customization))
                      : nullptr;
}

void VEKO_CarSelectionExample::SubscribeSuspensionSliders() {
    using Setter = void (VEKO_VehicleUpgrade_CustomizationManager::*)(float);
    // Pairs each slider with the setter it drives. Front and rear setters have the same signature,
    // so a mixed-up pair would compile and tune the wrong axle.
    const std::pair<Ref<platform::ui::Slider>*, Setter> bindings[] = {
        {&frontCamber, &VEKO_VehicleUpgrade_CustomizationManager::SetFrontCambers},
        {&rearCamber, &VEKO_VehicleUpgrade_CustomizationManager::SetRearCambers},
        {&frontSuspensionSpringForce, &VEKO_VehicleUpgrade_CustomizationManager::SetFrontSuspensionsSpringForce},
        {&rearSuspensionSpringForce, &VEKO_VehicleUpgrade_CustomizationManager::SetRearSuspensionsSpringForce},
        {&frontSuspensions, &VEKO_VehicleUpgrade_CustomizationManager::SetFrontSuspensionsDistances},
        {&rearSuspensions, &VEKO_VehicleUpgrade_CustomizationManager::SetRearSuspensionsDistances},
        {&frontSuspensionSpringDamp, &VEKO_VehicleUpgrade_CustomizationManager::SetFrontSuspensionsSpringDamper},
        {&rearSuspensionSpringDamp, &VEKO_VehicleUpgrade_CustomizationManager::SetRearSuspensionsSpringDamper}};
    for (const auto& [slider, setter] : bindings) {
        platform::ui::Slider* s = slider->get();
        if (!s) continue;
        // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
        const Setter call = setter;
        // The car is resolved when the slider moves, not when it is subscribed, so one
        // subscription serves whichever car is shown.
        s->onValueChanged.subscribe(this, [this, call](float value) {
            if (VEKO_VehicleUpgrade_CustomizationManager* tuning = ShownTuning()) (tuning->*call)(value);
        });
    }
}

// ---- number plate --------------------------------------------------------------------------------

void VEKO_CarSelectionExample::NumberUISet() {
    // The labels of the car on the turntable: the other showcase cars carry plates of the same names.
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    // Cleared first, so a car without plates does not leave the labels of the car before it in
    // use.
    frontNumber = nullptr;
    backNumber = nullptr;
    frontNumberPlates = nullptr;
    if (car) {
        for (Object* o : Below(car->object())) {
            // The first object with this name is kept.
            if (o->name() == "FrontNumber" && frontNumberPlates.missing()) frontNumberPlates = o;
            // The rear label needs both the tag and the name part; if several objects match, the
            // last one found is used.
            if (o->compareTag("Matricula") && o->name().find("NumarSpate") != std::string::npos)
                if (auto* label = o->getComponentInChildren<platform::TextMesh>(true)) backNumber = label;
        }
        if (Object* front = frontNumberPlates.get())
            if (Object* label = front->find("MatriculaFata/NumarFata")) frontNumber = label->getComponent<platform::TextMesh>();
    }
    // The stored plate is not tied to a car: whichever car is shown gets the same text.
    const std::string plate = NumberPlates::StoredPlate();
    if (platform::TextMesh* t = frontNumber.get()) t->setText(plate);
    if (platform::TextMesh* t = backNumber.get()) t->setText(plate);
    // Called after the lookup, as it switches the plate objects just found on or off.
    FrontNumber();
}

void VEKO_CarSelectionExample::NumberUI() {
    platform::ui::InputField* field = inputField.get();
    if (!field) return;
    field->characterLimit = static_cast<int>(NumberPlates::kMaxPlateCharacters);
    // Filled silently, so opening the page does not count as an edit.
    field->setTextWithoutNotify(NumberPlates::StoredPlate());
    // The page can be opened many times. Removing the earlier handler first keeps one edit from
    // being handled repeatedly.
    field->onValueChanged.unsubscribe(this);
    field->onValueChanged.subscribe(this, [this](const std::string& text) { UpdateNumberPlate(text); });
}

// A live preview: the cleaned text goes onto the car while the input field keeps what was typed.
// Nothing is stored before SaveNumber.
void VEKO_CarSelectionExample::UpdateNumberPlate(const std::string& newNumber) {
    Show(buttonNumberPanel, true);
    const std::string plate = NumberPlates::Sanitize(newNumber);
    if (platform::TextMesh* t = frontNumber.get()) t->setText(plate);
    if (platform::TextMesh* t = backNumber.get()) t->setText(plate);
}

// Saves what the car shows and not what is in the field, so the stored plate equals the visible
// one. The rear label is asked only when the front one is missing or empty.
void VEKO_CarSelectionExample::SaveNumber() {
    std::string plate;
    if (const platform::TextMesh* t = frontNumber.get()) plate = t->text();
    if (plate.empty())
        if (const platform::TextMesh* t = backNumber.get()) plate = t->text();
    plate = NumberPlates::Sanitize(plate);
    // An empty plate is never stored; the default takes its place.
    if (plate.empty()) plate = NumberPlates::kDefaultPlate;
    KeyValueStore& store = KeyValueStore::current();
    store.setString(NumberPlates::kPlateKey, plate);
    store.flush();
    Show(buttonNumberPanel, false);
}

void VEKO_CarSelectionExample::NumberButtonUI() {
    (void)KeyValueStore::current().getInt("AllCoins", 0); // the plate is free
}

// Sets the pair of toggle buttons from the stored setting, so exactly one of the two states is
// shown.
void VEKO_CarSelectionExample::VerifyFrontNumber() {
    const bool on = NumberPlates::FrontPlateEnabled();
    Show(toggleOn, on);
    Show(toggleOff, !on);
}

void VEKO_CarSelectionExample::FrontNumber() {
    // Looks the plate holder up itself when NumberUISet has not left one; the first match is
    // enough.
    if (frontNumberPlates.missing()) {
        if (VEKO_CarController* car = ShowcaseCar(shownIndex))
            for (Object* o : Below(car->object()))
                if (o->name() == "FrontNumber") {
                    frontNumberPlates = o;
                    break;
                }
    }
    Object* plates = frontNumberPlates.get();
    if (!plates) return;
    const bool on = NumberPlates::FrontPlateEnabled();
    // The holder's children are switched, not the holder itself.
    for (size_t i = 0; i < plates->childCount(); ++i) plates->child(i)->setActive(on);
}

// Handles a press on the button that is visible while the plate is on, so it turns the front plate
// off. ToggleOff is the reverse.
void VEKO_CarSelectionExample::ToggleOn() {
    KeyValueStore& store = KeyValueStore::current();
    // The setting is stored before FrontNumber runs, since that reads the setting again to decide
    // what to show.
    store.setInt(NumberPlates::kFrontEnabledKey, 0);
    store.flush();
    Show(toggleOn, false);
    Show(toggleOff, true);
    FrontNumber();
}

// Pressed while the plate is off, so it stores 1 and shows the plate.
void VEKO_CarSelectionExample::ToggleOff() {
    KeyValueStore& store = KeyValueStore::current();
    store.setInt(NumberPlates::kFrontEnabledKey, 1);
    store.flush();
    Show(toggleOn, true);
    Show(toggleOff, false);
    FrontNumber();
}

// ---- light bar ------------------------------------------------------------------------------------

void VEKO_CarSelectionExample::SpecialEquipmentPressedUI() {
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    if (!customizer) return;
    customizer->saveFileName = NormalizeName(car->object().name());
    // Loading again replaces the loadout in memory with the saved one. Changes must therefore be
    // saved before this method is called.
    customizer->Load();
    if (VEKO_UpgradeComponent* bars = customizer->Manager(Slot::Siren)) bars->Initialize();
    const int chosen = customizer->GetLoadout().siren;
    for (size_t i = 0; i < siren.size(); ++i)
        Show(siren[i], chosen != -1 && chosen == static_cast<int>(i));
}

void VEKO_CarSelectionExample::ChooseSiren(int index) {
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    auto* bars = customizer ? dynamic_cast<VEKO_VehicleUpgrade_SirenManager*>(customizer->Manager(Slot::Siren))
                            : nullptr;
    if (!bars) return;
    bars->Upgrade(index);
    // The manager's own index is stored after the upgrade, not the one asked for, so the loadout
    // matches what the car carries.
    customizer->GetLoadout().siren = bars->sirenIndex;
    // Saved before the page is refreshed, because SpecialEquipmentPressedUI loads the loadout
    // again and would lose the choice.
    customizer->Save();
    KeyValueStore::current().flush();
    SpecialEquipmentPressedUI();
}

// ---- wrap picture -------------------------------------------------------------------------------------

const std::vector<platform::Material*>& VEKO_CarSelectionExample::CollectBodyInstances() {
    // The list is a member that is reused: the returned reference is good only until the next
    // call, which clears it.
    instanceMaterials.clear();
    // Remembered so that DeleteTextureFromGallery can name the car these materials belong to.
    currentCar = ShowcaseCar(shownIndex);
    VEKO_CarController* car = currentCar.get();
    // Indexing is sound here because a car is found only for a shownIndex within allCars.
    const platform::Material* paint =
        car ? allCars[static_cast<size_t>(shownIndex)].paintMaterial : nullptr;
    if (!car || !paint) return instanceMaterials;
    const std::string prefix = paint->name();
    for (platform::Renderer* renderer : car->object().getComponentsInChildren<platform::Renderer>(true)) {
        const std::vector<platform::Material*> shared = renderer->sharedMaterials();
        for (size_t slot = 0; slot < shared.size(); ++slot) {
            const platform::Material* m = shared[slot];
            if (!m) continue;
            platform::Log::info("Material găsit: " + m->name() + ", Obiect: " + renderer->object().name());
            // Compares the beginning of the name only: "Body" accepts "Body (Instance)" and also
            // "BodyTrim", but not "CarBody".
            if (m->name().rfind(prefix, 0) != 0) continue;
            // Takes the material by slot, as one renderer can carry body paint in one slot and
            // glass or trim in another.
            platform::Material* instance = renderer->materialAt(static_cast<int>(slot));
            if (!instance) continue;
            instanceMaterials.push_back(instance);
            platform::Log::info("Instanță adăugată: " + instance->name() + " din obiectul " + renderer->object().name());
        }
    }
    return instanceMaterials;
}

void VEKO_CarSelectionExample::LoadTextureFromGallery() {
    VEKO_UI_FileChooser* chooser = fileChooser.get();
    if (!chooser) {
        platform::Log::error("VEKO_CarSelectionExample: no picture chooser in the scene");
        return;
    }
    // The callback brings the customizing panels back whether or not a picture was picked, and
    // ApplyWrapPicture deals with an empty choice.
    const auto permission = chooser->PickImage([this](const std::optional<std::string>& path) {
        Show(infoCarPanel, true);
        Show(customizePanel, true);
        ApplyWrapPicture(path);
    });
    // When access is refused the panels have not been hidden yet, so the player stays on the page
    // and sees the reason.
    if (permission != VEKO_UI_FileChooser::Permission::Granted) {
        platform::Log::error("Permisiunea pentru acces la galerie a fost refuzată.");
        ShowWrapStatus("Pictures folder: permission denied");
        return;
    }
    ShowWrapStatus("");
    // The chooser is a page of its own while it is open.
    Show(infoCarPanel, false);
    Show(customizePanel, false);
}

void VEKO_CarSelectionExample::ApplyWrapPicture(const std::optional<std::string>& path) {
    // No path means the player picked nothing. The car keeps its look and an old message is
    // cleared.
    if (!path || path->empty()) {
        platform::Log::warning("Nu s-a selectat niciun fișier.");
        ShowWrapStatus("");
        return;
    }
    VEKO_CarController* car = ShowcaseCar(shownIndex);
    if (!car) return;
    // Only a readable picture within the limits reaches the car; the loadout is saved after it did.
    auto refuse = [&](const std::string& why) {
        platform::Log::error("Imaginea nu a putut fi încărcată (" + *path + "): " + why);
        ShowWrapStatus("Cannot use that file: " + why);
    };
    std::error_code error;
    // The error_code overloads report a bad path through their result and do not throw.
    if (!std::filesystem::is_regular_file(*path, error)) return refuse("not a readable file");
    const auto bytes = std::filesystem::file_size(*path, error);
    // The size is tested before reading, so an oversized file never gets into memory.
    if (error || bytes > kMaxWrapFileBytes) return refuse("file too large");
    std::ifstream file(*path, std::ios::binary);
    const std::vector<uint8_t> encoded((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail state set without end of file, and is refused
    // here.
    if (!file && !file.eof()) return refuse("read failed");
    auto texture = std::make_unique<platform::Texture2D>(2, 2);
    texture->setName("WrapPicture");
    if (!texture->loadImage(encoded)) return refuse("not a PNG or JPEG picture");
    // Checked again after decoding, since a small compressed file can hold a very large picture.
    if (texture->width() > kMaxWrapSide || texture->height() > kMaxWrapSide)
        return refuse("larger than " + std::to_string(kMaxWrapSide) + " px");

    // The paint first: its painter takes the body instances the picture then goes on.
    buyColor = platform::Color(254.0f / 255.0f, 254.0f / 255.0f, 254.0f / 255.0f, 0.5f);
    VEKO_Customizer* customizer = car->Customizer();
    if (auto* paint = customizer ? dynamic_cast<VEKO_VehicleUpgrade_PaintManager*>(customizer->Manager(Slot::Paint))
                                 : nullptr) {
        // Uses Paint and not the preview call, and takes no payment: the near-white base goes with
        // the picture.
        paint->Paint(buyColor, 0.5f, 0.925f);
        KeyValueStore::current().flush();
    }
    for (platform::Material* instance : CollectBodyInstances()) {
        // The material gets a plain pointer. Ownership moves into wrapTextures below, which does
        // not change the address.
        instance->setMainTexture(texture.get());
        platform::Log::info("Textura aplicată pe materialul instanțat: " + instance->name());
    }
    const std::string name = NormalizeName(car->object().name());
    // One picture is kept per car name, so a new one replaces that car's old one and leaves the
    // other cars alone.
    wrapTextures[name] = std::move(texture); // the old picture goes once nothing shows it
    platform::Log::info("Textura a fost aplicată pe vehiculul " + name);
    ShowWrapStatus("");
}

// An empty text hides the label altogether.
void VEKO_CarSelectionExample::ShowWrapStatus(const std::string& why) {
    SetText(wrapStatus, why);
    if (platform::ui::Text* label = wrapStatus.get()) label->object().setActive(!why.empty());
}

void VEKO_CarSelectionExample::DeleteTextureFromGallery() {
    // Also sets currentCar, which is used further down to find the stored picture.
    const std::vector<platform::Material*>& instances = CollectBodyInstances();
    for (platform::Material* instance : instances) {
        // The materials let go of the picture before it is erased from wrapTextures; the other way
        // round they would point to a destroyed texture.
        instance->setMainTexture(nullptr);
        platform::Log::info("Textura a fost ștearsă din materialul instanțat: " + instance->name());
    }
    if (VEKO_CarController* car = currentCar.get()) wrapTextures.erase(NormalizeName(car->object().name()));
    platform::Log::info("Numărul total de instanțe procesate: " + std::to_string(instances.size()));
    if (instances.empty()) platform::Log::warning("Nu s-au găsit instanțe ale materialului în obiectul 'masina'.");
}

void VEKO_CarSelectionExample::DeleteTextureFromGalleryAwake() {
    // Pictures live on each car's own instances: clearing them is the same pass for every showcase car.
    const int shown = shownIndex;
    for (int i = 0; i < static_cast<int>(allCars.size()); ++i) {
        // CollectBodyInstances works on shownIndex, so the index is moved through all the cars and
        // put back after the loop.
        shownIndex = i;
        for (platform::Material* instance : CollectBodyInstances()) instance->setMainTexture(nullptr);
    }
    shownIndex = shown;
    // Frees the pictures only after the loop has taken them off the materials.
    wrapTextures.clear();
}

// Runs an operation by its name, so callers need no member pointer. The result tells whether the
// name was known; the argument is used by ChooseSiren alone.
bool VEKO_CarSelectionExample::CallBound(const std::string& call, int argument) {
    using Op = void (VEKO_CarSelectionExample::*)();
    // Built once, on the first call. The casts pick the overload without parameters where a method
    // has several. A new operation can be called by name only after it is added here.
    static const std::vector<std::pair<std::string, Op>> kCalls = {
        {"ShowAllCars", &VEKO_CarSelectionExample::ShowAllCars},
        {"ShowMyCars", &VEKO_CarSelectionExample::ShowMyCars},
        {"BuyCar", &VEKO_CarSelectionExample::BuyCar},
        {"SpawnVehicle", static_cast<Op>(&VEKO_CarSelectionExample::SpawnVehicle)},
        {"SelectVehicle", static_cast<Op>(&VEKO_CarSelectionExample::SelectVehicle)},
        {"DeSelectVehicle", &VEKO_CarSelectionExample::DeSelectVehicle},
        {"ButtonUpgradeEngine", &VEKO_CarSelectionExample::ButtonUpgradeEngine},
        {"ButtonUpgradeTransmission", &VEKO_CarSelectionExample::ButtonUpgradeTransmission},
        {"ButtonUpgradeBrake", &VEKO_CarSelectionExample::ButtonUpgradeBrake},
        {"ShowPerformanceEnginePanel", &VEKO_CarSelectionExample::ShowPerformanceEnginePanel},
        {"ShowPerformanceTransmissionPanel", &VEKO_CarSelectionExample::ShowPerformanceTransmissionPanel},
        {"ShowPerformanceBrakePanel", &VEKO_CarSelectionExample::ShowPerformanceBrakePanel},
        {"ClosePerformancePanels", &VEKO_CarSelectionExample::ClosePerformancePanels},
        {"ColorBuy", &VEKO_CarSelectionExample::ColorBuy},
        {"RimColorBuy", &VEKO_CarSelectionExample::RimColorBuy},
        {"GoToCustomize", &VEKO_CarSelectionExample::GoToCustomize},
        {"GoToCustomizeBack", &VEKO_CarSelectionExample::GoToCustomizeBack},
        {"GoToPerformance", &VEKO_CarSelectionExample::GoToPerformance},
        {"GoToVisual", &VEKO_CarSelectionExample::GoToVisual},
        {"GoToCarWrap", &VEKO_CarSelectionExample::GoToCarWrap},
        {"GoToCarColor", &VEKO_CarSelectionExample::GoToCarColor},
        {"GoToColorBack", &VEKO_CarSelectionExample::GoToColorBack},
        {"GoToRimColor", &VEKO_CarSelectionExample::GoToRimColor},
        {"GoToRimColorBack", &VEKO_CarSelectionExample::GoToRimColorBack},
        {"GoToSuspension", &VEKO_CarSelectionExample::GoToSuspension},
        {"GoToSuspensionBack", &VEKO_CarSelectionExample::GoToSuspensionBack},
        {"GoToNumberPlate", &VEKO_CarSelectionExample::GoToNumberPlate},
        {"GoToNumberPlateBack", &VEKO_CarSelectionExample::GoToNumberPlateBack},
        {"GoToSpecialEquipment", &VEKO_CarSelectionExample::GoToSpecialEquipment},
        {"GoToSpecialEquipmentBack", &VEKO_CarSelectionExample::GoToSpecialEquipmentBack},
        {"GarageButtonBack", &VEKO_CarSelectionExample::GarageButtonBack},
        {"ResetSuspension", &VEKO_CarSelectionExample::ResetSuspension},
        {"SaveNumber", &VEKO_CarSelectionExample::SaveNumber},
        {"ToggleOn", &VEKO_CarSelectionExample::ToggleOn},
        {"ToggleOff", &VEKO_CarSelectionExample::ToggleOff},
        {"LoadTextureFromGallery", &VEKO_CarSelectionExample::LoadTextureFromGallery},
        {"DeleteTextureFromGallery", &VEKO_CarSelectionExample::DeleteTextureFromGallery},
    };
    if (call == "ChooseSiren") {
        ChooseSiren(argument);
        return true;
    }
    for (const auto& [name, operation] : kCalls)
        if (name == call) {
            (this->*operation)();
            return true;
        }
    return false;
}

// Makes the members available by name as scene data. Pending colours, spawned cars and wrap
// pictures are runtime state and are not registered.
PLATFORM_REGISTER_COMPONENT(VEKO_CarSelectionExample, VEKO_GenericComponent) {
    using G = VEKO_CarSelectionExample;
    // The catalogue is the source for names, prices and paint materials; storage adds only who
    // owns what.
    t.field("allCars", &G::allCars);
    t.field("spawnPosition", &G::spawnPosition);
    t.field("spawnPositionName", &G::spawnPositionName);
    t.field("turntable", &G::turntable);
    t.field("turntableName", &G::turntableName);
    // Only the name is registered for the camera, not the reference, so onStart looks the camera
    // up by this name.
    t.field("garageCameraName", &G::garageCameraName);
    t.field("frontCamber", &G::frontCamber);
    t.field("rearCamber", &G::rearCamber);
    t.field("frontSuspensionSpringForce", &G::frontSuspensionSpringForce);
    t.field("rearSuspensionSpringForce", &G::rearSuspensionSpringForce);
    t.field("frontSuspensions", &G::frontSuspensions);
    t.field("rearSuspensions", &G::rearSuspensions);
    t.field("frontSuspensionSpringDamp", &G::frontSuspensionSpringDamp);
    t.field("rearSuspensionSpringDamp", &G::rearSuspensionSpringDamp);
    // From here to suspensionTargetRear these are the default numbers ResetSuspension applies; the
    // similarly named entries above are the sliders.
    t.field("cambersFront", &G::cambersFront);
    t.field("cambersRear", &G::cambersRear);
    t.field("suspensionDistanceFront", &G::suspensionDistanceFront);
    t.field("suspensionDistanceRear", &G::suspensionDistanceRear);
    t.field("suspensionSpringForceFront", &G::suspensionSpringForceFront);
    t.field("suspensionSpringForceRear", &G::suspensionSpringForceRear);
    t.field("suspensionDamperFront", &G::suspensionDamperFront);
    t.field("suspensionDamperRear", &G::suspensionDamperRear);
    t.field("suspensionTargetFront", &G::suspensionTargetFront);
    t.field("suspensionTargetRear", &G::suspensionTargetRear);
    t.field("inputField", &G::inputField);
    t.field("buttonNumberPanel", &G::buttonNumberPanel);
    t.field("toggleOn", &G::toggleOn);
    t.field("toggleOff", &G::toggleOff);
    t.field("siren", &G::siren);
    t.field("fileChooser", &G::fileChooser);
    t.field("wrapStatus", &G::wrapStatus);
    // Both indices are overwritten in onStart from the stored car name, so values set in the scene
    // do not last.
    t.field("selectedIndex", &G::selectedIndex);
    t.field("currentPreviewIndex", &G::currentPreviewIndex);
    t.field("sceneManagement", &G::sceneManagement);
    t.field("nextScene", &G::nextScene);
    // The two storage keys. With another key the data saved so far is no longer found, and the
    // garage begins as on a first start.
    t.field("carsDataKey", &G::carsDataKey);
    t.field("selectedCarNameKey", &G::selectedCarNameKey);
    t.field("buyCarBtn", &G::buyCarBtn);
    t.field("customizeCarBtn", &G::customizeCarBtn);
    t.field("priceCarDetail", &G::priceCarDetail);
    t.field("odometerValueTxt", &G::odometerValueTxt);
    t.field("topSpeedValueTxt", &G::topSpeedValueTxt);
    t.field("horsePowerValueTxt", &G::horsePowerValueTxt);
    t.field("brakeValueTxt", &G::brakeValueTxt);
    t.field("topSpeedSliderInfoCar", &G::topSpeedSliderInfoCar);
    t.field("horsePowerSliderInfoCar", &G::horsePowerSliderInfoCar);
    t.field("brakeSliderInfoCar", &G::brakeSliderInfoCar);
    t.field("carButtonPrefab", &G::carButtonPrefab);
    t.field("contentParent", &G::contentParent);
    t.field("scrollCentering", &G::scrollCentering);
    // The highest level for all three upgrades; on reaching it the price gives way to the
    // top-level mark.
    t.field("maxLevelUpgrades", &G::maxLevelUpgrades);
    // One price for both body and rim paint.
    t.field("priceChangeColor", &G::priceChangeColor);
    t.field("alpha", &G::alpha);
    t.field("alphaRim", &G::alphaRim);
    t.field("hueSlider", &G::hueSlider);
    t.field("saturationSlider", &G::saturationSlider);
    t.field("valueSlider", &G::valueSlider);
    t.field("metallicSlider", &G::metallicSlider);
    t.field("smoothnessSlider", &G::smoothnessSlider);
    t.field("hueSliderRim", &G::hueSliderRim);
    t.field("saturationSliderRim", &G::saturationSliderRim);
    t.field("valueSliderRim", &G::valueSliderRim);
    t.field("metallicSliderRim", &G::metallicSliderRim);
    t.field("smoothnessSliderRim", &G::smoothnessSliderRim);
    t.field("saturationBg", &G::saturationBg);
    t.field("saturationBgRim", &G::saturationBgRim);
    t.field("buttonColorPanel", &G::buttonColorPanel);
    t.field("buttonRimColorPanel", &G::buttonRimColorPanel);
    t.field("buyColorBtn", &G::buyColorBtn);
    t.field("buyColorBtnRim", &G::buyColorBtnRim);
    t.field("priceColor", &G::priceColor);
    t.field("priceColorRim", &G::priceColorRim);
    // From here to closeMaxBrakeBtn are the widgets that Widgets groups by upgrade type.
    t.field("engineSlider", &G::engineSlider);
    t.field("transmissionSlider", &G::transmissionSlider);
    t.field("brakeSlider", &G::brakeSlider);
    t.field("enginePriceTxt", &G::enginePriceTxt);
    t.field("transmissionPriceTxt", &G::transmissionPriceTxt);
    t.field("brakePriceTxt", &G::brakePriceTxt);
    t.field("priceEngineContainer", &G::priceEngineContainer);
    t.field("priceTransmissionContainer", &G::priceTransmissionContainer);
    t.field("priceBrakeContainer", &G::priceBrakeContainer);
    t.field("maxReachedLevelEngine", &G::maxReachedLevelEngine);
    t.field("maxReachedLevelTransmission", &G::maxReachedLevelTransmission);
    t.field("maxReachedLevelBrake", &G::maxReachedLevelBrake);
    t.field("enginePanel", &G::enginePanel);
    t.field("transmissionPanel", &G::transmissionPanel);
    t.field("brakePanel", &G::brakePanel);
    t.field("enginePanelPriceTxt", &G::enginePanelPriceTxt);
    t.field("transmissionPanelPriceTxt", &G::transmissionPanelPriceTxt);
    t.field("brakePanelPriceTxt", &G::brakePanelPriceTxt);
    t.field("enginePanelPriceContainer", &G::enginePanelPriceContainer);
    t.field("transmPanelPriceContainer", &G::transmPanelPriceContainer);
    t.field("brakePanelPriceContainer", &G::brakePanelPriceContainer);
    t.field("maxReachedLevelPanelEngine", &G::maxReachedLevelPanelEngine);
    t.field("maxReachedLevelPanelTransmission", &G::maxReachedLevelPanelTransmission);
    t.field("maxReachedLevelPanelBrake", &G::maxReachedLevelPanelBrake);
    t.field("enginePanelSlider", &G::enginePanelSlider);
    t.field("transmissionPanelSlider", &G::transmissionPanelSlider);
    t.field("brakePanelSlider", &G::brakePanelSlider);
    t.field("noEnoughMoneyPanelEngine", &G::noEnoughMoneyPanelEngine);
    t.field("noEnoughMoneyPanelTransmission", &G::noEnoughMoneyPanelTransmission);
    t.field("noEnoughMoneyPanelBrake", &G::noEnoughMoneyPanelBrake);
    t.field("buyUpgradeEngineBtn", &G::buyUpgradeEngineBtn);
    t.field("buyUpgradeTransmissionBtn", &G::buyUpgradeTransmissionBtn);
    t.field("buyUpgradeBrakeBtn", &G::buyUpgradeBrakeBtn);
    t.field("closeMaxEngineBtn", &G::closeMaxEngineBtn);
    t.field("closeMaxTransmissionBtn", &G::closeMaxTransmissionBtn);
    t.field("closeMaxBrakeBtn", &G::closeMaxBrakeBtn);
    // The pages that the GoTo methods switch; a page left unassigned is simply not shown.
    t.field("infoCarPanel", &G::infoCarPanel);
    t.field("garagePanel", &G::garagePanel);
    t.field("customizePanel", &G::customizePanel);
    t.field("performancePanel", &G::performancePanel);
    t.field("visualPanel", &G::visualPanel);
    t.field("carWrapPanel", &G::carWrapPanel);
    t.field("carColorPanel", &G::carColorPanel);
    t.field("rimColorPanel", &G::rimColorPanel);
    t.field("suspensionsPanel", &G::suspensionsPanel);
    t.field("numberPlatePanel", &G::numberPlatePanel);
    t.field("specialEquipmentPanel", &G::specialEquipmentPanel);
}
