/*
 * Empties the static events of VEKO_Events one by one, so an event added to the class needs its
 * own line here.
 */
#include "Event/VEKO_Events.h"

void VEKO_Events::ResetAll() {
    OnVEKOSpawned.reset();
    OnVEKODestroyed.reset();
    OnVEKOAISpawned.reset();
    OnVEKOAIDestroyed.reset();
    OnVEKOCollision.reset();
    OnVEKOCameraSpawned.reset();
    OnVEKOUISpawned.reset();
    OnVEKOUIDestroyed.reset();
    OnVEKOUIInformer.reset();
    OnBehaviorChanged.reset();
    OnVehicleChanged.reset();
    OnVehicleChangedToVehicle.reset();
}
