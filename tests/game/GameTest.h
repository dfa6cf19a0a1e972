#pragma once
// Fixture for game tests that run whole scenes: a fresh runtime on the
// game's own data, an in-memory per-user store, background tasks run inline,
// and every process-wide piece of game state (settings copies, static
// events, the input system) back to its start before and after each test.

#include "TestRuntime.h"

#include "Data Assets/VEKO_InputActions.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Event/VEKO_Events.h"
#include "Google/StartAdMob.h"
#include "Inputs/VEKO_InputManager.h"
#include "Manager/VEKO_SceneManager.h"

#include "platform/ads/AdKit.h"
#include "platform/audio/AudioListener.h"
#include "platform/data/Resources.h"
#include "platform/input/InputSystem.h"
#include "platform/localization/Localization.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/render/QualitySettings.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"
#include "platform/window/SystemBrowser.h"

#include <functional>
#include <string>
#include <vector>

class VEKO_CarController;

namespace game_test {

// Names of the car templates the garage lists, for tests run on every authored car.
std::vector<std::string> AuthoredCarNames();

// A part of a car's body by its path below the body ("Body", "Doors/DoorL"),
// wherever the body sits: the body lean moves it under its tilt root.
platform::Object* BodyPart(platform::Object& car, const std::string& path);

class GameTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        resetGameState();
        platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Inline);
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Threads);
        resetGameState();
    }

    // A flat 400 m asphalt ground with its top at y = 0.
    void ground() {
        platform::Object* g = runtime->createObject("Ground");
        g->setPosition(platform::Vec3(0, -0.5f, 0));
        auto* box = g->addComponent<platform::BoxCollider>();
        box->size = platform::Vec3(400, 1, 400);
        box->setSharedMaterial(platform::Resources::load<platform::PhysicsMaterial>("Asphalt"));
    }

    // ground() and the named car template on it at (0, 0.6, 0), not the player's; none when it cannot be made.
    VEKO_CarController* carOnGround(const std::string& templateName = "CityHatch");
    // 20 ms frames until the condition holds or the time runs out; true when it held.
    bool runUntil(const std::function<bool()>& done, float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.02f) {
            if (done()) return true;
            runtime->tick(0.02f);
        }
        return done();
    }

private:
    static void resetGameState() {
        platform::KeyValueStore::setCurrent(platform::KeyValueStore::openMemory());
        platform::InputSystem::instance().reset();
        VEKO_InputManager::ResetEvents();
        VEKO_Events::ResetAll();
        VEKO_RuntimeSettings::Clear();
        VEKO_InputActions::instance = nullptr;
        platform::AudioListener::setPaused(false); // a level end pauses all audio
        VEKO_SceneManager::multithreadingSupported = false; // a driving scene's probe sets it
        platform::AudioListener::setVolume(1.0f);  // the menu's volume setting
        platform::ads::AdKit::setProvider(nullptr);
        StartAdMob::Reset();
        platform::Localization::reset();
        platform::QualitySettings::reset(); // the settings screens change the current values
        platform::SystemBrowser::setOpener(nullptr);
    }
};

} // namespace game_test
