/*
 * Turns bound input actions into process-wide events and refreshes one shared record of axis
 * values per frame. Attaching takes the asset, caches its three maps and subscribes handlers;
 * detaching undoes this, with eventsSubscribed keeping the two paired. onFrame fills the record
 * from the on-screen controls or from the actions, unless OverrideInputs has handed it to another
 * owner. onCreate settles which instance serves, and a duplicate is flagged there so that its
 * later callbacks leave the actions alone.
 */
#include "Inputs/VEKO_InputManager.h"
#include "UI/VEKO_MobileInputs.h"

#include "Data Assets/VEKO_InputActions.h"
#include "Data Assets/VEKO_Settings.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputAction.h"

#include <exception>
#include <string>
#include <utility>

namespace {

// Args is deduced from the event and from the values alike, so the two must agree exactly: an
// Event<int> takes an int, and a short would not compile.
template <class... Args>
void raiseIfHeard(const platform::Event<Args...>& event, Args... args) {
    if (event.subscriberCount() > 0) event.raise(args...);
}

} // namespace

// The events are static, so their handlers outlive any one manager. An event added to the class
// needs its own line here. Subscriptions on the input actions are untouched: an attached manager
// still reacts to them, but finds nobody listening.
void VEKO_InputManager::ResetEvents() {
    OnGearShiftedUp.reset();
    OnGearShiftedDown.reset();
    OnGearShiftedTo.reset();
    OnGearShiftedToN.reset();
    OnGearToggle.reset();
    OnAutomaticGear.reset();
    OnChangedCamera.reset();
    OnLookBackCamera.reset();
    OnHoldOrbitCamera.reset();
    OnPressedLowBeamLights.reset();
    OnPressedHighBeamLights.reset();
    OnPressedLeftIndicatorLights.reset();
    OnPressedRightIndicatorLights.reset();
    OnPressedIndicatorLights.reset();
    OnStartEngine.reset();
    OnStopEngine.reset();
    OnSteeringHelper.reset();
    OnTractionHelper.reset();
    OnAngularDragHelper.reset();
    OnABS.reset();
    OnESP.reset();
    OnTCS.reset();
    OnRecord.reset();
    OnReplay.reset();
    OnTrailerDetach.reset();
    OnOptions.reset();
}

// ---- raisers ---------------------------------------------------------------

void VEKO_InputManager::GearShiftUp() { raiseIfHeard(OnGearShiftedUp); }
void VEKO_InputManager::GearShiftDown() { raiseIfHeard(OnGearShiftedDown); }
void VEKO_InputManager::GearShiftToN() { raiseIfHeard(OnGearShiftedToN); }
void VEKO_InputManager::ToggleGear(TransmissionType transmissionType) { raiseIfHeard(OnGearToggle, transmissionType); }
void VEKO_InputManager::AutomaticGear(SemiAutomaticDNRPGear semiAutomaticDNRPGear) {
    raiseIfHeard(OnAutomaticGear, semiAutomaticDNRPGear);
}
void VEKO_InputManager::ChangeCamera() { raiseIfHeard(OnChangedCamera); }
// No held state is kept here, so a caller that sends true must also send the matching false.
void VEKO_InputManager::LookBackCamera(bool state) { raiseIfHeard(OnLookBackCamera, state); }
void VEKO_InputManager::HoldOrbitCamera(bool state) { raiseIfHeard(OnHoldOrbitCamera, state); }
void VEKO_InputManager::LowBeamHeadlights() { raiseIfHeard(OnPressedLowBeamLights); }
void VEKO_InputManager::HighBeamHeadlights() { raiseIfHeard(OnPressedHighBeamLights); }
void VEKO_InputManager::IndicatorLeftlights() { raiseIfHeard(OnPressedLeftIndicatorLights); }
void VEKO_InputManager::IndicatorRightlights() { raiseIfHeard(OnPressedRightIndicatorLights); }
void VEKO_InputManager::Indicatorlights() { raiseIfHeard(OnPressedIndicatorLights); }
void VEKO_InputManager::StartEngine() { raiseIfHeard(OnStartEngine); }
void VEKO_InputManager::StopEngine() { raiseIfHeard(OnStopEngine); }
// SteeringHelper through TCS have no action bound below; their events arise only when other code
// calls these raisers.
void VEKO_InputManager::SteeringHelper() { raiseIfHeard(OnSteeringHelper); }
void VEKO_InputManager::TractionHelper() { raiseIfHeard(OnTractionHelper); }
void VEKO_InputManager::AngularDragHelper() { raiseIfHeard(OnAngularDragHelper); }
void VEKO_InputManager::ABS() { raiseIfHeard(OnABS); }
void VEKO_InputManager::ESP() { raiseIfHeard(OnESP); }
void VEKO_InputManager::TCS() { raiseIfHeard(OnTCS); }
void VEKO_InputManager::Record() { raiseIfHeard(OnRecord); }
void VEKO_InputManager::Replay() { raiseIfHeard(OnReplay); }
void VEKO_InputManager::TrailDetach() { raiseIfHeard(OnTrailerDetach); }
void VEKO_InputManager::Options() { raiseIfHeard(OnOptions); }

