#pragma once
// Weak references to engine-owned things (objects, components, assets with a
// lifetime). A Ref never dangles: once its target is destroyed it reads as
// missing (nullptr), even though the memory it pointed to is gone.

#include <cstdint>
#include <memory>
#include <type_traits>

namespace platform {

// Shared between a Trackable and every Ref to it; outlives the target.
struct LifeToken {
    bool alive = true;
};

// Base of everything a Ref can point to. Owns the liveness token.
class Trackable {
public:
    Trackable();
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;
    virtual ~Trackable();

    // False once destroyed (immediately, or at the end of the frame for a deferred destroy).
    bool isAlive() const { return m_token->alive; }
    uint64_t instanceId() const { return m_instanceId; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return m_token; }

protected:
    // Called when the engine destroys the target; Refs read missing afterwards.
    void markDead() { m_token->alive = false; }

private:
    std::shared_ptr<LifeToken> m_token;
    uint64_t m_instanceId;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        m_ptr = other.rawUnchecked();
        m_token = other.token();
    }

    void reset(T* target = nullptr) {
        m_ptr = target;
        if (target) {
            m_token = static_cast<const Trackable*>(target)->lifeToken();
        } else {
            m_token.reset();
        }
    }

    // The target, or nullptr when none or destroyed.
    T* get() const { return (m_ptr && m_token && m_token->alive) ? m_ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool missing() const { return get() == nullptr; }
    operator T*() const { return get(); }

    Ref& operator=(T* target) {
        reset(target);
        return *this;
    }
    // A Ref to a destroyed target equals an empty one. Exact overloads for pointers and nullptr:
    // with the conversions both ways, C++20's reversed candidates would otherwise be ambiguous.
    bool operator==(const Ref& other) const { return get() == other.get(); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, const T*>>>
    bool operator==(U* other) const {
        return get() == other;
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // For conversion between Ref types; never dereference without get().
    T* rawUnchecked() const { return m_ptr; }
    const std::shared_ptr<LifeToken>& token() const { return m_token; }

private:
    T* m_ptr = nullptr;
    std::shared_ptr<LifeToken> m_token;
};

// True when the reference is none or its target is destroyed.
template <class T>
bool isMissing(const Ref<T>& ref) {
    return ref.missing();
}

} // namespace platform
