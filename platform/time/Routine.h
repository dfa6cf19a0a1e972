#pragma once
// Moved to platform/core/Routine.h, below this area; kept so existing includes build.
#include "platform/core/Routine.h"
