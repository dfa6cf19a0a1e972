#pragma once
// A waypoint marker; its object's world position is the waypoint.

#include "Base/VEKO_GenericComponent.h"

class VEKO_Waypoint : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_Waypoint)
};
