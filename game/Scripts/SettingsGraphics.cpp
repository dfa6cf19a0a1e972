/*
 * Runs a settings screen whose choices live in the key-value store. A button name arrives through
 * CallBound, the matching setter stores the value, applies it where it has an engine effect, and
 * then redraws the highlight of its button group. The highlights are drawn from the store and not
 * from the pressed button, so a value has to be stored before its Update method runs. At start the
 * stored graphics choices are applied again, the highlights drawn and the render distance slider
 * connected; the gameplay choices are only stored and highlighted here.
 */
#include "SettingsGraphics.h"

#include "GameplaySettings.h"
#include "GraphicsSettingsManager.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/QualitySettings.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <algorithm>

using platform::KeyValueStore;
namespace Log = platform::Log;
using GSM = GraphicsSettingsManager;

namespace {

// Indexed by the stored graphics choice, so the order has to match the numbers the four quality
// setters pass to SetGraphicsQuality.
constexpr const char* kQualityNames[] = {"Low", "Medium", "High", "Ultra"};

int Stored(const char* key, int fallback) { return KeyValueStore::current().getInt(key, fallback); }

// Flushes on every choice, so a setting doesn't depend on a later save.
void Store(const char* key, int value) {
    KeyValueStore::current().setInt(key, value);
    KeyValueStore::current().flush();
}

} // namespace

// ---- tabs ------------------------------------------------------------------------

void SettingsGraphics::ShowPage(int page) {
    // The order sets the page numbers used by the tab buttons: 0 graphics, 1 gameplay, 2 sound, 3
    // language, 4 about. A new page needs its entry here and a higher loop bound.
    const platform::Ref<platform::Object>* pages[] = {&graphicsPanel, &gameplayPanel, &soundPanel, &languagePanel,
                                                      &aboutPanel};
    // Exactly one page matches, and the others are hidden in the same pass. A page that isn't set
    // is skipped without shifting the numbers of the rest.
    for (int i = 0; i < 5; ++i)
        if (platform::Object* p = pages[i]->get()) p->setActive(i == page);
}

void SettingsGraphics::GraphicsButtonPressed() { ShowPage(0); }
void SettingsGraphics::GameplayButtonPressed() { ShowPage(1); }
void SettingsGraphics::SoundButtonPressed() { ShowPage(2); }
void SettingsGraphics::LanguageButtonPressed() { ShowPage(3); }
void SettingsGraphics::AboutButtonPressed() { ShowPage(4); }

// ---- graphics --------------------------------------------------------------------

void SettingsGraphics::SetLowQuality() { SetGraphicsQuality(0, "Low"); }
void SettingsGraphics::SetMediumQuality() { SetGraphicsQuality(1, "Medium"); }
void SettingsGraphics::SetHighQuality() { SetGraphicsQuality(2, "High"); }
void SettingsGraphics::SetUltraQuality() { SetGraphicsQuality(3, "Ultra"); }

// Two numbers are in play: qualityIndex is the choice from 0 to 3 that is stored and highlighted,
// while level is the engine's index, looked up by name. They may differ: a build that lists "High"
// as level 4 still stores 2.
void SettingsGraphics::SetGraphicsQuality(int qualityIndex, const std::string& qualityName) {
    Store(GSM::GRAPHICS_KEY, qualityIndex);
    const int level = FindQualityLevel(qualityName);
    // An unknown name leaves the current level in place, but the choice stays stored and its
    // button is still highlighted.
    if (level < 0) Log::warning("Quality Level '" + qualityName + "' was not found!");
    else GSM::SetQualityLevelLogged(level, "Graphics Quality: ");
    // A level brings its own texture and shadow values; the stored choices win.
    GSM::ApplyTextureQuality(Stored(GSM::TEXTURE_KEY, DEFAULT_TEXTURE));
    GSM::ApplyShadowQuality(Stored(GSM::SHADOW_KEY, DEFAULT_SHADOW));
    UpdateQualityImage();
}

// Shared by the three texture buttons. The highlight comes last because it reads the value just
// stored.
void SettingsGraphics::SetTexture(int quality) {
    GSM::ApplyTextureQuality(quality);
    Store(GSM::TEXTURE_KEY, quality);
    UpdateTextureImage();
}

// Texture numbers run backwards: 2 is low and 0 is high. The shadow numbers below run the other
// way, from 0 for low to 2 for high, so the two can't be swapped.
void SettingsGraphics::SetLowTextureQuality() { SetTexture(2); }
void SettingsGraphics::SetMediumTextureQuality() { SetTexture(1); }
void SettingsGraphics::SetHighTextureQuality() { SetTexture(0); }

