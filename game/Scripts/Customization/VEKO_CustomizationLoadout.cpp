/*
 * Gives the loadout its behaviour: taking over a changed part's state, recognising the unpainted
 * colour, bringing stored numbers into range, and JSON conversion and comparison. FromJson only
 * parses, so a caller that needs levels and indices in range runs ClampStoredValues on the result.
 */
#include "Customization/VEKO_CustomizationLoadout.h"

#include "platform/core/Component.h"

namespace {
constexpr float kUnpaintedTolerance = 1e-10f; // squared colour distance
}

void VEKO_CustomizationLoadout::UpdateLoadout(const platform::Component* component) {
    // The cast goes sideways from Component to the separate source interface, and yields null both
    // for a null component and for one that does not implement it.
    if (const auto* source = dynamic_cast<const IVEKO_LoadoutSource*>(component)) source->CopyToLoadout(*this);
}

bool VEKO_CustomizationLoadout::IsUnpainted(const platform::Color& c) {
    const float dr = c.r - 1.0f, dg = c.g - 1.0f, db = c.b - 1.0f;
    // Alpha is measured from 0, the other channels from 1. Opaque white (1, 1, 1, 1) gives 1 and
    // counts as painted; (1, 1, 1, 0.000001) gives about 1e-12 and counts as unpainted.
    return dr * dr + dg * dg + db * db + c.a * c.a < kUnpaintedTolerance;
}

std::vector<std::string> VEKO_CustomizationLoadout::ClampStoredValues() {
    std::vector<std::string> notes;
    // An engineLevel of 9 becomes 5 and adds the note "engineLevel 9 -> 5"; a value already in
    // range adds nothing.
    auto clampField = [&notes](const char* name, int& value, int low, int high) {
        const int kept = value < low ? low : value > high ? high : value;
        if (kept == value) return;
        notes.push_back(std::string(name) + " " + std::to_string(value) + " -> " + std::to_string(kept));
        value = kept;
    };
    // kAnyIndex is 1073741824, a ceiling unrelated to the length of any parts list, so code that
    // uses an index still has to compare it with its own list.
    constexpr int kNoIndex = -1, kMaxLevel = 5, kAnyIndex = 1 << 30;
    clampField("engineLevel", engineLevel, 0, kMaxLevel);
    clampField("handlingLevel", handlingLevel, 0, kMaxLevel);
    clampField("brakeLevel", brakeLevel, 0, kMaxLevel);
    clampField("speedLevel", speedLevel, 0, kMaxLevel);
    clampField("spoiler", spoiler, kNoIndex, kAnyIndex);
    clampField("siren", siren, kNoIndex, kAnyIndex);
    clampField("wheel", wheel, kNoIndex, kAnyIndex);
    clampField("decalIndexFront", decalIndexFront, kNoIndex, kAnyIndex);
    clampField("decalIndexBack", decalIndexBack, kNoIndex, kAnyIndex);
    clampField("decalIndexLeft", decalIndexLeft, kNoIndex, kAnyIndex);
    clampField("decalIndexRight", decalIndexRight, kNoIndex, kAnyIndex);
    clampField("neonIndex", neonIndex, kNoIndex, kAnyIndex);
    return notes;
}

std::string VEKO_CustomizationLoadout::ToJson() const { return platform::json::toJson(*this); }

std::optional<VEKO_CustomizationLoadout> VEKO_CustomizationLoadout::FromJson(const std::string& text) {
    return platform::json::fromJson<VEKO_CustomizationLoadout>(text);
}

bool VEKO_CustomizationLoadout::operator==(const VEKO_CustomizationLoadout& o) const {
    // The float members are compared exactly, so even a tiny change makes two loadouts differ. A
    // new member has to be added here as well as to the JSON record, or changes to it go unnoticed
    // by this comparison.
    return paint == o.paint && metallic == o.metallic && smoothness == o.smoothness && rimPaint == o.rimPaint &&
           rimMetallic == o.rimMetallic && rimSmoothness == o.rimSmoothness && spoiler == o.spoiler &&
           siren == o.siren && wheel == o.wheel && engineLevel == o.engineLevel &&
           handlingLevel == o.handlingLevel && brakeLevel == o.brakeLevel && speedLevel == o.speedLevel &&
           decalIndexFront == o.decalIndexFront && decalIndexBack == o.decalIndexBack &&
           decalIndexLeft == o.decalIndexLeft && decalIndexRight == o.decalIndexRight && neonIndex == o.neonIndex &&
           odometer == o.odometer && totalRolledBackKm == o.totalRolledBackKm && totalOwners == o.totalOwners &&
           customizationData == o.customizationData;
}
