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
// Output: per car count the main thread's CPU time per car and step on both
// sides and their ratio, each the median of interleaved rounds with the
// quartiles beside it; moving_*: the share of cars faster than 5 km/h at the
// end on each side, a check that all of them drove (the program fails when
// one did not); then, last, the ratios.

#include "Interleave.h"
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

#include <algorithm>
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
constexpr int kRounds = 31;        // interleaved blocks of steps on each side, after one not counted

Vec3 CellPosition(int index, int count, float height) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    const int row = index / side, column = index % side;
    const float offset = 0.5f * static_cast<float>(side - 1) * kCellSize;
    return Vec3(static_cast<float>(column) * kCellSize - offset, height, static_cast<float>(row) * kCellSize - offset);
}

// ---- complete cars ----------------------------------------------------------

// A runtime holding a flat ground and count complete cars driving circles.
// The engine-wide setup (store, data root, audio device) is the caller's.
struct CompleteCars {
    Runtime runtime;
    std::vector<VEKO_CarController*> cars;

    explicit CompleteCars(int count) {
        // The same flat ground as the Bullet world and nothing else, so only
        // the cars are measured (the demo scene's loose props are not).
        Object* ground = runtime.createObject("Ground");
        ground->setPosition(Vec3(0, -0.5f, 0));
        auto* box = ground->addComponent<BoxCollider>();
        box->size = Vec3(1200, 1, 1200);
        box->setSharedMaterial(Resources::load<PhysicsMaterial>("Asphalt"));
        const VEKO_DemoVehicles* list = VEKO_DemoVehicles::Instance();
        const Object* prototype = list && !list->vehicles.empty() ? list->vehicles.front().get() : nullptr;
        if (!prototype) return;
        Time::setFixedDeltaTime(kStep);
        for (int i = 0; i < count; ++i)
            cars.push_back(VEKO::SpawnVKO(prototype, CellPosition(i, count, 0.6f), Quat::identity(), false, true, true));

        // Every controllable car reads the one player record; this one is ours
        // and the input manager leaves it alone.
        auto record = std::make_shared<VEKO_Inputs>();
        record->throttleInput = 0.35f;
        record->steerInput = 1.0f;
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(record);
    }
    bool ready() const { return !cars.empty(); }
    void Step() { runtime.tick(kStep); }
    int Moving() const {
        int moving = 0;
        for (const VEKO_CarController* car : cars) moving += car && car->absoluteSpeed() > 5.0f ? 1 : 0;
        return moving;
    }
};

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

// ---- both, interleaved ------------------------------------------------------

// Both worlds live side by side and take turns (Interleave.h). A block is
// long enough (some 0.1-0.2 s) for the timer's resolution and the other
// world's cache footprint not to count.
void BM_CarsBesideBullet(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int steps = std::max(40, 4000 / count);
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
        CompleteCars cars(count);
        if (!cars.ready()) {
            state.SkipWithError("no car template in VEKO_DemoVehicles");
            return;
        }
        BulletScene bullet(count);
        bullet.Drive();
        for (int i = 0; i < kWarmUpSteps; ++i) {
            cars.Step();
            bullet.world.stepSimulation(kStep, 1, kStep);
        }
        bench::Interleaved times;
        for (auto _ : state)
            times = bench::Interleave(
                kRounds, steps, [&] { cars.Step(); }, [&] { bullet.world.stepSimulation(kStep, 1, kStep); });
        // Per car and step, in microseconds.
        for (auto* v : {&times.subject, &times.anchor})
            for (double& t : *v) t *= 1e6 / count;
        const bench::Spread car(times.subject), bare(times.anchor), ratio(times.ratio);
        state.counters["cars_us"] = car.median;
        state.counters["cars_p25"] = car.p25;
        state.counters["cars_p75"] = car.p75;
        state.counters["bullet_us"] = bare.median;
        state.counters["bullet_p25"] = bare.p25;
        state.counters["bullet_p75"] = bare.p75;
        state.counters["ratio"] = ratio.median;
        state.counters["ratio_p25"] = ratio.p25;
        state.counters["ratio_p75"] = ratio.p75;
        state.counters["moving_cars"] = static_cast<double>(cars.Moving()) / count;
        int moving = 0;
        for (const auto& v : bullet.vehicles) moving += std::abs(v->getCurrentSpeedKmHour()) > 5.0f ? 1 : 0;
        state.counters["moving_bullet"] = static_cast<double>(moving) / count;
        state.counters["voices"] = audio.activeVoiceCount();  // heard
        state.counters["sounds"] = audio.playingVoiceCount(); // heard or played on silently
    }
    audio.close();
    Resources::reset();
    VEKO_RuntimeSettings::Clear();
}

BENCHMARK(BM_CarsBesideBullet)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::RunTable runs;
    if (!runs.runAll(argc, argv)) return 1;
    const auto& family = runs.family("BM_CarsBesideBullet");
    bool allMoved = !family.empty();
    std::printf("\nCPU us per car and step, median of %d interleaved rounds [p25 - p75]\n", kRounds);
    std::printf("%5s %28s %28s %24s\n", "cars", "complete car", "bullet raycast", "ratio");
    std::string ratios;
    for (const auto& [count, run] : family) {
        const auto& c = run.counters;
        std::printf("%5d %10.2f [%6.2f - %6.2f] %10.2f [%6.2f - %6.2f] %6.2f [%5.2f - %5.2f]\n", count, c.at("cars_us"),
                    c.at("cars_p25"), c.at("cars_p75"), c.at("bullet_us"), c.at("bullet_p25"), c.at("bullet_p75"),
                    c.at("ratio"), c.at("ratio_p25"), c.at("ratio_p75"));
        if (c.at("moving_cars") < 1.0 || c.at("moving_bullet") < 1.0) {
            std::printf("  %d cars: not every car moved (complete %.2f, bullet %.2f): the figures compare unlike work\n",
                        count, c.at("moving_cars"), c.at("moving_bullet"));
            allMoved = false;
        }
        char part[64];
        std::snprintf(part, sizeof part, "%s%d: %.2f", ratios.empty() ? "" : ", ", count, c.at("ratio"));
        ratios += part;
    }
    std::printf("ratio complete car / bullet raycast vehicle per car and step (cars: ratio): %s\n", ratios.c_str());
    return allMoved ? 0 : 1;
}
