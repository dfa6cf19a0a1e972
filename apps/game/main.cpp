// The game, headless: loads the data, boots a scene by name and runs the
// loop for a given time of game seconds (or until quit), logging to the
// console.

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/scene/Scenes.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace platform;

namespace {

struct Options {
    std::string dataDir;
    std::string scene = "Demo";
    float seconds = 5.0f;
    float frameSeconds = 1.0f / 60.0f;
};

void usage() {
    std::puts("usage: drivegame [--data DIR] [--scene NAME] [--seconds S] [--frame S]");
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
        } else if (a == "--seconds" && next(v)) {
            o.seconds = std::strtof(v.c_str(), nullptr);
        } else if (a == "--frame" && next(v)) {
            o.frameSeconds = std::strtof(v.c_str(), nullptr);
        } else if (a == "--help" || a == "-h") {
            usage();
            return false;
        } else {
            Log::error("Unknown argument '" + a + "'");
            usage();
            return false;
        }
    }
    if (o.frameSeconds <= 0.0f) o.frameSeconds = 1.0f / 60.0f;
    return true;
}

size_t countObjects(Runtime& rt, size_t& components) {
    size_t objects = 0;
    components = 0;
    rt.forEachObject(
        [&](Object& obj) {
            ++objects;
            components += obj.componentCount();
        },
        true);
    return objects;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    if (!options.dataDir.empty()) Resources::setDataRoot(options.dataDir);

    Runtime runtime;
    Log::info("Data: " + Resources::dataRoot());
    if (!Scenes::loadImmediate(options.scene)) return 1;

    size_t components = 0;
    const size_t objects = countObjects(runtime, components);
    Log::info("Scene '" + Scenes::activeName() + "' (build index " + std::to_string(Scenes::active().buildIndex()) +
              "): " + std::to_string(objects) + " objects, " + std::to_string(components) + " components");

    runtime.runFor(options.seconds, options.frameSeconds);

    const TimeState& t = runtime.time();
    std::printf("{\"scene\":\"%s\",\"game_seconds\":%.3f,\"frames\":%llu,\"physics_steps\":%llu}\n",
                Scenes::activeName().c_str(), t.time, static_cast<unsigned long long>(t.frameCount),
                static_cast<unsigned long long>(t.physicsStepCount));
    return 0;
}
