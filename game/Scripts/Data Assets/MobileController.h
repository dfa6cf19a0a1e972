#pragma once
// On-screen controller types.

enum class MobileController { TouchScreen, Gyro, SteeringWheel, Joystick };
