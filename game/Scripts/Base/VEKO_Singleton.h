#pragma once
// Scene singleton: the cached instance while its object lives, else the
// first T in the scene, else a new object named after T carrying a new T.
// T is the derived class (VEKO_SceneManager : VEKO_Singleton<VEKO_SceneManager>).
// The lock is re-entrant: the new T's creation step may ask for Instance again.

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

#include <algorithm>
#include <mutex>
#include <vector>

template <class T>
class VEKO_Singleton : public VEKO_GenericComponent {
public:
    VEKO_Singleton() { liveInstances().emplace_back(this); }
    ~VEKO_Singleton() override {
        std::vector<platform::Ref<VEKO_Singleton>>& all = liveInstances();
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const platform::Ref<VEKO_Singleton>& r) {
                                     return r.missing() || r.rawUnchecked() == this;
                                 }),
                  all.end());
    }

    static T* Instance() {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (T* cached = m_Instance.get()) return cached;
        m_Instance = FirstInScene();
        if (m_Instance.missing()) {
            platform::Object* holder = platform::Runtime::current().createObject(T::kTypeName);
            m_Instance = holder->addComponent<T>();
        }
        return m_Instance.get();
    }

    // The cached instance or the first T in the scene; never creates one.
    static T* Existing() {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (T* cached = m_Instance.get()) return cached;
        m_Instance = FirstInScene();
        return m_Instance.get();
    }

protected:
    static inline platform::Ref<T> m_Instance;
    static inline std::recursive_mutex m_Lock;

private:
    // Every T that exists, kept as they are made and destroyed, so that a
    // scene without one (cars ask every frame) is not searched object by object.
    // Never freed: a T may outlive the other statics at exit.
    static std::vector<platform::Ref<VEKO_Singleton>>& liveInstances() {
        static auto* all = new std::vector<platform::Ref<VEKO_Singleton>>();
        return *all;
    }

    // What a search of the loaded scenes would find first: a T on an active
    // object of one of them. Only with several candidates is the order
    // worked out, by that search.
    static T* FirstInScene() {
        std::vector<platform::Ref<VEKO_Singleton>>& all = liveInstances();
        all.erase(std::remove_if(all.begin(), all.end(), [](const platform::Ref<VEKO_Singleton>& r) { return r.missing(); }),
                  all.end());
        platform::Runtime& runtime = platform::Runtime::current();
        T* only = nullptr;
        std::vector<platform::Scene*> scenes;
        for (const platform::Ref<VEKO_Singleton>& r : all) {
            VEKO_Singleton* s = r.get();
            if (!s->hasObject() || !s->object().activeInHierarchy() || !s->object().scene()) continue;
            if (scenes.empty()) scenes = runtime.loadedScenes();
            if (std::find(scenes.begin(), scenes.end(), s->object().scene()) == scenes.end()) continue;
            T* t = dynamic_cast<T*>(s);
            if (!t) continue;
            if (only) return runtime.findFirstOfType<T>();
            only = t;
        }
        return only;
    }
};
