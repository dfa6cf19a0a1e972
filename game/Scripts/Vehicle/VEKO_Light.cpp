#include "Vehicle/VEKO_Light.h"

#include "Vehicle/VEKO_CarController.h"

#include "platform/core/TypeRegistry.h"

void VEKO_Light::SetCarController(VEKO_CarController* car) { _carController = car; }

PLATFORM_REGISTER_COMPONENT(VEKO_Light, VEKO_Component) {}
