// Collision damage: one hit on a car whose body mesh has 50,000 vertices
// (the octree already built, as after the car's first hit), the octree's
// build, and its nearest-vertex query beside a linear scan of the same
// vertices for the same points (the anchor; both must give the same
// answers). The damage record's save and load at 10k, 50k and 100k
// vertices, in MB/s of record text. Prints the hit time and the query's
// speed-up over the scan last.

#include "Base/VEKO_Component.h"
#include "Others/VEKO_DamageData.h"
#include "Others/VEKO_Octree.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/KeyValueStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

using platform::Vec3;

namespace {

constexpr int kBodyDivisions = 90; // 6 × 91² = 49,686 vertices
// Turns a round's time into a time per query. The comparison before the timing also walks all
// 49,686 vertices once for each of these points, about 50 million distances.
constexpr int kQueries = 1000;

// Filled by the benchmarks and read by main after they have run. A benchmark filtered out on the
// command line leaves its key absent, which main tests with count before printing.
std::map<std::string, double>& figures() {
    static std::map<std::string, double> f;
    return f;
}

// A car with one body mesh of about `divisions` quads per face edge, started.
struct BenchCar {
    // Owns the objects behind the raw pointers below, so they are valid only as long as this
    // BenchCar lives.
    std::unique_ptr<platform::Runtime> runtime = std::make_unique<platform::Runtime>();
    VEKO_CarController* car = nullptr;
    VEKO_Damage* damage = nullptr;
    platform::MeshFilter* body = nullptr;

    explicit BenchCar(int divisions) {
        platform::Object* root = runtime->createObject("Car");
        // Kept inactive until the body mesh and the damage module hang below it, so the activation
        // and the one tick at the end meet a complete car.
        root->setActive(false);
        root->addComponent<platform::Rigidbody>()->setUseGravity(false);
        car = root->addComponent<VEKO_CarController>();
        car->ineffectiveBehavior = true;
        platform::Object* bodyObject = runtime->createObject("Body");
        bodyObject->setParent(root, false);
        bodyObject->setLocalPosition(Vec3(0, 0.5f, 0));
        body = bodyObject->addComponent<platform::MeshFilter>();
        body->setMesh(platform::Mesh::subdividedBox(Vec3(2, 1, 4), divisions));
        bodyObject->addComponent<platform::MeshRenderer>();
        platform::Object* damageObject = runtime->createObject("Damage");
        damageObject->setParent(root, false);
        damage = damageObject->addComponent<VEKO_Damage>();
        root->setActive(true);
        runtime->tick(0.02f);
    }
};

// The fixed seed repeats the same points on every run of a build. They spread over ±2.5 in x and z
// and ±1.25 in y, and serve both as query points and as a record's vertices.
std::vector<Vec3> RandomPoints(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-2.5f, 2.5f);
    std::vector<Vec3> out(count);
    for (Vec3& p : out) p = Vec3(d(rng), d(rng) * 0.5f, d(rng));
    return out;
}

// Needs at least one vertex, as it starts from the first. On a tie the earlier vertex stays, but
// the result is a position and not an index, so vertices doubled along the box's edges cannot make
// it differ from the octree's answer.
Vec3 LinearNearest(const std::vector<Vec3>& verts, const Vec3& q) {
    Vec3 best = verts.front();
    float bestSq = (best - q).sqrMagnitude();
    for (const Vec3& v : verts) {
        const float sq = (v - q).sqrMagnitude();
        if (sq < bestSq) {
            bestSq = sq;
            best = v;
        }
    }
    return best;
}

void BM_DamageHit(benchmark::State& state) {
    platform::Log::setConsoleEnabled(false);
    BenchCar bench(kBodyDivisions);
    state.counters["vertices"] = static_cast<double>(bench.body->sharedMesh()->vertexCount());
    const Vec3 front(0, 0.5f, 2.0f);
    bench.damage->maximumDamage = 0.0f; // keep every hit moving vertices
    bench.damage->OnCollision(7500.0f * 2, front, 0); // builds the octree, as the first hit does
    // A copy taken after the first hit, so the comparison below proves that the timed hits moved
    // vertices and not just this one.
    const std::vector<Vec3> before = bench.damage->damagedMeshData[0].meshVerts;
    double total = 0.0;
    int hits = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.damage->OnCollision(7500.0f * 2, front, 0);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        ++hits;
    }
    if (bench.damage->damagedMeshData[0].meshVerts == before) state.SkipWithError("the hits moved nothing");
    figures()["hit_us"] = total / hits;
}
// The hits pile up on one body, each starting from the shape the last one left, so the fixed count
// also fixes how far the body is deformed by the end.
BENCHMARK(BM_DamageHit)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Adds to the hit the writing of the moved vertices into the mesh, which shows as a changed mesh
// version. No hit comes before the loop, so the first iteration is the body's first hit.
void BM_DamageHitWrite(benchmark::State& state) {
    platform::Log::setConsoleEnabled(false);
    BenchCar bench(kBodyDivisions);
    const uint64_t version = bench.body->sharedMesh()->version();
    for (auto _ : state) {
        bench.damage->OnCollision(7500.0f * 2, Vec3(0, 0.5f, 2.0f), 0);
        bench.damage->ApplyInline();
    }
    if (bench.body->sharedMesh()->version() == version) state.SkipWithError("nothing was written");
}
BENCHMARK(BM_DamageHitWrite)->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_OctreeBuild(benchmark::State& state) {
    const auto mesh = platform::Mesh::subdividedBox(Vec3(2, 1, 4), kBodyDivisions);
    for (auto _ : state) {
        // Made inside the loop so that each build starts empty; its destruction is therefore timed
        // too. The count must match the mesh's exactly, so vertices that share a position have to
        // be kept one by one.
        VEKO_Octree tree(mesh->bounds());
        for (const Vec3& v : mesh->vertices()) tree.Insert(v);
        benchmark::DoNotOptimize(tree.root.children.get());
        if (tree.Count() != mesh->vertices().size()) state.SkipWithError("vertices lost");
    }
}
BENCHMARK(BM_OctreeBuild)->Unit(benchmark::kMillisecond);

