#pragma once
// One lamp of the car; usable without a car.
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Light : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Light)
public:
    // Reset on enabling or disabling.
    void Reload() {}
    // The car whose light flags this lamp follows; a trailer's lamps take
    // the towing car (none: looked up among the parents again).
    void SetCarController(VEKO_CarController* car);
};
