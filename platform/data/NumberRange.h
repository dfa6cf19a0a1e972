#pragma once
// Moved to platform/core/NumberRange.h, below this area; kept so existing includes build.
#include "platform/core/NumberRange.h"
