/*
 * Settles which LevelsArcade gets paid before the shared advertisement flow starts, then passes
 * the doubling on to it.
 */
#include "Google/ArcadeADS.h"

#include "Levels/Arcade/LevelsArcade.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

void ArcadeADS::onStart() {
    // A level set in the scene wins over the search.
    if (levelsArcade.missing()) levelsArcade = platform::Runtime::current().findFirstOfType<LevelsArcade>();
    DoubleRewardADS::onStart();
}

void ArcadeADS::DoubleTheReward() {
    if (LevelsArcade* level = levelsArcade.get()) level->DoubleFinishReward();
}

PLATFORM_REGISTER_COMPONENT(ArcadeADS, DoubleRewardADS) { t.field("levelsArcade", &ArcadeADS::levelsArcade); }