// ---- the record --------------------------------------------------------------

void VEKO_InputManager::OverrideInputs(VEKO_InputsPtr newInputs) {
    // Refusing null before either field is touched keeps the previous record and its override
    // state in force.
    if (!newInputs) {
        platform::Log::warning("Cannot override inputs with null value");
        return;
    }
    inputs = std::move(newInputs);
    // From here on onFrame returns before the refresh, and a pause neither clears the record nor
    // disables the asset. After DisableOverrideInputs the refresh writes into this same object, so
    // an owner that kept its pointer will see the values change.
    overrideInputs = true;
}

bool VEKO_InputManager::IsSingletonInstance() {
    // A settled cache answers at once; the scene lookup below runs only while the cache holds no
    // instance.
    if (VEKO_InputManager* cached = m_Instance.get()) return cached == this;
    // Instance() may be creating this very component and still hold its
    // lock, so settle the cache here without taking it.
    if (platform::Runtime::current().findFirstOfType<VEKO_InputManager>() != this) return false;
    m_Instance = this;
    return true;
}

// ---- life cycle ------------------------------------------------------------------

void VEKO_InputManager::onCreate() {
    if (!IsSingletonInstance()) {
        // Two managers on the same actions would raise every event twice
        // (and toggles would cancel out); the one already serving wins.
        m_duplicate = true;
        platform::Log::warning("VEKO_InputManager: another input manager is already active; the one on \"" +
                               object().name() + "\" destroys itself");
        // The flag is already set at this point, so if onEnable or onDisable still reaches this
        // component it returns without touching the actions.
        setEnabled(false);
        platform::Runtime::current().destroy(this);
        return;
    }
    // This replaces the record made by the member's initialiser, so a pointer taken before
    // onCreate refers to a record that is no longer refreshed.
    inputs = std::make_shared<VEKO_Inputs>();
    platform::Runtime::current().keepAcrossLoads(object());
}

// Enabling after a disable attaches afresh, because the detach has cleared eventsSubscribed and
// the cached maps.
void VEKO_InputManager::onEnable() {
    if (m_duplicate) return;
    AttachActionHandlers();
}

void VEKO_InputManager::onDisable() {
    if (m_duplicate) return;
    DetachActionHandlers();
}

// onDisable clears eventsSubscribed through the detach, so there is work left here only when
// handlers are still attached.
void VEKO_InputManager::onDestroy() {
    // The asset outlives the manager: no handler of ours may stay on it.
    if (eventsSubscribed) DetachActionHandlers();
}

void VEKO_InputManager::onFrame() {
    // inputs is a public field that other code can empty. Replacing it here lets the refresh
    // dereference it unchecked, and coming before the override test it covers an overridden record
    // too.
    if (!inputs) inputs = std::make_shared<VEKO_Inputs>();
    if (overrideInputs) return;
    inputs = RefreshInputs();
}

