#pragma once
// A car's loadout: paint, rim paint, chosen parts, upgrade levels 0..5,
// odometer (km), ownership history and the tuning record. Stored as JSON
// text under the car's clean name; members in declaration order. Index -1
// means none; the colour (1, 1, 1, 0) means unpainted.

#include "Customization/VEKO_CustomizationData.h"
#include "Interface/IVEKO_LoadoutComponent.h"

#include <optional>
#include <string>
#include <vector>

struct VEKO_CustomizationLoadout;

// A customisation part (an upgrade manager, the HUD's odometer) that copies
// its own state into the loadout when it changes.
class IVEKO_LoadoutSource {
public:
    virtual ~IVEKO_LoadoutSource() = default;
    virtual void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const = 0;
};

struct VEKO_CustomizationLoadout : IVEKO_LoadoutComponent {
    static constexpr platform::Color kUnpainted{1, 1, 1, 0};

    platform::Color paint = kUnpainted;
    float metallic = 0.35f;
    float smoothness = 0.95f;
    platform::Color rimPaint = kUnpainted;
    float rimMetallic = 0.35f;
    float rimSmoothness = 0.95f;
    int spoiler = -1;
    int siren = -1;
    int wheel = -1;           // -1: the car's own wheels
    int engineLevel = 0;      // 0..5
    int handlingLevel = 0;    // 0..5
    int brakeLevel = 0;       // 0..5
    int speedLevel = 0;       // 0..5
    int decalIndexFront = -1;
    int decalIndexBack = -1;
    int decalIndexLeft = -1;
    int decalIndexRight = -1;
    int neonIndex = -1;
    float odometer = 0;           // km
    float totalRolledBackKm = 0;  // km
    int totalOwners = 1;
    VEKO_CustomizationData customizationData;

    // Copies the changed part's state; none, or a part that is no loadout
    // source, changes nothing.
    void UpdateLoadout(const platform::Component* component) override;

    // Within 1e-10 (squared distance) of (1, 1, 1, 0).
    static bool IsUnpainted(const platform::Color& color);

    // Stored levels outside 0..5 and indices below -1 are put back in range,
    // one note per field changed (a corrupt or forged record must not make
    // the next paid level cheaper, or index outside a list).
    std::vector<std::string> ClampStoredValues();

    std::string ToJson() const;
    // None for a text that is no JSON object; missing members keep their defaults.
    static std::optional<VEKO_CustomizationLoadout> FromJson(const std::string& text);

    bool operator==(const VEKO_CustomizationLoadout& other) const;
};

PLATFORM_JSON_RECORD(VEKO_CustomizationLoadout, paint, metallic, smoothness, rimPaint, rimMetallic, rimSmoothness,
                     spoiler, siren, wheel, engineLevel, handlingLevel, brakeLevel, speedLevel, decalIndexFront,
                     decalIndexBack, decalIndexLeft, decalIndexRight, neonIndex, odometer, totalRolledBackKm,
                     totalOwners, customizationData)
