#pragma once
// A rim painter: recolours every material of the car whose name contains
// the rim material's name (earlier instances carry the same name plus the
// instance suffix), on whichever colour and gloss properties it has.

#include "Upgrades/VEKO_VehicleUpgrade_Painter.h"

class VEKO_VehicleUpgrade_Rim : public VEKO_VehicleUpgrade_Painter {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Rim)
public:
    void UpdatePaint(const platform::Color& color, float metallic, float smoothness) override;
    // From the same properties a paint writes (a rim material need not have id's).
    bool FactoryPaint(platform::Color& color, float& metallic, float& smoothness) const override;

    static constexpr const char* kColorProperties[] = {"_BaseColor", "_Color", "_DiffuseColor", "_MainColor"};
    static constexpr const char* kSmoothnessProperties[] = {"_Smoothness", "_Glossiness"};
};