void VEKO_InputManager::onApplicationPause(bool paused) {
    // A disabled manager has handed the asset back; resuming must not
    // switch it on behind the back of whoever disabled it.
    if (m_duplicate || !isActiveAndEnabled()) return;
    try {
        platform::InputActionAsset* asset = inputActionsInstance.get();
        // Under an override a pause changes nothing: the asset stays as it is and the owner's
        // record keeps its values.
        if (!asset || overrideInputs) return;
        if (paused) {
            if (asset->enabled()) asset->disable();
            // Without this, a pedal held at the moment of pausing would keep its value in the
            // record, since the refresh skips disabled actions. The shared object itself is
            // cleared, so holders of the pointer see it too.
            if (inputs) inputs->Clear();
        } else if (!asset->enabled()) {
            asset->enable();
        }
    } catch (const std::exception& e) {
        platform::Log::error(std::string("VEKO_InputManager: Error handling application pause: ") + e.what());
    }
}

// ---- attaching the action handlers ------------------------------------------------

namespace {

using Map = platform::InputActionMap;
using Context = platform::InputAction::CallbackContext;

// Handlers of each map, in attaching order; the detach removes the same.
constexpr const char* kDrivingActions[] = {
    VEKO_InputManager::ACTION_START_ENGINE,   VEKO_InputManager::ACTION_LOW_BEAM,
    VEKO_InputManager::ACTION_HIGH_BEAM,      VEKO_InputManager::ACTION_INDICATOR_RIGHT,
    VEKO_InputManager::ACTION_INDICATOR_LEFT, VEKO_InputManager::ACTION_INDICATORS,
    VEKO_InputManager::ACTION_GEAR_SHIFT_UP,  VEKO_InputManager::ACTION_GEAR_SHIFT_DOWN,
    VEKO_InputManager::ACTION_TRAIL_DETACH,   VEKO_InputManager::ACTION_N_GEAR,
    VEKO_InputManager::ACTION_1ST_GEAR,       VEKO_InputManager::ACTION_2ND_GEAR,
    VEKO_InputManager::ACTION_3RD_GEAR,       VEKO_InputManager::ACTION_4TH_GEAR,
    VEKO_InputManager::ACTION_5TH_GEAR,       VEKO_InputManager::ACTION_6TH_GEAR,
    VEKO_InputManager::ACTION_R_GEAR,
};
// Look back and orbit have handlers on two phases, yet one entry each is enough, as Unsubscribe
// clears performed and cancelled alike.
constexpr const char* kCameraActions[] = {
    VEKO_InputManager::ACTION_CHANGE_CAMERA,
    VEKO_InputManager::ACTION_LOOK_BACK,
    VEKO_InputManager::ACTION_ORBIT_CAMERA_HOLD,
};
constexpr const char* kReplayActions[] = {
    VEKO_InputManager::ACTION_RECORD,
    VEKO_InputManager::ACTION_REPLAY,
};

// The gear actions in the order of the gear they select: 0 = first.
constexpr const char* kGearActions[] = {
    VEKO_InputManager::ACTION_1ST_GEAR, VEKO_InputManager::ACTION_2ND_GEAR, VEKO_InputManager::ACTION_3RD_GEAR,
    VEKO_InputManager::ACTION_4TH_GEAR, VEKO_InputManager::ACTION_5TH_GEAR, VEKO_InputManager::ACTION_6TH_GEAR,
};

// Takes the length from the array's type, so a name added to a list needs no separate count.
// Passing a plain pointer fails to compile, where a sizeof division would give a wrong number.
template <size_t N>
constexpr size_t countOf(const char* const (&)[N]) {
    return N;
}

} // namespace

