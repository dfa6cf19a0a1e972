#pragma once
// Fixture for tests that play the game from its boot scene as a player does:
// a 1280 x 720 screen, frames until a scene is active, and pointer taps on
// buttons through the event system.

#include "GameTest.h"

#include "Customization/CarDataShop.h"
#include "Customization/VEKO_CustomizationLoadout.h"
#include "MissionsManagement.h"

#include "Manager/VEKO_SceneManager.h"

#include "platform/render/Screen.h"
#include "platform/scene/Scenes.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

#include <string>

namespace game_test {

class MenuRoadTest : public GameTest {
protected:
    static constexpr float kFrame = 1.0f / 60.0f; // s

    void SetUp() override {
        GameTest::SetUp();
        platform::Screen::setSize(1280, 720);
    }
    void TearDown() override {
        platform::Screen::reset();
        GameTest::TearDown();
    }

    // Frames until the named scene is active; false (with the log) after limit frames.
    bool RunUntilScene(const std::string& name, int limit = 600) {
        for (int i = 0; i < limit && platform::Scenes::activeName() != name; ++i) runtime->tick(kFrame);
        if (platform::Scenes::activeName() == name) return true;
        for (const platform::LogEntry& e : log.entries()) ADD_FAILURE() << e.message;
        return false;
    }
    platform::Object* Find(const std::string& name) {
        platform::Object* found = runtime->findByName(name, false);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A press and release at the centre of the button, then one frame.
    void Tap(platform::Object* target) {
        ASSERT_NE(target, nullptr);
        auto* rect = target->getComponent<platform::ui::RectTransform>();
        ASSERT_NE(rect, nullptr) << target->name();
        platform::ui::Canvas::forceUpdateCanvases(); // laid out as the player saw it drawn
        const platform::Rect r = rect->worldRect();
        const platform::Vec2 centre(r.x + r.width / 2, r.y + r.height / 2);
        platform::ui::EventSystem* events = platform::ui::EventSystem::current();
        ASSERT_NE(events, nullptr);
        events->readInputDevices = false;
        events->processPointer(platform::ui::kMousePointerId, centre, true);
        events->processPointer(platform::ui::kMousePointerId, centre, false);
        runtime->tick(kFrame);
    }
    void Tap(const std::string& name) { Tap(Find(name)); }
    // The village as the menu leaves the record: a mission of one mode (or the
    // open world) on a level, three levels in each mode; then its first frame.
    bool LoadVillage(bool mission, MissionsManagement::MissionMode mode, int level = 1) {
        MissionsManagement::MissionsData data;
        data.isMission = mission;
        data.selectedMode = mode;
        data.selectedLevel = level;
        MissionsManagement::MapData map;
        for (int i = 0; i < MissionsManagement::kModeCount; ++i)
            map.modes.push_back(MissionsManagement::ModeData{std::vector<MissionsManagement::LevelData>(3)});
        data.maps.push_back(map);
        platform::KeyValueStore::current().setString(MissionsManagement::SAVE_KEY, MissionsManagement::ToJson(data));
        if (!platform::Scenes::loadImmediate("Village")) return false;
        runtime->tick(kFrame);
        return true;
    }
    // The free-roam village with the player's car bought, selected and of that loadout;
    // its first frame. The active player car, or none (a failure).
    VEKO_CarController* VillageWithOwnCar(const std::string& car, const VEKO_CustomizationLoadout& loadout) {
        platform::KeyValueStore& store = platform::KeyValueStore::current();
        store.setString(car, loadout.ToJson());
        CarDataShopWrapper cars;
        cars.inventory.push_back({car, true});
        store.setString("AllCarsData", cars.ToJson());
        store.setString("SelectedVehicleName", car);
        if (!LoadVillage(false, MissionsManagement::MissionMode::Parking)) return nullptr;
        runtime->tick(kFrame);
        return VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    }
    bool Shown(const std::string& name) {
        platform::Object* o = runtime->findByName(name, true);
        return o && o->activeInHierarchy();
    }
};

} // namespace game_test
