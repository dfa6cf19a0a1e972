#pragma once
// Navigation: a walkable-surface mesh per scene and agents that ask it for
// paths.
//
// Model: the mesh is baked from the scene's static colliders (boxes, spheres
// and capsules by their world box, triangle and convex meshes, terrain height
// fields) whose object layer is in the build's layer mask; triggers, wheels
// and colliders on a rigid body are left out. A surface is walkable where its
// slope is at most agentMaxSlope and the clear height above it is at least
// agentHeight; walkable areas shrink by agentRadius from every edge. Paths
// are polylines of corners (world positions on the mesh, m) from the agent's
// position to its destination; an unreachable destination gives the partial
// path to the nearest reachable point. Without a mesh there is no path.
//
// Units: metres, seconds, degrees. World axes as everywhere: y up.
// The navigation library stays inside detail/ and the .cpp files.

#include "platform/core/Component.h"
#include "platform/core/Layers.h"
#include "platform/math/Math.h"
#include "platform/scene/Scene.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

namespace navigation_detail {
struct MeshImpl;
}

struct NavMeshBuildSettings {
    uint32_t layerMask = Layers::kDefaultRaycastMask; // object layers that count as ground or obstacle
    float cellSize = 1.0f;        // horizontal voxel size, m
    float cellHeight = 0.2f;      // vertical voxel size, m
    float agentHeight = 2.0f;     // clear height needed above the surface, m
    float agentRadius = 1.2f;     // walkable areas keep this distance from edges, m
    float agentMaxClimb = 0.4f;   // step height that still connects, m
    float agentMaxSlope = 45.0f;  // steepest walkable slope, degrees
    float maxEdgeLength = 24.0f;  // longest polygon edge along a border, m
    // Spacing of extra height samples inside polygons, m; 0: path heights
    // follow the polygon corners only. Sampling costs more than the rest of
    // a build on big grounds, and flat roads need none.
    float detailSampleDistance = 0.0f;
};

// The scene's baked mesh (Scene::system<NavMesh>()). Empty until built.
class NavMesh : public SceneSystem {
public:
    explicit NavMesh(Scene& scene);
    ~NavMesh() override;
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The mesh of the scene, or nullptr when none was built there.
    static const NavMesh* find(const Scene* scene);

    // Replaces the mesh from the scene's colliders. False (logged) when
    // nothing walkable was found; the scene is then left without a mesh.
    bool build(const NavMeshBuildSettings& settings);
    void clear();
    bool hasMesh() const;

    // Corners from start to end along the mesh; false (corners empty) when
    // either point is off the mesh or there is no mesh.
    bool calculatePath(const Vec3& start, const Vec3& end, std::vector<Vec3>& corners) const;
    // Nearest point on the mesh within maxDistance of p, m.
    bool samplePosition(const Vec3& p, float maxDistance, Vec3& onMesh) const;

    int polygonCount() const { return m_polygonCount; }
    float lastBuildSeconds() const { return m_buildSeconds; } // wall-clock time of the last build, s
    const NavMeshBuildSettings& settings() const { return m_settings; }

private:
    Scene& m_scene;
    std::unique_ptr<navigation_detail::MeshImpl> m_impl;
    NavMeshBuildSettings m_settings;
    int m_polygonCount = 0;
    float m_buildSeconds = 0.0f;
};

// Scene data: builds the scene's mesh from its colliders when created.
class NavMeshSurface : public Component {
    PLATFORM_COMPONENT(NavMeshSurface)
public:
    NavMeshBuildSettings settings;
    void onCreate() override;
};

enum class ObstacleAvoidanceType { NoObstacleAvoidance, LowQualityObstacleAvoidance, MedQualityObstacleAvoidance,
                                   GoodQualityObstacleAvoidance, HighQualityObstacleAvoidance };

// A path-planning agent. Its simulated position (nextPosition) starts at the
// object's position; with updatePosition on it walks the path at speed and
// moves the object, with it off it only moves when set. The path is planned
// from the simulated position to the destination when read.
class NavMeshAgent : public Component {
    PLATFORM_COMPONENT(NavMeshAgent)
public:
    float radius = 0.5f;          // m
    float height = 2.0f;          // m
    float speed = 3.5f;           // top walking speed, m/s
    float acceleration = 8.0f;    // m/s²
    float angularSpeed = 120.0f;  // degrees/s
    ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQualityObstacleAvoidance;
    bool updatePosition = true;   // the agent moves its object
    bool updateRotation = true;   // the agent turns its object toward its heading

    // False (and no destination) when the scene has no mesh.
    bool setDestination(const Vec3& target);
    const Vec3& destination() const { return m_destination; }
    const Vec3& nextPosition() const;
    void setNextPosition(const Vec3& p);
    bool hasPath() const;
    // Path corners from the simulated position; empty without a path.
    const std::vector<Vec3>& corners() const;
    void resetPath();

    void onEnable() override;
    void onPhysicsStep() override;

private:
    void replanIfNeeded() const;

    Vec3 m_destination;
    bool m_hasDestination = false;
    mutable Vec3 m_position;
    mutable bool m_positionSet = false;
    mutable bool m_dirty = true;
    mutable bool m_hasPath = false;
    mutable std::vector<Vec3> m_corners;
    mutable Vec3 m_plannedFrom;
    Vec3 m_velocity; // m/s, only while walking the path itself
};

} // namespace platform
