/*
 * Ends a checkpoint run when the car enters the finish. CheckpointManager closes the last segment
 * and supplies score and income, the car's engine is killed, and the end panel, if there is one,
 * gets the result before the game pauses.
 */
#include "CheckpointFinish.h"

#include "CheckpointManager.h"
#include "Levels/ILevelEndPanel.h"
#include "Levels/LevelCoins.h"
#include "Levels/LevelPause.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

// Scores below 2 still earn one star, so finishing never gives zero.
int CheckpointFinish::StarsForScore(int score) { return score >= 3 ? 3 : score == 2 ? 2 : 1; }

void CheckpointFinish::onStart() {
    if (VEKO_SceneManager* scene = VEKO_SceneManager::Existing()) carController = scene->activePlayerVehicle;
}

void CheckpointFinish::onTriggerEnter(platform::Collider& other) {
    if (finishTriggered || (vehicleLayer & platform::Layers::maskOf(other.object().layer())) == 0) return;
    CheckpointManager* manager = checkpointManager.get();
    // A level that ran out of time has failed: a car coasting in afterwards is not paid.
    if (manager && manager->HasFailed()) return;
    finishTriggered = true;
    // Must come before GetFinalCheckpointScore below: it adds the last segment's score, without
    // which the mean would leave that segment out.
    if (manager) manager->CheckpointFinish();
    if (VEKO_CarController* car = carController.get()) car->KillEngine();
    ILevelEndPanel* panel = platform::Runtime::current().findFirstOfType<ILevelEndPanel>();
    if (!panel) return; // nothing to show: the game stays unpaused
    // Without a manager the score counts as 0, which gives one star and no income.
    const int stars = StarsForScore(manager ? manager->GetFinalCheckpointScore() : 0);
    panel->ShowLevelFinish(stars, manager ? manager->Income() : 0, LevelCoins::StarBonus(stars));
    LevelPause::Pause();
}

PLATFORM_REGISTER_COMPONENT(CheckpointFinish, platform::Component) {
    t.field("checkpointManager", &CheckpointFinish::checkpointManager);
    t.field("vehicleLayer", &CheckpointFinish::vehicleLayer);
}
