/*
 * Turns the first matching collider entry into one Reached call on the scene's LevelsArcade. The
 * level is looked up at creation and again on entry if that found none; derived triggers supply
 * the outcome by overriding Reached.
 */
#include "LevelsArcadeTrigger.h"

#include "LevelsArcade.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

void LevelsArcadeTrigger::onCreate() { levelsArcade = platform::Runtime::current().findFirstOfType<LevelsArcade>(); }

void LevelsArcadeTrigger::onTriggerEnter(platform::Collider& other) {
    if (triggered || (vehicleLayer & platform::Layers::maskOf(other.object().layer())) == 0) return;
    // Latched before Reached runs, so a second collider of the same car entering later is ignored.
    triggered = true;
    // Created before the level interface in some scene orders: look again once.
    if (!levelsArcade.get()) levelsArcade = platform::Runtime::current().findFirstOfType<LevelsArcade>();
    if (LevelsArcade* level = levelsArcade.get()) Reached(*level);
}

PLATFORM_REGISTER_COMPONENT(LevelsArcadeTrigger, platform::Component) {
    t.field("vehicleLayer", &LevelsArcadeTrigger::vehicleLayer);
}
