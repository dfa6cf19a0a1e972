// glTF models: meshes, materials and the node tree read into our
// left-handed frame, placed in a scene and referred to from data; damaged
// files are reported, never crash.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Model.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace platform;

namespace {

// Reads a small glTF file and checks what arrives in the engine's own types, both by path and by
// name from the data root. Model::fromFile gives the caller a model of its own, while Model::load
// returns a pointer to one kept under its name. A model holds meshes, materials and nodes in flat
// lists that refer to each other by index, and instantiate turns the nodes into scene objects. The
// data root and the loaded models are static, so they are put back after each test.
class RenderModelTest : public testing_support::RuntimeTest {
protected:
    void TearDown() override {
        Model::resetLoaded();
        Texture2D::resetLoaded();
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        RuntimeTest::TearDown();
    }
    static std::string modelFile() { return testing_support::testDataDir() + "/models/TwoParts.gltf"; }
};

TEST_F(RenderModelTest, MeshesComeMirroredIntoOurFrameWithFrontFacesKept) {
    std::unique_ptr<Model> model = Model::fromFile(modelFile());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 1u);
    const Mesh& mesh = *model->meshes[0];
    EXPECT_EQ(mesh.name(), "TwoTriangles");
    // Both submeshes index this one vertex list, so a primitive's own indices have to be shifted
    // past the vertices placed before it.
    ASSERT_EQ(mesh.vertexCount(), 12) << "each primitive brings its own vertices";
    ASSERT_EQ(mesh.subMeshCount(), 2);
    EXPECT_EQ(mesh.triangles(0).size(), 3u);
    // The file's z = 1 triangle lies at z = -1 here, facing -z.
    EXPECT_EQ(mesh.vertices()[3], Vec3(0, 0, -1));
    for (int sub = 0; sub < 2; ++sub) {
        const std::vector<int>& t = mesh.triangles(sub);
        // Mirroring z alone would turn the winding round: the cross product would give (0, 0, 1)
        // against a normal of (0, 0, -1), a difference of length 2. Two indices of each triangle
        // have to change places to bring it back to 0.
        const Vec3 n = Vec3::cross(mesh.vertices()[t[1]] - mesh.vertices()[t[0]], mesh.vertices()[t[2]] - mesh.vertices()[t[0]]);
        EXPECT_LT((n.normalized() - mesh.normals()[t[0]]).magnitude(), 1e-5f) << "clockwise winding matches the normal";
        EXPECT_EQ(mesh.normals()[t[0]], Vec3(0, 0, -1));
    }
    // Texture coordinates turned to run up the image.
    EXPECT_EQ(mesh.uv()[0], Vec2(0, 0));
    // glTF counts v down from the top of the image, so v becomes 1 - v: a stored 0 is read as 1.
    EXPECT_EQ(mesh.uv()[2], Vec2(0, 1));
    EXPECT_EQ(mesh.bounds().min(), Vec3(0, 0, -1));
}

TEST_F(RenderModelTest, MaterialsTexturesAndNodesAreRead) {
    std::unique_ptr<Model> model = Model::fromFile(modelFile());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->materials.size(), 2u);
    const Material& paint = *model->materials[0];
    EXPECT_EQ(paint.name(), "Paint");
    EXPECT_EQ(paint.color(), Color::red());
    EXPECT_FLOAT_EQ(paint.getFloat("_Metallic"), 0.25f);
    EXPECT_FLOAT_EQ(paint.getFloat("_Glossiness"), 0.5f);
    const Material& decal = *model->materials[1];
    ASSERT_NE(decal.mainTexture(), nullptr);
    EXPECT_EQ(decal.mainTexture()->width(), 4);
    EXPECT_EQ(decal.mainTexture()->filterMode(), FilterMode::Point);
    EXPECT_EQ(decal.mainTexture()->wrapMode(), TextureWrapMode::Clamp);
    EXPECT_EQ(static_cast<Texture2D*>(decal.mainTexture())->getPixel32(0, 1), (Color32{255, 0, 0, 255}));
    EXPECT_TRUE(decal.isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(decal.renderQueue(), Material::kTransparentQueue);

    ASSERT_EQ(model->nodes.size(), 2u);
    // Roots and children are indices into the flat node list; node 1 is not a root because it
    // hangs under node 0.
    ASSERT_EQ(model->roots, std::vector<int>{0});
    EXPECT_EQ(model->nodes[0].position, Vec3(1, 2, -3));
    EXPECT_EQ(model->nodes[0].children, std::vector<int>{1});
    const ModelNode& part = model->nodes[1];
    EXPECT_EQ(part.mesh, 0);
    EXPECT_EQ(part.materials, (std::vector<int>{0, 1}));
    EXPECT_EQ(part.scale, Vec3(2, 2, 2));
    // The file turns its +x onto its -z, which is our +z.
    EXPECT_LT((part.rotation * Vec3::right() - Vec3::forward()).magnitude(), 1e-5f);
}

