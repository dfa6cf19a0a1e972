/*
 * Ties one slider to one field of the active car's tuning data. BindingOf maps customizationClass
 * to a pair: the field read when the slider is enabled and the manager's setter called when it
 * moves. Both directions end in ShowValue, which prints the slider's own value. The car is looked
 * up at each use, while the slider itself is found once at creation.
 */
#include "UI/VEKO_UI_CustomizationSlider.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_CustomizationManager.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <cstdio>

using Class = VEKO_UI_CustomizationSlider::CustomizationClass;
using Tuning = VEKO_VehicleUpgrade_CustomizationManager;

namespace {
// Keeps the read and write sides of one setting together as member pointers, so the slider cannot
// load one field and set another as long as each pair in BindingOf matches.
struct Binding {
    float VEKO_CustomizationData::*field;
    void (Tuning::*setter)(float);
};

Binding BindingOf(Class c) {
    switch (c) {
    case Class::Cambers_Front: return {&VEKO_CustomizationData::cambersFront, &Tuning::SetFrontCambers};
    case Class::Cambers_Rear: return {&VEKO_CustomizationData::cambersRear, &Tuning::SetRearCambers};
    case Class::SuspensionSprings_Front:
        return {&VEKO_CustomizationData::suspensionSpringForceFront, &Tuning::SetFrontSuspensionsSpringForce};
    case Class::SuspensionSprings_Rear:
        return {&VEKO_CustomizationData::suspensionSpringForceRear, &Tuning::SetRearSuspensionsSpringForce};
    case Class::SuspensionDistances_Front:
        return {&VEKO_CustomizationData::suspensionDistanceFront, &Tuning::SetFrontSuspensionsDistances};
    case Class::SuspensionDistances_Rear:
        return {&VEKO_CustomizationData::suspensionDistanceRear, &Tuning::SetRearSuspensionsDistances};
    case Class::SuspensionDampers_Front:
        return {&VEKO_CustomizationData::suspensionDamperFront, &Tuning::SetFrontSuspensionsSpringDamper};
    case Class::SuspensionDampers_Rear:
        return {&VEKO_CustomizationData::suspensionDamperRear, &Tuning::SetRearSuspensionsSpringDamper};
    case Class::SuspensionTargets_Front:
        return {&VEKO_CustomizationData::suspensionTargetFront, &Tuning::SetFrontSuspensionsTargetPos};
    case Class::SuspensionTargets_Rear:
        return {&VEKO_CustomizationData::suspensionTargetRear, &Tuning::SetRearSuspensionsTargetPos};
    }
    // An out-of-range class falls back to the front camber pair, so callers always get two usable
    // member pointers.
    return {&VEKO_CustomizationData::cambersFront, &Tuning::SetFrontCambers};
}
} // namespace

void VEKO_UI_CustomizationSlider::onCreate() { slider = getComponent<platform::ui::Slider>(); }

// The car's value is loaded without notification and before subscribing, so showing a stored
// setting is not taken for a player's move and sent back to the car. With no active car the slider
// keeps its present value, which is still printed.
void VEKO_UI_CustomizationSlider::onEnable() {
    platform::ui::Slider* s = slider.get();
    if (!s) return;
    if (VEKO_Customizer* customizer = VEKO_UI_Customizer::ActiveCustomizer(*this))
        s->setValueWithoutNotify(customizer->GetLoadout().customizationData.*BindingOf(customizationClass).field);
    ShowValue();
    s->onValueChanged.subscribe(this, [this](float) { OnSlider(); });
}

void VEKO_UI_CustomizationSlider::onDisable() {
    // The handler captures this, so it must be removed under the same key that onEnable used;
    // otherwise a disabled slider would go on tuning the car, and re-enabling would subscribe
    // again.
    if (platform::ui::Slider* s = slider.get()) s->onValueChanged.unsubscribe(this);
}

void VEKO_UI_CustomizationSlider::OnSlider() {
    platform::ui::Slider* s = slider.get();
    if (!s) return;
    // Null when there is no active car, no manager in the slot or one of another type; the setter
    // is then skipped, but the label still follows the slider.
    if (auto* tuning = dynamic_cast<Tuning*>(
            VEKO_UI_Customizer::ActiveManager(*this, VEKO_UpgradeComponent::Slot::Customization)))
        (tuning->*BindingOf(customizationClass).setter)(s->value());
    ShowValue();
}

void VEKO_UI_CustomizationSlider::ShowValue() {
    const platform::ui::Slider* s = slider.get();
    platform::ui::Text* t = sliderValue.get();
    if (!t || !s) return;
    // Springs, dampers and camber read as whole numbers; ride height (0..1) and travel (m) would
    // only ever read 0 or 1 so, and show two decimals.
    if (std::fabs(s->maxValue() - s->minValue()) >= 10.0f) {
        // A range of 0 to 100 holding 35.6 prints "36"; lround takes halves away from zero, so
        // -2.5 in a range of -10 to 10 prints "-3". A range of 0 to 0.3 holding 0.254 goes on to
        // the two-decimal branch and prints "0.25".
        t->text = std::to_string(static_cast<long>(std::lround(s->value())));
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(s->value()));
    t->text = buffer;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_CustomizationSlider, VEKO_UIComponent) {
    t.field("customizationClass", &VEKO_UI_CustomizationSlider::customizationClass);
    t.field("sliderValue", &VEKO_UI_CustomizationSlider::sliderValue);
}

// The names follow the enumerators' declared order, which is all that links them; a new class
// needs its name at the same position and its own case in BindingOf.
PLATFORM_REGISTER_ENUM(VEKO_UI_CustomizationSlider::CustomizationClass, "Cambers_Front", "Cambers_Rear",
                       "SuspensionSprings_Front", "SuspensionSprings_Rear", "SuspensionDistances_Front",
                       "SuspensionDistances_Rear", "SuspensionDampers_Front", "SuspensionDampers_Rear",
                       "SuspensionTargets_Front", "SuspensionTargets_Rear");
