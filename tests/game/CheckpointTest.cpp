// The checkpoint level: segment scores and the level mean, the course order,
// counter texts, slider colours, the fade of a reached circle, the finish and
// the time-over failure, with a stand-in for the end panels.

#include "GameTest.h"
#include "LevelEndPanelStub.h"

#include "Levels/Checkpoint/CheckpointCircle.h"
#include "Levels/Checkpoint/CheckpointFinish.h"
#include "Levels/Checkpoint/CheckpointLevel.h"
#include "Levels/Checkpoint/CheckpointManager.h"
#include "Levels/LevelCoins.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <memory>

using namespace platform;

namespace {

constexpr int kCarLayer = 8;

// The score depends on t / L with inclusive limits: up to a quarter gives 3 (1.25 of 5), up to
// half gives 2, up to three quarters gives 1, and beyond that 0. An allowance of zero or less
// scores 0, which also avoids the division.
TEST(CheckpointScoreTest, SegmentScoresByShareOfTheAllowance) {
    struct Case {
        float t, L;
        int score;
    };
    for (const Case c : {Case{0.0f, 5, 3}, Case{1.25f, 5, 3}, Case{1.26f, 5, 2}, Case{2.5f, 5, 2}, Case{3.75f, 5, 1},
                         Case{3.76f, 5, 0}, Case{9.0f, 5, 0}, Case{1.0f, 0, 0}, Case{1.0f, -1, 0}})
        EXPECT_EQ(CheckpointManager::SegmentScore(c.t, c.L), c.score) << c.t << " of " << c.L;
}

TEST(CheckpointScoreTest, LevelMeanRoundsHalfToEven) {
    // No segments gives 0 instead of a division by zero.
    EXPECT_EQ(CheckpointManager::MeanScore({}), 0);
    EXPECT_EQ(CheckpointManager::MeanScore({3, 2}), 2); // 2.5
    EXPECT_EQ(CheckpointManager::MeanScore({2, 1}), 2); // 1.5
    // 8 / 3 is about 2.67, which is no tie, so it rounds up in the ordinary way.
    EXPECT_EQ(CheckpointManager::MeanScore({3, 3, 2}), 3);
    EXPECT_EQ(CheckpointManager::MeanScore({1, 0}), 0); // 0.5
    struct Case {
        int score, stars, bonus;
    };
    // Every row of the table: a mean of 1 is one star and no bonus, like 0.
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{2, 2, 100}, Case{3, 3, 200}}) {
        EXPECT_EQ(CheckpointFinish::StarsForScore(c.score), c.stars) << c.score;
        EXPECT_EQ(LevelCoins::StarBonus(CheckpointFinish::StarsForScore(c.score)), c.bonus) << c.score;
    }
}

// Two straight blends meet at half the time left. 0.75 lies midway between yellow at 0.5 and green
// at 1, hence the factor 0.5, and 0.25 lies midway between red and yellow.
TEST(CheckpointScoreTest, SliderFadesGreenYellowRed) {
    EXPECT_EQ(CheckpointManager::SliderColor(1.0f), CheckpointManager::kGreen);
    EXPECT_EQ(CheckpointManager::SliderColor(0.5f), CheckpointManager::kYellow);
    EXPECT_EQ(CheckpointManager::SliderColor(0.0f), CheckpointManager::kRed);
    EXPECT_EQ(CheckpointManager::SliderColor(0.75f), Color::lerp(CheckpointManager::kYellow, CheckpointManager::kGreen, 0.5f));
    EXPECT_EQ(CheckpointManager::SliderColor(0.25f), Color::lerp(CheckpointManager::kRed, CheckpointManager::kYellow, 0.5f));
}