// The query and the scan answer the same points; the answers are compared once.
void BM_NearestQuery(benchmark::State& state) {
    // 0 times the scan and 1 the octree. Both runs build the tree and compare the answers first,
    // outside the timing.
    const bool octree = state.range(0) == 1;
    const auto mesh = platform::Mesh::subdividedBox(Vec3(2, 1, 4), kBodyDivisions);
    const std::vector<Vec3>& verts = mesh->vertices();
    VEKO_Octree tree(mesh->bounds());
    for (const Vec3& v : verts) tree.Insert(v);
    const std::vector<Vec3> points = RandomPoints(kQueries, 7);
    for (const Vec3& p : points)
        if (tree.FindNearestVertex(p) != LinearNearest(verts, p)) state.SkipWithError("octree and scan disagree");
    double total = 0.0;
    int rounds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const Vec3& p : points) benchmark::DoNotOptimize(octree ? tree.FindNearestVertex(p) : LinearNearest(verts, p));
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        ++rounds;
    }
    // The benchmark's own time is for a round of 1,000 queries, this figure for one: rounds of
    // 2,000 us on average give 2 us.
    figures()[octree ? "octree_us" : "scan_us"] = total / rounds / kQueries;
    state.counters["per_query_us"] = total / rounds / kQueries;
}
BENCHMARK(BM_NearestQuery)->ArgName("octree")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Record text through the store and back, at a vertex count (all in one mesh).
void BM_RecordSaveLoad(benchmark::State& state) {
    platform::Log::setConsoleEnabled(false);
    const bool load = state.range(1) == 1;
    const size_t count = static_cast<size_t>(state.range(0));
    VEKO_Damage::DamageData data;
    data.originalMeshData.resize(1);
    data.originalMeshData[0].meshVerts = RandomPoints(count, 3);
    // The damaged list starts as a copy and is then drawn 3% towards the origin, so the record
    // holds two lists of equal length with different numbers: 100,000 vertices mean 200,000
    // positions in the text.
    data.damagedMeshData = data.originalMeshData;
    for (Vec3& v : data.damagedMeshData[0].meshVerts) v = v * 0.97f;
    data.originalWheelData.resize(4);
    data.damagedWheelData.resize(4);
    platform::KeyValueStore::setCurrent(platform::KeyValueStore::openMemory());
    // Taken after setCurrent, so that it refers to the memory store and not to the one before it.
    platform::KeyValueStore& store = platform::KeyValueStore::current();
    const std::string text = VEKO_DamageData::ToJson(data);
    store.setString("Bench_DamageData", text);
    size_t bytes = 0;
    for (auto _ : state) {
        if (load) {
            auto back = VEKO_DamageData::FromJson(store.getString("Bench_DamageData"));
            if (!back || back->damagedMeshData[0].meshVerts.size() != count) state.SkipWithError("record lost");
        } else {
            store.setString("Bench_DamageData", VEKO_DamageData::ToJson(data));
        }
        // Saving and loading both count the length of the same text, since data never changes in
        // the loop; that makes their MB/s comparable.
        bytes += text.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["record_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_RecordSaveLoad)
    ->ArgNames({"vertices", "load"})
    ->ArgsProduct({{10000, 50000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& f = figures();
    if (f.count("hit_us")) std::printf("\ndamage hit on a 49,686-vertex body: %.1f us (target <= 1000 us)\n", f["hit_us"]);
    // Both figures are needed for the ratio: 50 us for the scan and 5 us for the octree give 10x,
    // just on the target. The targets are only printed; a miss does not change the exit code.
    if (f.count("octree_us") && f.count("scan_us"))
        std::printf("nearest vertex at 49,686 vertices: octree %.2f us, linear scan %.2f us, speed-up %.1fx (target >= 10x)\n",
                    f["octree_us"], f["scan_us"], f["scan_us"] / f["octree_us"]);
    return 0;
}
