/*
 * Puts the body paint on the car by keeping colour, metallic and smoothness as the current choice
 * and passing them to the painters in paints. The colour alone goes on to the spoiler manager,
 * found through the customiser. Initialize replays the loadout's paint, Paint applies and saves,
 * PaintWithoutSave previews, and Restore brings the factory values back.
 */
#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"

#include "Upgrades/Managers/VEKO_VehicleUpgrade_SpoilerManager.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

using Record = VEKO_CustomizationLoadout;

std::vector<VEKO_VehicleUpgrade_Painter*> VEKO_VehicleUpgrade_PaintManager::Painters() const {
    std::vector<VEKO_VehicleUpgrade_Painter*> out;
    for (const auto& painter : paints)
        if (VEKO_VehicleUpgrade_Paint* p = painter.get()) out.push_back(p);
    return out;
}

void VEKO_VehicleUpgrade_PaintManager::Initialize() {
    if (paints.empty()) return;
    // The three values are taken over even when the colour is the unpainted marker, so
    // CopyToLoadout hands the same marker back.
    if (const Record* l = Loadout()) {
        color = l->paint;
        metallic = l->metallic;
        smoothness = l->smoothness;
        if (!Record::IsUnpainted(color)) Paint(color, metallic, smoothness);
    }
    RecordFactoryPaints();
}

// A missing customiser, or a Spoiler slot that holds no spoiler manager, leaves spoilers null and
// the call does nothing. The unpainted marker is not a real colour and is never passed on.
void VEKO_VehicleUpgrade_PaintManager::PaintSpoiler(const platform::Color& c) {
    VEKO_Customizer* customizer = Customizer();
    auto* spoilers = customizer ? dynamic_cast<VEKO_VehicleUpgrade_SpoilerManager*>(customizer->Manager(Slot::Spoiler))
                                : nullptr;
    if (spoilers && !Record::IsUnpainted(c)) spoilers->Paint(c);
}

bool VEKO_VehicleUpgrade_PaintManager::Paint(const platform::Color& c, float m, float s) {
    if (paints.empty()) return false;
    color = c;
    metallic = m;
    smoothness = s;
    PaintEach(c, m, s);
    RefreshAndAutoSave();
    // Read after the save, so the spoiler takes the colour the loadout now holds; without a
    // loadout it is left as it is.
    if (const Record* l = Loadout()) PaintSpoiler(l->paint);
    return true;
}

bool VEKO_VehicleUpgrade_PaintManager::PaintWithoutSave(const platform::Color& c, float m, float s) {
    if (paints.empty()) return false;
    color = c;
    PaintEach(c, m, s);
    // The preview shows the spoiler in the previewed colour too.
    PaintSpoiler(c);
    return true;
}

void VEKO_VehicleUpgrade_PaintManager::Restore() {
    if (const Record* l = Loadout()) color = l->paint;
    // front() below needs at least one recorded colour, so an empty defaultColors ends the method
    // here.
    if (paints.empty() || defaultColors.empty()) return;
    RestoreFactoryPaints();
    PaintSpoiler(defaultColors.front());
}

void VEKO_VehicleUpgrade_PaintManager::GetAllPainters() {
    paints.clear();
    for (VEKO_VehicleUpgrade_Paint* p : object().getComponentsInChildren<VEKO_VehicleUpgrade_Paint>(true))
        paints.emplace_back(p);
}

void VEKO_VehicleUpgrade_PaintManager::CopyToLoadout(Record& l) const {
    l.paint = color;
    l.metallic = metallic;
    l.smoothness = smoothness;
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_PaintManager, VEKO_PaintedPartManager) {
    t.field("paints", &VEKO_VehicleUpgrade_PaintManager::paints);
}
