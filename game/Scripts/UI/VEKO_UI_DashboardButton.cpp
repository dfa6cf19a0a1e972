/*
 * One component serves every dashboard button, with buttonType choosing both the click's action
 * and the state its images show. Most clicks go to the input manager, while the headlight button
 * writes the beams on the car's lights directly. Check then reads the car's modules back into the
 * images after a click, on enable, on a car change and, for nearly all types, each late frame. The
 * car is therefore the source of truth, and headlightState is a copy refreshed from it.
 */
#include "UI/VEKO_UI_DashboardButton.h"

#include "Event/VEKO_Events.h"
#include "Inputs/VEKO_InputManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "UI/VEKO_UIShow.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Stability.h"

#include "platform/core/TypeRegistry.h"

using veko_ui::SetShown;
using Type = VEKO_UI_DashboardButton::ButtonType;
using Transmission = VEKO_Gearbox::TransmissionType;
using DNRP = VEKO_Gearbox::SemiAutomaticDNRPGear;

// Check runs at once so the images are right before the first late frame. On a car change the
// beams are reset before Check, which would otherwise read their old state.
void VEKO_UI_DashboardButton::onEnable() {
    Check();
    VEKO_Events::OnVehicleChanged.subscribe(this, [this] {
        SetHeadlightsDefault();
        Check();
    });
}

// The event outlives this button and its handler captures this, so the subscription must end with
// the enabled state.
void VEKO_UI_DashboardButton::onDisable() { VEKO_Events::OnVehicleChanged.unsubscribe(this); }

// A click's event reaches the car's modules after the click itself, and keys
// or the car change the same states: the mark follows them every frame.
void VEKO_UI_DashboardButton::onLateFrame() {
    // The trailer button is left out: its mark is refreshed on enable, on a car change and after
    // its own click.
    if (buttonType != Type::TrailAttachDetach) Check();
}

// Looked up on each call and never stored, so the answer follows the active car; null without a
// scene manager or an active car.
VEKO_CarController* VEKO_UI_DashboardButton::PlayerCar() {
    VEKO_SceneManager* scene = VEKOSceneManager();
    return scene ? scene->activePlayerVehicle.get() : nullptr;
}

void VEKO_UI_DashboardButton::OnClicked() {
    VEKO_InputManager* input = VEKO_InputManager::Instance();
    // Without an input manager no click does anything, not even on the headlight button, which
    // does not use it.
    if (!input) return;
    switch (buttonType) {
    case Type::StartEngine: input->StartEngine(); break;
    case Type::StopEngine: input->StopEngine(); break;
    case Type::ABS: input->ABS(); break;
    case Type::ESP: input->ESP(); break;
    case Type::TCS: input->TCS(); break;
    case Type::Headlights:
        // Steps Off, Low, High and back to Off. The step starts from the state last read from the
        // car, so if a key has already lit the low beam, the next click gives High.
        headlightState = headlightState == HeadlightState::Off   ? HeadlightState::Low
                         : headlightState == HeadlightState::Low ? HeadlightState::High
                                                                 : HeadlightState::Off;
        ApplyHeadlightState();
        break;
    case Type::LeftIndicator: input->IndicatorLeftlights(); break;
    case Type::RightIndicator: input->IndicatorRightlights(); break;
    case Type::GearUp: input->GearShiftUp(); break;
    case Type::GearDown: input->GearShiftDown(); break;
    case Type::HazardLights: input->Indicatorlights(); break;
    case Type::ChangeCamera: input->ChangeCamera(); break;
    case Type::SteeringHelper: input->SteeringHelper(); break;
    case Type::TractionHelper: input->TractionHelper(); break;
    case Type::AngularDragHelper: input->AngularDragHelper(); break;
    // The input module detaches the trailer on this event; the refresh below only shows.
    case Type::TrailAttachDetach: input->TrailDetach(); break;
    // Both types ask for the plain automatic mode.
    case Type::GearToggle:
    case Type::GearToggleAutomatic: input->ToggleGear(Transmission::Automatic); break;
    case Type::GearToggleDNRP: input->ToggleGear(Transmission::Automatic_DNRP); break;
    case Type::GearToggleManual: input->ToggleGear(Transmission::Manual); break;
    case Type::AutomaticGear_D: input->AutomaticGear(DNRP::D); break;
    case Type::AutomaticGear_N: input->AutomaticGear(DNRP::N); break;
    case Type::AutomaticGear_R: input->AutomaticGear(DNRP::R); break;
    case Type::AutomaticGear_P: input->AutomaticGear(DNRP::P); break;
    case Type::Options: input->Options(); break;
    // These types have no click action; they are listed so that the switch names them openly.
    case Type::Low:
    case Type::Med:
    case Type::High:
    case Type::SH:
    case Type::TurnHelper: break;
    }
    // For the headlight button this reads back the beams just written. Other types may still show
    // the old state here, and the late frame catches up.
    Check();
}

