// Materials: named properties and their defaults, keywords, data files, and
// the rule that reading a renderer's material gives it its own copy while
// shared materials stay as authored and outlive scenes.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Checks who owns a material and where its values come from. A renderer's slots start out pointing
// at shared materials; the first read through material() or materials() puts a copy owned by that
// renderer in the slot, and later edits, object copies and scene resets are followed from there.
// Other tests compare a material's properties with those its shader declares, and load materials
// from a temporary data folder and from the authored one. Materials loaded by name are kept and
// shared, so the data root in force at the time of a load matters.
class RenderMaterialTest : public testing_support::RuntimeTest {
protected:
    // The slots keep the order of the list. The materials stay the caller's, so they have to live
    // as long as a renderer uses them.
    MeshRenderer& makeRenderer(const std::string& name, std::vector<Material*> materials) {
        Object* o = runtime->createObject(name);
        o->addComponent<MeshFilter>()->setMesh(Mesh::box(Vec3::one()));
        MeshRenderer* r = o->addComponent<MeshRenderer>();
        r->setSharedMaterials(materials);
        return *r;
    }
};

TEST_F(RenderMaterialTest, ReadingARenderersMaterialMakesItsOwnNamedCopyOnce) {
    Material paint("Standard");
    paint.setName("BodyPaint");
    paint.setColor("_Color", Color::red());
    MeshRenderer& a = makeRenderer("CarA", {&paint});
    MeshRenderer& b = makeRenderer("CarB", {&paint});

    EXPECT_EQ(a.sharedMaterial(), &paint);
    // Checked before material() is called, because that call makes the copy; reading
    // sharedMaterial() above must not.
    EXPECT_FALSE(a.hasInstance(0));
    Material* instance = a.material();
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, &paint);
    EXPECT_EQ(instance->name(), "BodyPaint (Instance)");
    EXPECT_EQ(instance->color(), Color::red()) << "the copy starts with the shared values";
    EXPECT_EQ(a.material(), instance) << "a second read returns the same copy";
    EXPECT_EQ(a.sharedMaterial(), instance) << "the slot now uses the copy";
    EXPECT_TRUE(a.hasInstance(0));

    instance->setColor("_Color", Color::blue());
    EXPECT_EQ(paint.color(), Color::red()) << "the shared material keeps its authored colour";
    EXPECT_EQ(b.sharedMaterial(), &paint);
    EXPECT_EQ(b.sharedMaterial()->color(), Color::red());

    // Editing the shared material reaches every renderer still using it, not the copy.
    paint.setColor("_Color", Color::green());
    EXPECT_EQ(b.sharedMaterial()->color(), Color::green());
    EXPECT_EQ(a.sharedMaterial()->color(), Color::blue());

    // Giving the slot a shared material again drops the copy.
    Ref<Material> held(instance);
    a.setSharedMaterial(&paint);
    EXPECT_TRUE(held.missing());
    EXPECT_EQ(a.sharedMaterial(), &paint);
}

TEST_F(RenderMaterialTest, EverySlotGetsItsOwnCopyAndACopiedObjectCopiesTheCopies) {
    Material paint, glass("Unlit/Transparent");
    paint.setName("Paint");
    glass.setName("Glass");
    MeshRenderer& r = makeRenderer("Car", {&paint, &glass});
    // One call copies every slot and returns the copies in slot order.
    std::vector<Material*> instances = r.materials();
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0]->name(), "Paint (Instance)");
    EXPECT_EQ(instances[1]->name(), "Glass (Instance)");
    EXPECT_EQ(instances[1]->shaderName(), "Unlit/Transparent");
    // With two slots the valid indices are 0 and 1; one past the end gives null rather than a
    // failure.
    EXPECT_EQ(r.materialAt(2), nullptr);
    // Yellow exists only on this renderer's own copy, so finding it on the instantiated object
    // shows that the copy was copied, not the shared paint.
    instances[0]->setColor("_Color", Color::yellow());

    Object* copy = instantiate(r.object());
    MeshRenderer* copied = copy->getComponent<MeshRenderer>();
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->materialCount(), 2);
    EXPECT_NE(copied->sharedMaterial(), instances[0]) << "the copy does not share the source's own material";
    EXPECT_EQ(copied->sharedMaterial()->color(), Color::yellow());
    EXPECT_TRUE(copied->hasInstance(0));
    EXPECT_TRUE(copied->hasInstance(1));
    EXPECT_EQ(copied->sharedMaterials()[1]->name(), "Glass (Instance)") << "no second suffix on a copied copy";
    // Destroying the source leaves the copy's materials alive.
    runtime->destroyImmediate(&r.object());
    EXPECT_EQ(copied->sharedMaterial()->color(), Color::yellow());
}

