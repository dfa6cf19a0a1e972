#pragma once
// What the frame benchmarks open before a run: a quiet log, a store in
// memory, the game's data, tasks run inline, an offscreen GL context of the
// given size and a renderer on it; and what they close after it. The
// caller's runtime must be gone before this is.

#include "Data Assets/VEKO_RuntimeSettings.h"

#include "platform/base/Log.h"
#include "platform/data/Resources.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace bench {

class OffscreenFrame {
public:
    // False, with the run skipped, when GL 3.3 cannot be had offscreen.
    bool open(benchmark::State& state, int width, int height) {
        platform::Log::setConsoleEnabled(false);
        platform::KeyValueStore::setCurrent(platform::KeyValueStore::openMemory());
        platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Inline);
        platform::QualitySettings::reset();
        context = platform::OffscreenContext::create(width, height);
        if (!context) {
            state.SkipWithError("no offscreen GL context");
            return false;
        }
        renderer = std::make_unique<platform::SceneRenderer>();
        if (!renderer->init()) {
            state.SkipWithError("no GL 3.3");
            return false;
        }
        return true;
    }
    ~OffscreenFrame() {
        renderer.reset(); // its GL objects go while the context is current
        context.reset();
        platform::QualitySettings::reset();
        platform::Resources::reset();
        VEKO_RuntimeSettings::Clear();
    }

    std::unique_ptr<platform::OffscreenContext> context;
    std::unique_ptr<platform::SceneRenderer> renderer;
};

} // namespace bench
