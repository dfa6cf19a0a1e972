#pragma once
// A scripted player car (controller switched off, kinematic body: tests set
// speed, RPM and gear) with a customiser whose loadout lives in memory, and
// a HUD canvas with every label, lamp and bar of the driving HUD.

#include "GameTest.h"

#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/physics/Rigidbody.h"
#include "platform/render/Screen.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

#include <map>
#include <string>

namespace game_test {

// Loadouts by customiser, standing in for the stored ones.
struct MemoryLoadouts {
    struct Loadout {
        float odometer = 0.0f; // km
        int siren = -1;
        int saves = 0;
        std::string saveFileName;
    };
    std::map<const VEKO_Customizer*, Loadout> byCustomizer;

    VEKO_LoadoutAccess access() {
        VEKO_LoadoutAccess a;
        a.load = [this](VEKO_Customizer& c, const std::string& name) {
            auto it = byCustomizer.find(&c);
            if (it == byCustomizer.end()) return false;
            it->second.saveFileName = name;
            return true;
        };
        a.readOdometer = [this](VEKO_Customizer& c, float& km) {
            auto it = byCustomizer.find(&c);
            if (it == byCustomizer.end()) return false;
            km = it->second.odometer;
            return true;
        };
        a.writeOdometer = [this](VEKO_Customizer& c, float km) {
            auto it = byCustomizer.find(&c);
            if (it == byCustomizer.end()) return false;
            it->second.odometer = km;
            ++it->second.saves;
            platform::KeyValueStore::current().setFloat("odometer:" + it->second.saveFileName, km);
            return true;
        };
        a.siren = [this](VEKO_Customizer& c) {
            auto it = byCustomizer.find(&c);
            return it == byCustomizer.end() ? -1 : it->second.siren;
        };
        return a;
    }
};

class HUDTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::Screen::setSize(800, 600);
        ground();
        VEKO_SceneManager::Instance();
        car = spawnCar(platform::Vec3(0, 0.5f, 0), "CityHatch");
    }
    void TearDown() override {
        platform::Screen::reset();
        GameTest::TearDown();
    }

    // A scripted player car with a customiser (and its stored loadout when given).
    VEKO_CarController* spawnCar(const platform::Vec3& at, const char* name,
                                 const MemoryLoadouts::Loadout* stored = nullptr) {
        VEKO_CarController* c = VEKO::SpawnVKO(platform::Resources::loadTemplate(name), at,
                                               platform::Quat::identity(), true, true, false);
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        platform::Object* holder = runtime->activeScene().createObject("Customizer", &c->object());
        const VEKO_Customizer* customizer = holder->addComponent<VEKO_Customizer>();
        if (stored) loadouts.byCustomizer[customizer] = *stored;
        frames(2);
        c->Rigid()->setKinematic(true);
        c->setEnabled(false);
        return c;
    }

    VEKO_Customizer* customizerOf(VEKO_CarController* c) { return c->Customizer(); }

    platform::Object* element(platform::Object* parent, const std::string& name) {
        platform::Object* o = runtime->activeScene().createObject(name, parent);
        o->addComponent<platform::ui::RectTransform>();
        return o;
    }
    template <class T>
    T* widget(platform::Object* parent, const std::string& name) {
        return element(parent, name)->addComponent<T>();
    }

    // The HUD with every read-out; the loadouts stand in for the stored ones.
    VEKO_UIManager* makeHUD() {
        platform::Object* root = runtime->createObject("HUD");
        root->addComponent<platform::ui::Canvas>();
        root->addComponent<platform::ui::RectTransform>();
        hudRoot = root;
        root->setActive(false); // fields first, then the life cycle
        hud = root->addComponent<VEKO_UIManager>();
        hud->speedText = widget<platform::ui::Text>(root, "Speed");
        hud->speedUnitText = widget<platform::ui::Text>(root, "Unit");
        hud->odometerText = widget<platform::ui::Text>(root, "Odometer");
        hud->RPMText = widget<platform::ui::Text>(root, "RPM");
        hud->gearText = widget<platform::ui::Text>(root, "Gear");
        hud->NOS = widget<platform::ui::Image>(root, "NOS");
        hud->gas = widget<platform::ui::Image>(root, "Gas");
        hud->leftON = widget<platform::ui::Image>(root, "Left");
        hud->rightON = widget<platform::ui::Image>(root, "Right");
        hud->hazard = widget<platform::ui::Image>(root, "Hazard");
        hud->speedometer.needle = element(root, "Needle");
        hud->loadout = loadouts.access();
        root->setActive(true);
        return hud;
    }

    // Frames of 20 ms with the car held at a scripted state.
    void hold(float kmh, float rpm, int count, float frameSeconds = 0.02f) {
        for (int i = 0; i < count; ++i) {
            car->speed = kmh;
            car->engineRPM = rpm;
            frames(1, frameSeconds);
        }
    }

    VEKO_CarController* car = nullptr;
    VEKO_UIManager* hud = nullptr;
    platform::Object* hudRoot = nullptr;
    MemoryLoadouts loadouts;
};

} // namespace game_test
