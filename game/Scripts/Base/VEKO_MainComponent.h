#pragma once
// Base of the car: one slot per module type, filled lazily from the car's
// direct children or by module registration, the axle groups the car
// averages over, and the creation step that initialises every module.
//
// Slots are weak references: modules belong to the car's object tree.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"

#include <optional>
#include <vector>

namespace platform {
class Rigidbody;
}

class IVEKO_Component;
class IVEKO_UpgradeComponent;
class VEKO_CarController;
class VEKO_Settings;
class VEKO_Input;
class VEKO_Engine;
class VEKO_Clutch;
class VEKO_Gearbox;
class VEKO_Differential;
class VEKO_Axles;
class VEKO_Axle;
class VEKO_AeroDynamics;
class VEKO_Audio;
class VEKO_Lights;
class VEKO_Stability;
class VEKO_Damage;
class VEKO_Particles;
class VEKO_OtherAddons;
class VEKO_WheelCollider;
class VEKO_Customizer;
class VEKO_Lod;

class VEKO_MainComponent : public platform::Component {
    PLATFORM_COMPONENT(VEKO_MainComponent)
public:
    using AxleList = std::vector<VEKO_Axle*>;

    // ---- module getters: the slot, refilled when missing -----------------
    VEKO_CarController* CarController();
    platform::Rigidbody* Rigid();
    VEKO_Settings* VEKOSettings();
    VEKO_Input* Inputs();
    VEKO_Engine* Engine();
    VEKO_Clutch* Clutch();
    VEKO_Gearbox* Gearbox();
    VEKO_Axles* AxleManager();
    VEKO_AeroDynamics* AeroDynamics();
    VEKO_Audio* Audio();
    VEKO_Lights* Lights();
    VEKO_Stability* Stability();
    VEKO_Damage* Damage();
    VEKO_Particles* Particles();
    VEKO_Customizer* Customizer();
    VEKO_Lod* LOD();
    VEKO_OtherAddons* OtherAddonsManager();
    // Every differential under the car, inactive ones included; read once.
    const std::vector<platform::Ref<VEKO_Differential>>& Differentials();
    // Every wheel module under the car; re-read while empty.
    const std::vector<platform::Ref<VEKO_WheelCollider>>& AllWheelColliders();

    // ---- computed on every read ------------------------------------------
    // Shared lists, valid until the next call of the same getter.
    const AxleList& PoweredAxles();
    const AxleList& BrakedAxles();
    const AxleList& SteeredAxles();
    const AxleList& HandbrakedAxles();
    // Greatest (smallest) local z of the left wheel; a later axle wins a tie.
    // None with fewer than two axles.
    VEKO_Axle* FrontAxle();
    VEKO_Axle* RearAxle();
    // Differentials that exist, are active and enabled, and drive an axle.
    int ActiveDifferentials();
    // World position of the "_CenterPosition" marker, made on first use.
    platform::Vec3 CenterPosition();

    // ---- operations ------------------------------------------------------
    // The car's creation step.
    void GetAllComponents();
    // Zeroes the car's mirrored runtime state.
    void ResetVehicle();
    void UpdateDifferentials();

    std::vector<IVEKO_Component*> components;             // every module under the car
    std::vector<IVEKO_UpgradeComponent*> upgradeComponents; // every upgrade component under the car

protected:
    friend class VEKO_Component; // registration fills the slots

    platform::Ref<VEKO_Settings> _VEKOSettings;
    platform::Ref<VEKO_CarController> _carController;
    platform::Ref<platform::Rigidbody> _rigid;
    platform::Ref<VEKO_Input> _inputs;
    platform::Ref<VEKO_Engine> _engine;
    platform::Ref<VEKO_Clutch> _clutch;
    platform::Ref<VEKO_Gearbox> _gearbox;
    std::optional<std::vector<platform::Ref<VEKO_Differential>>> _differentials;
    platform::Ref<VEKO_Axles> _axles;
    platform::Ref<VEKO_Axle> _axleFront;
    platform::Ref<VEKO_Axle> _axleRear;
    AxleList _poweredAxles;
    AxleList _brakedAxles;
    AxleList _steeredAxles;
    AxleList _handbrakedAxles;
    platform::Ref<VEKO_AeroDynamics> _aero;
    platform::Ref<VEKO_Audio> _audio;
    platform::Ref<VEKO_Lights> _lights;
    platform::Ref<VEKO_Stability> _stability;
    platform::Ref<VEKO_Damage> _damage;
    platform::Ref<VEKO_Particles> _particles;
    platform::Ref<VEKO_OtherAddons> _otherAddons;
    std::vector<platform::Ref<VEKO_WheelCollider>> _allWheelColliders;
    platform::Ref<VEKO_Customizer> _customizer;
    platform::Ref<VEKO_Lod> _LOD;
    platform::Ref<platform::Object> _centerPosition;

private:
    template <class T>
    T* slot(platform::Ref<T>& ref);
    void fillGroup(AxleList& list, bool VEKO_Axle::*flag);
};
