// The physics wheel: ground ray, suspension, slip-curve tyres and wheel spin,
// solved per body in sub-steps on a local copy of the body's velocity. The
// model and its sign conventions are described in WheelCollider.h.

#include "platform/physics/detail/ExactRay.h"
#include "platform/physics/detail/Tyre.h"
#include "platform/physics/detail/WorldImpl.h"

#include "platform/core/Object.h"

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {

namespace {

constexpr float kSlipSpeedFloor = 1.0f; // m/s: slip denominators never go below this
constexpr float kStickSpeed = 1.5f;     // m/s: below this the tyre may hold up to its peak grip
constexpr float kBumpStopCorrection = 0.2f; // share of a bottomed wheel's overlap pushed out per step
constexpr double kMinFootprintSpread = 0.05; // m RMS: wheels closer than this to a line span no axis across it

float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// Nearest hit along the suspension, skipping the car itself, triggers and layer 2.
struct WheelRay : ExactRayCallback {
    WheelRay(const WorldImpl& w, const BodyEntry& c, int wheelLayer, const btVector3& from, const btVector3& to)
        : ExactRayCallback(w, from, to), car(c), carObject(c.rb->object()), layer(wheelLayer) {}
    const BodyEntry& car;
    const Object& carObject;
    int layer;
    ColliderEntry* entry = nullptr;
    btVector3 normal;

    bool acceptObject(const ObjectTag& tag) const override {
        if (tag.kind == ObjectTag::Kind::Body) {
            auto& b = static_cast<const BodyEntry&>(tag);
            return &b != &car && !b.rb->object().isChildOf(carObject);
        }
        return true;
    }
    bool accept(const ColliderEntry& e) const override {
        if (e.trigger || e.wheel || e.layer == Layers::kIgnoreRaycast || !world.layersCollide(layer, e.layer)) return false;
        return !e.collider->object().isChildOf(carObject);
    }
    float record(ColliderEntry& e, float fraction, const btVector3& n, const btCollisionObject* object) override {
        if (fraction >= m_closestHitFraction && m_collisionObject) return m_closestHitFraction;
        entry = &e;
        normal = n;
        m_collisionObject = object;
        return fraction;
    }
};

// The broadphase entries whose bounds meet the box, less the car's own body
// and the bodies under it. Scratch kept between calls: no allocation per car.
const std::vector<btBroadphaseProxy*>& groundNear(const WorldImpl& w, const BodyEntry& car, const btVector3& boxMin,
                                                  const btVector3& boxMax) {
    struct Collect : btBroadphaseAabbCallback {
        const BodyEntry* car = nullptr;
        const Object* carObject = nullptr;
        std::vector<btBroadphaseProxy*>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
            if (!tag) return true;
            if (tag->kind == ObjectTag::Kind::Body) {
                const auto& b = static_cast<const BodyEntry&>(*tag);
                if (&b == car || b.rb->object().isChildOf(*carObject)) return true;
            }
            out->push_back(const_cast<btBroadphaseProxy*>(proxy));
            return true;
        }
    };
    static thread_local std::vector<btBroadphaseProxy*> found;
    found.clear();
    Collect collect;
    collect.car = &car;
    collect.carObject = &car.rb->object();
    collect.out = &found;
    w.world->getBroadphase()->aabbTest(boxMin, boxMax, collect);
    return found;
}

// The ray against the gathered entries, as the engine's ray test would walk
// them: primitives exactly in the callback, other shapes by the engine.
void castAgainst(const std::vector<btBroadphaseProxy*>& ground, ExactRayCallback& ray) {
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(ray.rayFrom);
    to.setOrigin(ray.rayTo);
    for (btBroadphaseProxy* proxy : ground) {
        if (!ray.needsCollision(proxy)) continue;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        btCollisionWorld::rayTestSingle(from, to, object, object->getCollisionShape(), object->getWorldTransform(), ray);
    }
}

float effectiveMass(float invMass, const btMatrix3x3& invInertia, const btVector3& rel, const btVector3& dir) {
    const btVector3 rd = rel.cross(dir);
    const float k = invMass + rd.dot(invInertia * rd);
    return k > 1e-12f ? 1.0f / k : 0.0f;
}

float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Per-wheel scratch for one step, laid out for the sub-steps: what they
// read and write sits together at the front (the wheel's inputs copied in),
// what only the ray and the suspension need comes after.
struct Work {
    btVector3 rel, fwd, side, up, groundVelocity;
    btVector3 impulse;           // total impulse on the body this step
    float mLong = 0, mLat = 0;
    float load = 0;              // N
    float suspensionImpulse = 0; // N·s over the step
    float stopImpulse = 0;       // N·s at the first sub-step
    float radius = 0, inertia = 1;
    float motor = 0, damping = 0, brake = 0; // N·m, N·m·s, N·m: finite, not negative
    float spin = 0;              // rad/s
    float slipF = 0, slipS = 0;
    bool grounded = false;
    TyreModel model;
    // The ray and the suspension only.
    WheelCollider* wheel = nullptr;
    btRigidBody* ground = nullptr;
    btVector3 mount, rayEnd;
};

// Static share of the body's mass per wheel: the smallest set of weights
// whose sum is the mass and whose moment about the centre of mass is zero
// about every axis the wheels span. Wheels on one line (a single axle) span
// only one axis: the moment about the line is left to whatever else holds
// the body up (a foot, a hitch), never forced onto the wheels. Without that
// the near-singular system splits the weight at random each step.
void distributeMass(std::vector<Work>& work, const btTransform& pose, float mass) {
    const size_t n = work.size();
    if (n == 0) return;
    // Footprint in the body's x-z plane, centred on the wheels' centroid.
    // Scratch kept between calls: no allocation per body and step.
    static thread_local std::vector<double> x, z, share;
    x.assign(n, 0.0);
    z.assign(n, 0.0);
    double cx = 0, cz = 0;
    for (size_t i = 0; i < n; ++i) {
        const btVector3 local = pose.invXform(work[i].mount);
        x[i] = local.x();
        z[i] = local.z();
        cx += x[i];
        cz += z[i];
    }
    cx /= static_cast<double>(n);
    cz /= static_cast<double>(n);
    double sxx = 0, szz = 0, sxz = 0;
    for (size_t i = 0; i < n; ++i) {
        x[i] -= cx;
        z[i] -= cz;
        sxx += x[i] * x[i];
        szz += z[i] * z[i];
        sxz += x[i] * z[i];
    }
    // Principal axes of the footprint (the scatter matrix's eigenvectors),
    // from the larger of the two forms of the major one: no trigonometry.
    const double mean = 0.5 * (sxx + szz);
    const double diff = 0.5 * (sxx - szz);
    const double root = std::sqrt(diff * diff + sxz * sxz);
    double ax = diff >= 0.0 ? diff + root : sxz, az = diff >= 0.0 ? sxz : root - diff;
    const double length = std::sqrt(ax * ax + az * az);
    if (length > 0.0) {
        ax /= length;
        az /= length;
    } else {
        ax = 1.0; // a round footprint: any axes will do
        az = 0.0;
    }
    const double axes[2][2] = {{ax, az}, {-az, ax}};
    const double spreads[2] = {mean + root, mean - root};
    // The centre of mass (the local origin) seen from the centroid.
    const double qx = -cx, qz = -cz;
    const double minSpread = static_cast<double>(n) * kMinFootprintSpread * kMinFootprintSpread;
    share.assign(n, 1.0 / static_cast<double>(n));
    for (int k = 0; k < 2; ++k) {
        if (spreads[k] <= minSpread) continue; // the wheels do not span this axis
        const double q = qx * axes[k][0] + qz * axes[k][1];
        for (size_t i = 0; i < n; ++i) share[i] += (x[i] * axes[k][0] + z[i] * axes[k][1]) * q / spreads[k];
    }
    // A centre of mass outside the footprint would ask for pull: clamp and keep the total.
    double total = 0;
    for (double& v : share) total += (v = std::max(0.0, v));
    for (size_t i = 0; i < n; ++i)
        work[i].wheel->state().sprungMass = total > 0 ? static_cast<float>(mass * share[i] / total) : mass / static_cast<float>(n);
}

} // namespace