void SettingsGraphics::SetShadow(int quality) {
    GSM::ApplyShadowQuality(quality);
    Store(GSM::SHADOW_KEY, quality);
    UpdateShadowImage();
}

void SettingsGraphics::SetLowShadowQuality() { SetShadow(0); }
void SettingsGraphics::SetMediumShadowQuality() { SetShadow(1); }
void SettingsGraphics::SetHighShadowQuality() { SetShadow(2); }

// Stores the rate itself, such as 90, and not a button position; GetFPSImageIndex turns it into a
// position for the highlight.
void SettingsGraphics::SetFrameRate(int fps) {
    platform::Time::setTargetFrameRate(fps);
    Store(GSM::FRAME_RATE_KEY, fps);
    UpdateFPSImage();
}

void SettingsGraphics::Set30FPS() { SetFrameRate(30); }
void SettingsGraphics::Set60FPS() { SetFrameRate(60); }
void SettingsGraphics::Set90FPS() { SetFrameRate(90); }
void SettingsGraphics::Set120FPS() { SetFrameRate(120); }

// Rounds once and uses the same whole number for the store, the camera and the label, so the three
// agree. It also runs while loading, where it writes the stored distance back. Camera and label
// may each be missing.
void SettingsGraphics::SetRenderDistance(float distance) {
    const int rounded = GSM::RoundDistance(distance);
    Store(GSM::RENDER_DISTANCE_KEY, rounded);
    if (platform::Camera* camera = mainCamera.get()) camera->setFarClipPlane(static_cast<float>(rounded));
    if (platform::ui::Text* label = renderDistanceValueText.get()) label->text = std::to_string(rounded);
}

// Changes the label alone, with the same rounding as SetRenderDistance; the store and the camera
// keep their values.
void SettingsGraphics::UpdateRenderDistance(float distance) {
    if (platform::ui::Text* label = renderDistanceValueText.get())
        label->text = std::to_string(GSM::RoundDistance(distance));
}

// ---- gameplay ----------------------------------------------------------------------

void SettingsGraphics::StoreGameplay(const char* key, int value) {
    Store(key, value);
    UpdateGameplayImages();
}

// The number stored by each of these setters is also the position of its button in the highlight
// group, so the two have to change together.
void SettingsGraphics::ControllerTypeButtons() { StoreGameplay(GameplaySettings::CONTROLLER_KEY, 0); }
void SettingsGraphics::ControllerTypeWheel() { StoreGameplay(GameplaySettings::CONTROLLER_KEY, 1); }
void SettingsGraphics::ControllerTypeTilt() { StoreGameplay(GameplaySettings::CONTROLLER_KEY, 2); }
void SettingsGraphics::ControllerTypeJoystick() { StoreGameplay(GameplaySettings::CONTROLLER_KEY, 3); }
void SettingsGraphics::TransmissionManual() { StoreGameplay(GameplaySettings::TRANSMISSION_KEY, 0); }
void SettingsGraphics::TransmissionSemiAuto() { StoreGameplay(GameplaySettings::TRANSMISSION_KEY, 1); }
void SettingsGraphics::TransmissionAutomatic() { StoreGameplay(GameplaySettings::TRANSMISSION_KEY, 2); }
void SettingsGraphics::DrivingModeNormal() { StoreGameplay(GameplaySettings::DRIVING_MODE_KEY, 0); }
void SettingsGraphics::DrivingModeDrift() { StoreGameplay(GameplaySettings::DRIVING_MODE_KEY, 1); }
void SettingsGraphics::DrivingModeSport() { StoreGameplay(GameplaySettings::DRIVING_MODE_KEY, 2); }

// ---- highlights --------------------------------------------------------------------

int SettingsGraphics::GetFPSImageIndex(int frameRate) {
    switch (frameRate) {
    case 30: return 0;
    case 90: return 2;
    case 120: return 3;
    default: return 1;
    }
}

int SettingsGraphics::FindQualityLevel(const std::string& qualityName) { return GSM::FindQualityLevel(qualityName); }

// Switches on the object at index and switches the others off. An index outside the group, such as
// -1 or 4 in a group of four, leaves nothing highlighted. An empty reference keeps its place, so
// the positions after it still hold.
void SettingsGraphics::Highlight(const std::vector<platform::Ref<platform::Object>>& group, int index) {
    for (size_t i = 0; i < group.size(); ++i)
        if (platform::Object* o = group[i].get()) o->setActive(static_cast<int>(i) == index);
}

