/*
 * Looks the SingleplayerManager up at the moment of payment and keeps no reference; without one
 * nothing is paid.
 */
#include "Google/LevelsADS.h"

#include "SingleplayerManager.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

void LevelsADS::DoubleTheReward() {
    if (auto* manager = platform::Runtime::current().findFirstOfType<SingleplayerManager>()) manager->DoubleLevelReward();
}

PLATFORM_REGISTER_COMPONENT(LevelsADS, DoubleRewardADS) {}
