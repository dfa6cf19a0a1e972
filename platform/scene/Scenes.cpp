#include "platform/scene/Scenes.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"

namespace platform {

struct SceneLoadAccess {
    static std::string& name(AsyncSceneLoad& l) { return l.m_name; }
    static int& index(AsyncSceneLoad& l) { return l.m_buildIndex; }
    static float& progress(AsyncSceneLoad& l) { return l.m_progress; }
    static bool& done(AsyncSceneLoad& l) { return l.m_done; }
    static int& step(AsyncSceneLoad& l) { return l.m_step; }
    static std::unique_ptr<Scene>& prepared(AsyncSceneLoad& l) { return l.m_prepared; }
};

namespace Scenes {
namespace {
// Frames an asynchronous load takes to reach 0.9.
constexpr int kLoadFrames = 3;

Event<Scene&>& loadedEvent() {
    static Event<Scene&> e;
    return e;
}

void activate(std::unique_ptr<Scene> scene) {
    Runtime& rt = Runtime::current();
    rt.installScene(std::move(scene));
    loadedEvent().raise(rt.activeScene());
}
} // namespace

const std::vector<std::string>& buildList() {
    static std::vector<std::string> list;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        if (const Json* settings = Resources::loadJson("ProjectSettings"))
            if (settings->contains("scenes") && (*settings)["scenes"].is_array())
                for (const auto& s : (*settings)["scenes"])
                    if (s.is_string()) list.push_back(s.get<std::string>());
    }
    return list;
}

int buildIndexOf(std::string_view name) {
    const auto& list = buildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return static_cast<int>(i);
    return -1;
}

std::string nameAt(int buildIndex) {
    const auto& list = buildList();
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= list.size()) return {};
    return list[static_cast<size_t>(buildIndex)];
}

std::unique_ptr<Scene> build(const std::string& name) {
    const int index = buildIndexOf(name);
    const Json* json = Resources::loadJson(name);
    if (!json) {
        if (index < 0) {
            Log::error("Scene '" + name + "' couldn't be loaded because it is not in the build list");
            return nullptr;
        }
        Log::warning("Scene '" + name + "' has no data file; it starts empty");
        return std::make_unique<Scene>(name, index);
    }
    if (!json->is_object() || !json->contains("scene")) {
        Log::error("Data file '" + name + "' is not a scene");
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(name, index);
    const std::string file = Resources::pathOf(name).value_or(name);
    if (json->contains("objects") && (*json)["objects"].is_array())
        for (const auto& d : (*json)["objects"])
            if (std::unique_ptr<Object> root = Resources::buildTree(d, file)) scene->adoptRoot(std::move(root));
    return scene;
}

bool loadImmediate(const std::string& name) {
    std::unique_ptr<Scene> scene = build(name);
    if (!scene) return false;
    activate(std::move(scene));
    return true;
}

bool loadImmediate(int buildIndex) {
    const std::string name = nameAt(buildIndex);
    if (name.empty()) {
        Log::error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: not in the build list");
        return false;
    }
    return loadImmediate(name);
}

void load(const std::string& name) {
    Runtime::current().addFrameTask([name] {
        loadImmediate(name);
        return true;
    });
}

void load(int buildIndex) {
    Runtime::current().addFrameTask([buildIndex] {
        loadImmediate(buildIndex);
        return true;
    });
}

std::shared_ptr<AsyncSceneLoad> loadAsync(const std::string& name) {
    auto op = std::make_shared<AsyncSceneLoad>();
    SceneLoadAccess::name(*op) = name;
    SceneLoadAccess::index(*op) = buildIndexOf(name);
    // The loader keeps the operation alive until it ends.
    Runtime::current().addFrameTask([op] {
        AsyncSceneLoad& l = *op;
        int& step = SceneLoadAccess::step(l);
        if (step == 0) {
            SceneLoadAccess::prepared(l) = build(SceneLoadAccess::name(l));
            if (!SceneLoadAccess::prepared(l)) {
                SceneLoadAccess::done(l) = true;
                return true;
            }
        }
        if (step < kLoadFrames) {
            ++step;
            SceneLoadAccess::progress(l) = 0.9f * static_cast<float>(step) / static_cast<float>(kLoadFrames);
            return false;
        }
        if (!l.allowSceneActivation) return false;
        SceneLoadAccess::progress(l) = 1.0f;
        SceneLoadAccess::done(l) = true;
        activate(std::move(SceneLoadAccess::prepared(l)));
        return true;
    });
    return op;
}

std::shared_ptr<AsyncSceneLoad> loadAsync(int buildIndex) {
    const std::string name = nameAt(buildIndex);
    if (name.empty()) {
        Log::error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: not in the build list");
        auto op = std::make_shared<AsyncSceneLoad>();
        SceneLoadAccess::done(*op) = true;
        return op;
    }
    return loadAsync(name);
}

Scene& active() { return Runtime::current().activeScene(); }
const std::string& activeName() { return Runtime::current().activeScene().name(); }
Event<Scene&>& loaded() { return loadedEvent(); }

} // namespace Scenes
} // namespace platform
