// The game. With a display and no --scene: a window that boots into the
// main menu, from where the player reaches the village and drives there
// with the keyboard or a gamepad, until the window is closed.
//
// With --scene: loads that scene; a scene without a spawner of its own gets
// a car from the demo list at its spawn point as the player's car. Menu
// scenes ("Boot", "MainMenu") simply run.
// Without one, or with --headless: the scripted demo driver puts the car
// through a road test (0-100, gears, braking, a full-lock circle), printing
// one telemetry line per second of game time and a one-line JSON summary.
// --screenshot FILE: the scripted run for --seconds S of game time, then one
// frame drawn offscreen and written as a PNG.

#include "AI/VEKO_AIRaceStats.h"
#include "Base/VEKO_Singleton.h"
#include "Data Assets/MobileController.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Demo/DemoDriver.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "LoadingMenu.h"
#include "SceneManagement.h"
#include "UI/VEKO_UI_FileChooser.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/base/Log.h"
#include "platform/core/QuitSignals.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/net/ServerProcess.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/window/Window.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <string>

using namespace platform;

namespace {

struct Options {
    std::string dataDir;
    std::string scene = "Demo";
    bool sceneGiven = false;      // without it a window boots into the menu
    std::string car;              // template name; empty: the first of the demo list
    float seconds = 400.0f;       // game time the road test may take, s
    bool secondsGiven = false;
    float frameSeconds = 1.0f / 60.0f;
    bool headless = false;        // the scripted road test even when a display is there
    std::string screenshot;       // PNG path; empty: none
    int width = 1280;             // pixels, window and screenshot
    int height = 720;             // pixels
    bool fullscreen = false;
    bool helpOnly = false;         // --help: print the usage and stop
    bool host = false;             // --host: run a room server for region "eu" while the game runs
    int aiLaps = 0;                // --ai-laps N: the scene's AI cars drive N laps instead of the road test
    std::string touch;             // --touch LAYOUT: the on-screen driving controls in that layout
    std::string pictures;          // --pictures DIR: the garage's picture chooser lists this folder
    std::optional<Vec3> place;     // --place X,Z: m, where the player car starts (to play one spot by hand)
    float placeYaw = 0.0f;         // degrees
};

void usage() {
    std::puts("usage: drivegame [--data DIR] [--scene NAME] [--car NAME] [--seconds S] [--frame S] [--host] [--ai-laps N]\n"
              "                 [--headless] [--screenshot FILE] [--size WxH] [--fullscreen] [--touch LAYOUT]\n"
              "  --scene NAME       Demo (the default without a window), Village, Boot, MainMenu...;\n"
              "                     without it a window boots into the main menu\n"
              "  --car NAME         a template of VEKO_DemoVehicles (default: the first)\n"
              "  --seconds S        game-time limit of the road test (default 400; 300 per lap with --ai-laps); with\n"
              "                     --screenshot, the game time before the picture\n"
              "  --headless         the scripted road test even when a display is there\n"
              "  --screenshot FILE  draw one frame offscreen after the scripted run, write a PNG\n"
              "  --size WxH         window or screenshot size in pixels (default 1280x720)\n"
              "  --fullscreen       start the window fullscreen (F11 or Alt+Enter toggles)\n"
              "  --host             run a room server on region eu's port while the game runs\n"
              "                     (car sales in progress kept in market-journal.db beside the store)\n"
              "  --ai-laps N        the scene's AI cars drive N laps of its loop; one JSON line per car\n"
              "  --touch LAYOUT     on-screen driving controls (mouse or touch): TouchScreen, Gyro, SteeringWheel\n"
              "                     or Joystick\n"
              "  --pictures DIR     the folder the garage's wrap-picture chooser lists (default: the pictures folder)\n"
              "  --place X,Z[,YAW]  start the player car at X, Z (m), heading YAW degrees, in a driving scene");
}

// The on-screen controller type named on the command line.
std::optional<MobileController> touchLayout(const std::string& name) {
    const std::pair<const char*, MobileController> layouts[] = {{"TouchScreen", MobileController::TouchScreen},
                                                                 {"Gyro", MobileController::Gyro},
                                                                 {"SteeringWheel", MobileController::SteeringWheel},
                                                                 {"Joystick", MobileController::Joystick}};
    for (const auto& [layoutName, layout] : layouts)
        if (name == layoutName) return layout;
    return std::nullopt;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--data" && next(v)) {
            o.dataDir = v;
        } else if (a == "--scene" && next(v)) {
            o.scene = v;
            o.sceneGiven = true;
        } else if (a == "--car" && next(v)) {
            o.car = v;
        } else if (a == "--seconds" && next(v)) {
            o.seconds = std::strtof(v.c_str(), nullptr);
            o.secondsGiven = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--screenshot" && next(v)) {
            o.screenshot = v;
        } else if (a == "--size" && next(v)) {
            int w = 0, h = 0;
            if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
                Log::error("--size wants WxH between 16 and 8192 pixels, not '" + v + "'");
                return false;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--ai-laps" && next(v)) {
            o.aiLaps = static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
        } else if (a == "--frame" && next(v)) {
            o.frameSeconds = std::strtof(v.c_str(), nullptr);
        } else if (a == "--host") {
            o.host = true;
        } else if (a == "--touch" && next(v)) {
            if (!touchLayout(v)) {
                Log::error("--touch wants TouchScreen, Gyro, SteeringWheel or Joystick, not '" + v + "'");
                return false;
            }
            o.touch = v;
        } else if (a == "--pictures" && next(v)) {
            o.pictures = v;
        } else if (a == "--place" && next(v)) {
            float x = 0, z = 0, yaw = 0;
            const int n = std::sscanf(v.c_str(), "%f,%f,%f", &x, &z, &yaw);
            if (n < 2 || !std::isfinite(x) || !std::isfinite(z) || !std::isfinite(yaw)) {
                Log::error("--place wants X,Z or X,Z,YAW, not '" + v + "'");
                return false;
            }
            o.place = Vec3(x, 0.6f, z);
            o.placeYaw = yaw;
        } else if (a == "--help" || a == "-h") {
            usage();
            o.helpOnly = true;
            return false;
        } else {
            Log::error("Unknown argument '" + a + "'");
            usage();
            return false;
        }
    }
    if (o.frameSeconds <= 0.0f) o.frameSeconds = 1.0f / 60.0f;
    if (!(o.seconds > 0.0f)) o.seconds = 400.0f;
    return true;
}

