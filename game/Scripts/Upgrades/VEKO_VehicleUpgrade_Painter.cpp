/*
 * Gives the painters their material check, the root to search for renderers and the authored paint
 * values. The property names are registered fields, so they can differ from one painter to
 * another.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Painter.h"

#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"

// Callers must return on false, since they go on to use paintMaterial without another test.
bool VEKO_VehicleUpgrade_Painter::HasMaterial(const char* message) {
    if (paintMaterial) return true;
    platform::Log::error(message);
    setEnabled(false);
    return false;
}

platform::Object& VEKO_VehicleUpgrade_Painter::CarRoot() {
    VEKO_CarController* car = CarController();
    return car ? car->object() : object();
}

// On false the three outputs keep the caller's values.
bool VEKO_VehicleUpgrade_Painter::FactoryPaint(platform::Color& color, float& metallic, float& smoothness) const {
    if (!paintMaterial) return false;
    color = paintMaterial->getColor(id);
    metallic = paintMaterial->getFloat(metallicId);
    smoothness = paintMaterial->getFloat(smoothnessId);
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Painter, VEKO_Component) {
    t.field("paintMaterial", &VEKO_VehicleUpgrade_Painter::paintMaterial);
    t.field("id", &VEKO_VehicleUpgrade_Painter::id);
    t.field("metallicId", &VEKO_VehicleUpgrade_Painter::metallicId);
    t.field("smoothnessId", &VEKO_VehicleUpgrade_Painter::smoothnessId);
}
