/*
 * Measures how AI cars drive a closed waypoint loop and can run a whole scene for that purpose.
 * RunHeadlessLaps attaches one recorder per car, ticks the runtime and prints a JSON line for
 * each. A recorder builds its line in onStart, so loop has to be set before then; each physics
 * step projects the car onto that line and adds up progress, time and distance.
 */
#include "AI/VEKO_AIRaceStats.h"

#include "AI/VEKO_AI.h"
#include "AI/VEKO_AIWaypointsContainer.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

float flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

double rounded(float value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(static_cast<double>(value) * scale) / scale;
}

} // namespace

// Rounds down, so a car that has rolled back behind its starting point is at lap -1, not 0.
int VEKO_AIRaceStats::laps() const {
    return m_length > 0.0f ? static_cast<int>(std::floor(progress / m_length)) : 0;
}

// Metres per second times 3.6 is km/h: 500 m in 20 s gives 90.
float VEKO_AIRaceStats::averageSpeed() const { return seconds > 0.0f ? distance / seconds * 3.6f : 0.0f; }

// Repeats the first point at the end to close the loop and stores the ground distance up to each
// point: a square with 10 m sides gives 0, 10, 20, 30, 40. Fewer than two points leave m_length at
// 0, which turns onPhysicsStep off.
void VEKO_AIRaceStats::BuildLine() {
    m_line.clear();
    m_arc.clear();
    m_length = 0.0f;
    if (const VEKO_AIWaypointsContainer* c = loop.get()) m_line = c->Positions();
    if (m_line.size() < 2) return;
    m_line.push_back(m_line.front());
    m_arc.push_back(0.0f);
    for (size_t i = 1; i < m_line.size(); ++i) m_arc.push_back(m_arc.back() + flat(m_line[i - 1], m_line[i]));
    m_length = m_arc.back();
}

// Height is ignored. Where two segments are equally near, the earlier one wins; without segments
// lateral stays infinite.
float VEKO_AIRaceStats::Project(const Vec3& p, float& lateral) const {
    lateral = math::INF;
    float best = 0.0f;
    for (size_t i = 0; i + 1 < m_line.size(); ++i) {
        const float ax = m_line[i].x, az = m_line[i].z;
        const float dx = m_line[i + 1].x - ax, dz = m_line[i + 1].z - az;
        const float len2 = dx * dx + dz * dz;
        const float t = len2 > 1e-9f ? math::clamp01(((p.x - ax) * dx + (p.z - az) * dz) / len2) : 0.0f;
        const float d = std::hypot(p.x - (ax + dx * t), p.z - (az + dz * t));
        if (d < lateral) {
            lateral = d;
            best = m_arc[i] + t * (m_arc[i + 1] - m_arc[i]);
        }
    }
    return best;
}

float VEKO_AIRaceStats::DistanceToLoop(const Vec3& p) const {
    float lateral = math::INF;
    Project(p, lateral);
    return lateral;
}

void VEKO_AIRaceStats::onStart() { BuildLine(); }

void VEKO_AIRaceStats::onPhysicsStep() {
    if (m_length <= 0.0f) return;
    const float dt = Time::fixedDeltaTime();
    const Vec3 p = object().position();
    float lateral = 0.0f;
    const float arc = Project(p, lateral);
    // The first step only sets the reference, so the starting position on the loop does not count
    // as progress.
    if (!m_started) {
        m_started = true;
        m_lastArc = arc;
        return;
    }
    float delta = arc - m_lastArc;
    // Undoes the jump at the closing point: on a 100 m loop, going from 98 to 3 gives -95,
    // corrected to +5. This assumes less than half a loop per step.
    if (delta > m_length * 0.5f) delta -= m_length;
    if (delta < -m_length * 0.5f) delta += m_length;
    progress += delta;
    m_lastArc = arc;
    seconds += dt;
    // Taken from the velocity, not from progress, so weaving and reversing add to the distance as
    // well.
    if (const Rigidbody* body = object().getComponent<Rigidbody>()) distance += body->velocity().magnitude() * dt;
    if (lateral > roadHalfWidth) offRoadSeconds += dt;
}

void VEKO_AIRaceStats::onContactEnter(const Collision& collision) {
    if (collision.object && (Layers::maskOf(collision.object->layer()) & wallLayers)) ++wallContacts;
}

std::string VEKO_AIRaceStats::SummaryJson() const {
    nlohmann::ordered_json json;
    json["car"] = object().name();
    json["laps"] = laps();
    json["average_speed_kmh"] = rounded(averageSpeed(), 1);
    json["off_road_s"] = rounded(offRoadSeconds, 2);
    json["wall_contacts"] = wallContacts;
    json["game_seconds"] = rounded(seconds, 2);
    return json.dump();
}

int VEKO_AIRaceStats::RunHeadlessLaps(int laps, float maxSeconds, float frameSeconds) {
    Runtime& runtime = Runtime::current();
    std::vector<VEKO_AIRaceStats*> cars;
    for (VEKO_AI* ai : runtime.findAllOfType<VEKO_AI>(false)) {
        VEKO_CarController* car = ai->CarController();
        if (!car) continue;
        auto* stats = car->object().addComponent<VEKO_AIRaceStats>();
        if (ai->waypointsContainer.missing())
            ai->waypointsContainer = runtime.findFirstOfType<VEKO_AIWaypointsContainer>(true);
        // Must happen before the ticks below, because BuildLine reads loop only once, in onStart.
        stats->loop = ai->waypointsContainer;
        stats->wallLayers = Layers::maskOf("VEKO_Obstacle");
        cars.push_back(stats);
    }
    if (cars.empty()) {
        Log::error("The scene has no AI car to drive");
        return 1;
    }
    auto done = [&] {
        for (const VEKO_AIRaceStats* s : cars)
            if (s->laps() < laps) return false;
        return true;
    };
    while (!done() && !runtime.quitRequested() && runtime.time().time < maxSeconds) runtime.tick(frameSeconds);
    for (const VEKO_AIRaceStats* s : cars) std::printf("%s\n", s->SummaryJson().c_str());
    if (!done()) Log::error("Not every AI car drove " + std::to_string(laps) + " laps within the time limit");
    // Decided by laps alone: a quit request or the time limit gives 1 unless every car has
    // finished, and the summaries are printed either way.
    return done() ? 0 : 1;
}

PLATFORM_REGISTER_COMPONENT(VEKO_AIRaceStats, Component) {
    t.field("loop", &VEKO_AIRaceStats::loop);
    t.field("roadHalfWidth", &VEKO_AIRaceStats::roadHalfWidth);
    t.field("wallLayers", &VEKO_AIRaceStats::wallLayers);
}
