/*
 * Recolours one material slot of a spoiler's body renderer. The renderer and its material are
 * looked up on each call, so a missing material is passed over silently, while a missing renderer
 * is logged as an error.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Spoiler.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"

void VEKO_VehicleUpgrade_Spoiler::UpdatePaint(const platform::Color& color) {
    if (index == -1) return;
    platform::MeshRenderer* renderer = bodyRenderer.get();
    if (!renderer) {
        platform::Log::error("Body renderer of this spoiler is not selected!");
        return;
    }
    if (platform::Material* m = renderer->materialAt(index)) m->setColor(id, color);
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Spoiler, VEKO_Component) {
    t.field("bodyRenderer", &VEKO_VehicleUpgrade_Spoiler::bodyRenderer);
    t.field("index", &VEKO_VehicleUpgrade_Spoiler::index);
    t.field("id", &VEKO_VehicleUpgrade_Spoiler::id);
}
