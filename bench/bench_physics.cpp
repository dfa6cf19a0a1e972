// Step cost of four-wheel cars: our physics wheel (through the runtime loop,
// object sync and contacts included) against the physics engine's own
// ray-cast vehicle on the same ground with the same obstacles. Timed by the
// main thread's CPU. Both sides must have every car moving at the end (a
// car stuck or asleep costs less and would flatter its side). Prints the
// per-car cost of both and their ratio after the runs.

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <ctime>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace platform;

namespace {

constexpr float kStep = 0.02f;      // s
constexpr float kMass = 1200.0f;    // kg
constexpr float kSpacing = 30.0f;   // m between cars: wider than a circle at kSteer
constexpr float kSteer = 12.0f;     // degrees: circles of about 12 m radius
constexpr float kRadius = 0.35f;    // m
constexpr float kTravel = 0.3f;     // m
const Vec3 kWheelAt[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};

constexpr float kMovingSpeed = 0.2f; // m/s: a car slower than this at the end is stuck (both sides roll at 0.4 or more)

// CPU time of the calling thread, ns.
double ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The share of moving cars as a counter; the run fails unless all move.
void CheckMoving(benchmark::State& state, int moving, int count) {
    state.counters["moving"] = static_cast<double>(moving) / count;
    if (moving != count) state.SkipWithError("not every car is moving");
}

// Per-car step time of the last run of each kind, ns.
std::map<int, double>& results(bool ours) {
    static std::map<int, double> oursTable, bulletTable;
    return ours ? oursTable : bulletTable;
}

Vec3 carStart(int i, int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    return Vec3((static_cast<float>(i % side) - 0.5f * static_cast<float>(side)) * kSpacing, 0.5f,
                (static_cast<float>(i / side) - 0.5f * static_cast<float>(side)) * kSpacing);
}

// Low boxes at the corners of the cars' cells, the same in both worlds:
// contacts to test, never in a car's way.
std::vector<std::pair<Vec3, Vec3>> obstacles(int count) {
    std::vector<std::pair<Vec3, Vec3>> out;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    for (int x = 0; x <= side; ++x)
        for (int z = 0; z <= side; ++z)
            out.push_back({Vec3((static_cast<float>(x) - 0.5f * static_cast<float>(side) - 0.5f) * kSpacing, 0.1f,
                                (static_cast<float>(z) - 0.5f * static_cast<float>(side) - 0.5f) * kSpacing),
                           Vec3(2.0f, 0.2f, 2.0f)});
    return out;
}

void BM_OurWheels(benchmark::State& state) {
    Log::setConsoleEnabled(false);
    const int count = static_cast<int>(state.range(0));
    Runtime rt;
    rt.time().fixedDeltaTime = kStep;
    Object* g = rt.createObject("Ground");
    g->setPosition(Vec3(0, -0.5f, 0));
    g->addComponent<BoxCollider>()->size = Vec3(2000, 1, 2000);
    for (auto& [p, s] : obstacles(count)) {
        Object* o = rt.createObject("Obstacle");
        o->setPosition(p);
        o->addComponent<BoxCollider>()->size = s;
    }
    for (int i = 0; i < count; ++i) {
        Object* car = rt.createObject("Car");
        car->setPosition(carStart(i, count));
        auto* box = car->addComponent<BoxCollider>();
        box->center = Vec3(0, 0.3f, 0);
        box->size = Vec3(1.8f, 0.5f, 4.0f);
        car->addComponent<Rigidbody>()->setMass(kMass);
        for (int k = 0; k < 4; ++k) {
            Object* w = rt.activeScene().createObject("Wheel", car);
            w->setLocalPosition(kWheelAt[k]);
            auto* wc = w->addComponent<WheelCollider>();
            wc->radius = kRadius;
            wc->suspensionDistance = kTravel;
            wc->suspensionSpring = JointSpring{35000.0f, 4500.0f, 0.5f};
            wc->motorTorque = k >= 2 ? 150.0f : 0.0f;
            wc->steerAngle = k < 2 ? kSteer : 0.0f;
        }
    }
    for (int i = 0; i < 50; ++i) rt.tick(kStep); // settle and get rolling
    const double start = ThreadCpuNs();
    int64_t steps = 0;
    for (auto _ : state) {
        rt.tick(kStep);
        ++steps;
    }
    const double ns = ThreadCpuNs() - start;
    results(true)[count] = ns / static_cast<double>(steps) / count;
    int moving = 0;
    for (const Rigidbody* body : rt.findAllOfType<Rigidbody>()) moving += body->velocity().magnitude() > kMovingSpeed ? 1 : 0;
    CheckMoving(state, moving, count);
    state.counters["per_car_us"] = benchmark::Counter(ns / 1000.0 / static_cast<double>(steps) / count);
}

void BM_BulletRaycastVehicle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    auto addStatic = [&](const Vec3& p, const Vec3& size) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    };
    addStatic(Vec3(0, -0.5f, 0), Vec3(2000, 1, 2000));
    for (auto& [p, s] : obstacles(count)) addStatic(p, s);
    btDefaultVehicleRaycaster raycaster(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 35000.0f / kMass;
    tuning.m_suspensionDamping = 4500.0f / kMass;
    tuning.m_suspensionCompression = 4500.0f / kMass;
    tuning.m_maxSuspensionForce = 20000.0f;
    // Chassis box 0.3 m above the body origin, as in our cars.
    auto chassisChild = std::make_unique<btBoxShape>(btVector3(0.9f, 0.25f, 2.0f));
    auto chassis = std::make_unique<btCompoundShape>();
    btTransform local;
    local.setIdentity();
    local.setOrigin(btVector3(0, 0.3f, 0));
    chassis->addChildShape(local, chassisChild.get());
    btVector3 inertia;
    chassis->calculateLocalInertia(kMass, inertia);
    for (int i = 0; i < count; ++i) {
        const Vec3 p = carStart(i, count);
        btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, chassis.get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* body = bodies.back().get();
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body);
        auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body, &raycaster);
        vehicle->setCoordinateSystem(0, 1, 2);
        for (int k = 0; k < 4; ++k) {
            const Vec3& at = kWheelAt[k];
            vehicle->addWheel(btVector3(at.x, at.y, at.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), kTravel, kRadius, tuning, k < 2);
        }
        for (int k = 0; k < 4; ++k) {
            vehicle->applyEngineForce(k >= 2 ? 150.0f / kRadius : 0.0f, k);
            vehicle->setSteeringValue(k < 2 ? kSteer * SIMD_RADS_PER_DEG : 0.0f, k);
        }
        world.addAction(vehicle.get());
        vehicles.push_back(std::move(vehicle));
    }
    for (int i = 0; i < 50; ++i) world.stepSimulation(kStep, 0, kStep);
    const double start = ThreadCpuNs();
    int64_t steps = 0;
    for (auto _ : state) {
        world.stepSimulation(kStep, 0, kStep);
        ++steps;
    }
    const double ns = ThreadCpuNs() - start;
    results(false)[count] = ns / static_cast<double>(steps) / count;
    int moving = 0;
    for (const auto& v : vehicles) moving += v->getRigidBody()->getLinearVelocity().length() > kMovingSpeed ? 1 : 0;
    CheckMoving(state, moving, count);
    state.counters["per_car_us"] = benchmark::Counter(ns / 1000.0 / static_cast<double>(steps) / count);
    for (auto& v : vehicles) world.removeAction(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
}

BENCHMARK(BM_OurWheels)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRaycastVehicle)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nper-car step time (us): cars | ours | engine vehicle | ratio\n");
    for (auto& [count, ours] : results(true)) {
        auto it = results(false).find(count);
        if (it == results(false).end()) continue;
        std::printf("%4d | %8.2f | %8.2f | %.2fx\n", count, ours / 1000.0, it->second / 1000.0, ours / it->second);
    }
    return 0;
}
