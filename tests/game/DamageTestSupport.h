#pragma once
// A small deformable car for the damage tests: a body mesh (a 2 × 1 × 4 m
// box split into 10 × 10 quads per face, centred 0.5 m up), four physics
// wheels and the damage module; background passes run inline, and the
// store is an in-memory one.

#include "FrameworkTestSupport.h"

#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_Damage.h"

#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"

#include <vector>

namespace damage_test {

class DamageTest : public framework_test::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        platform::KeyValueStore::setCurrent(platform::KeyValueStore::openMemory());
        platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Inline);
        VEKO_SceneManager::multithreadingSupported = false;
    }
    void TearDown() override {
        FrameworkTest::TearDown();
        platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Threads);
        VEKO_SceneManager::multithreadingSupported = false;
        platform::KeyValueStore::setCurrent(platform::KeyValueStore::openMemory());
    }

    // The car, inactive until start() so tests can add to it.
    VEKO_CarController* build(const std::string& name = "Car") {
        car = carRoot(name);
        platform::Object& root = car->object();
        bodyObject = child(root, "Body", {0, 0.5f, 0});
        bodyFilter = bodyObject->addComponent<platform::MeshFilter>();
        bodyFilter->setMesh(platform::Mesh::subdividedBox(platform::Vec3(2, 1, 4), 10));
        bodyObject->addComponent<platform::MeshRenderer>();
        platform::Object* container = child(root, "Axles");
        container->addComponent<VEKO_Axles>();
        axle(*container, "Front", 1.4f, true);
        axle(*container, "Rear", -1.4f, true);
        damage = child(root, "Damage")->addComponent<VEKO_Damage>();
        return car;
    }
    void start() {
        car->object().setActive(true);
        frames(1);
    }
    VEKO_CarController* built(const std::string& name = "Car") {
        build(name);
        start();
        return car;
    }

    const std::vector<platform::Vec3>& bodyVerts() const { return bodyFilter->sharedMesh()->vertices(); }
    // Index of the body vertex nearest to a mesh-local point.
    size_t vertexAt(const platform::Vec3& local) const {
        size_t best = 0;
        for (size_t i = 0; i < bodyVerts().size(); ++i)
            if ((bodyVerts()[i] - local).sqrMagnitude() < (bodyVerts()[best] - local).sqrMagnitude()) best = i;
        return best;
    }
    // A hit of the given total impulse (N·s) at a world point.
    void hit(float impulse, const platform::Vec3& world) { damage->OnCollision(impulse, world, 0); }

    VEKO_CarController* car = nullptr;
    VEKO_Damage* damage = nullptr;
    platform::Object* bodyObject = nullptr;
    platform::MeshFilter* bodyFilter = nullptr;
};

} // namespace damage_test
