/*
 * Reports a matching collider's entry to CheckpointLevel, passing this circle's own object. It
 * does not judge whether the circle is the expected one; OnCheckpointReached compares the object
 * and ignores others.
 */
#include "CheckpointCircle.h"

#include "CheckpointLevel.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

void CheckpointCircle::onStart() { checkpointLevel = platform::Runtime::current().findFirstOfType<CheckpointLevel>(); }

void CheckpointCircle::onTriggerEnter(platform::Collider& other) {
    // maskOf gives the layer's bit; a vehicleLayer of 0 matches nothing.
    if ((vehicleLayer & platform::Layers::maskOf(other.object().layer())) == 0) return;
    // A circle switched on during a step can be entered before its start.
    if (!checkpointLevel.get()) checkpointLevel = platform::Runtime::current().findFirstOfType<CheckpointLevel>();
    if (CheckpointLevel* level = checkpointLevel.get()) level->OnCheckpointReached(object());
}

PLATFORM_REGISTER_COMPONENT(CheckpointCircle, platform::Component) { t.field("vehicleLayer", &CheckpointCircle::vehicleLayer); }
