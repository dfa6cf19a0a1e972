/*
 * Copies this button's slot number into the decal buttons of the scene; each keeps it in its own
 * location field and reads it at its next Upgrade.
 */
#include "UI/VEKO_UI_DecalSetLocation.h"

#include "UI/VEKO_UI_Decal.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

void VEKO_UI_DecalSetLocation::Upgrade() {
    for (VEKO_UI_Decal* decal : platform::Runtime::current().findAllOfType<VEKO_UI_Decal>(true))
        decal->SetLocation(location);
}

bool VEKO_UI_DecalSetLocation::CallBound(const std::string& call, int /*argument*/) {
    if (call != "Upgrade") return false;
    Upgrade();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_DecalSetLocation, VEKO_UIComponent) {
    t.field("location", &VEKO_UI_DecalSetLocation::location);
}
