/*
 * Keeps an ordered list of marker children as a closed loop and offers two edits on it. Creation
 * fills the list from the hierarchy; smoothing reads the world positions, destroys the old marker
 * objects and creates new ones along a closed spline, while ground placement changes only the
 * height of the listed markers. All of these share the waypoints list, so markers added by hand
 * later are seen only after GetAllWaypoints runs again.
 */
#include "AI/VEKO_AIWaypointsContainer.h"

#include "AI/VEKO_Waypoint.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsWorld.h"

#include <string>

using namespace platform;

namespace {

// Interpolates between p1 (t = 0) and p2 (t = 1); p0 and p3 only shape the tangents. At t = 0 just
// p1 * 2 is left, and the half factor turns it into p1 exactly, so the curve passes through its
// control points.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p0 * -1.0f + p1 * 3.0f - p2 * 3.0f + p3) * t3) *
           0.5f;
}

} // namespace

void VEKO_AIWaypointsContainer::onCreate() { GetAllWaypoints(); }

void VEKO_AIWaypointsContainer::GetAllWaypoints() {
    waypoints.clear();
    for (VEKO_Waypoint* w : object().getComponentsInChildren<VEKO_Waypoint>(true)) waypoints.emplace_back(w);
}

// Entries whose marker is gone are skipped, so the result can be shorter than waypoints and its
// indices need not match.
std::vector<Vec3> VEKO_AIWaypointsContainer::Positions() const {
    std::vector<Vec3> out;
    out.reserve(waypoints.size());
    for (const Ref<VEKO_Waypoint>& w : waypoints)
        if (const VEKO_Waypoint* waypoint = w.get()) out.push_back(waypoint->object().position());
    return out;
}

void VEKO_AIWaypointsContainer::SmoothWaypoints() {
    const std::vector<Vec3> points = Positions();
    const int n = static_cast<int>(points.size());
    if (n < 2) return;
    // With 0 subdivisions the curve would be empty and the code below would remove every marker
    // without a replacement.
    if (smoothingSubdivisions < 1) {
        Log::warning(displayText() + ": smoothingSubdivisions must be at least 1; the waypoints stay as they are");
        return;
    }
    std::vector<Vec3> curve;
    curve.reserve(static_cast<size_t>(n) * smoothingSubdivisions);
    for (int i = 0; i < n; ++i) {
        // Indices wrap to close the loop; adding n keeps i - 1 from going negative. With n = 4 and
        // i = 0 the points are 3, 0, 1, 2.
        const Vec3& p0 = points[(i - 1 + n) % n];
        const Vec3& p1 = points[i];
        const Vec3& p2 = points[(i + 1) % n];
        const Vec3& p3 = points[(i + 2) % n];
        // k stops before t = 1 because that point is the next segment's first. Five subdivisions
        // give t = 0, 0.2, 0.4, 0.6 and 0.8.
        for (int k = 0; k < smoothingSubdivisions; ++k)
            curve.push_back(catmullRom(p0, p1, p2, p3, static_cast<float>(k) / smoothingSubdivisions));
    }
    Runtime& runtime = Runtime::current();
    // The old markers can go now because their positions were already copied into points. This
    // destroys the whole object, not just the component.
    for (auto it = waypoints.rbegin(); it != waypoints.rend(); ++it)
        if (VEKO_Waypoint* w = it->get()) runtime.destroyImmediate(&w->object());
    waypoints.clear();
    for (size_t i = 0; i < curve.size(); ++i) {
        Object* o = object().scene()->createObject("VEKO_Waypoint_" + std::to_string(i), &object());
        o->setPosition(curve[i]);
        waypoints.emplace_back(o->addComponent<VEKO_Waypoint>());
    }
}

void VEKO_AIWaypointsContainer::PlaceWaypointsAboveGround() {
    for (const Ref<VEKO_Waypoint>& w : waypoints) {
        VEKO_Waypoint* waypoint = w.get();
        if (!waypoint) continue;
        Object& o = waypoint->object();
        const Vec3 p = o.position();
        RaycastHit hit;
        // The ray starts raycastStartHeight above the marker and is twice that long, so 0.15
        // covers 0.15 m above to 0.15 m below. A miss leaves the marker where it is.
        if (Physics::raycast(p + Vec3(0, raycastStartHeight, 0), Vec3::down(), hit, 2.0f * raycastStartHeight,
                             groundLayerMask))
            o.setPosition(Vec3(p.x, hit.point.y + groundOffset, p.z));
    }
}

PLATFORM_REGISTER_COMPONENT(VEKO_AIWaypointsContainer, VEKO_GenericComponent) {
    t.field("waypoints", &VEKO_AIWaypointsContainer::waypoints);
    t.field("smoothingSubdivisions", &VEKO_AIWaypointsContainer::smoothingSubdivisions);
    t.field("groundOffset", &VEKO_AIWaypointsContainer::groundOffset);
    t.field("raycastStartHeight", &VEKO_AIWaypointsContainer::raycastStartHeight);
    t.field("groundLayerMask", &VEKO_AIWaypointsContainer::groundLayerMask);
}