// May be called again while attached: the asset and maps are taken anew and the asset is enabled,
// but the subscribing is skipped so that no handler is added twice.
void VEKO_InputManager::AttachActionHandlers() {
    try {
        VEKO_InputActions* holder = VEKO_InputActions::Instance();
        // Returning here leaves eventsSubscribed false, so a later call starts from the beginning.
        if (!holder) {
            platform::Log::warning("VEKO_InputActions.Instance is null. Input system will not be initialized.");
            return;
        }
        inputActionsInstance = holder->inputActions;
        platform::InputActionAsset* asset = inputActionsInstance.get();
        if (!asset) {
            platform::Log::warning("InputActions asset is null in VEKO_InputActions.Instance");
            return;
        }
        // The subscribing below goes through the cached maps, so they must be filled first.
        CacheActionMaps();
        asset->enable();
        if (eventsSubscribed) return;

        // Each map has its own try, so a throw while subscribing one still lets the others attach.
        try {
            if (Map* map = drivingMap.get()) SubscribeDrivingMap(*map);
        } catch (const std::exception& e) {
            platform::Log::error(std::string("Failed to subscribe to driving map events: ") + e.what());
        }
        try {
            if (Map* map = cameraMap.get()) SubscribeCameraMap(*map);
        } catch (const std::exception& e) {
            platform::Log::error(std::string("Failed to subscribe to camera map events: ") + e.what());
        }
        try {
            if (Map* map = replayMap.get()) SubscribeReplayMap(*map);
        } catch (const std::exception& e) {
            platform::Log::error(std::string("Failed to subscribe to replay map events: ") + e.what());
        }
        // Set even when a map was absent or threw, because some handlers may be attached by then
        // and the detach removes them only while this flag is true.
        eventsSubscribed = true;
    } catch (const std::exception& e) {
        platform::Log::error(std::string("Failed to initialize input system: ") + e.what());
    }
}

void VEKO_InputManager::CacheActionMaps() {
    try {
        const platform::InputActionAsset* asset = inputActionsInstance.get();
        // Pairs each member's address with its map name so that one loop fills all three; with no
        // asset, all three end up empty.
        const std::pair<platform::Ref<Map>*, const char*> maps[] = {
            {&drivingMap, DRIVING_MAP_NAME}, {&cameraMap, CAMERA_MAP_NAME}, {&replayMap, REPLAY_MAP_NAME}};
        for (const auto& [slot, name] : maps) {
            *slot = asset ? asset->findActionMap(name) : nullptr;
            // An absent map is logged and the loop goes on. Its slot stays empty, which the
            // subscribing, the detach and the refresh each check for.
            if (slot->missing()) platform::Log::error(std::string("Could not find action map: ") + name);
        }
    } catch (const std::exception& e) {
        platform::Log::error(std::string("Failed to cache action maps: ") + e.what());
    }
}

// The first argument of subscribe is the owner key that Unsubscribe passes later to drop the
// handler. The lambda holds a raw this, so it must be off the action before the manager is gone. A
// name the map lacks is passed over without a message.
void VEKO_InputManager::OnPerformed(Map& map, const char* actionName, void (VEKO_InputManager::*raiser)()) {
    if (platform::InputAction* action = map.findAction(actionName))
        action->performed.subscribe(this, [this, raiser](Context&) { (this->*raiser)(); });
}

// Ten actions go through a raiser without arguments. The six gears and reverse carry an index and
// raise OnGearShiftedTo directly, which makes up the 17 names of kDrivingActions; a handler added
// here needs its name there as well.
void VEKO_InputManager::SubscribeDrivingMap(Map& map) {
    using M = VEKO_InputManager;
    OnPerformed(map, ACTION_START_ENGINE, &M::StartEngine); // the dashboard alone stops the engine
    OnPerformed(map, ACTION_LOW_BEAM, &M::LowBeamHeadlights);
    OnPerformed(map, ACTION_HIGH_BEAM, &M::HighBeamHeadlights);
    OnPerformed(map, ACTION_INDICATOR_RIGHT, &M::IndicatorRightlights);
    OnPerformed(map, ACTION_INDICATOR_LEFT, &M::IndicatorLeftlights);
    OnPerformed(map, ACTION_INDICATORS, &M::Indicatorlights);
    OnPerformed(map, ACTION_GEAR_SHIFT_UP, &M::GearShiftUp);
    OnPerformed(map, ACTION_GEAR_SHIFT_DOWN, &M::GearShiftDown);
    OnPerformed(map, ACTION_TRAIL_DETACH, &M::TrailDetach);
    OnPerformed(map, ACTION_N_GEAR, &M::GearShiftToN);
    // The index is the event's argument: Gear_1 raises 0 and Gear_6 raises 5, while reverse,
    // outside the array, raises -1. gear is captured by value because the loop variable is gone
    // when the handler runs.
    for (int gear = 0; gear < static_cast<int>(countOf(kGearActions)); ++gear)
        if (platform::InputAction* action = map.findAction(kGearActions[gear]))
            action->performed.subscribe(this, [gear](Context&) { raiseIfHeard(OnGearShiftedTo, gear); });
    if (platform::InputAction* action = map.findAction(ACTION_R_GEAR))
        action->performed.subscribe(this, [](Context&) { raiseIfHeard(OnGearShiftedTo, -1); });
}

