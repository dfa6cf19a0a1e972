#include "Vehicle/VEKO_Damage.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Damage, VEKO_Component) {
    t.field("repairNow", &VEKO_Damage::repairNow).field("repaired", &VEKO_Damage::repaired);
}
