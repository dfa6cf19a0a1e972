// Meshes: attribute and index checks, derived normals and bounds, the
// procedural shapes, and the mesh filter's shared-versus-own rule.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

class RenderMeshTest : public testing_support::RuntimeTest {};

// A cube of 8 shared corners and 12 clockwise triangles.
std::unique_ptr<Mesh> sharedCornerCube() {
    auto mesh = std::make_unique<Mesh>("Cube8");
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i) v.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    mesh->setVertices(v);
    // Each face as p00, p10, p01, p11 seen from outside (u right, v up).
    const int faces[6][4] = {{5, 4, 7, 6}, {0, 1, 2, 3}, {1, 5, 3, 7}, {4, 0, 6, 2}, {2, 3, 6, 7}, {4, 5, 0, 1}};
    std::vector<int> tris;
    for (const auto& f : faces) tris.insert(tris.end(), {f[0], f[2], f[3], f[0], f[3], f[1]});
    mesh->setTriangles(tris);
    return mesh;
}

TEST_F(RenderMeshTest, RecalculatedNormalsOfACubePointOutward) {
    // Hard-edged box: every vertex gets its face's normal back.
    std::unique_ptr<Mesh> box = Mesh::box(Vec3(1, 2, 3));
    const std::vector<Vec3> authored = box->normals();
    box->recalculateNormals();
    ASSERT_EQ(box->normals().size(), 24u);
    for (size_t i = 0; i < authored.size(); ++i) {
        EXPECT_LT((box->normals()[i] - authored[i]).magnitude(), 1e-5f) << i;
        // Outward: the normal points away from the centre.
        EXPECT_GT(Vec3::dot(box->normals()[i], box->vertices()[i]), 0.0f) << i;
    }
    // Shared corners: the normal is the corner's diagonal.
    std::unique_ptr<Mesh> cube = sharedCornerCube();
    cube->recalculateNormals();
    for (int i = 0; i < 8; ++i)
        EXPECT_LT((cube->normals()[i] - cube->vertices()[i].normalized()).magnitude(), 1e-5f) << i;
}

struct ShapeCase {
    std::string name;
    MeshShape shape;
    Vec3 extents; // expected half-size (m)
};

