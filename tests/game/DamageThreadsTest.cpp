// The damage passes and the record on real worker threads (run under the
// thread sanitizer too): each pass works on its own copies, so the main
// thread may keep hitting the car while a pass runs, and a car destroyed
// with a pass under way is never touched by it.

#include "DamageTestSupport.h"

#include "Others/VEKO_DamageData.h"

#include <chrono>
#include <thread>

namespace {

using damage_test::DamageTest;
using platform::Vec3;

constexpr float kUnit = 7500.0f;

class DamageThreadsTest : public DamageTest {
protected:
    void SetUp() override {
        DamageTest::SetUp();
        platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Threads);
        VEKO_SceneManager::multithreadingSupported = true;
    }
    // Frames until the condition holds (workers get a moment between frames).
    bool settle(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            frames(1);
        }
        return done();
    }
};

TEST_F(DamageThreadsTest, HitsDuringPassesEndWhereInlinePassesEnd) {
    const Vec3 hits[] = {Vec3(0, 0.5f, 2.0f), Vec3(0.7f, 0.4f, 2.0f), Vec3(-1.0f, 0.5f, 1.0f), Vec3(0, 0.9f, -2.0f)};
    // Inline first, on its own car.
    VEKO_SceneManager::multithreadingSupported = false;
    built("Inline");
    for (const Vec3& p : hits) {
        hit(kUnit * 4, p);
        frames(1);
    }
    const std::vector<Vec3> expected = bodyVerts();
    car->object().setActive(false);

    VEKO_SceneManager::multithreadingSupported = true;
    built("Threads");
    for (const Vec3& p : hits) {
        hit(kUnit * 4, p); // while the previous pass may still run
        frames(1);
    }
    ASSERT_TRUE(settle([&] { return bodyVerts() == damage->damagedMeshData[0].meshVerts; }));
    EXPECT_EQ(bodyVerts(), expected);

    damage->repairNow = true;
    ASSERT_TRUE(settle([&] { return damage->repaired && !damage->repairNow; }));
    ASSERT_TRUE(settle([&] { return bodyVerts() == damage->originalMeshData[0].meshVerts; }));
}

TEST_F(DamageThreadsTest, SaveAndLoadOnWorkersRoundTrip) {
    built();
    hit(kUnit * 5, Vec3(0, 0.5f, 2.0f));
    ASSERT_TRUE(settle([&] { return damage->deformed && bodyVerts() == damage->damagedMeshData[0].meshVerts; }));
    const std::vector<Vec3> dented = bodyVerts();
    damage->Save();
    ASSERT_TRUE(settle([] { return platform::KeyValueStore::current().hasKey("Car_DamageData"); }));
    runtime->destroyImmediate(&car->object());

    built();
    damage->Load();
    ASSERT_TRUE(settle([&] { return bodyVerts() == dented; }));
}

TEST_F(DamageThreadsTest, ACarDestroyedDuringAPassIsLeftAlone) {
    for (int round = 0; round < 20; ++round) {
        built();
        hit(kUnit * 5, Vec3(0, 0.5f, 2.0f));
        damage->ApplyBackground();
        damage->Save();
        damage->Load();
        runtime->destroyImmediate(&car->object());
        frames(2);
    }
    // The workers' last continuations find nothing to write to.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frames(1);
    }
    SUCCEED();
}

} // namespace
