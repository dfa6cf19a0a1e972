#include "Customization/VEKO_CustomizationLoadout.h"

#include "platform/core/Component.h"

namespace {
constexpr float kUnpaintedTolerance = 1e-10f; // squared colour distance
}

void VEKO_CustomizationLoadout::UpdateLoadout(const platform::Component* component) {
    if (const auto* source = dynamic_cast<const IVEKO_LoadoutSource*>(component)) source->CopyToLoadout(*this);
}

bool VEKO_CustomizationLoadout::IsUnpainted(const platform::Color& c) {
    const float dr = c.r - 1.0f, dg = c.g - 1.0f, db = c.b - 1.0f;
    return dr * dr + dg * dg + db * db + c.a * c.a < kUnpaintedTolerance;
}

std::string VEKO_CustomizationLoadout::ToJson() const { return platform::json::toJson(*this); }

std::optional<VEKO_CustomizationLoadout> VEKO_CustomizationLoadout::FromJson(const std::string& text) {
    return platform::json::fromJson<VEKO_CustomizationLoadout>(text);
}

bool VEKO_CustomizationLoadout::operator==(const VEKO_CustomizationLoadout& o) const {
    return paint == o.paint && metallic == o.metallic && smoothness == o.smoothness && rimPaint == o.rimPaint &&
           rimMetallic == o.rimMetallic && rimSmoothness == o.rimSmoothness && spoiler == o.spoiler &&
           siren == o.siren && wheel == o.wheel && engineLevel == o.engineLevel &&
           handlingLevel == o.handlingLevel && brakeLevel == o.brakeLevel && speedLevel == o.speedLevel &&
           decalIndexFront == o.decalIndexFront && decalIndexBack == o.decalIndexBack &&
           decalIndexLeft == o.decalIndexLeft && decalIndexRight == o.decalIndexRight && neonIndex == o.neonIndex &&
           odometer == o.odometer && totalRolledBackKm == o.totalRolledBackKm && totalOwners == o.totalOwners &&
           customizationData == o.customizationData;
}
