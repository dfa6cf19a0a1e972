#pragma once
// Moved to platform/core/Asset.h, below this area; kept so existing includes build.
#include "platform/core/Asset.h"
