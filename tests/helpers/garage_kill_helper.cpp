// Child process of the garage kill test.
//
// garage_kill_helper <store path>
//   Opens the main menu on the store, sets 10,000 coins, buys the 5,000
//   car, its first engine level and a body colour through the garage, then
//   loads the village with that car. Prints "coins", "car", "engine",
//   "colour" and "village" as each step is done (flushed), then "done", and
//   waits to be killed.

#include "GameHelperMain.h"

#include "Demo/VEKO_CarSelectionExample.h"
#include "SceneManagement.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"
#include "platform/ui/Slider.h"

#include <cstdio>
#include <unistd.h>

namespace {
constexpr float kFrame = 1.0f / 60.0f; // s
constexpr int kFramesBetweenSteps = 20; // the player's pause between taps

void Frames(platform::Runtime& runtime, int count) {
    for (int i = 0; i < count; ++i) runtime.tick(kFrame);
}

void Say(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    if (const int failed = testing_support::startGameHelper(argc, argv)) return failed;
    platform::KeyValueStore& kv = platform::KeyValueStore::current();

    platform::Runtime runtime;
    if (!platform::Scenes::loadImmediate("MainMenu")) return 1;
    runtime.tick(kFrame);
    auto* garage = runtime.findFirstOfType<VEKO_CarSelectionExample>(true);
    auto* menu = runtime.findFirstOfType<SceneManagement>(true);
    if (!garage || !menu) return 1;
    menu->GoToGarage();
    kv.setInt("AllCoins", 10000);
    kv.flush();
    Say("coins");
    garage->OnCarButtonClickedByName("CitySport");
    Frames(runtime, kFramesBetweenSteps);
    garage->BuyCar();
    Say("car");
    Frames(runtime, kFramesBetweenSteps);
    garage->ButtonUpgradeEngine();
    Say("engine");
    Frames(runtime, kFramesBetweenSteps);
    garage->GoToCarColor();
    garage->hueSlider->setValue(0.6f);
    garage->ColorBuy();
    Say("colour");
    garage->GoToColorBack();
    Frames(runtime, kFramesBetweenSteps);
    if (!platform::Scenes::loadImmediate("Village")) return 1;
    for (int i = 0; i < 10; ++i) runtime.tick(kFrame);
    Say("village");
    Say("done");
    pause();
    return 0;
}
