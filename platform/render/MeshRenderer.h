#pragma once
// Draws the MeshFilter's mesh on the same object: sub-mesh i with material
// slot i (the last slot repeats for extra sub-meshes).

#include "platform/base/Ref.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderListing.h"
#include "platform/render/Renderer.h"

namespace platform {

class Mesh;

class MeshRenderer : public Renderer {
    PLATFORM_COMPONENT(MeshRenderer)
public:
    // The filter's mesh bounds moved into world space (a box around the
    // transformed box); the object's position with zero size without a mesh.
    Bounds bounds() const override;
    MeshFilter* meshFilter() const;
    Mesh* mesh() const; // the filter's current mesh without copying, or nullptr

protected:
    void onEnable() final { m_listing.join(*this); }
    void onDisable() final { m_listing.leave(); }

private:
    RenderListing m_listing{RenderListing::Kind::MeshRenderer};
    mutable Ref<MeshFilter> m_filter; // the last one found; a copy's points elsewhere and is not used
    // A search that found none, by the object's components then (count and
    // last one's id): not repeated until a component is added or removed.
    mutable size_t m_missedAtCount = 0;
    mutable uint64_t m_missedAtLast = 0;
};

} // namespace platform
