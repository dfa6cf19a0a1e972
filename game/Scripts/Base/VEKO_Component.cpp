/*
 * Links a module to its car and keeps that link usable from either side. The module may look the
 * car up itself, on creation or on first use, or the car may hand itself over through Initialize;
 * both ways end in Register, which picks the car's slot by the module's dynamic type. Enabling and
 * disabling go through one type-driven reset. The shared assets and the scene manager are cached
 * in weak references that are refilled when missing.
 */
#include "Base/VEKO_Component.h"

#include "AI/VEKO_AI.h"
#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_ChangableWheels.h"
#include "Data Assets/VEKO_GroundMaterials.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_BodyTilt.h"
#include "Others/VEKO_TrailerAttacher.h"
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
#include "Vehicle/VEKO_Exhausts.h"
#include "Vehicle/VEKO_Exterior_Cameras.h"
#include "Vehicle/VEKO_FuelTank.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_Limiter.h"
#include "Vehicle/VEKO_Lod.h"
#include "Vehicle/VEKO_Nos.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_Recorder.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_Visual_Dashboard.h"
#include "Vehicle/VEKO_WheelBlur.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Modules that work without a car. By exact type: subclasses are not exempt
// (every component declares its own type name).
bool worksWithoutCar(const platform::Component& component) {
    const char* type = component.typeName();
    // The last type is matched by a literal instead of a kTypeName constant, so renaming that
    // class would end its exemption without a compile error.
    return std::strcmp(type, VEKO_Light::kTypeName) == 0 || std::strcmp(type, VEKO_TrailerAttacher::kTypeName) == 0 ||
           std::strcmp(type, "VEKO_WheelSlipParticles") == 0;
}

// Writes an add-on into its registry slot; an add-on on a car without a
// registry switches itself off.
template <class T>
bool registerAddon(VEKO_CarController& car, VEKO_Component& component, platform::Ref<T> VEKO_OtherAddons::*slot) {
    // The result says whether the type matched, not whether the add-on was stored. An add-on that
    // was switched off for want of a registry still returns true, which keeps Register from trying
    // further rows.
    T* addon = dynamic_cast<T*>(&component);
    if (!addon) return false;
    if (VEKO_OtherAddons* registry = car.OtherAddonsManager())
        registry->*slot = addon;
    else
        component.setEnabled(false);
    return true;
}

// T is deduced from the member pointer, so each class named in the reset table has to declare its
// reset itself. A pointer to an inherited method would deduce the base class, and the row would
// then match that base's other subclasses too.
template <class T>
bool resetWith(VEKO_Component& component, void (T::*reset)()) {
    T* typed = dynamic_cast<T*>(&component);
    if (!typed) return false;
    (typed->*reset)();
    return true;
}

} // namespace

VEKO_CarController* VEKO_Component::CarController() {
    // While no car is found, each call searches the parents again. Nothing is logged here;
    // reporting a failed search is left to OnCreate and Register.
    if (_carController.missing()) {
        if (VEKO_CarController* car = getComponentInParent<VEKO_CarController>(true)) {
            // Set before Register so that a call back into this getter during registration returns
            // the car at once instead of searching and registering again.
            _carController = car;
            Register(car, this);
        }
    }
    return _carController.get();
}

void VEKO_Component::Initialize(VEKO_CarController* connectedCarController) {
    _carController = connectedCarController;
    // Passing the getter's result instead of the argument gives a null argument a second chance
    // through the parent search. If that fails as well, Register logs the error and disables the
    // module.
    Register(CarController(), this);
}

