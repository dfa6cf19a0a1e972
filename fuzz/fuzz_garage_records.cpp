// The garage's stored records from arbitrary text (a damaged or forged
// store): a car's loadout, once its stored values are put back in range,
// holds levels 0..5 and no index below -1, and writes out as text that
// reads back to the same record; the inventory reads or is refused.

#include "Customization/CarDataShop.h"
#include "Customization/VEKO_CustomizationLoadout.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)fuzz_support::runtime(); // quiet log
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)CarDataShopWrapper::FromJson(text);
    std::optional<VEKO_CustomizationLoadout> loadout = VEKO_CustomizationLoadout::FromJson(text);
    if (!loadout) return 0;
    (void)loadout->ClampStoredValues();
    for (int level : {loadout->engineLevel, loadout->handlingLevel, loadout->brakeLevel, loadout->speedLevel})
        if (level < 0 || level > 5) std::abort();
    for (int index : {loadout->spoiler, loadout->siren, loadout->wheel, loadout->decalIndexFront, loadout->decalIndexBack,
                      loadout->decalIndexLeft, loadout->decalIndexRight, loadout->neonIndex})
        if (index < -1) std::abort();
    if (!loadout->ClampStoredValues().empty()) std::abort(); // in range stays in range
    const std::string written = loadout->ToJson();
    const std::optional<VEKO_CustomizationLoadout> again = VEKO_CustomizationLoadout::FromJson(written);
    if (!again || again->ToJson() != written) std::abort();
    return 0;
}