void WorldImpl::updateWheelVisuals(BodyEntry& b, float dt) {
    for (WheelCollider* w : b.wheels) {
        WheelCollider::State& s = w->state();
        s.spinAngle = std::fmod(s.spinAngle + s.spin * dt * math::RAD2DEG, 360.0f);
        if (s.spinAngle < 0) s.spinAngle += 360.0f;
    }
}

void WorldImpl::solveWheels(BodyEntry& b, float dt) {
    if (b.wheels.empty() || !b.inWorld || dt <= 0) return;
    btRigidBody& body = *b.body;
    // Inputs that changed wake a resting car; a sleeping car with steady inputs stays asleep.
    bool wake = false;
    for (WheelCollider* w : b.wheels) {
        WheelCollider::State& s = w->state();
        if (w->motorTorque != 0.0f || w->brakeTorque != s.lastBrake || w->steerAngle != s.lastSteer) wake = true;
        s.lastBrake = w->brakeTorque;
        s.lastSteer = w->steerAngle;
    }
    if (b.dynamic() && !body.isActive()) {
        if (!wake) {
            for (WheelCollider* wheel : b.wheels)
                if (wheel->state().grounded) wheel->state().spin = 0.0f;
            return;
        }
        body.activate(true);
    }

    const float invMass = body.getInvMass();
    const btMatrix3x3& invI = body.getInvInertiaTensorWorld();
    const btVector3 com = body.getCenterOfMassPosition();
    btVector3 v = body.getLinearVelocity();
    btVector3 w = body.getAngularVelocity();
    // Everything known to act during the step: gravity and the forces game code added.
    const btVector3 gravity = body.getGravity();
    const btVector3 pushV = body.getTotalForce() * invMass;
    const btVector3 pushW = invI * body.getTotalTorque();
    const float speed = static_cast<float>(v.length());

    static thread_local std::vector<Work> work; // scratch kept between calls
    work.assign(b.wheels.size(), Work{});
    int substeps = 1;
    // Every suspension segment first: one broadphase query serves all of them.
    btVector3 boxMin(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), boxMax = -boxMin;
    for (size_t i = 0; i < b.wheels.size(); ++i) {
        const WheelCollider& wheel = *b.wheels[i];
        Work& k = work[i];
        k.wheel = b.wheels[i];
        k.mount = toBt(wheel.object().transformPoint(wheel.center));
        k.radius = std::max(1e-3f, wheel.radius);
        k.up = toBt(wheel.object().rotation() * Vec3::up());
        k.rayEnd = k.mount - k.up * (std::max(0.0f, wheel.suspensionDistance) + k.radius);
        boxMin.setMin(k.mount);
        boxMin.setMin(k.rayEnd);
        boxMax.setMax(k.mount);
        boxMax.setMax(k.rayEnd);
    }
    const std::vector<btBroadphaseProxy*>& ground = groundNear(*this, b, boxMin, boxMax);
    // The weight each spring carries at its rest point, from this pose.
    distributeMass(work, body.getWorldTransform(), b.rb->mass());
    for (size_t i = 0; i < b.wheels.size(); ++i) {
        WheelCollider& wheel = *b.wheels[i];
        Work& k = work[i];
        k.impulse.setZero();
        k.groundVelocity.setZero();
        substeps = std::max(substeps, wheel.substepsFor(speed));
        const Object& o = wheel.object();
        WheelCollider::State& s = wheel.state();
        k.spin = s.spin;
        k.motor = finiteOr0(wheel.motorTorque);
        k.damping = std::max(0.0f, finiteOr0(wheel.wheelDampingRate));
        k.brake = std::max(0.0f, finiteOr0(wheel.brakeTorque));
        const float travelMax = std::max(0.0f, wheel.suspensionDistance);
        k.inertia = std::max(1e-4f, 0.5f * std::max(wheel.mass, 1e-3f) * k.radius * k.radius);
        const btVector3 mount = k.mount;
        const btVector3 to = k.rayEnd;

        WheelRay ray(*this, b, o.layer(), mount, to);
        castAgainst(ground, ray);
        if (!ray.hasHit()) {
            s.grounded = false;
            s.compression = 0.0f;
            s.hit = WheelHit{};
            continue;
        }
        const float dist = static_cast<float>(ray.m_closestHitFraction) * (travelMax + k.radius);
        const float travel = dist - k.radius;
        s.compression = math::clamp(travelMax - travel, 0.0f, travelMax);
        k.grounded = true;
        btVector3 normal = ray.normal.safeNormalize();
        if (normal.dot(k.up) < 0) normal = -normal;
        const btVector3 hitPoint = mount.lerp(to, ray.m_closestHitFraction);
        k.rel = mount - k.up * (travelMax - s.compression + k.radius - wheel.forceAppPointDistance) - com;
        if (auto* ground = btRigidBody::upcast(const_cast<btCollisionObject*>(ray.m_collisionObject));
            ground && !ground->isStaticObject()) {
            k.ground = ground->isKinematicObject() ? nullptr : ground;
            k.groundVelocity = ground->getVelocityInLocalPoint(hitPoint - ground->getCenterOfMassPosition());
        }
        // Steered rolling direction on the ground plane; the steered local
        // forward is kept until the angle changes.
        if (wheel.steerAngle != s.steerFor) {
            const Vec3 local = Quat::angleAxis(wheel.steerAngle, Vec3::up()) * Vec3::forward();
            s.steerFor = wheel.steerAngle;
            s.steerX = local.x;
            s.steerZ = local.z;
        }
        const Quat q = o.rotation();
        const btVector3 steered = toBt(q * Vec3(s.steerX, 0.0f, s.steerZ));
        k.fwd = steered - normal * steered.dot(normal);
        if (k.fwd.length2() < 1e-8f) k.fwd = normal.cross(toBt(q * Vec3::right())).cross(normal);
        k.fwd.safeNormalize();
        k.side = normal.cross(k.fwd); // the wheel's right (cross(up, forward) = right in this space)
        s.grounded = true;
        s.hit.point = fromBt(hitPoint);
        s.hit.normal = fromBt(normal);
        s.hit.forwardDir = fromBt(k.fwd);
        s.hit.sidewaysDir = fromBt(k.side);
        s.hit.collider = ray.entry ? ray.entry->collider : nullptr;
        s.hit.force = 0.0f;
        if (!b.dynamic()) continue; // a kinematic car only shows its suspension
        k.mLong = effectiveMass(invMass, invI, k.rel, k.fwd);
        k.mLat = effectiveMass(invMass, invI, k.rel, k.side);
        const float mUp = effectiveMass(invMass, invI, k.rel, k.up);

        // Spring-damper about the loaded rest point: at targetPosition of the
        // travel the spring carries the wheel's share of the weight. Solved
        // implicitly against the sprung mass over the step, so any spring
        // rate and mass stay stable.
        const btVector3 pointVel = v + w.cross(k.rel) - k.groundVelocity;
        const float compressionSpeed = -static_cast<float>(pointVel.dot(k.up));
        const float sprung = s.sprungMass > 0.0f ? std::min(s.sprungMass, mUp) : mUp;
        const float spring = std::max(0.0f, finiteOr0(wheel.suspensionSpring.spring));
        const float damper = std::max(0.0f, finiteOr0(wheel.suspensionSpring.damper));
        const float target = math::clamp01(finiteOr0(wheel.suspensionSpring.targetPosition)) * travelMax;
        // Backward Euler: F = rest + spring·(x + dt·u') + damper·u' with
        // u' = u + dt·(g - F/sprung), the compression speed at the step's end.
        const float gAlong = std::max(0.0f, static_cast<float>(-gravity.dot(k.up)));
        const float stiff = spring * dt + damper;
        float force = s.sprungMass * gAlong + spring * (s.compression - target) + stiff * (compressionSpeed + dt * gAlong);
        if (sprung > 0.0f) force /= 1.0f + stiff * dt / sprung;
        force = std::max(0.0f, force);
        // Bump stop: a bottomed wheel stops the body's motion into the road
        // and pushes part of the overlap out; its force is tyre load too.
        if (travel < 0.0f) {
            const float closing = std::max(0.0f, compressionSpeed - force * dt / std::max(sprung, 1e-6f));
            k.stopImpulse = mUp * closing + mUp * (-travel) * kBumpStopCorrection / dt;
        }
        k.load = force + k.stopImpulse / dt;
        k.suspensionImpulse = force * dt;
        s.hit.force = k.load;
        k.model = TyreModel(wheel.forwardFriction, wheel.sidewaysFriction, k.load);
    }
    if (!b.dynamic()) return;

    const float h = dt / static_cast<float>(substeps);
    auto push = [&](const btVector3& impulse, const btVector3& rel) {
        v += impulse * invMass;
        w += invI * rel.cross(impulse);
    };
    for (int step = 0; step < substeps; ++step) {
        v += (gravity + pushV) * h;
        w += pushW * h;
        for (Work& k : work) {
            if (!k.grounded) continue;
            btVector3 j = k.up * (k.suspensionImpulse / static_cast<float>(substeps));
            if (step == 0) j += k.up * k.stopImpulse;
            push(j, k.rel);
            k.impulse += j;
        }
        const bool last = step == substeps - 1;
        for (Work& k : work) {
            const float I = k.inertia, r = k.radius;
            const btVector3 pv = k.grounded ? v + w.cross(k.rel) - k.groundVelocity : btVector3(0, 0, 0);
            const float vf = static_cast<float>(pv.dot(k.fwd));
            const float vs = static_cast<float>(pv.dot(k.side));
            // Drive, then spin damping toward the spin that rolls with the
            // road (toward rest in the air): it damps wheelspin and lock-up
            // but never brakes a wheel rolling with the road. Implicit, so
            // any rate is stable.
            float om = k.spin + k.motor * h / I;
            const float rolling = k.grounded ? vf / r : 0.0f;
            om = rolling + (om - rolling) / (1.0f + k.damping * h / I);
            // Then the brake, as friction toward zero spin.
            const float brake = k.brake;
            const float brakeStep = brake * h / I;
            bool locked = false;
            float slack = 0.0f; // brake torque left over once the wheel is held
            if (std::fabs(om) <= brakeStep) {
                slack = brake - std::fabs(om) * I / h;
                om = 0.0f;
                locked = brake > 0.0f;
            } else {
                om -= signOf(om) * brakeStep;
            }
            if (!k.grounded) {
                k.spin = om;
                continue;
            }
            const float planar = std::sqrt(vf * vf + vs * vs);
            const float stick = math::clamp01(1.0f - planar / kStickSpeed);

            // Both slips against one reference speed (for pure braking or pure
            // cornering the same as the reported ones). Solved implicitly, one
            // direction at a time with the other's slip held (forward, sideways,
            // forward again): F = G(slip after the sub-step under F), never more
            // than the force that cancels that slip.
            const float sv = om * r - vf;
            const float ref = std::max({std::fabs(om * r), planar, kSlipSpeedFloor});
            const float perNewtonF = (locked ? h / std::max(k.mLong, 1e-6f) : h * (r * r / I + 1.0f / std::max(k.mLong, 1e-6f))) / ref;
            const float perNewtonS = h / std::max(k.mLat, 1e-6f) / ref;
            TyreSlip slip;
            slip.forward = sv / ref;
            slip.sideways = -vs / ref;
            slip.perNewtonF = perNewtonF;
            slip.perNewtonS = perNewtonS;
            slip.stick = stick;
            const TyreForce f = k.model.solve(slip);
            const float Flong = f.forward, Flat = f.sideways;

            // Road torque on the wheel.
            if (locked) {
                const float road = std::fabs(Flong) * r;
                om = road <= slack ? 0.0f : -signOf(Flong) * (road - slack) * h / I;
            } else {
                om -= Flong * r * h / I;
            }
            k.spin = om;
            const btVector3 j = (k.fwd * Flong + k.side * Flat) * h;
            push(j, k.rel);
            k.impulse += j;

            // Slip after the last sub-step, as reported.
            if (last) {
                const btVector3 pv2 = v + w.cross(k.rel) - k.groundVelocity;
                const float vf2 = static_cast<float>(pv2.dot(k.fwd));
                const float vs2 = static_cast<float>(pv2.dot(k.side));
                k.slipF = (om * r - vf2) / std::max({std::fabs(om * r), std::fabs(vf2), kSlipSpeedFloor});
                k.slipS = vs2 / std::max(std::sqrt(vf2 * vf2 + vs2 * vs2), kSlipSpeedFloor);
            }
        }
    }

    for (Work& k : work) {
        WheelCollider::State& s = k.wheel->state();
        s.spin = k.spin;
        if (!k.grounded) continue;
        s.hit.forwardSlip = k.slipF;
        s.hit.sidewaysSlip = k.slipS;
        body.applyImpulse(k.impulse, k.rel);
        if (k.ground) {
            const btVector3 hit = toBt(s.hit.point);
            k.ground->applyImpulse(-k.impulse, hit - k.ground->getCenterOfMassPosition());
            k.ground->activate(true);
        }
    }
}

} // namespace platform::physics_detail