// The named template of the demo list, or its first one for an empty name.
const Object* findCarTemplate(const std::string& name) {
    const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance();
    if (!list || list->vehicles.empty()) {
        Log::error("VEKO_DemoVehicles lists no car");
        return nullptr;
    }
    std::string names;
    for (const Ref<Object>& entry : list->vehicles) {
        const Object* prototype = entry.get();
        if (!prototype) continue;
        if (name.empty() || prototype->name() == name) return prototype;
        names += (names.empty() ? "" : ", ") + prototype->name();
    }
    Log::error("No car named '" + name + "' in VEKO_DemoVehicles (" + names + ")");
    return nullptr;
}

constexpr int kFallbackFrameRate = 60;     // frames/s in a window without vsync or a target frame rate
constexpr float kScreenshotSeconds = 3.0f; // s of the scripted run before a screenshot without --seconds
constexpr float kScreenshotFrame = 1.0f / 60.0f; // s between the frames a screenshot draws

double rounded(float value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(static_cast<double>(value) * scale) / scale;
}

// The road test's JSON summary; true when it finished.
bool printSummary(const Runtime& runtime, const Object& prototype, const DemoDriver& driver, float limit) {
    const DemoDriver::Summary& summary = driver.summary();
    nlohmann::ordered_json json;
    json["car"] = prototype.name();
    json["scene"] = Scenes::activeName();
    json["zero_to_100_s"] = rounded(summary.zeroTo100, 2);
    json["top_speed_kmh"] = rounded(summary.topSpeed, 1);
    json["max_gear"] = summary.maxGear;
    json["braking_100_0_m"] = rounded(summary.braking100To0, 1);
    json["turn_radius_m"] = rounded(summary.turnRadius, 2);
    json["turn_radius_centre_m"] = rounded(summary.centreTurnRadius, 2);
    json["gears"] = summary.gears;
    json["braking_with_abs"] = summary.brakingWithABS;
    json["lateral_accel_60_ms2"] = rounded(summary.lateralAcceleration60, 2);
    json["drag_top_speed_kmh"] = rounded(summary.dragTopSpeed, 1);
    json["drag_top_speed_rpm"] = rounded(summary.dragTopSpeedRPM, 0);
    json["max_engine_rpm"] = rounded(summary.maxEngineRPM, 0);
    json["straight_top_speed_kmh"] = rounded(summary.straightTopSpeed, 1);
    json["maximum_speed_kmh"] = rounded(summary.maximumSpeed, 1);
    const DemoDriver::PowerBalance& power = summary.straightPower;
    json["straight_power_kw"] = {{"wheels", rounded(power.wheels / 1000.0f, 2)},
                                 {"drag", rounded(power.drag / 1000.0f, 2)},
                                 {"rolling", rounded(power.rolling / 1000.0f, 2)},
                                 {"body_damping", rounded(power.bodyDamping / 1000.0f, 2)},
                                 {"acceleration", rounded(power.acceleration / 1000.0f, 2)}};
    json["straight_power_balance"] = rounded(power.ratio(), 3);
    json["half_steer_peak_slip_deg"] = rounded(summary.halfSteerPeakSlip, 1);
    json["half_steer_late_slip_swing_deg"] = rounded(summary.halfSteerLateSlipSwing, 1);
    json["tow_top_speed_kmh"] = rounded(summary.towTopSpeed, 1);
    json["max_hitch_gap_m"] = rounded(summary.maxHitchGap, 3);
    json["game_seconds"] = rounded(static_cast<float>(runtime.time().time), 2);
    json["finished"] = driver.finished();

    if (!driver.finished())
        Log::error("The road test did not finish within " + std::to_string(static_cast<int>(limit)) +
                   " s of game time");
    std::printf("%s\n", json.dump().c_str());
    return driver.finished();
}

