/*
 * Resets the active car's customization by copying the loadout, deleting it, writing the kept
 * fields back and then applying and saving the result. The order matters: the copy must precede
 * the delete, and the restore must precede Initialize and Save.
 */
#include "UI/VEKO_UI_DeleteCustomization.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"

void VEKO_UI_DeleteCustomization::OnClick() {
    VEKO_Customizer* customizer = VEKO_UI_Customizer::ActiveCustomizer(*this);
    if (!customizer) return;
    // Taken by value, since GetLoadout returns a reference and the delete would otherwise change
    // the kept values too.
    const VEKO_CustomizationLoadout kept = customizer->GetLoadout();
    customizer->Delete();
    VEKO_CustomizationLoadout& l = customizer->GetLoadout();
    l.engineLevel = kept.engineLevel;
    l.handlingLevel = kept.handlingLevel;
    l.brakeLevel = kept.brakeLevel;
    l.speedLevel = kept.speedLevel;
    l.paint = kept.paint;
    l.metallic = kept.metallic;
    l.smoothness = kept.smoothness;
    l.rimPaint = kept.rimPaint;
    l.rimMetallic = kept.rimMetallic;
    l.rimSmoothness = kept.rimSmoothness;
    l.odometer = kept.odometer;
    l.totalRolledBackKm = kept.totalRolledBackKm;
    l.totalOwners = kept.totalOwners;
    // Runs once the fields are back, so it and the save below work on the merged loadout.
    customizer->Initialize();
    customizer->Save();
    platform::KeyValueStore::current().flush();
}

bool VEKO_UI_DeleteCustomization::CallBound(const std::string& call, int /*argument*/) {
    if (call != "OnClick") return false;
    OnClick();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_DeleteCustomization, VEKO_UIComponent) {}
