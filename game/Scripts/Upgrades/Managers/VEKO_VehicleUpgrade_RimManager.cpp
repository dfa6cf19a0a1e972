/*
 * Paints the rims through the painters in rims and keeps the last values given as the current
 * choice. PaintRimsWithoutSave does the painting, PaintRims adds the save on top, and Initialize
 * replays the loadout's rim paint through PaintRims before it records the factory values.
 */
#include "Upgrades/Managers/VEKO_VehicleUpgrade_RimManager.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

using Record = VEKO_CustomizationLoadout;

std::vector<VEKO_VehicleUpgrade_Painter*> VEKO_VehicleUpgrade_RimManager::Painters() const {
    std::vector<VEKO_VehicleUpgrade_Painter*> out;
    // References that yield null are left out, so a position in the result need not match the
    // position in rims.
    for (const auto& rim : rims)
        if (VEKO_VehicleUpgrade_Rim* r = rim.get()) out.push_back(r);
    return out;
}

void VEKO_VehicleUpgrade_RimManager::Initialize() {
    // An authored list is used as it is; only an empty one is filled from the rims below this
    // object. If that finds none, the method ends with nothing recorded.
    if (rims.empty()) GetAllRims();
    if (rims.empty()) return;
    if (const Record* l = Loadout()) {
        color = l->rimPaint;
        metallic = l->rimMetallic;
        smoothness = l->rimSmoothness;
        if (!Record::IsUnpainted(color)) PaintRims(color, metallic, smoothness);
    }
    RecordFactoryPaints();
}

void VEKO_VehicleUpgrade_RimManager::GetAllRims() {
    rims.clear();
    for (VEKO_VehicleUpgrade_Rim* r : object().getComponentsInChildren<VEKO_VehicleUpgrade_Rim>(true))
        rims.emplace_back(r);
}

bool VEKO_VehicleUpgrade_RimManager::PaintRimsWithoutSave(const platform::Color& c, float m, float s) {
    if (rims.empty()) return false;
    color = c;
    metallic = m;
    smoothness = s;
    PaintEach(c, m, s);
    return true;
}

bool VEKO_VehicleUpgrade_RimManager::PaintRims(const platform::Color& c, float m, float s) {
    // A false result means there are no rims, so nothing was painted and the save is skipped too.
    if (!PaintRimsWithoutSave(c, m, s)) return false;
    RefreshAndAutoSave();
    return true;
}

void VEKO_VehicleUpgrade_RimManager::CopyToLoadout(Record& l) const {
    l.rimPaint = color;
    l.rimMetallic = metallic;
    l.rimSmoothness = smoothness;
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_RimManager, VEKO_PaintedPartManager) {
    t.field("rims", &VEKO_VehicleUpgrade_RimManager::rims);
}
