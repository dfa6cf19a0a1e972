#include "Upgrades/Managers/VEKO_VehicleUpgrade_RimManager.h"

#include "Vehicle/VEKO_Customizer.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

using Record = VEKO_CustomizationLoadout;

void VEKO_VehicleUpgrade_RimManager::Initialize() {
    if (rims.empty()) GetAllRims();
    if (rims.empty()) return;
    if (const Record* l = Loadout()) {
        color = l->rimPaint;
        metallic = l->rimMetallic;
        smoothness = l->rimSmoothness;
        if (!Record::IsUnpainted(color)) PaintRims(color, metallic, smoothness);
    }
    defaultColors.clear();
    defaultMetallic.clear();
    defaultSmoothness.clear();
    for (const auto& rim : rims) {
        const VEKO_VehicleUpgrade_Rim* r = rim.get();
        if (!r || !r->paintMaterial) continue;
        defaultColors.push_back(r->paintMaterial->getColor(r->id));
        defaultMetallic.push_back(r->paintMaterial->getFloat(r->metallicId));
        defaultSmoothness.push_back(r->paintMaterial->getFloat(r->smoothnessId));
    }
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
    for (const auto& rim : rims)
        if (VEKO_VehicleUpgrade_Rim* r = rim.get()) r->UpdatePaint(c, m, s);
    return true;
}

bool VEKO_VehicleUpgrade_RimManager::PaintRims(const platform::Color& c, float m, float s) {
    if (!PaintRimsWithoutSave(c, m, s)) return false;
    RefreshAndAutoSave();
    return true;
}

void VEKO_VehicleUpgrade_RimManager::Restore() {
    for (size_t i = 0; i < defaultColors.size() && i < rims.size(); ++i)
        if (VEKO_VehicleUpgrade_Rim* r = rims[i].get(); r && r->paintMaterial)
            r->UpdatePaint(defaultColors[i], defaultMetallic[i], defaultSmoothness[i]);
}

bool VEKO_VehicleUpgrade_RimManager::FactoryPaint(platform::Color& c, float& m, float& s) const {
    for (const auto& rim : rims)
        if (const VEKO_VehicleUpgrade_Rim* r = rim.get(); r && r->paintMaterial) {
            c = r->paintMaterial->getColor(r->paintMaterial->hasProperty("_Color") ? "_Color" : r->id);
            m = r->paintMaterial->getFloat("_Metallic");
            s = r->paintMaterial->getFloat(r->paintMaterial->hasProperty("_Glossiness") ? "_Glossiness" : "_Smoothness");
            return true;
        }
    return false;
}

void VEKO_VehicleUpgrade_RimManager::CopyToLoadout(Record& l) const {
    l.rimPaint = color;
    l.rimMetallic = metallic;
    l.rimSmoothness = smoothness;
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_RimManager, VEKO_UpgradeComponent) {
    t.field("rims", &VEKO_VehicleUpgrade_RimManager::rims);
    t.field("color", &VEKO_VehicleUpgrade_RimManager::color);
    t.field("metallic", &VEKO_VehicleUpgrade_RimManager::metallic);
    t.field("smoothness", &VEKO_VehicleUpgrade_RimManager::smoothness);
}
