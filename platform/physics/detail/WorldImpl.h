#pragma once
// Private state of a PhysicsWorld: the physics engine's world and our
// registry of bodies, colliders, wheels and joints. Only physics sources
// include this.

#include "platform/physics/Collider.h"
#include "platform/physics/Joints.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/detail/Bullet.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::physics_detail {

enum class ShapeKind { None, Box, Sphere, Capsule, ConvexMesh, TriangleMesh, Terrain };

// What a collider asks for; compared every step to notice edits.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::None;
    Vec3 center;
    Vec3 size;
    float radius = 0.0f;
    float height = 0.0f;
    int direction = 1;
    const std::vector<Vec3>* vertices = nullptr;
    const std::vector<int>* triangles = nullptr;
    size_t vertexCount = 0;
    size_t indexCount = 0;
    uint64_t version = 0;
    const TerrainCollider* terrain = nullptr;

    bool sameShape(const ShapeDesc& o) const {
        return kind == o.kind && center == o.center && size == o.size && radius == o.radius && height == o.height &&
               direction == o.direction && vertexCount == o.vertexCount && indexCount == o.indexCount &&
               version == o.version;
    }
};

struct WorldImpl;
struct BodyEntry;

// A flag asking the world's refresh to rebuild something. The refresh runs
// before every query (each wheel's ray, every step), so it must cost
// nothing when no flag was raised since it last ran: raising one counts.
class RebuildFlag {
public:
    RebuildFlag() { ++s_raised; } // new entries start to be built
    RebuildFlag& operator=(bool raised) {
        m_raised = raised;
        if (raised) ++s_raised;
        return *this;
    }
    operator bool() const { return m_raised; }
    static uint64_t raisedCount() { return s_raised; }

private:
    bool m_raised = true;
    static inline uint64_t s_raised = 0; // main thread, every world
};

// User pointer of every engine collision object we create.
struct ObjectTag {
    enum class Kind : uint8_t { Body, Collider } kind;
    explicit ObjectTag(Kind k) : kind(k) {}
};

struct ColliderEntry : ObjectTag {
    ColliderEntry() : ObjectTag(Kind::Collider) {}
    Collider* collider = nullptr;
    WorldImpl* world = nullptr;
    bool wheel = false;
    uint64_t id = 0;               // collider instance id: pair keys and delivery order
    BodyEntry* body = nullptr;     // owning body (compound child or attached trigger)
    ShapeDesc desc;
    Vec3 scale = Vec3::one();
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> mesh;
    std::vector<float> heightData;  // terrain samples in metres
    std::unique_ptr<btCollisionObject> object; // static solid or trigger
    int childIndex = -1;           // in the body's compound
    Vec3 relPosition;              // body frame, for compound children
    Quat relRotation;
    uint64_t poseVersion = ~0ull;
    int layer = 0;
    uint32_t exclude = 0;          // excludeLayers as last seen
    bool trigger = false;
    bool inWorld = false;
    bool staticOnly = false;       // terrain / triangle mesh
    float volume = 0.0f;           // m³, for the mass split
    bool warnedStaticOnly = false;
    bool isStaticSolid() const { return !trigger && (!body || staticOnly); }
};

struct BodyEntry : ObjectTag {
    BodyEntry() : ObjectTag(Kind::Body) {}
    Rigidbody* rb = nullptr;
    uint64_t id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderEntry*> solids;   // index = compound child index
    std::vector<ColliderEntry*> triggers; // attached trigger objects
    std::vector<WheelCollider*> wheels;
    Vec3 com;                             // body frame
    Vec3 unitInertia = Vec3(0.1f, 0.1f, 0.1f); // diagonal per kg, body frame
    BodyEntry* parentBody = nullptr;      // nearest body up the tree
    uint64_t poseVersion = ~0ull;
    int depth = 0;
    RebuildFlag shapeDirty;
    bool inWorld = false;
    bool hasKinematicTarget = false;
    // Asleep in the engine while kinematic with no shape and no joint:
    // nothing can touch it, so its moves skip the bounds and the broadphase.
    bool parked = false;
    int constraints = 0; // joints built on this body
    Vec3 targetPosition;
    Quat targetRotation;
    bool written = false;
    Vec3 preVelocity;                     // before the step, for contact reports
    Vec3 preAngular;
    Vec3 preCom;
    // Interpolation: the body's poses before and after the last step, and
    // the object's pose version while it shows a pose between them.
    Vec3 stepFromPosition, stepToPosition;
    Quat stepFromRotation, stepToRotation;
    bool hasStepPoses = false;
    uint64_t shownVersion = ~0ull; // ~0: the object holds the physics pose
    bool dynamic() const { return !rb->isKinematic(); }
};

struct JointDesc {
    enum class Motion : uint8_t { Locked, Limited, Free };
    Motion linear[3] = {Motion::Free, Motion::Free, Motion::Free};
    Motion angular[3] = {Motion::Free, Motion::Free, Motion::Free};
    float linearLimit = 0, linearBounce = 0;
    float angularLow[3] = {0, 0, 0}, angularHigh[3] = {0, 0, 0}; // degrees
    float angularBounce[3] = {0, 0, 0};
    Vec3 axis = Vec3(1, 0, 0), secondaryAxis = Vec3(0, 1, 0);
    bool worldSpaceAxes = false;
    bool projection = false;
    float projectionDistance = 0.1f, projectionAngle = 180.0f;
    bool spring = false;
    float springStiffness = 0, springDamping = 0, springTarget = 0; // angular x
    bool motor = false;
    float motorVelocity = 0, motorForce = 0;                        // deg/s, N·m
    bool motorFreeSpin = false;
    // Common fields, filled by the world.
    Rigidbody* connected = nullptr;
    Vec3 anchor, connectedAnchor;
    bool autoConnectedAnchor = true;
    bool enableCollision = false;
    bool operator==(const JointDesc&) const;
};