void VEKO_UI_DashboardButton::Check() {
    VEKO_CarController* car = PlayerCar();
    // Handled before the imageOn test because headlights use three images of their own and need no
    // imageOn.
    if (buttonType == Type::Headlights) {
        FollowHeadlights(car);
        return;
    }
    platform::Object* on = imageOn.get();
    if (!on || !car) return;
    VEKO_Stability* stability = car->Stability();
    VEKO_Gearbox* gearbox = car->Gearbox();
    switch (buttonType) {
    // A car without the module leaves the mark as it was rather than switching it off; the cases
    // below treat a missing module the same way.
    case Type::ABS: if (stability) SetShown(on, stability->ABS); break;
    case Type::ESP: if (stability) SetShown(on, stability->ESP); break;
    case Type::TCS: if (stability) SetShown(on, stability->TCS); break;
    case Type::SteeringHelper: if (stability) SetShown(on, stability->steeringHelper); break;
    case Type::TractionHelper: if (stability) SetShown(on, stability->tractionHelper); break;
    case Type::AngularDragHelper: if (stability) SetShown(on, stability->angularDragHelper); break;
    case Type::GearToggleAutomatic: if (gearbox) SetShown(on, gearbox->transmissionType == Transmission::Automatic); break;
    case Type::GearToggleDNRP: if (gearbox) SetShown(on, gearbox->transmissionType == Transmission::Automatic_DNRP); break;
    case Type::GearToggleManual: if (gearbox) SetShown(on, gearbox->transmissionType == Transmission::Manual); break;
    // The engine and the hazard lamps show their state too, so no toggle looks the same on and off.
    case Type::StartEngine:
    // Both engine buttons light while the engine runs, so the stop button's mark means running,
    // not stopped.
    case Type::StopEngine:
        if (VEKO_Engine* engine = car->Engine()) SetShown(on, engine->engineRunning);
        break;
    case Type::HazardLights:
        if (VEKO_Lights* lights = car->Lights()) SetShown(on, lights->indicatorsAll);
        break;
    case Type::TrailAttachDetach: {
        VEKO_OtherAddons* addons = car->OtherAddonsManager();
        VEKO_TrailerAttacher* attacher = addons ? addons->TrailAttacher() : nullptr;
        // The mark shows while a trailer is attached; a car without addons or an attacher leaves
        // it unchanged.
        if (attacher) SetShown(on, attacher->attachedTrailer.get() != nullptr);
        break;
    }
    // Types with no on/off state here, such as GearUp or Options, never have their imageOn
    // touched.
    default: break;
    }
}

// Called on a car change by buttons of every type, not just the headlight one, so any enabled
// dashboard button turns off the beams of the car active at that moment.
void VEKO_UI_DashboardButton::SetHeadlightsDefault() {
    headlightState = HeadlightState::Off;
    ApplyHeadlightState();
}

// Low sets the low beam alone and High sets both. FollowHeadlights turns these pairs back into the
// same states, so a click is not undone by the Check that follows. Without a car or its lights,
// only the images change.
void VEKO_UI_DashboardButton::ApplyHeadlightState() {
    VEKO_CarController* car = PlayerCar();
    if (VEKO_Lights* lights = car ? car->Lights() : nullptr) {
        lights->lowBeamHeadlights = headlightState != HeadlightState::Off;
        lights->highBeamHeadlights = headlightState == HeadlightState::High;
    }
    ShowHeadlightImages();
}

// Keys, a replay or a remote car's sync switch the beams too: the button
// takes its state from the car, so it shows them and a click goes on from there.
void VEKO_UI_DashboardButton::FollowHeadlights(VEKO_CarController* car) {
    VEKO_Lights* lights = car ? car->Lights() : nullptr;
    if (!lights) return;
    // The high beam counts as lit only if the car lets it shine. With high on and low off, the
    // state is Off when highBeamWithLowBeamOnly is set and High when it is not.
    const bool highLit =
        lights->highBeamHeadlights && (lights->lowBeamHeadlights || !lights->highBeamWithLowBeamOnly);
    headlightState = highLit                     ? HeadlightState::High
                     : lights->lowBeamHeadlights ? HeadlightState::Low
                                                 : HeadlightState::Off;
    ShowHeadlightImages();
}

// Exactly one of the three conditions holds for each state. SetShown ignores null, so a button may
// lack any of these images.
void VEKO_UI_DashboardButton::ShowHeadlightImages() {
    SetShown(imageOff.get(), headlightState == HeadlightState::Off);
    SetShown(imageLow.get(), headlightState == HeadlightState::Low);
    SetShown(imageHigh.get(), headlightState == HeadlightState::High);
}

PLATFORM_REGISTER_ENUM(VEKO_UI_DashboardButton::ButtonType, "StartEngine", "StopEngine", "ABS", "ESP", "TCS",
                       "Headlights", "LeftIndicator", "RightIndicator", "Low", "Med", "High", "SH", "GearUp",
                       "GearDown", "HazardLights", "ChangeCamera", "SteeringHelper", "TractionHelper",
                       "AngularDragHelper", "TurnHelper", "TrailAttachDetach", "GearToggle", "AutomaticGear_D",
                       "AutomaticGear_N", "AutomaticGear_R", "AutomaticGear_P", "GearToggleAutomatic",
                       "GearToggleDNRP", "GearToggleManual", "Options");
PLATFORM_REGISTER_ENUM(VEKO_UI_DashboardButton::HeadlightState, "Off", "Low", "High");
PLATFORM_REGISTER_COMPONENT(VEKO_UI_DashboardButton, VEKO_UIComponent) {
    using B = VEKO_UI_DashboardButton;
    t.field("buttonType", &B::buttonType);
    t.field("imageOn", &B::imageOn);
    t.field("imageOff", &B::imageOff);
    t.field("imageLow", &B::imageLow);
    t.field("imageHigh", &B::imageHigh);
    // A starting value at most: once a car with lights is active, the headlight button's Check
    // overwrites it.
    t.field("headlightState", &B::headlightState);
}