void SettingsGraphics::UpdateQualityImage() {
    // Clamped so that some button is always chosen: a stored 7 highlights position 3, Ultra.
    Highlight(graphicsImage, std::clamp(Stored(GSM::GRAPHICS_KEY, DEFAULT_GRAPHICS), 0, 3));
}

void SettingsGraphics::UpdateTextureImage() {
    // The first button stands for the lowest quality (stored 2).
    const int stored = Stored(GSM::TEXTURE_KEY, DEFAULT_TEXTURE);
    // Stored 2 gives position 0 and stored 1 gives position 1. Stored 0, and any unexpected value,
    // gives position 2, the high button.
    Highlight(textureImage, stored == 2 ? 0 : stored == 1 ? 1 : 2);
}

void SettingsGraphics::UpdateShadowImage() {
    Highlight(shadowImage, std::clamp(Stored(GSM::SHADOW_KEY, DEFAULT_SHADOW), 0, 2));
}

void SettingsGraphics::UpdateFPSImage() { Highlight(fpsImage, GetFPSImageIndex(Stored(GSM::FRAME_RATE_KEY, DEFAULT_FRAME_RATE))); }

void SettingsGraphics::UpdateGameplayImages() {
    // These values are used as stored, without a clamp, so one outside its group shows no
    // highlight.
    Highlight(controllerTypeImage, Stored(GameplaySettings::CONTROLLER_KEY, DEFAULT_CONTROLLER_TYPE));
    Highlight(transmissionImage, Stored(GameplaySettings::TRANSMISSION_KEY, DEFAULT_TRANSMISSION));
    Highlight(drivingModeImage, Stored(GameplaySettings::DRIVING_MODE_KEY, DEFAULT_DRIVING_MODE));
}

// ---- life cycle ----------------------------------------------------------------------

void SettingsGraphics::onCreate() {
    SetRenderDistance(static_cast<float>(Stored(GSM::RENDER_DISTANCE_KEY, DEFAULT_RENDER_DISTANCE)));
}

void SettingsGraphics::onStart() {
    // The clamp also guards the array access below, since a stored number outside 0 to 3 would
    // read past kQualityNames.
    const int quality = std::clamp(Stored(GSM::GRAPHICS_KEY, DEFAULT_GRAPHICS), 0, 3);
    const std::string name = kQualityNames[quality];
    const int level = FindQualityLevel(name);
    if (level < 0) Log::warning("Quality Level '" + name + "' was not found in this build!");
    else GSM::SetQualityLevelLogged(level, "Loaded Graphics Quality: ");

    // Applied after the quality level, as in SetGraphicsQuality, because the level would otherwise
    // overwrite the stored texture and shadow choices.
    GSM::ApplyTextureQuality(Stored(GSM::TEXTURE_KEY, DEFAULT_TEXTURE));
    GSM::ApplyShadowQuality(Stored(GSM::SHADOW_KEY, DEFAULT_SHADOW));
    // Set directly instead of through SetFrameRate, as the value comes from the store and need not
    // be written back.
    platform::Time::setTargetFrameRate(Stored(GSM::FRAME_RATE_KEY, DEFAULT_FRAME_RATE));
    UpdateQualityImage();
    UpdateTextureImage();
    UpdateShadowImage();
    UpdateFPSImage();

    const float distance = static_cast<float>(Stored(GSM::RENDER_DISTANCE_KEY, DEFAULT_RENDER_DISTANCE));
    if (platform::ui::Slider* slider = renderDistanceSlider.get()) {
        // Moves the handle silently, so no listener runs while the screen is still being set up.
        slider->setValueWithoutNotify(distance);
        // Drops every listener on the slider, whoever added it, so that one change leads to a
        // single SetRenderDistance call.
        slider->onValueChanged.reset();
        slider->onValueChanged.subscribe(this, [this](float v) { SetRenderDistance(v); });
    }
    // The silent slider change raised no event, so camera and label are updated by hand. This also
    // covers a screen without a slider.
    SetRenderDistance(distance);
    UpdateGameplayImages();
}

void SettingsGraphics::onDestroy() {
    // The listener captures this object, so it has to be removed before the object is gone;
    // otherwise the next slider move would call into a destroyed component.
    if (platform::ui::Slider* slider = renderDistanceSlider.get()) slider->onValueChanged.unsubscribe(this);
}