void VEKO_InputManager::SubscribeCameraMap(Map& map) {
    OnPerformed(map, ACTION_CHANGE_CAMERA, &VEKO_InputManager::ChangeCamera);
    // A held action needs both phases: performed reports true and cancelled reports false,
    // otherwise a listener would never learn of the release.
    if (platform::InputAction* action = map.findAction(ACTION_LOOK_BACK)) {
        action->performed.subscribe(this, [this](Context&) { LookBackCamera(true); });
        action->cancelled.subscribe(this, [this](Context&) { LookBackCamera(false); });
    }
    if (platform::InputAction* action = map.findAction(ACTION_ORBIT_CAMERA_HOLD)) {
        action->performed.subscribe(this, [this](Context&) { HoldOrbitCamera(true); });
        action->cancelled.subscribe(this, [this](Context&) { HoldOrbitCamera(false); });
    }
}

// The horn lives under "Optional" too, but HornCarScript polls it, so it has no handler here and
// no entry in kReplayActions.
void VEKO_InputManager::SubscribeReplayMap(Map& map) {
    OnPerformed(map, ACTION_RECORD, &VEKO_InputManager::Record);
    OnPerformed(map, ACTION_REPLAY, &VEKO_InputManager::Replay);
}

// Removal goes by owner, so no handler has to be remembered. Clearing cancelled for each name
// matters for the two held camera actions.
void VEKO_InputManager::Unsubscribe(Map& map, const char* const* actionNames, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (platform::InputAction* action = map.findAction(actionNames[i])) {
            action->performed.unsubscribe(this);
            action->cancelled.unsubscribe(this);
        }
}

// Handlers come off through the map references, so those are emptied last. A throw in one map is
// logged, and the other maps and the disabling of the asset still get their turn.
void VEKO_InputManager::DetachActionHandlers() {
    if (platform::InputActionAsset* asset = inputActionsInstance.get()) {
        try {
            if (Map* map = drivingMap.get(); map && eventsSubscribed)
                Unsubscribe(*map, kDrivingActions, countOf(kDrivingActions));
        } catch (const std::exception& e) {
            platform::Log::error(std::string("Failed to unsubscribe from driving map events: ") + e.what());
        }
        try {
            if (Map* map = cameraMap.get(); map && eventsSubscribed)
                Unsubscribe(*map, kCameraActions, countOf(kCameraActions));
        } catch (const std::exception& e) {
            platform::Log::error(std::string("Failed to unsubscribe from camera map events: ") + e.what());
        }
        try {
            if (Map* map = replayMap.get(); map && eventsSubscribed)
                Unsubscribe(*map, kReplayActions, countOf(kReplayActions));
        } catch (const std::exception& e) {
            platform::Log::error(std::string("Failed to unsubscribe from replay map events: ") + e.what());
        }
        // This runs even when nothing was subscribed. The reference to the asset is kept while the
        // maps are dropped, so HornCarScript can still reach the asset through this manager.
        asset->disable();
    }
    // Without the asset its actions, and our handlers on them, are gone too.
    eventsSubscribed = false;
    // With the maps empty, RefreshFromActions returns early and the record keeps its last values
    // until the next attach.
    drivingMap = nullptr;
    cameraMap = nullptr;
    replayMap = nullptr;
}

