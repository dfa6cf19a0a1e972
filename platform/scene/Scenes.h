#pragma once
// Scene loading by name or build index. The build list and scene files are
// data: "ProjectSettings" holds {"scenes": ["Boot", "MainMenu", ...]} (the
// index is the position), and each scene is the resource of its name
// ({"scene": name, "objects": [...]}).
//
// An asynchronous load reports progress in 0..0.9 while loading; with
// allowSceneActivation off it holds at 0.9 until allowed, then activates at
// the end of a frame (progress 1, done).

#include "platform/core/Event.h"
#include "platform/core/Scene.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class AsyncSceneLoad {
public:
    float progress() const { return m_progress; }
    bool isDone() const { return m_done; }
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return m_name; }

private:
    friend class SceneLoader;
    // One frame of loading; true once the load has ended.
    bool advance();

    std::string m_name;
    float m_progress = 0.0f;
    bool m_done = false;
    int m_step = 0; // frames loaded so far
    std::unique_ptr<Scene> m_prepared;
};

namespace Scenes {

std::vector<std::string> buildList();
int buildIndexOf(std::string_view name); // -1 when not in the list
std::string nameAt(int buildIndex);      // empty when out of range

// Replaces the active scene now. False (logged) for an unknown scene.
bool loadImmediate(const std::string& name);
bool loadImmediate(int buildIndex);
// Replaces the active scene at the end of the current frame.
void load(const std::string& name);
void load(int buildIndex);
std::shared_ptr<AsyncSceneLoad> loadAsync(const std::string& name);
std::shared_ptr<AsyncSceneLoad> loadAsync(int buildIndex);

Scene& active();
const std::string& activeName();

// Raised after a scene became active.
Event<Scene&>& loaded();

// Builds a scene from its data without activating it (nullptr when unknown).
std::unique_ptr<Scene> build(const std::string& name);

} // namespace Scenes
} // namespace platform
