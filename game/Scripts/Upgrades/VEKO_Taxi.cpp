/*
 * Shows the taxi mode by lighting one colour set and darkening the other. SetTaxi and a remote
 * call just store taxiMode; onFrame compares it with lastTaxiMode and calls Apply on a difference,
 * so lamps and materials are written on a change and not every frame.
 */
#include "Upgrades/VEKO_Taxi.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/scene/Scene.h"

namespace {
const platform::Color kUnlit(0, 0, 0, 1);
}

void VEKO_Taxi::SetTaxi(TaxiMode state) {
    taxiMode = state;
    Share(static_cast<int>(state));
}

void VEKO_Taxi::onStart() {
    // The base start registers the remote handler, so it runs before the scene test that may
    // return early.
    VEKO_LightBar::onStart();
    const platform::Scene* scene = object().scene();
    if (scene && scene->name() == "MainMenu") return;
    lastTaxiMode = taxiMode;
    Apply();
}

void VEKO_Taxi::onFrame() {
    if (taxiMode == lastTaxiMode) return;
    lastTaxiMode = taxiMode;
    Apply();
}

// On gives green 0 and red 0.8 with the red keyword enabled; Off is the mirror image.
void VEKO_Taxi::Apply() {
    const bool taken = taxiMode == TaxiMode::On;
    const platform::Color green = taken ? kUnlit : platform::Color(0, 1, 0, 1);
    const platform::Color red = taken ? platform::Color(1, 0, 0, 1) : kUnlit;
    SetLights(greenTaxiLights, taken ? 0.0f : kLitIntensity);
    SetLights(redTaxiLights, taken ? kLitIntensity : 0.0f);
    SetEmission(greenTaxiMaterials, green, !taken);
    SetEmission(redTaxiMaterials, red, taken);
}

PLATFORM_REGISTER_ENUM(TaxiMode, "Off", "On");
PLATFORM_REGISTER_COMPONENT(VEKO_Taxi, VEKO_LightBar) {
    t.field("taxiMode", &VEKO_Taxi::taxiMode);
    t.field("greenTaxiLights", &VEKO_Taxi::greenTaxiLights);
    t.field("redTaxiLights", &VEKO_Taxi::redTaxiLights);
    t.field("greenTaxiMaterials", &VEKO_Taxi::greenTaxiMaterials);
    t.field("redTaxiMaterials", &VEKO_Taxi::redTaxiMaterials);
}
