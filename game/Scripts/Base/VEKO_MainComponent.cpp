/*
 * Finds and caches the parts of a car. Each module getter returns its slot and searches the
 * children only when the slot is missing, so modules that register themselves and modules that are
 * looked up end in the same place. GetAllComponents runs the getters once, then hands the car to
 * every module, and their registration writes the slots again. Axle groups and the front and rear
 * axle are instead worked out from the axle container on each read.
 */
#include "Base/VEKO_MainComponent.h"

#include "Base/VEKO_GetBounds.h"
#include "Base/VEKO_TryGetComponentInChildren.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Interface/IVEKO_Component.h"
#include "Interface/IVEKO_UpgradeComponent.h"
#include "Vehicle/VEKO_AeroDynamics.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Clutch.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_Lod.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"

template <class T>
T* VEKO_MainComponent::slot(platform::Ref<T>& ref) {
    // A search that finds nothing leaves the slot missing, so the next read searches again;
    // callers have to expect null for a module the car doesn't have.
    if (ref.missing()) ref = VEKO_TryGetComponentInChildren::Get<T>(object());
    return ref.get();
}

VEKO_CarController* VEKO_MainComponent::CarController() {
    // Looks on this same object, not among the children.
    if (_carController.missing()) _carController = getComponent<VEKO_CarController>();
    return _carController.get();
}

platform::Rigidbody* VEKO_MainComponent::Rigid() {
    if (_rigid.missing()) _rigid = getComponent<platform::Rigidbody>();
    return _rigid.get();
}

VEKO_Settings* VEKO_MainComponent::VEKOSettings() {
    if (_VEKOSettings.missing()) _VEKOSettings = VEKO_RuntimeSettings::VEKOSettingsInstance();
    return _VEKOSettings.get();
}

VEKO_Input* VEKO_MainComponent::Inputs() { return slot(_inputs); }
VEKO_Engine* VEKO_MainComponent::Engine() { return slot(_engine); }
VEKO_Clutch* VEKO_MainComponent::Clutch() { return slot(_clutch); }
VEKO_Gearbox* VEKO_MainComponent::Gearbox() { return slot(_gearbox); }
VEKO_Axles* VEKO_MainComponent::AxleManager() { return slot(_axles); }
VEKO_AeroDynamics* VEKO_MainComponent::AeroDynamics() { return slot(_aero); }
VEKO_Audio* VEKO_MainComponent::Audio() { return slot(_audio); }
VEKO_Lights* VEKO_MainComponent::Lights() { return slot(_lights); }
VEKO_Stability* VEKO_MainComponent::Stability() { return slot(_stability); }
VEKO_Damage* VEKO_MainComponent::Damage() { return slot(_damage); }
VEKO_Particles* VEKO_MainComponent::Particles() { return slot(_particles); }
VEKO_Customizer* VEKO_MainComponent::Customizer() { return slot(_customizer); }
VEKO_Lod* VEKO_MainComponent::LOD() { return slot(_LOD); }
VEKO_OtherAddons* VEKO_MainComponent::OtherAddonsManager() { return slot(_otherAddons); }

const std::vector<platform::Ref<VEKO_Differential>>& VEKO_MainComponent::Differentials() {
    // The optional separates "not read yet" from "read, none found", so a car without
    // differentials isn't searched on every call.
    if (!_differentials) UpdateDifferentials();
    return *_differentials;
}

// Replaces the whole list, which invalidates iterators into the one Differentials() returned.
// Registering a differential ends up here, so don't do that while looping over the list.
void VEKO_MainComponent::UpdateDifferentials() {
    std::vector<platform::Ref<VEKO_Differential>> list;
    for (VEKO_Differential* d : object().getComponentsInChildren<VEKO_Differential>(true)) list.emplace_back(d);
    _differentials = std::move(list);
}

const std::vector<platform::Ref<VEKO_WheelCollider>>& VEKO_MainComponent::AllWheelColliders() {
    // Once filled, the list is kept as it is; a wheel that goes away later leaves a reference that
    // resolves to null, so test each entry.
    if (_allWheelColliders.empty()) {
        for (VEKO_WheelCollider* w : object().getComponentsInChildren<VEKO_WheelCollider>(true))
            _allWheelColliders.emplace_back(w);
    }
    return _allWheelColliders;
}

// The member pointer chooses which axle flag to test, so one routine serves all four groups.
// Refilling on each call lets a changed flag take effect at the next read. The list holds raw
// pointers and shouldn't be kept; without an axle container it is empty.
void VEKO_MainComponent::fillGroup(AxleList& list, bool VEKO_Axle::*flag) {
    list.clear();
    VEKO_Axles* container = AxleManager();
    if (!container) return;
    for (const auto& ref : container->Axles())
        if (VEKO_Axle* axle = ref.get(); axle && axle->*flag) list.push_back(axle);
}

const VEKO_MainComponent::AxleList& VEKO_MainComponent::PoweredAxles() {
    fillGroup(_poweredAxles, &VEKO_Axle::isPower);
    return _poweredAxles;
}
const VEKO_MainComponent::AxleList& VEKO_MainComponent::BrakedAxles() {
    fillGroup(_brakedAxles, &VEKO_Axle::isBrake);
    return _brakedAxles;
}
const VEKO_MainComponent::AxleList& VEKO_MainComponent::SteeredAxles() {
    fillGroup(_steeredAxles, &VEKO_Axle::isSteer);
    return _steeredAxles;
}
const VEKO_MainComponent::AxleList& VEKO_MainComponent::HandbrakedAxles() {
    fillGroup(_handbrakedAxles, &VEKO_Axle::isHandbrake);
    return _handbrakedAxles;
}

