/*
 * Shared paint handling over whatever painters the derived manager's Painters() returns.
 * RecordFactoryPaints has to run before PaintEach if the recorded colours are to be the factory
 * ones, and RestoreFactoryPaints reads those records back. Painters() is asked again on each call,
 * so no painter pointers are kept between calls.
 */
#include "Upgrades/Managers/VEKO_PaintedPartManager.h"

#include "platform/core/TypeRegistry.h"

bool VEKO_PaintedPartManager::FactoryPaint(platform::Color& c, float& m, float& s) const {
    for (const VEKO_VehicleUpgrade_Painter* painter : Painters())
        if (painter->FactoryPaint(c, m, s)) return true;
    return false;
}

void VEKO_PaintedPartManager::RecordFactoryPaints() {
    // Clearing first lets a repeated call replace the records instead of appending to them. The
    // three lists grow together, so one index reads one whole paint.
    defaultColors.clear();
    defaultMetallic.clear();
    defaultSmoothness.clear();
    for (const VEKO_VehicleUpgrade_Painter* painter : Painters()) {
        platform::Color c;
        float m = 0, s = 0;
        if (!painter->FactoryPaint(c, m, s)) continue;
        defaultColors.push_back(c);
        defaultMetallic.push_back(m);
        defaultSmoothness.push_back(s);
    }
}

void VEKO_PaintedPartManager::PaintEach(const platform::Color& c, float m, float s) {
    for (VEKO_VehicleUpgrade_Painter* painter : Painters()) painter->UpdatePaint(c, m, s);
}

void VEKO_PaintedPartManager::RestoreFactoryPaints() {
    const std::vector<VEKO_VehicleUpgrade_Painter*> painters = Painters();
    for (size_t i = 0; i < defaultColors.size() && i < painters.size(); ++i)
        if (painters[i]->paintMaterial) painters[i]->UpdatePaint(defaultColors[i], defaultMetallic[i], defaultSmoothness[i]);
}

PLATFORM_REGISTER_COMPONENT(VEKO_PaintedPartManager, VEKO_UpgradeComponent) {
    t.field("color", &VEKO_PaintedPartManager::color);
    t.field("metallic", &VEKO_PaintedPartManager::metallic);
    t.field("smoothness", &VEKO_PaintedPartManager::smoothness);
}
