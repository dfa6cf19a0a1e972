#pragma once
// Base of the body and rim paint managers: the current colour, metallic and
// smoothness, and each painter's factory paint recorded at Initialize and
// put back by Restore.

#include "Base/VEKO_UpgradeComponent.h"
#include "Upgrades/VEKO_VehicleUpgrade_Painter.h"

#include "platform/math/Color.h"

#include <vector>

class VEKO_PaintedPartManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_PaintedPartManager)
public:
    void Reload() {}
    // The first painter's factory paint; false without one.
    bool FactoryPaint(platform::Color& color, float& metallic, float& smoothness) const;

    platform::Color color{1, 1, 1, 1};
    float metallic = 0.0f;
    float smoothness = 0.0f;
    std::vector<platform::Color> defaultColors;
    std::vector<float> defaultMetallic;
    std::vector<float> defaultSmoothness;

protected:
    // The painters that exist, in the manager's order.
    virtual std::vector<VEKO_VehicleUpgrade_Painter*> Painters() const = 0;
    void RecordFactoryPaints();
    void PaintEach(const platform::Color& color, float metallic, float smoothness);
    void RestoreFactoryPaints();
};
