#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"

#include "Upgrades/Managers/VEKO_VehicleUpgrade_SpoilerManager.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

using Record = VEKO_CustomizationLoadout;

void VEKO_VehicleUpgrade_PaintManager::Initialize() {
    if (paints.empty()) return;
    if (const Record* l = Loadout()) {
        color = l->paint;
        metallic = l->metallic;
        smoothness = l->smoothness;
        if (!Record::IsUnpainted(color)) Paint(color, metallic, smoothness);
    }
    defaultColors.clear();
    defaultMetallic.clear();
    defaultSmoothness.clear();
    for (const auto& painter : paints) {
        const VEKO_VehicleUpgrade_Paint* p = painter.get();
        if (!p || !p->paintMaterial) continue;
        defaultColors.push_back(p->paintMaterial->getColor(p->id));
        defaultMetallic.push_back(p->paintMaterial->getFloat(p->metallicId));
        defaultSmoothness.push_back(p->paintMaterial->getFloat(p->smoothnessId));
    }
}

void VEKO_VehicleUpgrade_PaintManager::PaintAll(const platform::Color& c, float m, float s) {
    for (const auto& painter : paints)
        if (VEKO_VehicleUpgrade_Paint* p = painter.get()) p->UpdatePaint(c, m, s);
}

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
    PaintAll(c, m, s);
    Refresh(this);
    if (const Record* l = Loadout()) PaintSpoiler(l->paint);
    if (VEKO_Customizer* customizer = Customizer(); customizer && customizer->autoSave) Save();
    return true;
}

bool VEKO_VehicleUpgrade_PaintManager::PaintWithoutSave(const platform::Color& c, float m, float s) {
    if (paints.empty()) return false;
    color = c;
    PaintAll(c, m, s);
    // The preview shows the spoiler in the previewed colour too.
    PaintSpoiler(c);
    return true;
}

void VEKO_VehicleUpgrade_PaintManager::Restore() {
    if (const Record* l = Loadout()) color = l->paint;
    if (paints.empty() || defaultColors.empty()) return;
    for (size_t i = 0; i < defaultColors.size() && i < paints.size(); ++i) {
        VEKO_VehicleUpgrade_Paint* p = paints[i].get();
        if (!p || !p->paintMaterial) continue;
        p->UpdatePaint(defaultColors[i], p->paintMaterial->getFloat("_Metallic"),
                       p->paintMaterial->getFloat("_Smoothness"));
    }
    PaintSpoiler(defaultColors.front());
}

bool VEKO_VehicleUpgrade_PaintManager::FactoryPaint(platform::Color& c, float& m, float& s) const {
    for (const auto& painter : paints)
        if (const VEKO_VehicleUpgrade_Paint* p = painter.get(); p && p->paintMaterial) {
            c = p->paintMaterial->getColor(p->id);
            m = p->paintMaterial->getFloat(p->metallicId);
            s = p->paintMaterial->getFloat(p->smoothnessId);
            return true;
        }
    return false;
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

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_PaintManager, VEKO_UpgradeComponent) {
    t.field("paints", &VEKO_VehicleUpgrade_PaintManager::paints);
    t.field("color", &VEKO_VehicleUpgrade_PaintManager::color);
    t.field("metallic", &VEKO_VehicleUpgrade_PaintManager::metallic);
    t.field("smoothness", &VEKO_VehicleUpgrade_PaintManager::smoothness);
}