class CheckpointTest : public game_test::GameTest {
protected:
    // A course of four children (three circles and the finish), the first circle with a renderer.
    void Scene(bool withPanel = true) {
        if (withPanel) panel = runtime->createObject("SingleplayerManager")->addComponent<LevelEndPanelStub>();
        Object* course = runtime->createObject("Course");
        course->setTag(CheckpointLevel::kCourseTag);
        // The order of creation is the order of the course: indexes 0 to 2 are circles and 3 is
        // the finish, which gets its component further down, once the manager exists.
        for (int i = 0; i < 4; ++i) {
            Object* child = runtime->createObject(i < 3 ? "Circle" : "Finish");
            child->setParent(course, false);
            if (i < 3) child->addComponent<CheckpointCircle>()->vehicleLayer = Layers::maskOf(kCarLayer);
            children.push_back(child);
        }
        // Only the first circle gets a renderer below it. The other two have nothing to fade,
        // which the test of the fade relies on.
        Object* ring = runtime->createObject("Ring");
        ring->setParent(children[0], false);
        // The renderer is handed a plain pointer, so the fixture keeps ownership of the material
        // for as long as the scene is used.
        material = std::make_unique<Material>();
        ring->addComponent<MeshRenderer>()->setSharedMaterials({material.get()});
        ringRenderer = ring->getComponent<MeshRenderer>();

        Object* managerObject = runtime->createObject("CheckpointManager");
        manager = managerObject->addComponent<CheckpointManager>();
        Object* sliderObject = runtime->createObject("Slider");
        sliderObject->addComponent<ui::RectTransform>();
        slider = sliderObject->addComponent<ui::Slider>();
        Object* fill = runtime->createObject("Fill");
        fill->setParent(sliderObject, false);
        slider->fillRect = fill->addComponent<ui::RectTransform>();
        fillImage = fill->addComponent<ui::Image>();
        manager->sliderTime = slider;
        manager->numberOfCheckpoint = runtime->createObject("Passed")->addComponent<ui::Text>();
        manager->allCheckpoint = runtime->createObject("All")->addComponent<ui::Text>();

        Object* levelObject = runtime->createObject("Level1");
        // The level is kept inactive until its manager is assigned, so it already has the
        // reference when it is switched on.
        levelObject->setActive(false);
        level = levelObject->addComponent<CheckpointLevel>();
        level->checkpointManager = manager;
        levelObject->setActive(true);

        finish = children[3]->addComponent<CheckpointFinish>();
        finish->checkpointManager = manager;
        finish->vehicleLayer = Layers::maskOf(kCarLayer);
        car = runtime->createObject("Car");
        car->setLayer(kCarLayer);
        carCollider = car->addComponent<BoxCollider>();
        // One frame of zero length lets the components start without using up any of the first
        // segment's time.
        frames(1, 0.0f);
    }
    // Calls the trigger handler directly, without physics or a moving car, so a test can reach
    // checkpoints in any order, even one whose object is inactive.
    void Reach(int i) {
        if (i == 3)
            static_cast<Component*>(finish)->onTriggerEnter(*carCollider);
        else
            static_cast<Component*>(children[i]->getComponent<CheckpointCircle>())->onTriggerEnter(*carCollider);
    }
    std::string Passed() const { return manager->numberOfCheckpoint.get()->text; }

    // Stays null after Scene(false), so tests without a panel must not read it.
    LevelEndPanelStub* panel = nullptr;
    std::vector<Object*> children;
    std::unique_ptr<Material> material;
    MeshRenderer* ringRenderer = nullptr;
    CheckpointManager* manager = nullptr;
    CheckpointLevel* level = nullptr;
    CheckpointFinish* finish = nullptr;
    ui::Slider* slider = nullptr;
    ui::Image* fillImage = nullptr;
    Object* car = nullptr;
    Collider* carCollider = nullptr;
};