// Stores component in the car's slot for its type and links this module to the car. The two are
// usually the same object, but only this one has its car reference set, or is disabled when the
// car is null.
void VEKO_Component::Register(VEKO_CarController* carController, VEKO_Component* component) {
    if (!carController) {
        platform::Log::error("This component named " + (component ? component : this)->displayText() +
                             " is missing VEKO_CarController on parent. Be sure this component is a child object of "
                             "the VEKO_CarController!");
        setEnabled(false);
        return;
    }
    _carController = carController;
    // A null component is allowed: this module is linked to the car and no slot changes.
    if (!component) return;
    VEKO_CarController& car = *carController;
    VEKO_Component& c = *component;

    // First matching row wins, in this order.
    if (auto* engine = dynamic_cast<VEKO_Engine*>(&c)) {
        // Single slots are overwritten without a check, so with two engines under one car the one
        // registered last is used.
        car._engine = engine;
    } else if (auto* clutch = dynamic_cast<VEKO_Clutch*>(&c)) {
        car._clutch = clutch;
    } else if (auto* gearbox = dynamic_cast<VEKO_Gearbox*>(&c)) {
        car._gearbox = gearbox;
    } else if (dynamic_cast<VEKO_Differential*>(&c)) {
        // A car can have several differentials, so the whole list is read again from the object
        // tree instead of filling one slot.
        car.UpdateDifferentials();
    } else if (auto* axles = dynamic_cast<VEKO_Axles*>(&c)) {
        car._axles = axles;
    } else if (auto* axle = dynamic_cast<VEKO_Axle*>(&c)) {
        // Axles belong to the axle container, not to the car. Without a container the axle is
        // disabled, though its car reference is already set.
        VEKO_Axles* container = car.AxleManager();
        if (!container) {
            c.setEnabled(false);
            return;
        }
        auto& list = container->Axles();
        // An axle can come through here more than once, by its own lookup and again by the car's
        // Initialize. Listed twice, it would also appear twice in the powered, braked and steered
        // groups built from this list.
        if (std::find(list.begin(), list.end(), platform::Ref<VEKO_Axle>(axle)) == list.end())
            list.emplace_back(axle);
    } else if (dynamic_cast<VEKO_WheelCollider*>(&c)) {
        // Wheels are found through AllWheelColliders.
    } else if (auto* aero = dynamic_cast<VEKO_AeroDynamics*>(&c)) {
        car._aero = aero;
    } else if (auto* audio = dynamic_cast<VEKO_Audio*>(&c)) {
        car._audio = audio;
    } else if (auto* input = dynamic_cast<VEKO_Input*>(&c)) {
        car._inputs = input;
    } else if (auto* lights = dynamic_cast<VEKO_Lights*>(&c)) {
        car._lights = lights;
    } else if (auto* light = dynamic_cast<VEKO_Light*>(&c)) {
        // A light on a car without a lights module is left out of any list but stays enabled,
        // unlike an axle without its container.
        if (VEKO_Lights* module = car.Lights()) module->RegisterLight(light);
    } else if (auto* stability = dynamic_cast<VEKO_Stability*>(&c)) {
        car._stability = stability;
    } else if (auto* damage = dynamic_cast<VEKO_Damage*>(&c)) {
        car._damage = damage;
    } else if (auto* particles = dynamic_cast<VEKO_Particles*>(&c)) {
        car._particles = particles;
    } else if (auto* customizer = dynamic_cast<VEKO_Customizer*>(&c)) {
        car._customizer = customizer;
    } else if (auto* lod = dynamic_cast<VEKO_Lod*>(&c)) {
        car._LOD = lod;
    } else if (registerAddon(car, c, &VEKO_OtherAddons::_recorder)) {
    } else if (auto* registry = dynamic_cast<VEKO_OtherAddons*>(&c)) {
        // The registry has a slot on the car itself. The add-on rows before and after it have
        // empty bodies because registerAddon does the storing while the condition is evaluated.
        car._otherAddons = registry;
    } else if (registerAddon(car, c, &VEKO_OtherAddons::_exhausts) || registerAddon(car, c, &VEKO_OtherAddons::_limiter) ||
               registerAddon(car, c, &VEKO_OtherAddons::_nos) ||
               registerAddon(car, c, &VEKO_OtherAddons::_trailerAttacher) ||
               registerAddon(car, c, &VEKO_OtherAddons::_dashboard) ||
               registerAddon(car, c, &VEKO_OtherAddons::_exteriorCameras) ||
               registerAddon(car, c, &VEKO_OtherAddons::_AI) || registerAddon(car, c, &VEKO_OtherAddons::_wheelBlur) ||
               registerAddon(car, c, &VEKO_OtherAddons::_fuelTank) ||
               registerAddon(car, c, &VEKO_OtherAddons::_bodyTilt)) {
    }
    // Any other type leaves the car unchanged.
}

