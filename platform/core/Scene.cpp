#include "platform/core/Scene.h"

#include "platform/core/Runtime.h"

#include <algorithm>
#include <iterator>

namespace platform {

Scene::Scene(std::string name, int buildIndex) : m_name(std::move(name)), m_buildIndex(buildIndex) {}

Scene::~Scene() {
    // Objects normally leave through destroyAllObjects (with their life-cycle
    // steps); whatever is left is freed silently.
    m_roots.clear();
    m_systems.clear();
}

Object* Scene::createObject(std::string name, Object* parent) {
    auto object = std::make_unique<Object>(std::move(name));
    Object* raw = object.get();
    if (parent)
        parent->adoptChild(std::move(object));
    else
        adoptRoot(std::move(object));
    if (Runtime* rt = Runtime::currentOrNull()) rt->activateTree(*raw);
    return raw;
}

void Scene::adoptRoot(std::unique_ptr<Object> object, int index) {
    noteReparent();
    object->attachToScene(this);
    if (index < 0 || static_cast<size_t>(index) >= m_roots.size())
        m_roots.push_back(std::move(object));
    else
        m_roots.insert(m_roots.begin() + index, std::move(object));
}

std::unique_ptr<Object> Scene::detachRoot(Object* object) {
    // From the back: unloading a scene takes its roots last first, each then found at once.
    auto it = std::find_if(m_roots.rbegin(), m_roots.rend(), [&](const auto& o) { return o.get() == object; });
    if (it == m_roots.rend()) return nullptr;
    std::unique_ptr<Object> out = std::move(*it);
    m_roots.erase(std::next(it).base());
    return out;
}

void Scene::destroyAllObjects() {
    Runtime* rt = Runtime::currentOrNull();
    while (!m_roots.empty()) {
        Object* last = m_roots.back().get();
        if (rt)
            rt->destroyImmediate(last);
        else
            m_roots.pop_back();
    }
}

} // namespace platform
