#pragma once
// Conversions between our math types and the physics engine's. Both use the
// same component formulas (cross product, quaternion product), so values map
// one to one.

#include "platform/math/Math.h"

#include <btBulletDynamicsCommon.h>

namespace platform::physics_detail {

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 fromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat fromBt(const btQuaternion& q) { return Quat(q.x(), q.y(), q.z(), q.w()); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

} // namespace platform::physics_detail
