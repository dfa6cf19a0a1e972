/*
 * Passes a matching collider's entry to CountdownManager::LevelFinished. It keeps no latch of its
 * own: LevelFinished returns when the clock is not running, so repeated entries do not end the
 * level twice.
 */
#include "CountdownFinish.h"

#include "CountdownManager.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

void CountdownFinish::onTriggerEnter(platform::Collider& other) {
    if ((vehicleLayer & platform::Layers::maskOf(other.object().layer())) == 0) return;
    if (CountdownManager* manager = platform::Runtime::current().findFirstOfType<CountdownManager>()) manager->LevelFinished();
}

PLATFORM_REGISTER_COMPONENT(CountdownFinish, platform::Component) { t.field("vehicleLayer", &CountdownFinish::vehicleLayer); }
