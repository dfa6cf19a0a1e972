#pragma once
// The one place the driver's input enters the game: a scene singleton kept
// across scene loads that refreshes one shared VEKO_Inputs record every
// frame, before the cars (priority -50), and turns discrete driving actions
// into static events. The on-screen dashboard calls the same public raisers
// the bound actions do, so both produce exactly the same events.
//
// The record comes from the input-action asset of VEKO_InputActions (maps
// "Vehicle", "Camera", "Optional"): the six pedal and button values and the
// look delta are read from their actions each frame, and button actions
// raise the events from their handlers (inside the input system's update at
// the start of the frame). Whoever needs the record for themselves (replay,
// a scripted driver) takes it over with OverrideInputs. When the settings
// enable the on-screen controls, VEKO_MobileInputs feeds the record instead.
//
// Only one manager serves the game: one that finds another already serving
// (the one kept from an earlier scene wins) logs and destroys itself before
// it attaches anything, so no action ever fires twice.

#include "Base/VEKO_Singleton.h"
#include "Inputs/VEKO_Inputs.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/core/Event.h"
#include "platform/base/Ref.h"
#include "platform/input/InputActionAsset.h"

class VEKO_InputManager : public VEKO_Singleton<VEKO_InputManager> {
    PLATFORM_COMPONENT(VEKO_InputManager)
public:
    using TransmissionType = VEKO_Gearbox::TransmissionType;
    using SemiAutomaticDNRPGear = VEKO_Gearbox::SemiAutomaticDNRPGear;

    int executionPriority() const override { return -50; }

    // ---- names of the action maps and actions ------------------------------
    static constexpr const char* DRIVING_MAP_NAME = "Vehicle";
    static constexpr const char* CAMERA_MAP_NAME = "Camera";
    static constexpr const char* REPLAY_MAP_NAME = "Optional";
    static constexpr const char* ACTION_THROTTLE = "Throttle";
    static constexpr const char* ACTION_BRAKE = "Brake";
    static constexpr const char* ACTION_STEER = "Steering";
    static constexpr const char* ACTION_HANDBRAKE = "Handbrake";
    static constexpr const char* ACTION_NOS = "NOS";
    static constexpr const char* ACTION_CLUTCH = "Clutch";
    static constexpr const char* ACTION_START_ENGINE = "Start/Stop Engine";
    static constexpr const char* ACTION_LOW_BEAM = "Low Beam Lights";
    static constexpr const char* ACTION_HIGH_BEAM = "High Beam Lights";
    static constexpr const char* ACTION_INDICATORS = "Indicator Hazard";
    static constexpr const char* ACTION_GEAR_SHIFT_UP = "Gear Shift Up";
    static constexpr const char* ACTION_GEAR_SHIFT_DOWN = "Gear Shift Down";
    static constexpr const char* ACTION_TRAIL_DETACH = "Trail Detach";
    static constexpr const char* ACTION_N_GEAR = "Gear_N";
    static constexpr const char* ACTION_1ST_GEAR = "Gear_1";
    static constexpr const char* ACTION_2ND_GEAR = "Gear_2";
    static constexpr const char* ACTION_3RD_GEAR = "Gear_3";
    static constexpr const char* ACTION_4TH_GEAR = "Gear_4";
    static constexpr const char* ACTION_5TH_GEAR = "Gear_5";
    static constexpr const char* ACTION_6TH_GEAR = "Gear_6";
    static constexpr const char* ACTION_R_GEAR = "Gear_R";
    static constexpr const char* ACTION_MOUSE_INPUT = "MouseInput";
    static constexpr const char* ACTION_CHANGE_CAMERA = "Change Camera";
    static constexpr const char* ACTION_LOOK_BACK = "Look Back";
    static constexpr const char* ACTION_ORBIT_CAMERA_HOLD = "Hold";
    static constexpr const char* ACTION_RECORD = "Record";
    static constexpr const char* ACTION_REPLAY = "Replay";
    static constexpr const char* ACTION_INDICATOR_RIGHT = "Indicator Right";
    static constexpr const char* ACTION_INDICATOR_LEFT = "Indicator Left";

    // ---- driving events ----------------------------------------------------
    // Process-wide; raised synchronously on the calling thread.
    using onGearShiftedUp = platform::Event<>::Handler;
    using onGearShiftedDown = platform::Event<>::Handler;
    using onGearShiftedTo = platform::Event<int>::Handler;
    using onGearShiftedToN = platform::Event<>::Handler;
    using onGearToggle = platform::Event<TransmissionType>::Handler;
    using onAutomaticGear = platform::Event<SemiAutomaticDNRPGear>::Handler;
    using onChangedCamera = platform::Event<>::Handler;
    using onLookBackCamera = platform::Event<bool>::Handler;
    using onHoldOrbitCamera = platform::Event<bool>::Handler;
    using onPressedLowBeamLights = platform::Event<>::Handler;
    using onPressedHighBeamLights = platform::Event<>::Handler;
    using onPressedLeftIndicatorLights = platform::Event<>::Handler;
    using onPressedRightIndicatorLights = platform::Event<>::Handler;
    using onPressedIndicatorLights = platform::Event<>::Handler;
    using onStartEngine = platform::Event<>::Handler;
    using onStopEngine = platform::Event<>::Handler;
    using onSteeringHelper = platform::Event<>::Handler;
    using onTractionHelper = platform::Event<>::Handler;
    using onAngularDragHelper = platform::Event<>::Handler;
    using onABS = platform::Event<>::Handler;
    using onESP = platform::Event<>::Handler;
    using onTCS = platform::Event<>::Handler;
    using onRecord = platform::Event<>::Handler;
    using onReplay = platform::Event<>::Handler;
    using onTrailerDetach = platform::Event<>::Handler;
    using onOptions = platform::Event<>::Handler;

