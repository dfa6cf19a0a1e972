#include "Others/VEKO_OctreeNode.h"

#include <algorithm>

void VEKO_OctreeNode::AddContent(const platform::Vec3& position) {
    if (!hasContent) {
        contentMin = contentMax = position;
        hasContent = true;
        return;
    }
    contentMin = platform::Vec3::min(contentMin, position);
    contentMax = platform::Vec3::max(contentMax, position);
}

float VEKO_OctreeNode::ContentSqrDistance(const platform::Vec3& p) const {
    // Each gap is computed the way a stored vertex's offset is, so the box
    // distance never exceeds the distance of any vertex inside it.
    const float dx = std::max({contentMin.x - p.x, 0.0f, p.x - contentMax.x});
    const float dy = std::max({contentMin.y - p.y, 0.0f, p.y - contentMax.y});
    const float dz = std::max({contentMin.z - p.z, 0.0f, p.z - contentMax.z});
    return dx * dx + dy * dy + dz * dz;
}