struct JointEntry {
    Joint* joint = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    btJointFeedback feedback;
    JointDesc applied;
    BodyEntry* a = nullptr;
    BodyEntry* b = nullptr;
    RebuildFlag dirty;
    bool warned = false;
    Quat relRotation; // build-time rotation of a relative to b (or world)
};

// A collider pair in contact or overlap; key = ordered instance ids.
struct PairKey {
    uint64_t a = 0, b = 0;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};

struct PairRecord {
    Ref<Collider> a, b;   // a has the lower id
    Ref<Object> objectA, objectB; // the colliders' objects
    Ref<Rigidbody> bodyA, bodyB;  // their bodies (none when static)
    bool trigger = false;
    std::vector<ContactPoint> points; // seen from a
    Vec3 impulseOnA;
    Vec3 relVelocityOfBSeenFromA;
};

struct WorldImpl {
    WorldImpl(PhysicsWorld& owner, Scene& scene);
    ~WorldImpl();

    PhysicsWorld& owner;
    Scene& scene;
    uint64_t seenTreeChanges = ~0ull; // the scenes' object changes at the last pose push
    uint64_t seenArrivals = ~0ull;    // Scene::reparentsEverywhere() at the last look for foreign entries

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::unordered_map<const Collider*, std::unique_ptr<ColliderEntry>> colliders;
    std::vector<ColliderEntry*> colliderList;
    std::vector<ColliderEntry*> shapeColliders; // colliderList without the wheels
    std::unordered_map<const Rigidbody*, std::unique_ptr<BodyEntry>> bodies;
    std::vector<BodyEntry*> bodyList; // parents before children
    std::vector<WheelCollider*> wheels;
    std::unordered_map<const Joint*, std::unique_ptr<JointEntry>> joints;
    std::vector<JointEntry*> jointList;
    bool structureDirty = false;
    bool refreshing = false;
    uint64_t refreshedAt = ~0ull; // RebuildFlag::raisedCount() when the last refresh ended

    std::array<uint32_t, 32> layerMatrix; // bit j of [i]: layers i and j collide
    std::unordered_set<uint64_t> ignoredPairs; // hash of ordered id pairs
    std::map<PairKey, PairRecord> pairs;

    // ---- registration (components call these from enable/disable) -------
    void addCollider(Collider& c);
    void removeCollider(Collider& c, bool sendExits);
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void addJoint(Joint& j);
    void removeJoint(Joint& j);
    void detachAll();               // world going away: components forget it
    void migrateForeign();          // entries whose objects left the scene

    // ---- sync -----------------------------------------------------------
    void refresh();                 // structure, shapes, bodies, joints
    void pushPoses();               // object poses game code changed
    void writeBack();
    void shiftRiders(BodyEntry& b, uint64_t delta, bool triggersToo);
    // Puts interpolated objects back on their physics pose (before a step or
    // a pose push); an object game code moved meanwhile keeps its new pose.
    void restoreInterpolated();
    // Shows interpolated and extrapolated bodies at fraction alpha (0..1) of
    // the fixed step past the last one.
    void showInterpolated(float alpha, float fixedDt);
    void step(float dt);

    // ---- helpers --------------------------------------------------------
    BodyEntry* findBodyFor(const Object& object) const;
    bool canCollide(const ColliderEntry& a, const ColliderEntry& b) const;
    bool layersCollide(int a, int b) const { return (layerMatrix[a & 31] >> (b & 31)) & 1u; }
    static uint64_t pairHash(uint64_t a, uint64_t b);
    ColliderEntry* entryAt(const btCollisionObject* object, int childIndex) const;
    void buildShape(ColliderEntry& e);
    void rebuildBody(BodyEntry& b);
    void applySettings(BodyEntry& b); // mass, damping, gravity of a built body
    void unpark(BodyEntry& b);
    void kinematicChanged(BodyEntry& b); // of a built body in the world
    void placeStatic(ColliderEntry& e);
    void removeObjectOf(ColliderEntry& e);
    void rebuildJoint(JointEntry& j);
    void dropConstraint(JointEntry& j);
    void resetPairsOf(ColliderEntry& e); // pairs re-filtered from the next step
    void sendExitsFor(uint64_t colliderId);
    std::vector<PairRecord> takePairsOf(uint64_t colliderId);
    void collectContacts();
    void deliver(const PairRecord& pair, int phase); // 0 enter, 1 stay, 2 exit
    void markEditedJoints(); // joints whose fields changed are rebuilt by the next refresh
    void checkJoints();      // breaks and projection, after a step
    void applyJointSprings();
    void solveWheels(BodyEntry& b, float dt);
    void updateWheelVisuals(BodyEntry& b, float dt);

    // ---- query plumbing -------------------------------------------------
    bool acceptQuery(const ColliderEntry* e, uint32_t mask, bool hitTriggers) const;
    float rayLimit(const Vec3& origin, float maxDistance) const;
};

// Shape of a collision object or one of its compound children.
ColliderEntry* entryOfShape(const btCollisionShape* shape);

} // namespace platform::physics_detail
