#pragma once
// Copies a collider onto another object: the shape fields (box centre and
// size; sphere centre and radius; capsule centre, radius, height and
// direction; mesh vertices, triangles and convex flag), the trigger flag, the
// excluded layers and the physics material. Returns the copy, or nullptr for any other collider
// type (wheels, terrains), which the caller reports.

namespace platform {

class Collider;
class Object;

Collider* copyCollider(const Collider& source, Object& target);

} // namespace platform