// Called on both enabling and disabling, so each reset has to work in either state. The chain's
// value is discarded: || serves only to stop at the first type that matches. A module type without
// a row, such as VEKO_Axles or VEKO_Particles, has nothing reset here.
void VEKO_Component::CheckOnEnableDisable() {
    // First matching row calls the module's own reset; nothing else is touched.
    resetWith(*this, &VEKO_Engine::Reload) || resetWith(*this, &VEKO_Clutch::Reload) ||
        resetWith(*this, &VEKO_Gearbox::Reload) || resetWith(*this, &VEKO_Differential::Reload) ||
        resetWith(*this, &VEKO_Axle::Reload) || resetWith(*this, &VEKO_WheelCollider::Reload) ||
        resetWith(*this, &VEKO_AeroDynamics::Reload) || resetWith(*this, &VEKO_AI::Reload) ||
        resetWith(*this, &VEKO_Audio::Reload) || resetWith(*this, &VEKO_Input::ResetInputs) ||
        resetWith(*this, &VEKO_Light::Reload) || resetWith(*this, &VEKO_Lights::Reload) ||
        resetWith(*this, &VEKO_Limiter::Reload) || resetWith(*this, &VEKO_Nos::Reload) ||
        resetWith(*this, &VEKO_Recorder::Reload) || resetWith(*this, &VEKO_Stability::Reload) ||
        resetWith(*this, &VEKO_Visual_Dashboard::Reload) || resetWith(*this, &VEKO_Customizer::Reload) ||
        resetWith(*this, &VEKO_WheelBlur::Reload) || resetWith(*this, &VEKO_FuelTank::Reload) ||
        resetWith(*this, &VEKO_BodyTilt::Reload) || resetWith(*this, &VEKO_Lod::Reload) ||
        resetWith(*this, &VEKO_Damage::Reload);
}

void VEKO_Component::OnCreate() {
    // The car lookup has to come first, because it also registers the module. With the operands
    // swapped, a light under a car would be exempted before it was ever registered.
    if (!CarController() && !worksWithoutCar(*this)) {
        platform::Log::error("Couldn't find VEKO_CarController in parent, this component named " + object().name() +
                             " is disabled!");
        setEnabled(false);
    }
}

void VEKO_Component::OnEnabled() { CheckOnEnableDisable(); }

void VEKO_Component::OnDisabled() { CheckOnEnableDisable(); }

VEKO_Settings* VEKO_Component::VEKOSettings() {
    // If the fetch yields nothing, the reference stays missing and the next call tries again.
    if (_VEKOSettings.missing()) _VEKOSettings = VEKO_RuntimeSettings::VEKOSettingsInstance();
    return _VEKOSettings.get();
}

VEKO_GroundMaterials* VEKO_Component::VEKOGroundMaterials() {
    if (_VEKOGroundMaterials.missing()) _VEKOGroundMaterials = VEKO_RuntimeSettings::VEKOGroundMaterialsInstance();
    return _VEKOGroundMaterials.get();
}

VEKO_ChangableWheels* VEKO_Component::VEKOChangableWheels() {
    if (_VEKOChangableWheels.missing()) _VEKOChangableWheels = VEKO_RuntimeSettings::VEKOChangableWheelsInstance();
    return _VEKOChangableWheels.get();
}

VEKO_SceneManager* VEKO_Component::VEKOSceneManager() {
    // Comes from the singleton, not from VEKO_RuntimeSettings like the assets above.
    if (_VKOSceneManager.missing()) _VKOSceneManager = VEKO_Singleton<VEKO_SceneManager>::Instance();
    return _VKOSceneManager.get();
}

PLATFORM_REGISTER_COMPONENT(VEKO_Component, platform::Component) {}
