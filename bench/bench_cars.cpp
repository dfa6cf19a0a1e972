// Physics-step cost of complete cars on a flat asphalt ground against the
// same count of Bullet's bare ray-cast vehicles.
//
// Complete cars come from the first "VEKO_DemoVehicles" template with every
// module running (input, engine, gearbox, differentials, axles, wheels,
// driving aids, aerodynamics, nitrous, fuel tank, limiter, recorder), one
// tick of one physics step each iteration. Besides the ray-cast vehicle's
// work the complete car also leans its body, poses its wheel models, brake
// calipers and blur discs, fades its lamps and their glow, runs its
// particles, exhausts, doors, dashboard and level of detail, and feeds its
// sounds to the audio engine; Bullet's side has none of these, and no
// scripts, so the ratio is what the whole car costs over a bare chassis. Every car drives slow full
// lock circles in its own cell of a grid so none leaves the ground or meets
// another however long the benchmark runs. The Bullet vehicles do the same
// in a bare world: a chassis box, four ray-cast wheels, no game code.
//
// The cars keep their sounds: their sources follow the revs every frame and
// reach the audio device, opened as loopback. Mixing the voices is the
// device's work on its own thread in the game; here nothing asks for the
// mix, so the bench counts the cars' audio work and not the mixer's (the
// null output would mix on this thread every frame, work Bullet's side has
// no counterpart for). voices: the sounds heard at the end, on the device's
// voices; sounds: every sound playing, heard or not.
//
// Output: the usual table (per_car: step time per car; moving: the share of
// cars faster than 5 km/h at the end, a check that all of them drove), then
// the per-car step time of both and their ratio.

#include "RunTable.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/audio/AudioEngine.h"
#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"
#include "platform/time/Time.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr float kStep = 0.02f;     // s, one physics step per tick
constexpr float kCellSize = 30.0f; // m between cars, larger than a full-lock circle
constexpr int kWarmUpSteps = 150;  // engine started, cars up to circle speed

Vec3 CellPosition(int index, int count, float height) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    const int row = index / side, column = index % side;
    const float offset = 0.5f * static_cast<float>(side - 1) * kCellSize;
    return Vec3(static_cast<float>(column) * kCellSize - offset, height, static_cast<float>(row) * kCellSize - offset);
}

// ---- complete cars ----------------------------------------------------------

void BM_CompleteCars(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Log::setConsoleEnabled(false);
    KeyValueStore::setCurrent(KeyValueStore::openMemory());
    Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    TaskPool::shared().setMode(TaskPool::Mode::Inline);
    AudioEngine& audio = AudioEngine::instance();
    if (!audio.openLoopback()) {
        state.SkipWithError("no loopback audio device");
        return;
    }
    {
        Runtime runtime;
        // The same flat ground as the Bullet world and nothing else, so only
        // the cars are measured (the demo scene's loose props are not).
        Object* ground = runtime.createObject("Ground");
        ground->setPosition(Vec3(0, -0.5f, 0));
        auto* box = ground->addComponent<BoxCollider>();
        box->size = Vec3(1200, 1, 1200);
        box->setSharedMaterial(Resources::load<PhysicsMaterial>("Asphalt"));
        const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance();
        const Object* prototype = list && !list->vehicles.empty() ? list->vehicles.front().get() : nullptr;
        if (!prototype) {
            state.SkipWithError("no car template in VEKO_DemoVehicles");
            return;
        }
        Time::setFixedDeltaTime(kStep);
        std::vector<VEKO_CarController*> cars;
        for (int i = 0; i < count; ++i)
            cars.push_back(VEKO::SpawnVKO(prototype, CellPosition(i, count, 0.6f), Quat::identity(), false, true, true));

        // Every controllable car reads the one player record; this one is ours
        // and the input manager leaves it alone.
        auto record = std::make_shared<VEKO_Inputs>();
        record->throttleInput = 0.35f;
        record->steerInput = 1.0f;
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(record);
        for (int i = 0; i < kWarmUpSteps; ++i) runtime.tick(kStep);

        for (auto _ : state) runtime.tick(kStep);
        state.counters["per_car"] =
            benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
        int moving = 0;
        for (const VEKO_CarController* car : cars) moving += car && car->absoluteSpeed() > 5.0f ? 1 : 0;
        state.counters["moving"] = static_cast<double>(moving) / count;
        state.counters["voices"] = audio.activeVoiceCount();   // heard
        state.counters["sounds"] = audio.playingVoiceCount();  // heard or played on silently
    }
    audio.close();
    Resources::reset();
    VEKO_RuntimeSettings::Clear();
}

