#pragma once
// Fixture for the AI tests: a flat asphalt ground with its navigation mesh,
// demo cars spawned on it, and AI drivers put on them as data would.

#include "GameTest.h"

#include "AI/VEKO_AI.h"
#include "AI/VEKO_AIDynamicObstacleAvoidance.h"
#include "AI/VEKO_AIWaypointsContainer.h"
#include "AI/VEKO_Waypoint.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/navigation/NavMesh.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace ai_test {

constexpr float kStep = 0.02f; // s, one physics step per frame

class AITest : public game_test::GameTest {
protected:
    // The flat ground and its mesh.
    void navGround() {
        ground();
        ASSERT_TRUE(runtime->activeScene().system<platform::NavMesh>().build({}));
    }
    VEKO_CarController* spawn(const char* name, platform::Vec3 position, float headingDegrees = 0.0f,
                              bool engineRunning = true) {
        const platform::Object* prototype = platform::Resources::loadTemplate(name);
        EXPECT_NE(prototype, nullptr) << name;
        if (!prototype) return nullptr;
        return VEKO::SpawnVKO(prototype, position, platform::Quat::euler(0, headingDegrees, 0), false, true,
                              engineRunning);
    }
    // An AI driver (with obstacle avoidance when asked) on a child of the car.
    // The car ignores behaviour presets from now on, which would put back
    // the steering settings the AI changes; the one a fresh car applies a
    // step after its spawn is let through first.
    VEKO_AI* addAI(VEKO_CarController& car, VEKO_AI::BehaviourType behaviour, bool avoidance = false) {
        car.ineffectiveBehavior = true;
        frames(2, kStep);
        platform::Object* o = runtime->activeScene().createObject("AI", &car.object());
        if (avoidance) {
            auto* a = o->addComponent<VEKO_AIDynamicObstacleAvoidance>();
            a->dynamicObstacleLayers =
                platform::Layers::maskOf("VEKO_Vehicle") | platform::Layers::maskOf("VEKO_Obstacle");
        }
        auto* ai = o->addComponent<VEKO_AI>();
        ai->behaviour = behaviour;
        return ai;
    }
    VEKO_AIWaypointsContainer* loop(std::initializer_list<platform::Vec3> points) {
        platform::Object* c = runtime->createObject("Waypoints");
        int i = 0;
        for (const platform::Vec3& p : points) {
            std::string name = "W";
            name += std::to_string(i++);
            platform::Object* w = runtime->activeScene().createObject(name, c);
            w->setPosition(p);
            w->addComponent<VEKO_Waypoint>();
        }
        return c->addComponent<VEKO_AIWaypointsContainer>();
    }
};

} // namespace ai_test
