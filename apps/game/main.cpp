// The game, headless: loads the data and a scene, spawns a car from the
// demo list at the scene's spawn point as the player's car, and lets the
// scripted demo driver put it through a road test (0-100, gears, braking,
// a full-lock circle). Prints one telemetry line per second of game time
// and ends with a one-line JSON summary.

#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Demo/DemoDriver.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/scene/Scenes.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

struct Options {
    std::string dataDir;
    std::string scene = "Demo";
    std::string car;              // template name; empty: the first of the demo list
    float seconds = 400.0f;       // game time the road test may take, s
    float frameSeconds = 1.0f / 60.0f;
    bool helpOnly = false;         // --help: print the usage and stop
};

void usage() {
    std::puts("usage: drivegame [--data DIR] [--scene NAME] [--car NAME] [--seconds S] [--frame S]\n"
              "  --car NAME    a template of VEKO_DemoVehicles (default: the first)\n"
              "  --seconds S   game-time limit of the road test (default 400)");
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
        } else if (a == "--car" && next(v)) {
            o.car = v;
        } else if (a == "--seconds" && next(v)) {
            o.seconds = std::strtof(v.c_str(), nullptr);
        } else if (a == "--frame" && next(v)) {
            o.frameSeconds = std::strtof(v.c_str(), nullptr);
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

double rounded(float value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(static_cast<double>(value) * scale) / scale;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return options.helpOnly ? 0 : 2;
    if (!options.dataDir.empty()) Resources::setDataRoot(options.dataDir);

    Runtime runtime;
    Log::info("Data: " + Resources::dataRoot());
    if (!Scenes::loadImmediate(options.scene)) return 1;

    const Object* prototype = findCarTemplate(options.car);
    if (!prototype) return 2;

    Vec3 position;
    Quat rotation = Quat::identity();
    if (const Object* spawn = runtime.findWithTag("SpawnPoint")) {
        position = spawn->position();
        rotation = spawn->rotation();
    } else {
        Log::warning("Scene '" + options.scene + "' has no object tagged SpawnPoint; the car starts at the origin");
    }

    VEKO_CarController* car = VEKO::SpawnVKO(prototype, position, rotation, true, true, false);
    if (!car) return 1;
    Log::info("Car '" + prototype->name() + "' at (" + std::to_string(position.x) + ", " + std::to_string(position.y) +
              ", " + std::to_string(position.z) + ") in scene '" + Scenes::activeName() + "'");

    DemoDriver* driver = runtime.createObject("DemoDriver")->addComponent<DemoDriver>();
    driver->car = car;
    driver->printTelemetry = true;

    while (!driver->finished() && !runtime.quitRequested() && runtime.time().time < options.seconds)
        runtime.tick(options.frameSeconds);

    const DemoDriver::Summary& summary = driver->summary();
    nlohmann::ordered_json json;
    json["car"] = prototype->name();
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
    json["game_seconds"] = rounded(static_cast<float>(runtime.time().time), 2);
    json["finished"] = driver->finished();

    if (!driver->finished())
        Log::error("The road test did not finish within " + std::to_string(static_cast<int>(options.seconds)) +
                   " s of game time");
    std::printf("%s\n", json.dump().c_str());
    return driver->finished() ? 0 : 1;
}
