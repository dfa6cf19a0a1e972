#pragma once
// A scripted player car (controller switched off, kinematic body: tests set
// speed, RPM and gear) with a customiser, on an in-memory store, and a HUD
// canvas with every label, lamp and bar of the driving HUD.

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

#include <optional>
#include <string>

namespace game_test {

// What a test car's loadout starts with.
struct Loadout {
    float odometer = 0.0f; // km
    int siren = -1;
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

    // A scripted player car whose customiser holds the loadout; without one, the customiser is removed.
    VEKO_CarController* spawnCar(const platform::Vec3& at, const char* name,
                                 std::optional<Loadout> loadout = Loadout{}) {
        VEKO_CarController* c = VEKO::SpawnVKO(platform::Resources::loadTemplate(name), at,
                                               platform::Quat::identity(), true, true, false);
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        VEKO_Customizer* customizer = c->Customizer();
        EXPECT_NE(customizer, nullptr) << "the authored cars carry a customiser";
        if (customizer && loadout) {
            customizer->GetLoadout().odometer = loadout->odometer;
            customizer->GetLoadout().siren = loadout->siren;
            customizer->Save(); // the HUD reads the stored loadout when it follows the car
        } else if (customizer) {
            runtime->destroyImmediate(&customizer->object());
        }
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

    // The HUD with every read-out.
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
};

} // namespace game_test
