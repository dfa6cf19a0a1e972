#pragma once
// Bounds helpers over an object tree.
//
// Our renderer has no renderer components yet, so the shapes measured are
// the colliders under the object (triggers excluded); the biggest "mesh" is
// the mesh collider with the longest bounds diagonal.

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {
class MeshCollider;
}

class VEKO_GetBounds {
public:
    // Centre of the union of the world bounds of the active shapes under
    // obj; the zero vector when there are none.
    static platform::Vec3 GetBoundsCenter(platform::Object& obj);
    // The union of the world bounds of the active shapes under obj; false
    // (out untouched) when there are none.
    static bool GetBounds(platform::Object& obj, platform::Bounds& out);
    // The largest half-extent of the union of the shapes' bounds, measured
    // with obj's rotation at identity (restored afterwards); 0 when none.
    static float MaxBoundsExtent(platform::Object& obj);
    // The mesh shape under obj with the longest bounds diagonal, measured
    // unrotated; the first of equal length wins. None when there is none.
    static platform::MeshCollider* GetBiggestMesh(platform::Object& obj);
};
