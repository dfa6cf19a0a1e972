#pragma once
// The input-action system in one include: devices and layouts
// (InputSystem), actions, maps and assets, and interactive rebinding.

#include "platform/input/InputAction.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputSystem.h"
#include "platform/input/RebindingOperation.h"
