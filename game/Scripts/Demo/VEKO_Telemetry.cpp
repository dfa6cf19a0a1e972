/*
 * Turns the active player car's state into label text, once per frame. Refresh asks the scene
 * manager for the car each time, so a change of car shows on the next frame, then writes the wheel
 * rows and after them the car-wide labels. Writing goes through Show, which lets a panel leave out
 * labels it does not need.
 */
#include "Demo/VEKO_Telemetry.h"

#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/WheelCollider.h"
#include "platform/ui/NumberFormat.h"

#include <algorithm>
#include <string>

namespace {

// A label that is not set is skipped, so callers need no checks of their own.
void Show(platform::Ref<platform::ui::Text>& label, std::string text) {
    if (platform::ui::Text* t = label.get()) t->text = std::move(text);
}

std::string F0(double value) { return platform::ui::formatFixed(value, 0); }
std::string F2(double value) { return platform::ui::formatFixed(value, 2); }

// A missing stability part takes precedence over engaged, so the label tells an absent aid from an
// idle one.
std::string Aid(const char* name, const VEKO_Stability* stability, bool engaged) {
    if (!stability) return std::string(name) + ": Not Equipped";
    return std::string(name) + (engaged ? ": Engaged" : ": Not Engaged");
}

} // namespace

void VEKO_Telemetry::Refresh() {
    VEKO_SceneManager* scene = VEKO_SceneManager::Existing();
    carController = scene ? scene->activePlayerVehicle.get() : nullptr;
    VEKO_CarController* car = carController.get();
    // Without a car the labels keep their last text; they are not blanked.
    if (!car) return;

    const auto& wheels = car->AllWheelColliders();
    // Six wheels and four rows give 4, which keeps index i valid in both lists.
    const size_t rows = std::min(wheels.size(), wheelInfos.size());
    for (size_t i = 0; i < rows; ++i) {
        VEKO_WheelCollider* wheel = wheels[i].get();
        // The row of a missing wheel is passed over, not reused, so later wheels stay in their own
        // rows.
        if (!wheel) continue;
        WheelInfo& row = wheelInfos[i];
        // May be null. The name then comes from the VEKO_WheelCollider's own object, and torque,
        // brake and angle read 0.
        platform::WheelCollider* physics = wheel->WheelCollider();
        Show(row.wheelName, "Name: " + (physics ? physics->object().name() : wheel->object().name()));
        Show(row.RPM_Wheel, "RPM: " + F0(wheel->WheelRPM()));
        Show(row.Torque_Wheel, "Torque: " + F0(physics ? physics->motorTorque : 0.0f));
        Show(row.Brake_Wheel, "Brake: " + F0(physics ? physics->brakeTorque : 0.0f));
        Show(row.Force_Wheel, "Force: " + F0(wheel->bumpForce));
        Show(row.Angle_Wheel, "Angle: " + F0(physics ? physics->steerAngle : 0.0f));
        Show(row.Sideways_Wheel, "Slip_Sd: " + F2(wheel->SidewaysSlip()));
        Show(row.Forward_Wheel, "Slip_Fwd: " + F2(wheel->ForwardSlip()));
        // Guards the collider access below. With a collider recorded but the wheel off the ground
        // the label is cleared; with no collider it keeps its earlier text.
        if (wheel->wheelHit.collider)
            Show(row.GroundHit_Wheel, wheel->isGrounded ? "Hit: " + wheel->wheelHit.collider->object().name() : std::string());
    }

    const VEKO_Stability* stability = car->Stability();
    // The null test is needed here as well as in Aid, because arguments are evaluated before Aid
    // can check the pointer.
    Show(ABS, Aid("ABS", stability, stability && stability->ABSEngaged));
    Show(ESP, Aid("ESP", stability, stability && stability->ESPEngaged));
    Show(TCS, Aid("TCS", stability, stability && stability->TCSEngaged));
    Show(wheelSpeed, "Wheel Speed Average: " + F0(car->wheelRPM2Speed));
    Show(physicalSpeed, "Speed: " + F0(car->physicalSpeed()));
    Show(engineRPM, "Engine RPM: " + F0(car->engineRPM));
    Show(finalTorque, "Final Torque: " + F0(car->producedDifferentialTorque));
    // Direction is tested first, so a car in reverse shows R even while NGearNow is set.
    // currentGear counts from 0, so 0 is shown as 1.
    if (car->direction != 1) Show(gear, "Gear: R");
    else if (car->NGearNow) Show(gear, "Gear: N");
    else Show(gear, "Gear: " + std::to_string(car->currentGear + 1));
    Show(controllable, std::string("Controllable: ") + (car->IsControllableByPlayer() ? "True" : "False"));
    Show(throttle_P, "Player Throttle: " + F2(car->throttleInput_P));
    Show(steer_P, "Player Steer: " + F2(car->steerInput_P));
    Show(brake_P, "Player Brake: " + F2(car->brakeInput_P));
    Show(handbrake_P, "Player Handbrake: " + F2(car->handbrakeInput_P));
    Show(clutch_P, "Player Clutch: " + F2(car->clutchInput_P));
    Show(throttle_V, "Vehicle Throttle: " + F2(car->throttleInput_V));
    Show(steer_V, "Vehicle Steer: " + F2(car->steerInput_V));
    Show(brake_V, "Vehicle Brake: " + F2(car->brakeInput_V));
    Show(handbrake_V, "Vehicle Handbrake: " + F2(car->handbrakeInput_V));
    Show(clutch_V, "Vehicle Clutch: " + F2(car->clutchInput_V));
}

// Registered separately so that the elements of wheelInfos can be described field by field in
// component data.
PLATFORM_REGISTER_STRUCT(VEKO_Telemetry::WheelInfo) {
    using W = VEKO_Telemetry::WheelInfo;
    t.field("wheelName", &W::wheelName);
    t.field("RPM_Wheel", &W::RPM_Wheel);
    t.field("Torque_Wheel", &W::Torque_Wheel);
    t.field("Brake_Wheel", &W::Brake_Wheel);
    t.field("Force_Wheel", &W::Force_Wheel);
    t.field("Angle_Wheel", &W::Angle_Wheel);
    t.field("Sideways_Wheel", &W::Sideways_Wheel);
    t.field("Forward_Wheel", &W::Forward_Wheel);
    t.field("GroundHit_Wheel", &W::GroundHit_Wheel);
}
// carController is left out on purpose of the field list, since Refresh overwrites it every frame
// and a value from data would not last.
PLATFORM_REGISTER_COMPONENT(VEKO_Telemetry, platform::Component) {
    using T = VEKO_Telemetry;
    t.field("wheelInfos", &T::wheelInfos);
    t.field("ABS", &T::ABS);
    t.field("ESP", &T::ESP);
    t.field("TCS", &T::TCS);
    t.field("wheelSpeed", &T::wheelSpeed);
    t.field("physicalSpeed", &T::physicalSpeed);
    t.field("engineRPM", &T::engineRPM);
    t.field("gear", &T::gear);
    t.field("finalTorque", &T::finalTorque);
    t.field("controllable", &T::controllable);
    t.field("throttle_P", &T::throttle_P);
    t.field("steer_P", &T::steer_P);
    t.field("brake_P", &T::brake_P);
    t.field("handbrake_P", &T::handbrake_P);
    t.field("clutch_P", &T::clutch_P);
    t.field("throttle_V", &T::throttle_V);
    t.field("steer_V", &T::steer_V);
    t.field("brake_V", &T::brake_V);
    t.field("handbrake_V", &T::handbrake_V);
    t.field("clutch_V", &T::clutch_V);
}
