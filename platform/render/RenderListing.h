#pragma once
// A drawn component's place on the render world's roll of its kind: joined
// when the component becomes enabled and active (onEnable), left when it
// stops being so (onDisable) or is freed. A frame reads the rolls instead of
// walking every object. A copy of a component starts off the roll.

#include <cstdint>

namespace platform {

class Component;

class RenderListing {
public:
    enum class Kind : uint8_t { Camera, MeshRenderer, SpriteRenderer, TextMesh, ParticleSystem, Light, LensFlare };
    static constexpr int kKinds = 7;

    explicit RenderListing(Kind kind) : m_kind(kind) {}
    RenderListing(const RenderListing& other) : m_kind(other.m_kind) {}
    RenderListing& operator=(const RenderListing&) { return *this; }
    ~RenderListing() { leave(); }

    void join(Component& owner);
    void leave();
    bool listed() const { return m_slot >= 0; }

private:
    friend struct RenderRolls;
    Kind m_kind;
    int32_t m_slot = -1; // index on the roll
};

} // namespace platform