    static inline platform::Event<> OnGearShiftedUp;
    static inline platform::Event<> OnGearShiftedDown;
    static inline platform::Event<int> OnGearShiftedTo; // gear index, -1 = reverse
    static inline platform::Event<> OnGearShiftedToN;
    static inline platform::Event<TransmissionType> OnGearToggle;
    static inline platform::Event<SemiAutomaticDNRPGear> OnAutomaticGear;
    static inline platform::Event<> OnChangedCamera;
    static inline platform::Event<bool> OnLookBackCamera;  // true while held
    static inline platform::Event<bool> OnHoldOrbitCamera; // true while held
    static inline platform::Event<> OnPressedLowBeamLights;
    static inline platform::Event<> OnPressedHighBeamLights;
    static inline platform::Event<> OnPressedLeftIndicatorLights;
    static inline platform::Event<> OnPressedRightIndicatorLights;
    static inline platform::Event<> OnPressedIndicatorLights;
    static inline platform::Event<> OnStartEngine;
    static inline platform::Event<> OnStopEngine;
    static inline platform::Event<> OnSteeringHelper;
    static inline platform::Event<> OnTractionHelper;
    static inline platform::Event<> OnAngularDragHelper;
    static inline platform::Event<> OnABS;
    static inline platform::Event<> OnESP;
    static inline platform::Event<> OnTCS;
    static inline platform::Event<> OnRecord;
    static inline platform::Event<> OnReplay;
    static inline platform::Event<> OnTrailerDetach;
    static inline platform::Event<> OnOptions;

    // Drops every handler of the 26 events (test fixtures).
    static void ResetEvents();

    // ---- raisers (the dashboard buttons and the gear slider call these) ------
    // Each raises its event only when someone listens.
    void GearShiftUp();
    void GearShiftDown();
    void GearShiftToN();
    void ToggleGear(TransmissionType transmissionType);
    void AutomaticGear(SemiAutomaticDNRPGear semiAutomaticDNRPGear);
    void ChangeCamera();
    void LookBackCamera(bool state);
    void HoldOrbitCamera(bool state);
    void LowBeamHeadlights();
    void HighBeamHeadlights();
    void IndicatorLeftlights();
    void IndicatorRightlights();
    void Indicatorlights();
    void StartEngine();
    void StopEngine();
    void SteeringHelper();
    void TractionHelper();
    void AngularDragHelper();
    void ABS();
    void ESP();
    void TCS();
    void Record();
    void Replay();
    void TrailDetach();
    void Options();

    // ---- the record ----------------------------------------------------------
    // The current record (never null after the first frame).
    const VEKO_InputsPtr& GetInputs() const { return inputs; }
    // The given record becomes the current one and the per-frame refresh
    // stops writing into it. A null record is refused with a warning.
    void OverrideInputs(VEKO_InputsPtr newInputs);
    // The refresh writes into whatever record is current from the next frame.
    void DisableOverrideInputs() { overrideInputs = false; }

    // ---- action handlers ---------------------------------------------------------
    // What enabling runs: takes the asset of VEKO_InputActions, caches its
    // maps, enables it and attaches the handlers unless already attached.
    void AttachActionHandlers();
    // What disabling runs: removes the handlers and disables the asset.
    void DetachActionHandlers();

    bool eventsSubscribed = false;                              // the action handlers are attached
    VEKO_InputsPtr inputs = std::make_shared<VEKO_Inputs>();    // the current record
    platform::Ref<platform::InputActionAsset> inputActionsInstance; // taken from VEKO_InputActions
    bool overrideInputs = false;                                // the record is someone else's; not refreshed
    platform::Ref<platform::InputActionMap> drivingMap;         // "Vehicle"
    platform::Ref<platform::InputActionMap> cameraMap;          // "Camera"
    platform::Ref<platform::InputActionMap> replayMap;          // "Optional"

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onFrame() override;
    void onApplicationPause(bool paused) override;

    // One frame's refresh: the on-screen controls when the settings enable
    // them, else the bound actions. Returns the record to keep as current.
    VEKO_InputsPtr RefreshInputs();
    VEKO_InputsPtr RefreshFromMobileControls();
    VEKO_InputsPtr RefreshFromActions();

private:
    // This is the scene's singleton. Safe to call from onCreate, where the
    // singleton's creation may still hold its lock.
    bool IsSingletonInstance();

    void CacheActionMaps();
    void SubscribeDrivingMap(platform::InputActionMap& map);
    void SubscribeCameraMap(platform::InputActionMap& map);
    void SubscribeReplayMap(platform::InputActionMap& map);
    // Removes this manager's handlers from the named actions of a map.
    void Unsubscribe(platform::InputActionMap& map, const char* const* actionNames, size_t count);
    // Performed-phase handler on one action of a map, when the map has it.
    void OnPerformed(platform::InputActionMap& map, const char* actionName, void (VEKO_InputManager::*raiser)());

    bool m_duplicate = false; // another manager serves; this one is being destroyed
    // The actions the refresh reads, looked up once per pair of maps.
    enum ReadAction { kThrottle, kBrake, kSteer, kHandbrake, kNos, kClutch, kLook, kReadActionCount };
    platform::Ref<platform::InputAction> m_readActions[kReadActionCount];
    platform::Ref<platform::InputActionMap> m_readDriving, m_readCamera; // the maps they came from
};