// ---- per-frame refresh -----------------------------------------------------------

VEKO_InputsPtr VEKO_InputManager::RefreshInputs() {
    // The setting is looked up at each refresh, so switching the on-screen controls takes effect
    // at the next one. Without settings the bound actions are read.
    const VEKO_Settings* settings = VEKOSettings();
    if (settings && settings->mobileControllerEnabled) return RefreshFromMobileControls();
    return RefreshFromActions();
}

// Clutch and look delta keep their values; a scene without on-screen
// controls leaves the record as it is.
VEKO_InputsPtr VEKO_InputManager::RefreshFromMobileControls() {
    const VEKO_MobileInputs* mobile = VEKO_MobileInputs::Instance();
    if (!mobile) return inputs;
    inputs->throttleInput = mobile->throttleInput;
    inputs->brakeInput = mobile->brakeInput;
    inputs->steerInput = mobile->steerInput;
    inputs->nosInput = mobile->nosInput;
    // The on-screen control calls it ebrakeInput, but it fills the same field as the "Handbrake"
    // action.
    inputs->handbrakeInput = mobile->ebrakeInput;
    return inputs;
}

VEKO_InputsPtr VEKO_InputManager::RefreshFromActions() {
    Map* driving = drivingMap.get();
    Map* camera = cameraMap.get();
    // Both maps are required, though only the look delta comes from the camera map; if either is
    // absent the whole record stays as it was.
    if (inputActionsInstance.missing() || !driving || !camera) return inputs;
    try {
        // Names are looked up only when either map is a different object from the one last read;
        // otherwise the cached references serve.
        if (m_readDriving.get() != driving || m_readCamera.get() != camera) {
            // The order must follow ReadAction, from kThrottle = 0 to kClutch = 5, since the index
            // alone ties a name to its slot. kLook = 6 ends the loop and is also the slot of the
            // look action.
            const char* const names[] = {ACTION_THROTTLE, ACTION_BRAKE, ACTION_STEER,
                                         ACTION_HANDBRAKE, ACTION_NOS, ACTION_CLUTCH};
            for (int i = 0; i < kLook; ++i) m_readActions[i] = driving->findAction(names[i]);
            m_readActions[kLook] = camera->findAction(ACTION_MOUSE_INPUT);
            // The maps are remembered only after the lookups, so if one throws the pair still
            // differs and the next refresh tries again.
            m_readDriving = driving;
            m_readCamera = camera;
        }
        // A missing or disabled action leaves its field as it was.
        auto read = [this](ReadAction which, float& field) {
            const platform::InputAction* action = m_readActions[which].get();
            if (action && action->enabled()) field = action->readFloat();
        };
        // Values are written straight into the shared record, so a throw halfway leaves the
        // earlier fields new and the later ones old.
        VEKO_Inputs& record = *inputs;
        read(kThrottle, record.throttleInput);
        read(kBrake, record.brakeInput);
        read(kSteer, record.steerInput);
        read(kHandbrake, record.handbrakeInput);
        read(kNos, record.nosInput);
        read(kClutch, record.clutchInput);
        // The look delta has two components, so it cannot go through read, which fills a single
        // float.
        const platform::InputAction* look = m_readActions[kLook].get();
        if (look && look->enabled()) record.mouseInput = look->readVec2();
    } catch (const std::exception& e) {
        platform::Log::error(std::string("Error reading keyboard inputs: ") + e.what());
    }
    // The same pointer comes back on each path, so whoever holds the record goes on seeing the
    // refreshed values.
    return inputs;
}

// Only the two flags are registered as fields; the record is made in onCreate, and the asset and
// maps are taken when attaching.
PLATFORM_REGISTER_COMPONENT(VEKO_InputManager, VEKO_GenericComponent) {
    t.field("eventsSubscribed", &VEKO_InputManager::eventsSubscribed);
    t.field("overrideInputs", &VEKO_InputManager::overrideInputs);
}
