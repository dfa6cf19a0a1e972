#pragma once
// Fixture and car builder for the framework tests. Cars are assembled
// inactive and switched on at the end, as instantiating a template does, so
// the car's creation step registers its modules before they start.

#include "TestRuntime.h"

#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

#include <string>

namespace framework_test {

// Fresh runtime, the game's own data and fresh settings copies per test.
class FrameworkTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        VEKO_RuntimeSettings::Clear();
        VEKO_SceneManager::multithreadingSupported = false; // a driving scene's probe sets it
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        VEKO_RuntimeSettings::Clear();
        VEKO_SceneManager::multithreadingSupported = false;
        platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR); // a test may have pointed it elsewhere
    }

    platform::Object* child(platform::Object& parent, const std::string& name, const platform::Vec3& local = {}) {
        platform::Object* object = runtime->createObject(name);
        object->setParent(&parent, false);
        object->setLocalPosition(local);
        return object;
    }

    // An inactive car root with its body (no gravity) and controller.
    VEKO_CarController* carRoot(const std::string& name = "Car") {
        platform::Object* root = runtime->createObject(name);
        root->setActive(false);
        root->addComponent<platform::Rigidbody>()->setUseGravity(false);
        VEKO_CarController* car = root->addComponent<VEKO_CarController>();
        car->ineffectiveBehavior = true; // presets only where a test asks for them
        return car;
    }

    // A wheel module on its own object, with a physics wheel when asked.
    VEKO_WheelCollider* wheel(platform::Object& axle, const std::string& name, const platform::Vec3& local,
                              bool physics = false, float radius = 0.3f) {
        platform::Object* object = child(axle, name, local);
        if (physics) object->addComponent<platform::WheelCollider>()->radius = radius;
        VEKO_WheelCollider* w = object->addComponent<VEKO_WheelCollider>();
        w->wheelModel = child(*object, name + "_Model");
        return w;
    }

    // An axle under the container with both wheels at local z.
    VEKO_Axle* axle(platform::Object& container, const std::string& name, float z, bool physics = false) {
        platform::Object* object = child(container, name);
        VEKO_Axle* a = object->addComponent<VEKO_Axle>();
        a->leftWheelCollider = wheel(*object, name + "_L", {-0.75f, 0.0f, z}, physics);
        a->rightWheelCollider = wheel(*object, name + "_R", {0.75f, 0.0f, z}, physics);
        return a;
    }
};

} // namespace framework_test
