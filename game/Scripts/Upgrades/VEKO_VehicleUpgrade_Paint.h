#pragma once
// A body painter: recolours every per-renderer instance of one body
// material across the car.

#include "Upgrades/VEKO_VehicleUpgrade_Painter.h"

class VEKO_VehicleUpgrade_Paint : public VEKO_VehicleUpgrade_Painter {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Paint)
public:
    // Collects the instances of paintMaterial (new renderers too) and sets
    // colour, metallic and smoothness on them. Without a material: logged,
    // the painter disables itself.
    void UpdatePaint(const platform::Color& color, float metallic, float smoothness) override;
};