// Every operation in the table works without a number, so the argument is ignored.
bool SettingsGraphics::CallBound(const std::string& call, int) {
    using Op = void (SettingsGraphics::*)();
    // Names and methods are paired once and kept for later calls. The setters that take a value,
    // such as SetTexture and SetFrameRate, aren't listed; buttons reach them through the fixed
    // choices.
    static const std::pair<const char*, Op> kOps[] = {
        {"GraphicsButtonPressed", &SettingsGraphics::GraphicsButtonPressed},
        {"GameplayButtonPressed", &SettingsGraphics::GameplayButtonPressed},
        {"SoundButtonPressed", &SettingsGraphics::SoundButtonPressed},
        {"LanguageButtonPressed", &SettingsGraphics::LanguageButtonPressed},
        {"AboutButtonPressed", &SettingsGraphics::AboutButtonPressed},
        {"SetLowQuality", &SettingsGraphics::SetLowQuality},
        {"SetMediumQuality", &SettingsGraphics::SetMediumQuality},
        {"SetHighQuality", &SettingsGraphics::SetHighQuality},
        {"SetUltraQuality", &SettingsGraphics::SetUltraQuality},
        {"SetLowTextureQuality", &SettingsGraphics::SetLowTextureQuality},
        {"SetMediumTextureQuality", &SettingsGraphics::SetMediumTextureQuality},
        {"SetHighTextureQuality", &SettingsGraphics::SetHighTextureQuality},
        {"SetLowShadowQuality", &SettingsGraphics::SetLowShadowQuality},
        {"SetMediumShadowQuality", &SettingsGraphics::SetMediumShadowQuality},
        {"SetHighShadowQuality", &SettingsGraphics::SetHighShadowQuality},
        {"Set30FPS", &SettingsGraphics::Set30FPS},
        {"Set60FPS", &SettingsGraphics::Set60FPS},
        {"Set90FPS", &SettingsGraphics::Set90FPS},
        {"Set120FPS", &SettingsGraphics::Set120FPS},
        {"ControllerTypeButtons", &SettingsGraphics::ControllerTypeButtons},
        {"ControllerTypeWheel", &SettingsGraphics::ControllerTypeWheel},
        {"ControllerTypeTilt", &SettingsGraphics::ControllerTypeTilt},
        {"ControllerTypeJoystick", &SettingsGraphics::ControllerTypeJoystick},
        {"TransmissionManual", &SettingsGraphics::TransmissionManual},
        {"TransmissionSemiAuto", &SettingsGraphics::TransmissionSemiAuto},
        {"TransmissionAutomatic", &SettingsGraphics::TransmissionAutomatic},
        {"DrivingModeNormal", &SettingsGraphics::DrivingModeNormal},
        {"DrivingModeDrift", &SettingsGraphics::DrivingModeDrift},
        {"DrivingModeSport", &SettingsGraphics::DrivingModeSport},
    };
    return CallFromTable(*this, kOps, call);
}

PLATFORM_REGISTER_COMPONENT(SettingsGraphics, platform::Component) {
    t.field("graphicsPanel", &SettingsGraphics::graphicsPanel);
    t.field("gameplayPanel", &SettingsGraphics::gameplayPanel);
    t.field("soundPanel", &SettingsGraphics::soundPanel);
    t.field("languagePanel", &SettingsGraphics::languagePanel);
    t.field("aboutPanel", &SettingsGraphics::aboutPanel);
    t.field("renderDistanceSlider", &SettingsGraphics::renderDistanceSlider);
    t.field("renderDistanceValueText", &SettingsGraphics::renderDistanceValueText);
    t.field("mainCamera", &SettingsGraphics::mainCamera);
    // Order within each image list matters, because Highlight works by position: graphics from Low
    // to Ultra, texture and shadow from low to high, frame rates as 30, 60, 90, 120.
    t.field("graphicsImage", &SettingsGraphics::graphicsImage);
    t.field("textureImage", &SettingsGraphics::textureImage);
    t.field("shadowImage", &SettingsGraphics::shadowImage);
    t.field("fpsImage", &SettingsGraphics::fpsImage);
    // These three lists follow the stored numbers directly: controller as buttons, wheel, tilt,
    // joystick; transmission as manual, semi-automatic, automatic; driving mode as normal, drift,
    // sport.
    t.field("controllerTypeImage", &SettingsGraphics::controllerTypeImage);
    t.field("transmissionImage", &SettingsGraphics::transmissionImage);
    t.field("drivingModeImage", &SettingsGraphics::drivingModeImage);
}
