#include "Inputs/VEKO_InputManager.h"

#include "Data Assets/VEKO_Settings.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

namespace {

template <class... Args>
void raiseIfHeard(const platform::Event<Args...>& event, Args... args) {
    if (event.subscriberCount() > 0) event.raise(args...);
}

} // namespace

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
void VEKO_InputManager::LookBackCamera(bool state) { raiseIfHeard(OnLookBackCamera, state); }
void VEKO_InputManager::HoldOrbitCamera(bool state) { raiseIfHeard(OnHoldOrbitCamera, state); }
void VEKO_InputManager::LowBeamHeadlights() { raiseIfHeard(OnPressedLowBeamLights); }
void VEKO_InputManager::HighBeamHeadlights() { raiseIfHeard(OnPressedHighBeamLights); }
void VEKO_InputManager::IndicatorLeftlights() { raiseIfHeard(OnPressedLeftIndicatorLights); }
void VEKO_InputManager::IndicatorRightlights() { raiseIfHeard(OnPressedRightIndicatorLights); }
void VEKO_InputManager::Indicatorlights() { raiseIfHeard(OnPressedIndicatorLights); }
void VEKO_InputManager::StartEngine() { raiseIfHeard(OnStartEngine); }
void VEKO_InputManager::StopEngine() { raiseIfHeard(OnStopEngine); }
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
    if (!newInputs) {
        platform::Log::warning("Cannot override inputs with null value");
        return;
    }
    inputs = std::move(newInputs);
    overrideInputs = true;
}

bool VEKO_InputManager::IsSingletonInstance() {
    if (VEKO_InputManager* cached = m_Instance.get()) return cached == this;
    // Instance() may be creating this very component and still hold its
    // lock, so settle the cache here without taking it.
    if (platform::Runtime::current().findFirstOfType<VEKO_InputManager>() != this) return false;
    m_Instance = this;
    return true;
}

void VEKO_InputManager::onCreate() {
    if (!IsSingletonInstance()) return;
    inputs = std::make_shared<VEKO_Inputs>();
    platform::Runtime::current().keepAcrossLoads(object());
}

void VEKO_InputManager::onFrame() {
    if (!inputs) inputs = std::make_shared<VEKO_Inputs>();
    if (overrideInputs) return;
    inputs = RefreshInputs();
}

// ---- per-frame refresh -----------------------------------------------------------

VEKO_InputsPtr VEKO_InputManager::RefreshInputs() {
    const VEKO_Settings* settings = VEKOSettings();
    if (settings && settings->mobileControllerEnabled) return RefreshFromMobileControls();
    return RefreshFromActions();
}

// The on-screen controls and the bound actions write the record in place;
// until they exist the record keeps what code wrote into it.
VEKO_InputsPtr VEKO_InputManager::RefreshFromMobileControls() { return inputs; }

VEKO_InputsPtr VEKO_InputManager::RefreshFromActions() { return inputs; }

PLATFORM_REGISTER_COMPONENT(VEKO_InputManager, VEKO_GenericComponent) {
    t.field("eventsSubscribed", &VEKO_InputManager::eventsSubscribed);
    t.field("overrideInputs", &VEKO_InputManager::overrideInputs);
}