// The window the player drives in; nullptr (logged) when none can be opened.
std::unique_ptr<Window> openWindow(const Options& options) {
    WindowSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.fullscreen = options.fullscreen;
    return Window::open(settings);
}

// The player drives in the window until it is closed.
int playInWindow(Runtime& runtime, std::unique_ptr<Window> window) {
    // Without vsync and without a target the loop would spin as fast as it can.
    if (!window->vsync() && runtime.time().targetFrameRate <= 0) runtime.time().targetFrameRate = kFallbackFrameRate;
    SceneRenderer renderer;
    if (!renderer.init()) return 1;
    Log::info("Drive: I stops and starts the engine, W/S or the triggers for throttle and brake, A/D or the left stick "
              "to steer, Space for the handbrake, Escape pauses; F11 toggles fullscreen");
    while (!runtime.quitRequested()) {
        window->pollEvents(runtime);
        runtime.tick(runtime.paceFrame());
        if (serviceQuitSignals(runtime)) break;
        renderer.render(*window);
        window->present();
    }
    return 0;
}

// One frame of the scene drawn offscreen and written as a PNG.
bool writeScreenshot(const Options& options) {
    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(options.width, options.height);
    if (!context) return false;
    SceneRenderer renderer;
    if (!renderer.init()) return false;
    // A few frames, the last one kept: cameras drawing at their own rate
    // (the minimap's) have drawn into their textures by then.
    constexpr int kFrames = 4;
    for (int i = 0; i < kFrames; ++i) {
        if (i > 0) Runtime::current().tick(kScreenshotFrame);
        renderer.render(*context);
    }
    if (!context->readPixels().writePng(options.screenshot)) return false;
    Log::info("Screenshot: " + options.screenshot + " (" + std::to_string(renderer.stats().drawCalls) +
              " draw calls)");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return options.helpOnly ? 0 : 2;
    if (!options.dataDir.empty()) Resources::setDataRoot(options.dataDir);
    const bool screenshot = !options.screenshot.empty();
    const bool windowed = !screenshot && !options.headless && Window::displayAvailable();
    if (screenshot && !options.secondsGiven) options.seconds = kScreenshotSeconds;

    installQuitSignalHandlers();
    Runtime runtime;
    Log::info("Data: " + Resources::dataRoot());
    std::unique_ptr<ServerProcess> roomServer; // stopped when the game ends
    // The hosted server's market journal lives beside the player's store, so a restart keeps unfinished trades.
    const std::string marketJournal =
        (std::filesystem::path(KeyValueStore::defaultPath()).parent_path() / "market-journal.db").string();
    if (options.host && !(roomServer = ServerProcess::hostRegion("eu", marketJournal))) return 1;
    if (!options.pictures.empty()) VEKO_UI_FileChooser::SetPicturesFolder(options.pictures);
    const bool boot = windowed && !options.sceneGiven;
    if (!Scenes::loadImmediate(boot ? "Boot" : options.scene)) return 1;
    if (const std::optional<MobileController> layout = touchLayout(options.touch)) {
        VEKO_Settings* settings = VEKO_RuntimeSettings::VEKOSettingsInstance();
        if (settings) {
            settings->mobileControllerEnabled = true;
            settings->mobileController = *layout;
        }
    }
    if (options.aiLaps > 0)
        return VEKO_AIRaceStats::RunHeadlessLaps(options.aiLaps,
                                                 options.secondsGiven ? options.seconds : 300.0f * options.aiLaps,
                                                 options.frameSeconds);

    // Menu scenes lead on by themselves.
    if (runtime.findFirstOfType<LoadingMenu>(true) || runtime.findFirstOfType<SceneManagement>(true)) {
        if (windowed) {
            if (std::unique_ptr<Window> window = openWindow(options)) return playInWindow(runtime, std::move(window));
            Log::warning("No window could be opened; the scene runs without one");
        }
        while (!runtime.quitRequested() && runtime.time().time < options.seconds) {
            runtime.tick(options.frameSeconds);
            serviceQuitSignals(runtime);
        }
        return screenshot ? (writeScreenshot(options) ? 0 : 1) : 0;
    }

    // A driving scene with a spawner has created the player's car already.
    VEKO_SceneManager* sceneManager = VEKO_SceneManager::Existing();
    VEKO_CarController* spawned = sceneManager ? sceneManager->activePlayerVehicle.get() : nullptr;
    const Object* prototype =
        findCarTemplate(spawned ? VEKO_Customizer::CleanName(spawned->object().name()) : options.car);
    if (!prototype) return 2;
    VEKO_CarController* car = spawned;
    if (spawned && !options.car.empty())
        Log::warning("--car is ignored in scene '" + options.scene + "': its spawner takes the stored selection");
    if (!car) {
        Vec3 position;
        Quat rotation = Quat::identity();
        if (const Object* spawn = runtime.findWithTag("SpawnPoint")) {
            position = spawn->position();
            rotation = spawn->rotation();
        } else {
            Log::warning("Scene '" + options.scene + "' has no object tagged SpawnPoint; the car starts at the origin");
        }
        car = VEKO::SpawnVKO(prototype, position, rotation, true, true, false);
        if (!car) return 1;
    }
    if (options.place) VEKO::Transport(car, *options.place, Quat::euler(0, options.placeYaw, 0));
    const Vec3 position = car->transform().position();
    Log::info("Car '" + prototype->name() + "' at (" + std::to_string(position.x) + ", " + std::to_string(position.y) +
              ", " + std::to_string(position.z) + ") in scene '" + Scenes::activeName() + "'");
    // The scene's chase camera takes the player car from the scene manager.
    if (!VEKO_SceneManager::Instance()->activePlayerCamera.get())
        Log::warning("Scene '" + options.scene + "' has no chase camera; nothing will be seen");

    if (windowed) {
        if (std::unique_ptr<Window> window = openWindow(options)) return playInWindow(runtime, std::move(window));
        Log::warning("No window could be opened; the scripted road test runs instead");
    }

    DemoDriver* driver = runtime.createObject("DemoDriver")->addComponent<DemoDriver>();
    driver->car = car;
    driver->printTelemetry = !screenshot;

    while ((screenshot || !driver->finished()) && !runtime.quitRequested() && runtime.time().time < options.seconds) {
        runtime.tick(options.frameSeconds);
        serviceQuitSignals(runtime);
    }

    if (screenshot) return writeScreenshot(options) ? 0 : 1;
    return printSummary(runtime, *prototype, *driver, options.seconds) ? 0 : 1;
}