// ---- Bullet's ray-cast vehicle ----------------------------------------------

struct BulletScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(600, 0.5f, 600)};
    btBoxShape chassisShape{btVector3(0.9f, 0.5f, 2.1f)}; // half extents (m)
    std::unique_ptr<btDefaultMotionState> groundMotion;
    std::unique_ptr<btRigidBody> ground;
    btVehicleRaycaster* raycaster = nullptr;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    btRaycastVehicle::btVehicleTuning tuning;

    explicit BulletScene(int count) {
        world.setGravity(btVector3(0, -9.81f, 0));
        groundMotion = std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        ground = std::make_unique<btRigidBody>(0.0f, groundMotion.get(), &groundShape);
        world.addRigidBody(ground.get());
        raycaster = new btDefaultVehicleRaycaster(&world);

        const float mass = 1100.0f; // kg
        btVector3 inertia;
        chassisShape.calculateLocalInertia(mass, inertia);
        tuning.m_suspensionStiffness = 30.0f;
        tuning.m_suspensionDamping = 4.4f;
        tuning.m_suspensionCompression = 2.3f;
        tuning.m_frictionSlip = 1.5f;
        tuning.m_maxSuspensionTravelCm = 30.0f;
        for (int i = 0; i < count; ++i) {
            const Vec3 p = CellPosition(i, count, 1.0f);
            motions.push_back(std::make_unique<btDefaultMotionState>(
                btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z))));
            auto body = std::make_unique<btRigidBody>(mass, motions.back().get(), &chassisShape, inertia);
            body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body.get());
            auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), raycaster);
            vehicle->setCoordinateSystem(0, 1, 2);
            const btVector3 down(0, -1, 0), axle(-1, 0, 0);
            const float radius = 0.3f, rest = 0.3f; // m
            for (int w = 0; w < 4; ++w) {
                const bool front = w < 2;
                const btVector3 mount(w % 2 ? 0.75f : -0.75f, 0.0f, front ? 1.3f : -1.3f);
                vehicle->addWheel(mount, down, axle, rest, radius, tuning, front);
            }
            world.addVehicle(vehicle.get());
            bodies.push_back(std::move(body));
            vehicles.push_back(std::move(vehicle));
        }
    }
    ~BulletScene() {
        for (auto& v : vehicles) world.removeVehicle(v.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeRigidBody(ground.get());
        delete raycaster;
    }
    // Slow full-lock circles: rear-wheel drive, front wheels steered.
    void Drive() {
        for (auto& v : vehicles) {
            v->setSteeringValue(0.5f, 0);
            v->setSteeringValue(0.5f, 1);
            v->applyEngineForce(800.0f, 2);
            v->applyEngineForce(800.0f, 3);
        }
    }
};

void BM_BulletRaycastVehicles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BulletScene scene(count);
    scene.Drive();
    for (int i = 0; i < kWarmUpSteps; ++i) scene.world.stepSimulation(kStep, 1, kStep);
    for (auto _ : state) scene.world.stepSimulation(kStep, 1, kStep);
    state.counters["per_car"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    int moving = 0;
    for (const auto& v : scene.vehicles) moving += std::abs(v->getCurrentSpeedKmHour()) > 5.0f ? 1 : 0;
    state.counters["moving"] = static_cast<double>(moving) / count;
}

BENCHMARK(BM_CompleteCars)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRaycastVehicles)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    bench::RunTable runs;
    if (!runs.runAll(argc, argv)) return 1;
    const auto& bullet = runs.family("BM_BulletRaycastVehicles");
    std::printf("\n%6s %22s %22s %8s\n", "cars", "complete car (us/step)", "bullet raycast (us/step)", "ratio");
    for (const auto& [count, cars] : runs.family("BM_CompleteCars")) {
        const double seconds = cars.counters.at("per_car"); // s per car and step
        const auto other = bullet.find(count);
        const double b = other == bullet.end() ? 0.0 : other->second.counters.at("per_car");
        std::printf("%6d %22.2f %22.2f %8.2f\n", count, seconds * 1e6, b * 1e6, b > 0.0 ? seconds / b : 0.0);
    }
    return 0;
}
