#pragma once
// Draws the MeshFilter's mesh on the same object: sub-mesh i with material
// slot i (the last slot repeats for extra sub-meshes).

#include "platform/base/Ref.h"
#include "platform/render/MeshFilter.h"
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

private:
    mutable Ref<MeshFilter> m_filter; // the last one found; a copy's points elsewhere and is not used
};

} // namespace platform
