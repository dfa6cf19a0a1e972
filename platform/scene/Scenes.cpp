/*
 * Builds a Scene from resource data and makes it the runtime's active one, at once, from a frame
 * task, or over several frames. Loads go through build, which yields null on failure, and then
 * activate, which installs the scene and raises the loaded event; a failed build leaves the active
 * scene in place. Index overloads first turn the index into a name. An asynchronous load is a
 * shared AsyncSceneLoad that a frame task steps until advance returns true.
 */
#include "platform/scene/Scenes.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"

namespace platform {

// Starts asynchronous loads; the only code that steps them.
class SceneLoader {
public:
    static std::shared_ptr<AsyncSceneLoad> start(const std::string& name);
    static std::shared_ptr<AsyncSceneLoad> failed();
};

namespace Scenes {
namespace {
// Frames an asynchronous load takes to reach 0.9.
constexpr int kLoadFrames = 3;

// Built on first use, so code that subscribes during static initialisation finds a constructed
// event.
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

std::vector<std::string> buildList() {
    // Read from the data each time, so it follows the data root.
    std::vector<std::string> list;
    // Missing or misshapen settings give an empty list. Entries that are not strings are skipped
    // without keeping their place: ["Boot", 3, "Menu"] puts Menu at index 1.
    if (const Json* settings = Resources::loadJson("ProjectSettings"))
        if (settings->contains("scenes") && (*settings)["scenes"].is_array())
            for (const auto& s : (*settings)["scenes"])
                if (s.is_string()) list.push_back(s.get<std::string>());
    return list;
}

int buildIndexOf(std::string_view name) {
    const std::vector<std::string> list = buildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return static_cast<int>(i);
    return -1;
}

std::string nameAt(int buildIndex) {
    const std::vector<std::string> list = buildList();
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= list.size()) return {};
    return list[static_cast<size_t>(buildIndex)];
}

// A name outside the build list still builds when it has data, with index -1. A listed name
// without data gives an empty scene; only a name with neither is unknown.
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
    // A root that buildTree returns as null is left out and the rest of the scene still loads.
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
    // The name is captured by value because the caller's string may be gone when the task runs.
    // Returning true ends the task even after a failed load, so it is not retried.
    Runtime::current().addFrameTask([name] {
        loadImmediate(name);
        return true;
    });
}

void load(int buildIndex) {
    // The index is looked up when the task runs, whereas loadAsync looks it up at the call.
    Runtime::current().addFrameTask([buildIndex] {
        loadImmediate(buildIndex);
        return true;
    });
}

std::shared_ptr<AsyncSceneLoad> loadAsync(const std::string& name) { return SceneLoader::start(name); }

std::shared_ptr<AsyncSceneLoad> loadAsync(int buildIndex) {
    const std::string name = nameAt(buildIndex);
    if (name.empty()) {
        Log::error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: not in the build list");
        return SceneLoader::failed();
    }
    return loadAsync(name);
}

Scene& active() { return Runtime::current().activeScene(); }
const std::string& activeName() { return Runtime::current().activeScene().name(); }
Event<Scene&>& loaded() { return loadedEvent(); }

} // namespace Scenes
std::shared_ptr<AsyncSceneLoad> SceneLoader::start(const std::string& name) {
    auto op = std::make_shared<AsyncSceneLoad>();
    op->m_name = name;
    // The runtime's frame task keeps the operation alive until it ends.
    Runtime::current().addFrameTask([op] { return op->advance(); });
    return op;
}

// Done from the start with progress still 0, so a caller polling isDone stops at once.
std::shared_ptr<AsyncSceneLoad> SceneLoader::failed() {
    auto op = std::make_shared<AsyncSceneLoad>();
    op->m_done = true;
    return op;
}

// The whole build happens in the first call; the later steps only spread the progress. With
// kLoadFrames at 3 the calls report 0.3, 0.6 and 0.9, and the fourth activates if allowed.
bool AsyncSceneLoad::advance() {
    if (m_step == 0) {
        m_prepared = Scenes::build(m_name);
        if (!m_prepared) {
            m_done = true;
            return true;
        }
    }
    if (m_step < Scenes::kLoadFrames) {
        ++m_step;
        // Exactly 0.9 once held: loaders wait for that value.
        m_progress = m_step == Scenes::kLoadFrames ? 0.9f
                                                   : 0.9f * static_cast<float>(m_step) / static_cast<float>(Scenes::kLoadFrames);
        return false;
    }
    if (!allowSceneActivation) return false;
    // Both fields are set before activate, so listeners of the loaded event see a finished
    // operation.
    m_progress = 1.0f;
    m_done = true;
    Scenes::activate(std::move(m_prepared));
    return true;
}

} // namespace platform
