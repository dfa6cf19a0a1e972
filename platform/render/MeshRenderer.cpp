#include "platform/render/MeshRenderer.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/MeshFilter.h"

#include <cmath>

namespace platform {

namespace {
// A box around a local box carried into world space by a matrix.
Bounds transformBounds(const Bounds& local, const Mat4& m) {
    const Vec3 centre = m.multiplyPoint3x4(local.center);
    const Vec3 e = local.extents;
    Vec3 extents;
    for (int row = 0; row < 3; ++row) {
        const float v = std::fabs(m(row, 0)) * e.x + std::fabs(m(row, 1)) * e.y + std::fabs(m(row, 2)) * e.z;
        (row == 0 ? extents.x : row == 1 ? extents.y : extents.z) = v;
    }
    Bounds world;
    world.center = centre;
    world.extents = extents;
    return world;
}
} // namespace

MeshFilter* MeshRenderer::meshFilter() const {
    // Asked for several times per renderer and frame: searched again only
    // when the filter found last is gone.
    if (MeshFilter* cached = m_filter.get(); cached && &cached->object() == &object()) return cached;
    const Object& o = object();
    const size_t count = o.componentCount();
    const uint64_t last = count ? o.componentAt(count - 1)->instanceId() : 0;
    if (!m_filter && count == m_missedAtCount && last == m_missedAtLast) return nullptr;
    MeshFilter* found = o.getComponent<MeshFilter>();
    m_filter = found;
    m_missedAtCount = found ? 0 : count;
    m_missedAtLast = found ? 0 : last;
    return found;
}

Mesh* MeshRenderer::mesh() const {
    const MeshFilter* filter = meshFilter();
    return filter ? filter->sharedMesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    const Mesh* m = mesh();
    if (!m) return Bounds(object().position(), Vec3::zero());
    return transformBounds(m->bounds(), object().localToWorldMatrix());
}

} // namespace platform

using platform::MeshRenderer;
PLATFORM_REGISTER_COMPONENT(MeshRenderer, platform::Renderer) {}