class RenderMeshShapes : public RenderMeshTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RenderMeshShapes, ShapesHaveTheirSizeAndOutwardClockwiseFaces) {
    const ShapeCase& c = GetParam();
    std::unique_ptr<Mesh> mesh = c.shape.build();
    ASSERT_TRUE(mesh);
    EXPECT_LT((mesh->bounds().extents - c.extents).magnitude(), 1e-4f) << c.name;
    ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
    ASSERT_EQ(mesh->tangents().size(), mesh->vertices().size());
    ASSERT_EQ(mesh->uv().size(), mesh->vertices().size());
    // Every triangle has an area (one without costs the renderer and draws
    // nothing) and its clockwise normal agrees with its vertex normals.
    const std::vector<int> tris = mesh->triangles();
    ASSERT_FALSE(tris.empty());
    for (size_t t = 0; t < tris.size(); t += 3) {
        const Vec3 a = mesh->vertices()[tris[t]], b = mesh->vertices()[tris[t + 1]], cc = mesh->vertices()[tris[t + 2]];
        const Vec3 n = Vec3::cross(b - a, cc - a);
        EXPECT_GE(n.magnitude(), 1e-7f) << c.name << " triangle " << t / 3 << " has no area";
        if (n.magnitude() < 1e-7f) continue;
        EXPECT_GT(Vec3::dot(n, mesh->normals()[tris[t]]), 0.0f) << c.name << " triangle " << t / 3;
    }
    // Closed exactly when watertight: every edge, by position, is walked once each way.
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> edges;
    const auto key = [&](int i) {
        const Vec3 p = mesh->vertices()[static_cast<size_t>(i)];
        return std::array<long, 3>{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
    };
    for (size_t t = 0; t < tris.size(); t += 3)
        for (size_t e = 0; e < 3; ++e) {
            const auto a = key(tris[t + e]), b = key(tris[t + (e + 1) % 3]);
            if (a == b) continue;
            if (a < b) ++edges[{a, b}];
            else --edges[{b, a}];
        }
    const bool watertight = std::all_of(edges.begin(), edges.end(), [](const auto& e) { return e.second == 0; });
    EXPECT_EQ(mesh->isClosed(), watertight) << c.name;
}

MeshShape shapeOf(MeshShapeKind kind, Vec3 size, float radius = 0.5f, float length = 1.0f, int axis = 1) {
    MeshShape s;
    s.shape = kind;
    s.size = size;
    s.radius = radius;
    s.length = length;
    s.axis = axis;
    s.segments = 16;
    s.rings = 8;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RenderMeshShapes,
    ::testing::Values(ShapeCase{"Box", shapeOf(MeshShapeKind::Box, Vec3(1, 2, 3)), Vec3(0.5f, 1, 1.5f)},
                      ShapeCase{"SubdividedBox", shapeOf(MeshShapeKind::SubdividedBox, Vec3(2, 1, 4)), Vec3(1, 0.5f, 2)},
                      ShapeCase{"WheelOnX", shapeOf(MeshShapeKind::Cylinder, Vec3::one(), 0.33f, 0.22f, 0),
                                Vec3(0.11f, 0.33f, 0.33f)},
                      ShapeCase{"PostOnY", shapeOf(MeshShapeKind::Cylinder, Vec3::one(), 0.1f, 2.0f, 1),
                                Vec3(0.1f, 1.0f, 0.1f)},
                      ShapeCase{"PipeOnZ", shapeOf(MeshShapeKind::Cylinder, Vec3::one(), 0.2f, 3.0f, 2),
                                Vec3(0.2f, 0.2f, 1.5f)},
                      ShapeCase{"Sphere", shapeOf(MeshShapeKind::Sphere, Vec3::one(), 0.7f), Vec3(0.7f, 0.7f, 0.7f)},
                      ShapeCase{"Plane", shapeOf(MeshShapeKind::Plane, Vec3(10, 0, 4)), Vec3(5, 0, 2)},
                      ShapeCase{"Quad", shapeOf(MeshShapeKind::Quad, Vec3(2, 1, 0)), Vec3(1, 0.5f, 0)}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST_F(RenderMeshTest, ABoxStaysClosedWhenItsVerticesMoveAndNotWhenItsTrianglesChange) {
    std::unique_ptr<Mesh> box = Mesh::box(Vec3::one());
    std::vector<Vec3> dented = box->vertices();
    dented[0] = dented[0] * 0.8f;
    box->setVertices(dented);
    EXPECT_TRUE(box->isClosed());
    EXPECT_TRUE(box->clone()->isClosed());
    std::vector<int> tris = box->triangles();
    tris.resize(tris.size() - 3); // a hole
    box->setTriangles(tris);
    EXPECT_FALSE(box->isClosed());
    EXPECT_FALSE(box->clone()->isClosed());
}

TEST_F(RenderMeshTest, BoundsFollowAVertexEditOnlyWhenRecalculated) {
    std::unique_ptr<Mesh> mesh = Mesh::box(Vec3::one());
    const uint64_t before = mesh->version();
    std::vector<Vec3> v = mesh->vertices();
    v[3] = Vec3(0.5f, 2.0f, -3.0f);
    mesh->setVertices(v);
    EXPECT_GT(mesh->version(), before);
    EXPECT_EQ(mesh->bounds().max(), Vec3(0.5f, 0.5f, 0.5f)) << "bounds wait for recalculateBounds";
    mesh->recalculateBounds();
    EXPECT_EQ(mesh->bounds().max(), Vec3(0.5f, 2.0f, 0.5f));
    EXPECT_EQ(mesh->bounds().min(), Vec3(-0.5f, -0.5f, -3.0f));

    // A renderer's world bounds carry the mesh bounds through the object's pose and scale.
    Object* o = runtime->createObject("Body");
    o->addComponent<MeshFilter>()->setMesh(std::move(mesh));
    MeshRenderer* r = o->addComponent<MeshRenderer>();
    o->setPosition(Vec3(10, 0, 0));
    o->setLocalScale(Vec3(2, 2, 2));
    o->setEulerAngles(Vec3(0, 90, 0));
    const Bounds world = r->bounds();
    EXPECT_NEAR(world.max().y, 4.0f, 1e-4f);
    EXPECT_NEAR(world.min().y, -1.0f, 1e-4f);
    // Turned 90 degrees about y, local -z (depth 3 × 2) lies along world -x.
    EXPECT_NEAR(world.min().x, 10.0f - 6.0f, 1e-4f);
}

TEST_F(RenderMeshTest, MismatchedAttributesAndBadIndicesAreRefused) {
    std::unique_ptr<Mesh> mesh = Mesh::box(Vec3::one());
    const uint64_t version = mesh->version();
    const std::vector<Vec3> tooFew(5, Vec3::up());
    mesh->setNormals(tooFew);
    EXPECT_EQ(mesh->normals().size(), 24u);
    const std::vector<int> outOfRange = {0, 1, 99};
    mesh->setTriangles(outOfRange);
    const std::vector<int> partial = {0, 1};
    mesh->setTriangles(partial);
    EXPECT_EQ(mesh->triangles().size(), 36u);
    EXPECT_EQ(mesh->version(), version);
    EXPECT_EQ(log.count(LogLevel::Error), 3u);

    // Fewer vertices drop what no longer fits, including indices past the end.
    const std::vector<Vec3> three = {Vec3::zero(), Vec3::up(), Vec3::right()};
    mesh->setVertices(three);
    EXPECT_TRUE(mesh->normals().empty());
    EXPECT_TRUE(mesh->triangles().empty());
    mesh->setTriangles(std::vector<int>{0, 1, 2});
    mesh->recalculateNormals();
    EXPECT_LT((mesh->normals()[0] - Vec3::back()).magnitude(), 1e-5f);

    mesh->clear();
    EXPECT_EQ(mesh->vertexCount(), 0);
    mesh->recalculateBounds();
    EXPECT_EQ(mesh->bounds().extents, Vec3::zero());
}

TEST_F(RenderMeshTest, AFilterCopiesASharedMeshOnWriteAndCopiesItsOwnWithTheObject) {
    std::unique_ptr<Mesh> asset = Mesh::box(Vec3::one());
    asset->setName("Crate");
    Object* o = runtime->createObject("Crate");
    MeshFilter* filter = o->addComponent<MeshFilter>();
    filter->setSharedMesh(asset.get());
    EXPECT_FALSE(filter->ownsMesh());
    EXPECT_EQ(filter->sharedMesh(), asset.get());

    const Vec3 firstVertex = asset->vertices()[0];
    Mesh* own = filter->mesh();
    ASSERT_NE(own, asset.get());
    EXPECT_EQ(own->name(), "Crate Instance");
    EXPECT_EQ(filter->mesh(), own) << "one copy only";
    EXPECT_NE(own->instanceId(), asset->instanceId());
    std::vector<Vec3> v = own->vertices();
    v[0] = Vec3(5, 5, 5);
    own->setVertices(v);
    EXPECT_EQ(asset->vertices()[0], firstVertex) << "the shared mesh is untouched";

    // An instantiated copy gets its own copy of the edited mesh.
    Object* copy = instantiate(*o);
    MeshFilter* copied = copy->getComponent<MeshFilter>();
    ASSERT_TRUE(copied && copied->sharedMesh());
    EXPECT_NE(copied->sharedMesh(), own);
    EXPECT_EQ(copied->sharedMesh()->vertices()[0], Vec3(5, 5, 5));
    EXPECT_TRUE(copied->ownsMesh());

    // A referred mesh that is destroyed reads as none.
    Object* other = runtime->createObject("Other");
    MeshFilter* referring = other->addComponent<MeshFilter>();
    referring->setSharedMesh(asset.get());
    asset.reset();
    EXPECT_EQ(referring->sharedMesh(), nullptr);
    EXPECT_EQ(referring->mesh(), nullptr);
}

TEST_F(RenderMeshTest, AShapeAuthoredInDataBuildsTheMesh) {
    const Json tree = Json::parse(R"({"name": "Wheel", "components": [
        {"type": "MeshFilter", "shape": {"shape": "Cylinder", "radius": 0.3, "length": 0.2, "segments": 12, "axis": 0}},
        {"type": "MeshRenderer"}]})");
    std::unique_ptr<Object> wheel = Resources::buildTree(tree, "inline");
    ASSERT_TRUE(wheel);
    MeshFilter* filter = wheel->getComponent<MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh());
    EXPECT_TRUE(filter->ownsMesh());
    EXPECT_NEAR(filter->sharedMesh()->bounds().extents.x, 0.1f, 1e-5f);
    EXPECT_NEAR(filter->sharedMesh()->bounds().extents.y, 0.3f, 1e-5f);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

// A subdivided box draws as its plain box until a vertex moves, and again
// once its vertices are written back as built; a copy (every car built from
// the same data) keeps the stand-in, and a placed shape places it alike.
TEST_F(RenderMeshTest, ASubdividedBoxDrawsAsAPlainBoxWhileItsSurfaceIsAsBuilt) {
    // The drawn mesh carried into the mesh's frame: where its corners land.
    const auto drawnBounds = [](const Mesh& m) {
        Bounds b(m.drawnPlacement().multiplyPoint3x4(m.drawnMesh().vertices()[0]), Vec3::zero());
        for (const Vec3& v : m.drawnMesh().vertices()) b.encapsulate(m.drawnPlacement().multiplyPoint3x4(v));
        return b;
    };
    std::unique_ptr<Mesh> body = Mesh::subdividedBox(Vec3(2, 1, 4), 6);
    const std::vector<Vec3> built = body->vertices();
    const Mesh& coarse = body->drawnMesh();
    ASSERT_NE(&coarse, body.get());
    EXPECT_EQ(coarse.triangles().size(), 36u);
    EXPECT_LT((drawnBounds(*body).extents - body->bounds().extents).magnitude(), 1e-5f);
    std::unique_ptr<Mesh> copy = body->clone();
    EXPECT_EQ(&copy->drawnMesh(), &coarse);

    std::vector<Vec3> dented = built;
    dented[7] = dented[7] * 0.9f;
    body->setVertices(dented);
    EXPECT_EQ(&body->drawnMesh(), body.get()) << "a dent shows on the full mesh";
    EXPECT_EQ(body->drawnPlacement().multiplyPoint3x4(Vec3::one()), Vec3::one()) << "and in its own frame";
    std::unique_ptr<Mesh> dentedCopy = body->clone();
    EXPECT_EQ(&dentedCopy->drawnMesh(), dentedCopy.get());
    body->setVertices(built);
    EXPECT_EQ(&body->drawnMesh(), &coarse) << "repaired to the built surface";
    body->recalculateNormals(); // a hard-edged box's normals come back the same
    EXPECT_EQ(&body->drawnMesh(), &coarse);
    body->setColors(std::vector<Color>(built.size(), Color::red())); // any other change of the surface
    EXPECT_EQ(&body->drawnMesh(), body.get());

    MeshShape turned;
    turned.shape = MeshShapeKind::SubdividedBox;
    turned.size = Vec3(2, 1, 4);
    turned.segments = 6;
    turned.offset = Vec3(0, 3, 0);
    turned.rotation = Vec3(0, 90, 0);
    std::unique_ptr<Mesh> placed = turned.build();
    const Mesh& placedCoarse = placed->drawnMesh();
    ASSERT_NE(&placedCoarse, placed.get());
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(drawnBounds(*placed).center[axis], placed->bounds().center[axis], 1e-5f) << axis;
        EXPECT_NEAR(drawnBounds(*placed).extents[axis], placed->bounds().extents[axis], 1e-5f) << axis;
    }

    // Boxes of every size share one stand-in, so they can be drawn together;
    // a flat one keeps its own (a zero scale would lose its normals).
    std::unique_ptr<Mesh> plain = Mesh::box(Vec3(1, 2, 3));
    std::unique_ptr<Mesh> single = Mesh::subdividedBox(Vec3::one(), 1);
    ASSERT_NE(plain->standIn(), nullptr);
    EXPECT_EQ(plain->standIn(), single->standIn());
    EXPECT_EQ(plain->standIn(), body->standIn());
    EXPECT_LT((drawnBounds(*plain).extents - Vec3(0.5f, 1, 1.5f)).magnitude(), 1e-5f);
    EXPECT_EQ(Mesh::box(Vec3(2, 0, 2))->standIn(), nullptr);
    std::unique_ptr<Mesh> twoSlots = Mesh::subdividedBox(Vec3::one(), 4);
    twoSlots->setSubMeshCount(2);
    twoSlots->setStandIn(Mesh::box(Vec3::one()));
    EXPECT_TRUE(log.contains(LogLevel::Error, "Mesh 'SubdividedBox': a stand-in of 1 sub-meshes for 2; not used"));
    EXPECT_EQ(&twoSlots->drawnMesh(), twoSlots.get());
}

} // namespace
