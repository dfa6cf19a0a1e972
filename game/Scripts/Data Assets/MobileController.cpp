/*
 * Registers the controller names in the enumerators' order, so Gyro stands for 1.
 */
#include "Data Assets/MobileController.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_ENUM(MobileController, "TouchScreen", "Gyro", "SteeringWheel", "Joystick");
