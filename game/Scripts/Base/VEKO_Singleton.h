#pragma once
// Scene singleton: the cached instance while its object lives, else the
// first T in the scene, else a new object named after T carrying a new T.
// T is the derived class (VEKO_SceneManager : VEKO_Singleton<VEKO_SceneManager>).
// The lock is re-entrant: the new T's creation step may ask for Instance again.

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

#include <mutex>

template <class T>
class VEKO_Singleton : public VEKO_GenericComponent {
public:
    static T* Instance() {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (T* cached = m_Instance.get()) return cached;
        m_Instance = platform::Runtime::current().findFirstOfType<T>();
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
        m_Instance = platform::Runtime::current().findFirstOfType<T>();
        return m_Instance.get();
    }

protected:
    static inline platform::Ref<T> m_Instance;
    static inline std::recursive_mutex m_Lock;
};
