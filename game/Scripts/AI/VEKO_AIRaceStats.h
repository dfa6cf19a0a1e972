#pragma once
// Lap statistics of a car driving a waypoint loop: laps completed, average
// speed, time spent off the road and contacts with walls. Sits on the car's
// root object so it hears the car's contacts.
//
// The road is the loop's polyline widened by roadHalfWidth on each side;
// progress is the car's position projected onto the polyline, so laps count
// only distance driven forward along the loop. Units: m, s, km/h.

#include "platform/core/Component.h"
#include "platform/core/Layers.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <string>
#include <vector>

class VEKO_AIWaypointsContainer;

class VEKO_AIRaceStats : public platform::Component {
    PLATFORM_COMPONENT(VEKO_AIRaceStats)
public:
    platform::Ref<VEKO_AIWaypointsContainer> loop;
    float roadHalfWidth = 6.0f;   // m either side of the loop line
    uint32_t wallLayers = 0;      // layers whose contacts count as wall hits

    int laps() const;
    float averageSpeed() const;   // km/h over the time measured
    float offRoadSeconds = 0.0f;  // s
    int wallContacts = 0;
    float seconds = 0.0f;         // s measured
    float distance = 0.0f;        // m travelled
    float progress = 0.0f;        // m along the loop since the start, backwards counts negative
    float loopLength() const { return m_length; }
    // Distance from p to the loop line, m (infinite without a loop).
    float DistanceToLoop(const platform::Vec3& p) const;
    // One JSON object of the figures above.
    std::string SummaryJson() const;

    // Drives every AI car of the active scene until each has the laps or the
    // time runs out; prints one JSON line per car. Returns 0 when all made it.
    static int RunHeadlessLaps(int laps, float maxSeconds, float frameSeconds);

protected:
    void onStart() override;
    void onPhysicsStep() override;
    void onContactEnter(const platform::Collision& collision) override;

private:
    void BuildLine();
    // Arc length along the loop of the point nearest p, m; distance out through lateral.
    float Project(const platform::Vec3& p, float& lateral) const;

    std::vector<platform::Vec3> m_line; // loop points on the ground plane, closed
    std::vector<float> m_arc;          // arc length at each point
    float m_length = 0.0f;
    float m_lastArc = 0.0f;
    bool m_started = false;
};
