#pragma once
// Moved to platform/core/Scene.h, below this area; kept so existing includes build.
#include "platform/core/Scene.h"
