#pragma once
// A closed loop of waypoints for the AI driver: its VEKO_Waypoint children
// in hierarchy order, the last leading back to the first. Two authoring
// operations rebuild the loop as a uniform Catmull-Rom curve and drop the
// markers onto the ground. Positions in world metres.

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Layers.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

class VEKO_Waypoint;

class VEKO_AIWaypointsContainer : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_AIWaypointsContainer)
public:
    std::vector<platform::Ref<VEKO_Waypoint>> waypoints; // the loop in order
    int smoothingSubdivisions = 5;   // points per existing waypoint when smoothing
    float groundOffset = 1.0f;       // m above the ground hit when placing
    float raycastStartHeight = 0.15f; // m above a waypoint where the placing ray starts
    uint32_t groundLayerMask = platform::Layers::kDefaultRaycastMask; // layers the placing ray hits

    // Refills the list from every VEKO_Waypoint below the container,
    // inactive ones included, in hierarchy order.
    void GetAllWaypoints();
    // Replaces the loop by n × smoothingSubdivisions points on the closed
    // curve through the current ones, named "VEKO_Waypoint_0", ...
    void SmoothWaypoints();
    // Moves every waypoint with ground within raycastStartHeight below or
    // above it to groundOffset over that ground.
    void PlaceWaypointsAboveGround();

    // World positions of the waypoints that still exist, in loop order.
    std::vector<platform::Vec3> Positions() const;

protected:
    void onCreate() override;
};