TEST_F(RenderModelTest, AnInstantiatedModelDrawsItsMeshWithItsMaterials) {
    Resources::setDataRoot(testing_support::testDataDir());
    const Model* model = Model::load("TwoParts");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Model::load("TwoParts"), model);
    Object* root = model->instantiate();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->activeInHierarchy());
    Object* part = root->find("Car/Part");
    ASSERT_NE(part, nullptr);
    EXPECT_LT((part->position() - Vec3(1, 2, -3)).magnitude(), 1e-5f);
    const MeshRenderer* r = part->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    // Pointers are compared, not contents: the renderer borrows what the model owns, so the model
    // has to outlive its instances.
    EXPECT_EQ(r->mesh(), model->meshes[0].get()) << "instances share the model's mesh";
    EXPECT_EQ(r->sharedMaterials(), (std::vector<Material*>{model->materials[0].get(), model->materials[1].get()}));

    // Data refers to a model's mesh by name and index.
    const Json tree = Json::parse(R"({"name": "Prop", "components": [
        {"type": "MeshFilter", "model": "TwoParts", "modelMesh": 0}, {"type": "MeshRenderer"}]})");
    std::unique_ptr<Object> prop = Resources::buildTree(tree, "inline");
    EXPECT_EQ(prop->getComponent<MeshFilter>()->sharedMesh(), model->meshes[0].get());
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(RenderModelTest, MissingOrDamagedFilesAreReportedOnce) {
    EXPECT_EQ(Model::fromFile(testing_support::testDataDir() + "/NotJson.json"), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    Resources::setDataRoot(testing_support::testDataDir());
    EXPECT_EQ(Model::load("NoSuchModel"), nullptr);
    // The failed name is remembered, so asking again gives null without a second message.
    EXPECT_EQ(Model::load("NoSuchModel"), nullptr);
    EXPECT_EQ(log.count("Model 'NoSuchModel' not found (no NoSuchModel.glb or .gltf in the data)"), 1u);

    // An accessor that claims more data than its buffer holds.
    std::ifstream in(modelFile());
    Json file = Json::parse(in);
    file["accessors"][0]["count"] = 100000;
    // Node 1 twice and node 0 under itself: a node kept as its own child would give a walk down
    // the tree no end.
    file["nodes"][0]["children"] = Json::array({1, 1, 0});
    const std::string damaged = (std::filesystem::temp_directory_path() / "DamagedParts.gltf").string();
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before it is read back.
    std::ofstream(damaged) << file.dump();
    log.clear();
    std::unique_ptr<Model> model = Model::fromFile(damaged);
    // Removed before the assertions, since a failing ASSERT leaves the test at once.
    std::filesystem::remove(damaged);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 1u);
    // The emptied mesh keeps its place in the list, so a node's mesh index 0 still refers to an
    // entry.
    EXPECT_EQ(model->meshes[0]->vertexCount(), 0) << "the broken primitives are left out";
    EXPECT_TRUE(log.contains(LogLevel::Error, "Model 'DamagedParts': accessor 0 reaches past its buffer"));
    EXPECT_EQ(model->nodes[0].children, std::vector<int>{1}) << "a repeated child and a node under itself are dropped";
    EXPECT_NE(model->instantiate(), nullptr);
}

} // namespace