TEST_F(CheckpointTest, CourseInOrderCountsCirclesAndTheFinishEndsWithTheMeanStars) {
    Scene();
    EXPECT_EQ(Passed(), "0");
    // The total is 4 and not 3 because the finish counts as a checkpoint.
    EXPECT_EQ(manager->allCheckpoint.get()->text, "/4");
    EXPECT_TRUE(children[0]->activeSelf());
    EXPECT_FALSE(children[1]->activeSelf());
    EXPECT_EQ(fillImage->color, CheckpointManager::kGreen);

    Reach(1); // out of order: ignored
    EXPECT_EQ(level->currentCheckpointIndex, 0);
    frames(10, 0.1f); // 1 s: score 3
    Reach(0);
    EXPECT_EQ(Passed(), "1");
    EXPECT_TRUE(children[1]->activeSelf());
    // Reaching a circle refills the slider to the full 5 s, so each segment is timed on its own.
    EXPECT_FLOAT_EQ(slider->value(), 5.0f);
    frames(20, 0.1f); // 2 s: score 2
    Reach(1);
    frames(20, 0.1f);
    Reach(2);
    EXPECT_EQ(Passed(), "3");
    EXPECT_TRUE(children[3]->activeSelf());
    Reach(2); // the finish is not a circle
    EXPECT_EQ(Passed(), "3");
    frames(35, 0.1f); // 3.5 s: score 1
    Reach(3);
    // The segments took 1, 2, 2 and 3.5 s of 5, which are shares of 0.2, 0.4, 0.4 and 0.7. The
    // scores add up to 8, and 8 / 4 gives exactly 2.
    EXPECT_EQ(manager->checkpointScores, (std::vector<int>{3, 2, 2, 1}));
    EXPECT_FALSE(manager->IsTimeRunning());
    EXPECT_EQ(panel->finishes, 1);
    EXPECT_EQ(panel->stars, 2); // mean 2.0
    EXPECT_EQ(panel->income, 500);
    EXPECT_EQ(panel->bonus, 100);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Entering the finish again must not show the panel, and so pay, a second time.
    Reach(3);
    EXPECT_EQ(panel->finishes, 1);
}

TEST_F(CheckpointTest, ReachedCircleFadesOutOverAFewFramesOrAtOnceWithoutRenderers) {
    Scene();
    Reach(0);
    // The fade is pinned only loosely: it must be under way after 0.08 s and done by 0.18 s, nine
    // frames in all, so its exact length can change between those bounds.
    frames(4, 0.02f); // 0.08 s
    const float alpha = ringRenderer->materialAt(0)->color().a;
    EXPECT_GT(alpha, 0.0f);
    EXPECT_LT(alpha, 1.0f);
    EXPECT_TRUE(children[0]->activeSelf());
    frames(5, 0.02f);
    EXPECT_FALSE(children[0]->activeSelf());
    Reach(1); // no renderers: off at once
    EXPECT_FALSE(children[1]->activeSelf());
}

TEST_F(CheckpointTest, SliderTurnsRedAndTimeOverFailsOnceAndBlocksTheFinish) {
    Scene();
    frames(38, 0.1f); // 3.8 s of 5: below a quarter left
    const Color late = fillImage->color;
    // About 1.2 s are left, a share of 0.24, so the colour is almost halfway from red to yellow.
    // The expected value is computed from the slider, which also checks that fill and slider
    // agree.
    EXPECT_EQ(late, CheckpointManager::SliderColor(slider->value() / 5.0f));
    EXPECT_LT(late.g, CheckpointManager::kYellow.g);
    // This brings the total to 5.1 s, just past the allowance. The failure must be reported once,
    // even if frames go on after the time has run out.
    frames(13, 0.1f);
    EXPECT_EQ(panel->failures, 1);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    EXPECT_EQ(fillImage->color, CheckpointManager::kRed);
    EXPECT_TRUE(manager->HasFailed());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Coasting into the finish during the way home pays nothing.
    Reach(3);
    EXPECT_EQ(panel->finishes, 0);
    EXPECT_FALSE(finish->finishTriggered);
}

TEST_F(CheckpointTest, FinishWithoutCarOrControllerNeitherCrashesNorPauses) {
    // No end panel exists in this scene, and the finish has no car controller to stop.
    Scene(false);
    EXPECT_EQ(finish->carController.get(), nullptr);
    for (int i = 0; i < 3; ++i) Reach(i);
    Reach(3);
    EXPECT_TRUE(finish->finishTriggered);
    // The finish still closes its own segment, so there are four scores, although no panel
    // received them.
    EXPECT_EQ(manager->checkpointScores.size(), 4u);
    EXPECT_EQ(Time::timeScale(), 1.0f); // nothing shown, so the game stays unpaused
}

} // namespace
