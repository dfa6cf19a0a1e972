// The village's minimap drawn frame after frame keeps its picture, or only
// its opaque layer, while what it shows is still: every picture it shows is
// the one a renderer drawing it afresh makes of the same moment.

#include "GameTest.h"

#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Object.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/scene/Scenes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace platform;

constexpr int kWidth = 320;  // pixels
constexpr int kHeight = 180; // pixels

class VillageMinimapPictureTest : public game_test::GameTest {
protected:
    void TearDown() override {
        QualitySettings::reset();
        GameTest::TearDown();
    }
};

TEST_F(VillageMinimapPictureTest, AKeptMinimapPictureIsTheOneDrawnAfresh) {
    QualitySettings::reset();
    ASSERT_TRUE(Scenes::loadImmediate("Village"));
    VEKO_SceneManager* manager = VEKO_SceneManager::Existing();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(runUntil([&] { return manager->activePlayerVehicle.get() != nullptr; }, 5.0f));
    for (int i = 0; i < 100; ++i) runtime->tick(0.02f); // the car at rest, its engine running
    // Held still: at rest its pose still moves by float noise, which flips
    // the coplanar road markings' depth test from one picture to the next.
    VEKO_CarController* car = manager->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    auto* body = car->object().getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    body->setKinematic(true);
    Object* minimap = runtime->findByName("MinimapCamera", true);
    ASSERT_NE(minimap, nullptr);
    Camera* camera = minimap->getComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->targetTexture(), nullptr);

    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    SceneRenderer running; // draws every frame, keeping what it can
    ASSERT_TRUE(running.init());
    int reused = 0, compared = 0;
    for (int i = 0; i < 24; ++i) {
        runtime->tick(1.0f / 60.0f);
        running.render(*runtime, *context);
        reused += running.stats().picturesKept + running.stats().layersKept;
        if (!camera->enabled()) continue; // drew nothing new this frame
        SceneRenderer fresh;
        ASSERT_TRUE(fresh.init());
        fresh.render(*runtime, *context);
        const Image kept = running.readRenderTexture(*camera->targetTexture());
        const Image drawn = fresh.readRenderTexture(*camera->targetTexture());
        ASSERT_FALSE(kept.rgba.empty());
        ASSERT_EQ(kept.rgba.size(), drawn.rgba.size());
        int off = 0;
        for (size_t p = 0; p < kept.rgba.size(); ++p) off += std::abs(kept.rgba[p] - drawn.rgba[p]) > 2 ? 1 : 0;
        EXPECT_EQ(off, 0) << "frame " << i;
        ++compared;
    }
    EXPECT_GE(compared, 5);
    EXPECT_GT(reused, 0) << "the minimap held still was drawn in full every time";
}

} // namespace
