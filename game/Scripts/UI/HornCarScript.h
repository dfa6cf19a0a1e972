#pragma once
// The on-screen horn button: a flag set while the button is held. The
// player's car sounds its horn while it is set.

#include "platform/core/Component.h"

class HornCarScript : public platform::Component {
    PLATFORM_COMPONENT(HornCarScript)
public:
    bool hornCar = false;
    void PressHornCar() { hornCar = true; }
    void ReleaseHornCar() { hornCar = false; }
};
