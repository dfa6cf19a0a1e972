#pragma once
// The main menu's settings screen: five tab pages (graphics, gameplay,
// sound, language, about); graphics buttons that store and apply a quality
// level, a texture quality, a shadow quality and a frame rate; the render
// distance slider; and the gameplay buttons that only store the controller
// type, the transmission and the driving mode (the driving scenes apply
// them). Each group lights the highlight of its active choice. Defaults
// here: Ultra, full textures, high shadows, 60 fps, 400 m, steering wheel,
// automatic, normal.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

namespace platform {
class Camera;
}
namespace platform::ui {
class Slider;
class Text;
} // namespace platform::ui

class SettingsGraphics : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(SettingsGraphics)
public:
    static constexpr int DEFAULT_GRAPHICS = 3;
    static constexpr int DEFAULT_TEXTURE = 0;
    static constexpr int DEFAULT_SHADOW = 2;
    static constexpr int DEFAULT_FRAME_RATE = 60;          // frames per second
    static constexpr int DEFAULT_RENDER_DISTANCE = 400;    // m
    static constexpr int DEFAULT_CONTROLLER_TYPE = 1;      // steering wheel
    static constexpr int DEFAULT_TRANSMISSION = 2;         // automatic
    static constexpr int DEFAULT_DRIVING_MODE = 0;         // normal

    // ---- tabs ------------------------------------------------------------------
    void GraphicsButtonPressed();
    void GameplayButtonPressed();
    void SoundButtonPressed();
    void LanguageButtonPressed();
    void AboutButtonPressed();

    // ---- graphics --------------------------------------------------------------
    void SetLowQuality();
    void SetMediumQuality();
    void SetHighQuality();
    void SetUltraQuality();
    void SetGraphicsQuality(int qualityIndex, const std::string& qualityName);
    void SetLowTextureQuality();
    void SetMediumTextureQuality();
    void SetHighTextureQuality();
    void SetLowShadowQuality();
    void SetMediumShadowQuality();
    void SetHighShadowQuality();
    void Set30FPS();
    void Set60FPS();
    void Set90FPS();
    void Set120FPS();
    void SetRenderDistance(float distance);    // m; stored rounded
    void UpdateRenderDistance(float distance); // the label only, while dragging

    // ---- gameplay (stored only) --------------------------------------------------
    void ControllerTypeButtons();
    void ControllerTypeWheel();
    void ControllerTypeTilt();
    void ControllerTypeJoystick();
    void TransmissionManual();
    void TransmissionSemiAuto();
    void TransmissionAutomatic();
    void DrivingModeNormal();
    void DrivingModeDrift();
    void DrivingModeSport();

    static int GetFPSImageIndex(int frameRate);
    static int FindQualityLevel(const std::string& qualityName);
    // Element i on exactly when i == index; an index outside switches all off.
    static void Highlight(const std::vector<platform::Ref<platform::Object>>& group, int index);

    bool CallBound(const std::string& call, int argument) override;

    // ---- scene data --------------------------------------------------------------
    platform::Ref<platform::Object> graphicsPanel, gameplayPanel, soundPanel, languagePanel, aboutPanel;
    platform::Ref<platform::ui::Slider> renderDistanceSlider;
    platform::Ref<platform::ui::Text> renderDistanceValueText; // optional
    platform::Ref<platform::Camera> mainCamera;                // optional
    std::vector<platform::Ref<platform::Object>> graphicsImage, textureImage, shadowImage, fpsImage;
    std::vector<platform::Ref<platform::Object>> controllerTypeImage, transmissionImage, drivingModeImage;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    void ShowPage(int page);
    void SetTexture(int quality);
    void SetShadow(int quality);
    void SetFrameRate(int fps);
    void StoreGameplay(const char* key, int value);
    void UpdateQualityImage();
    void UpdateTextureImage();
    void UpdateShadowImage();
    void UpdateFPSImage();
    void UpdateGameplayImages();
};