namespace {
// The axle whose left wheel sits furthest along local z (front = +1,
// rear = -1); a later axle wins a tie. None with fewer than two axles.
VEKO_Axle* extremeAxle(VEKO_Axles* container, float sign) {
    if (!container) return nullptr;
    const auto& axles = container->Axles();
    // Counts entries in the list, including references that no longer resolve.
    if (axles.size() < 2) return nullptr;
    VEKO_Axle* best = nullptr;
    float bestZ = 0.0f;
    for (const auto& ref : axles) {
        VEKO_Axle* axle = ref.get();
        if (!axle) continue;
        VEKO_WheelCollider* left = axle->leftWheelCollider.get();
        // Without a left wheel there is no position to compare, so the axle is passed over.
        if (!left) continue;
        // The sign turns the search for the smallest z into one for the greatest. With axles at
        // 1.4 and -1.3, sign -1 gives -1.4 and 1.3, so the second is the rear axle.
        const float z = sign * left->transform().localPosition().z;
        // Testing best first lets the first usable axle in even when its z is negative; bestZ's
        // starting 0 is not a threshold.
        if (!best || z >= bestZ) {
            best = axle;
            bestZ = z;
        }
    }
    return best;
}
} // namespace

VEKO_Axle* VEKO_MainComponent::FrontAxle() {
    _axleFront = extremeAxle(AxleManager(), 1.0f);
    return _axleFront.get();
}

VEKO_Axle* VEKO_MainComponent::RearAxle() {
    _axleRear = extremeAxle(AxleManager(), -1.0f);
    return _axleRear.get();
}

int VEKO_MainComponent::ActiveDifferentials() {
    int count = 0;
    for (const auto& ref : Differentials()) {
        VEKO_Differential* d = ref.get();
        // The list includes inactive differentials and may hold references that no longer resolve,
        // so each condition is checked at the time of the call.
        if (d && d->isActiveAndEnabled() && d->object().activeSelf() && d->connectedAxle) ++count;
    }
    return count;
}

platform::Vec3 VEKO_MainComponent::CenterPosition() {
    // The centre is measured once, when the marker is made. As a child of the car the marker then
    // moves with it, so later reads cost no collider search, but shapes added or removed
    // afterwards don't shift it.
    if (_centerPosition.missing()) {
        platform::Object* marker = platform::Runtime::current().createObject("_CenterPosition");
        marker->setParent(&object(), false);
        // Set after parenting, so the world pose is kept as an offset from the car.
        marker->setPositionAndRotation(VEKO_GetBounds::GetBoundsCenter(object()), object().rotation());
        _centerPosition = marker;
    }
    return _centerPosition->position();
}

void VEKO_MainComponent::GetAllComponents() {
    // This object is normally the car itself, so the cast fills the slot; the getter after it
    // searches only if the cast gave null.
    _carController = dynamic_cast<VEKO_CarController*>(this);
    CarController();
    Rigid();
    // These calls are made for their side effect of filling the slots; the results are dropped.
    Engine();
    Clutch();
    Gearbox();
    Differentials();
    AxleManager();
    FrontAxle();
    RearAxle();
    AllWheelColliders();
    AeroDynamics();
    Inputs();
    Audio();
    Lights();
    Stability();
    Damage();
    Particles();
    Customizer();
    LOD();
    OtherAddonsManager();
    PoweredAxles();
    BrakedAxles();
    SteeredAxles();
    HandbrakedAxles();

    components = object().getComponentsInChildren<IVEKO_Component>(true);
    upgradeComponents = object().getComponentsInChildren<IVEKO_UpgradeComponent>(true);

    // Registers every module, inactive ones included, before any first start.
    VEKO_CarController* car = CarController();
    // Each module registers itself here, so where several share a type, the last in this list
    // takes the slot.
    for (IVEKO_Component* module : components) module->Initialize(car);
    // Upgrades come second, so the modules have registered by the time an upgrade is initialised.
    for (IVEKO_UpgradeComponent* upgrade : upgradeComponents) upgrade->Initialize(car);
}

// Resets only fields held on the car; the modules' own state is untouched and no Reload is called.
void VEKO_MainComponent::ResetVehicle() {
    VEKO_CarController* car = CarController();
    if (!car) return;
    car->engineRPM = 0.0f;
    car->currentGear = 0;
    // Ratios go back to 1, the factor that changes nothing, and direction to 1; the other numbers
    // go to 0 and the flags to false.
    car->currentGearRatio = 1.0f;
    car->lastGearRatio = 1.0f;
    car->differentialRatio = 1.0f;
    car->speed = 0.0f;
    car->wheelRPM2Speed = 0.0f;
    car->tractionWheelRPM2EngineRPM = 0.0f;
    car->targetWheelSpeedForCurrentGear = 0.0f;
    car->maximumSpeed = 0.0f;
    car->producedEngineTorque = car->producedGearboxTorque = car->producedDifferentialTorque = 0.0f;
    car->direction = 1;
    car->engineStarting = car->engineRunning = car->shiftingNow = car->NGearNow = car->reversingNow = false;
    car->steerAngle = 0.0f;
    car->fuelInput_V = car->throttleInput_V = car->brakeInput_V = car->steerInput_V = 0.0f;
    car->handbrakeInput_V = car->clutchInput_V = car->gearInput_V = car->nosInput_V = 0.0f;
    car->throttleInput_P = car->brakeInput_P = car->steerInput_P = 0.0f;
    car->handbrakeInput_P = car->clutchInput_P = car->nosInput_P = 0.0f;
    car->lowBeamLights = car->highBeamLights = false;
    car->indicatorsLeftLights = car->indicatorsRightLights = car->indicatorsAllLights = false;
}

PLATFORM_REGISTER_COMPONENT(VEKO_MainComponent, platform::Component) {}