TEST_F(RenderMaterialTest, PropertiesReadTheShaderDefaultsAndHasPropertyFollowsTheShaderAndTheData) {
    struct Row {
        const char* shader;
        const char* property;
        bool has;
    };
    // The same role has a different name in each shader: the main colour is _Color in Standard,
    // _BaseColor in Lit and _DiffuseColor in CarPaint. A name from one is therefore expected to be
    // absent in another.
    const Row rows[] = {{"Standard", "_Color", true},        {"Standard", "_EmissionColor", true},
                        {"Standard", "_MainTex", true},      {"Standard", "_Glossiness", true},
                        {"Standard", "_BaseColor", false},   {"Lit", "_BaseColor", true},
                        {"Lit", "_Smoothness", true},        {"Lit", "_Color", false},
                        {"WheelBlur", "_BlurIntensity", true}, {"Unlit", "_Metallic", false},
                        {"CarPaint", "_DiffuseColor", true}, {"CarPaint", "_Color", false}};
    for (const Row& row : rows) {
        const Material m(row.shader);
        EXPECT_EQ(m.hasProperty(row.property), row.has) << row.shader << " " << row.property;
    }
    Material m("Standard");
    EXPECT_EQ(m.getColor("_Color"), Color::white());
    EXPECT_FLOAT_EQ(m.getFloat("_Glossiness"), 0.5f);
    // An unknown colour reads as clear, so a caller that must tell it from a stored clear colour
    // has to ask hasProperty, and that answers only for declared names.
    EXPECT_EQ(m.getColor("_Nothing"), Color::clear());
    // Setting a property the shader lacks stores it but does not declare it.
    m.setColor("_DiffuseColor", Color::red());
    EXPECT_EQ(m.getColor("_DiffuseColor"), Color::red());
    EXPECT_FALSE(m.hasProperty("_DiffuseColor"));

    // Taken before the keyword is switched on and off again. The keywords end as they began, yet
    // the version must have grown, as it counts changes and does not compare content.
    const uint64_t v = m.version();
    m.enableKeyword("_EMISSION");
    m.enableKeyword("_EMISSION");
    EXPECT_TRUE(m.isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(m.keywords().size(), 1u);
    m.disableKeyword("_EMISSION");
    EXPECT_FALSE(m.isKeywordEnabled("_EMISSION"));
    EXPECT_GT(m.version(), v);
    EXPECT_EQ(m.renderQueue(), Material::kGeometryQueue);
    EXPECT_EQ(Material("Particles").renderQueue(), Material::kTransparentQueue);
}

TEST_F(RenderMaterialTest, EveryShaderRoleNamesOneOfItsProperties) {
    for (const char* name : {"Standard", "Lit", "CarPaint", "Unlit", "Unlit/Transparent", "Particles", "Sprite", "Text",
                             "Skidmark", "WheelBlur"}) {
        const Shader* shader = Shader::find(name);
        ASSERT_NE(shader, nullptr) << name;
        // Pairs each role's property name, held by the shader, with the type that property must
        // have.
        const std::pair<const std::string*, ShaderPropertyType> roles[] = {
            {&shader->colorProperty, ShaderPropertyType::Color},       {&shader->mainTextureProperty, ShaderPropertyType::Texture},
            {&shader->metallicProperty, ShaderPropertyType::Float},    {&shader->smoothnessProperty, ShaderPropertyType::Float},
            {&shader->emissionProperty, ShaderPropertyType::Color}};
        for (const auto& [role, type] : roles) {
            // An empty name means that the shader has no such role. Only the colour role is
            // required, which is checked after the loop.
            if (role->empty()) continue;
            const ShaderProperty* p = shader->property(*role);
            ASSERT_NE(p, nullptr) << name << " " << *role;
            EXPECT_EQ(p->type, type) << name << " " << *role;
        }
        EXPECT_FALSE(shader->colorProperty.empty()) << name;
    }
    EXPECT_EQ(Shader::find("NoSuchShader"), nullptr);
}

TEST_F(RenderMaterialTest, AMaterialFileDeclaresItsPropertiesAndResolvesItsTextures) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "render_material_test";
    std::filesystem::create_directories(root);
    {
        // The stream is a temporary, so it is closed and its text written out at the end of this
        // statement, before the material is loaded.
        std::ofstream(root / "SpotPaint.json") << R"({"type": "Material", "shader": "Standard",
            "colors": {"_Color": [0, 0, 1, 1], "_DiffuseColor": [0.5, 0.5, 0.5, 1]},
            "floats": {"_Smoothness": 0.3}, "textures": {"_MainTex": "NoSuchPicture"},
            "keywords": ["_EMISSION"], "renderQueue": 2450})";
    }
    // Puts the old data root back and deletes the folder even when an ASSERT leaves the test
    // early; otherwise later tests would load from a folder that is gone.
    struct DataRoot {
        // Read before the constructor's body runs, so it holds the root from before the switch.
        std::string previous = Resources::dataRoot();
        std::filesystem::path dir;
        explicit DataRoot(std::filesystem::path d) : dir(std::move(d)) { Resources::setDataRoot(dir.string()); }
        ~DataRoot() {
            Resources::setDataRoot(previous);
            std::filesystem::remove_all(dir);
        }
    } dataRoot(root);
    Material* m = Material::load("SpotPaint");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->color(), Color::blue());
    // A colour in the file declares its property, unlike setColor at run time, which only stores
    // the value.
    EXPECT_TRUE(m->hasProperty("_DiffuseColor")) << "declared by the data";
    EXPECT_TRUE(m->hasProperty("_Smoothness"));
    EXPECT_TRUE(m->hasProperty("_MainTex"));
    EXPECT_EQ(m->mainTexture(), nullptr) << "a missing picture is logged and left empty";
    EXPECT_TRUE(log.contains(LogLevel::Error, "Texture 'NoSuchPicture' not found (no NoSuchPicture.png or .jpg in the data)"));
    EXPECT_TRUE(m->isKeywordEnabled("_EMISSION"));
    // The queue given in the file wins over the shader's own.
    EXPECT_EQ(m->renderQueue(), 2450);
    EXPECT_EQ(Material::load("SpotPaint"), m) << "loaded once";

    // Shared materials outlive the scene; a renderer's own copy goes with it.
    MeshRenderer& r = makeRenderer("Spot", {m});
    // Reading material() makes the renderer's copy, so the two Refs follow different objects: this
    // one the copy, the next the loaded material.
    Ref<Material> instance(r.material());
    Ref<Material> shared(m);
    // Destroys the scene's objects, so r is invalid afterwards and only the Refs are used.
    runtime->resetActiveScene("Next", 1);
    EXPECT_TRUE(instance.missing());
    ASSERT_FALSE(shared.missing());
    EXPECT_EQ(shared->color(), Color::blue());
}

TEST_F(RenderMaterialTest, EveryAuthoredMaterialLoadsWithAKnownShader) {
    const std::filesystem::path dir = std::filesystem::path(Resources::dataRoot()) / "materials";
    // Without a count, a folder holding no material files would pass with nothing checked.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        Material* m = Material::load(name);
        ASSERT_NE(m, nullptr) << name;
        ASSERT_NE(m->shader(), nullptr) << name << " uses " << m->shaderName();
        // What the data sets is what the shader draws.
        for (const auto& [property, value] : m->colors())
            EXPECT_NE(m->shader()->property(property), nullptr) << name << " sets " << property;
        // Asks the shader, not the material: hasProperty also accepts whatever the file declares,
        // so it would be true for every name in the file.
        for (const auto& [property, value] : m->floats())
            EXPECT_NE(m->shader()->property(property), nullptr) << name << " sets " << property;
        ++count;
    }
    EXPECT_GT(count, 0);
    // Loading reports a missing texture as an error and still returns the material, so only the
    // log reveals it.
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

} // namespace
