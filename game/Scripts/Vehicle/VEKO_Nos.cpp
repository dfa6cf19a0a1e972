#include "Vehicle/VEKO_Nos.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Nos, VEKO_Component) {
    t.field("nosInUse", &VEKO_Nos::nosInUse);
}
