#pragma once
// The driving HUD of the player car. After all frame updates it shows speed
// (km/h, or mph with the settings' useMPH), engine RPM, gear, a needle gauge,
// the indicator lamps with one tick per lit blink phase, the driving-aid
// lamps, the nitrous and fuel bars (fill 0..1), the recorder state and the
// gear controls that fit the transmission. It keeps a running odometer (km)
// that starts from the loadout of the car's customiser and goes back into
// it only through SaveOdometerToLoadout (saved and flushed); the value always belongs to the car it was
// read from, so a car change saves the old car's distance into the old
// car's loadout. It shows the one light-bar button the car's loadout selects.
//
// Needle: rotation about turnAxis in degrees, defRotation + multiplierRotation
// x RPM (negative multiplier: clockwise about z as seen on screen).

#include "Base/VEKO_UIComponent.h"
#include "IButtonCallTarget.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <string>

class VEKO_CarController;
class VEKO_Gabarit;
class VEKO_Girofar;
class VEKO_PoliceLights;
class VEKO_Taxi;

class VEKO_UIManager : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UIManager)
public:
    // The odometer counts this many times the distance driven (game scale).
    static constexpr float ODOMETER_DISTANCE_FACTOR = 3.0f;
    static constexpr float INDICATOR_LIT_SECONDS = 0.5f; // s of each blink cycle the lamps are lit
    static constexpr float KMH_TO_MPH = 0.621371f;

    enum class TurnAxis { X, Y, Z };

    struct SpeedOMeter {
        platform::Ref<platform::Object> needle;
        TurnAxis turnAxis = TurnAxis::Z;
        float multiplierRotation = -0.0245f; // degrees per RPM
        float defRotation = -1.0f;           // rest angle, degrees; -1: not read yet
        float currentRotation = 0.0f;        // degrees
        float input = 0.0f;                  // last RPM

        void Operate(float rpm);
    };

    // The cached instance, else the first in the scene.
    static VEKO_UIManager* Instance();

    // ---- odometer ------------------------------------------------------------------
    void RefreshOdometerUI();
    void SaveOdometerToLoadout();
    float GetOdometerValue() const { return odometer; }
    float GetOdometerFromLoadout();
    // "0012.3 km"
    static std::string FormatOdometer(float km);

    // Hides the four light-bar buttons and shows the one the loadout selects.
    void ShowSirenButton();
    // HUD button: saves the odometer before leaving.
    void OnExitButton() { SaveOdometerToLoadout(); }

    // Light-bar buttons: flip the player car's light bar of that kind and
    // show the button's "on" mark exactly when it is now on.
    void SwitchPoliceLight();
    void SwitchGirofarLight();
    void SwitchTaxiLight();
    void SwitchGabaritLight();
    bool CallBound(const std::string& call, int argument) override;

    // The player car's light bars (inactive ones included), taken with its light-bar button.
    platform::Ref<VEKO_PoliceLights> policeLight;
    platform::Ref<VEKO_Girofar> girofarLight;
    platform::Ref<VEKO_Gabarit> gabaritLight;
    platform::Ref<VEKO_Taxi> taxiLight;

    platform::Ref<VEKO_CarController> carController;

    platform::Ref<platform::Object> dashboard, mobileControllers;
    platform::Ref<platform::Object> customization, settings, rebindInputs;
    platform::Ref<platform::Object> spawnVehicles, spawnPrototypeVehicles;
    platform::Ref<platform::Object> dnrp, gearUp, gearDown;

    float odometer = 0.0f; // km
    bool isOdometerLoaded = false;
    SpeedOMeter speedometer;

    platform::Ref<platform::AudioSource> audioSource;
    platform::AudioClip* IndicatorAudio = nullptr; // loaded by name, lives for the process
    bool IndicatorAudioSoundLeft = false, IndicatorAudioSoundRight = false, IndicatorAudioSoundAvarii = false;

    platform::Ref<platform::ui::Image> leftON, rightON, hazard;
    platform::Ref<platform::ui::Image> ESP, ABS, TCS;
    platform::Ref<platform::ui::Image> NOS, gas;
    platform::Ref<platform::ui::Image> policeSirenOn, girofarSirenOn, taxiSirenOn, gabaritSirenOn;
    platform::Ref<platform::ui::Text> speedText, speedUnitText, odometerText, RPMText, gearText;
    platform::Ref<platform::Object> recording, replaying;
    platform::Ref<platform::ui::Button> rebindInputsButton;
    platform::Ref<platform::ui::Button> policeButton, girofarButton, TaxiButton, gabaritButton;

protected:
    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    void Options();
    void UpdateIndicator(bool flag, float timer, platform::ui::Image* lamp, bool& ticked);
    void UpdateOdometer(VEKO_CarController& car);
    // The player car changed: the old car keeps its distance, the new one
    // starts from its own loadout and shows its own light-bar button.
    void FollowCar(VEKO_CarController* car);

    platform::Ref<VEKO_CarController> m_odometerCar; // the car odometer belongs to
    platform::Ref<VEKO_CarController> m_sirenCar;    // the car the light-bar buttons were chosen for
    static inline platform::Ref<VEKO_UIManager> m_Instance;
};
