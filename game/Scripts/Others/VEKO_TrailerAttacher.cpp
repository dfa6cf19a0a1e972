#include "Others/VEKO_TrailerAttacher.h"

#include "Others/VEKO_TrailerController.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_TrailerAttacher, VEKO_Component) {
    t.field("attachedTrailer", &VEKO_TrailerAttacher::attachedTrailer);
}
