/*
 * Registers the fields of VEKO_Output under their data names.
 */
#include "Event/VEKO_Output.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_STRUCT(VEKO_Output) {
    t.field("NM", &VEKO_Output::NM);
    t.field("RPM", &VEKO_Output::RPM);
}
