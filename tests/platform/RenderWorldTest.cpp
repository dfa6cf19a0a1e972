// What a renderer is handed each frame: cameras by depth, and per camera the
// renderers its culling mask and view volume let through.

#include "TestRuntime.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/render/RenderWorld.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Builds small scenes and checks the two stages a renderer goes through. RenderWorld::collect
// gathers the cameras and drawable components of the whole runtime, leaving out what is disabled,
// inactive or has nothing to show; queries such as visibleMeshRenderers and lightsFor then narrow
// that list by layer, and by view where a camera is given. The list holds plain pointers to live
// components, so the tests collect again after they change a scene. A slower walk over the
// objects, collectByWalk, serves as the reference for the faster collection.
class RenderWorldTest : public testing_support::RuntimeTest {
protected:
    MeshRenderer& box(const std::string& name, int layer, const Vec3& position) {
        Object* o = runtime->createObject(name);
        o->setLayer(layer);
        o->setPosition(position);
        // The filter supplies the mesh; a renderer on an object without one is not collected at
        // all.
        o->addComponent<MeshFilter>()->setMesh(Mesh::box(Vec3::one()));
        return *o->addComponent<MeshRenderer>();
    }
    // The object is left at its starting position and rotation, from which boxes at z = 10 are in
    // view and one at z = -10 is behind.
    Camera& camera(const std::string& name, uint32_t mask, float depth) {
        Object* o = runtime->createObject(name);
        Camera* c = o->addComponent<Camera>();
        c->cullingMask = mask;
        c->depth = depth;
        return *c;
    }
    static std::vector<std::string> names(const std::vector<MeshRenderer*>& list) {
        std::vector<std::string> out;
        for (const MeshRenderer* r : list) out.push_back(r->object().name());
        // Sorting makes the comparison independent of the order in which renderers are listed.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(RenderWorldTest, EachCameraDrawsTheLayersOfItsCullingMaskInsideItsView) {
    constexpr int kMinimapIcons = 13, kMapIcons = 14;
    box("Road", 0, Vec3(0, 0, 10));
    box("MiniIcon", kMinimapIcons, Vec3(1, 0, 10));
    box("MapIcon", kMapIcons, Vec3(-1, 0, 10));
    // Enabled, active and with a mesh, so it is collected; only the view test of each camera drops
    // it.
    box("BehindCamera", 0, Vec3(0, 0, -10));
    MeshRenderer& hidden = box("Disabled", 0, Vec3(0, 1, 10));
    hidden.setEnabled(false);
    // The renderer itself stays enabled here, so only its object's state can keep it out of the
    // list.
    box("InactiveObject", 0, Vec3(0, 2, 10)).object().setActive(false);
    Object* empty = runtime->createObject("NoMesh");
    empty->addComponent<MeshRenderer>();

    // The complement clears bits 13 and 14 and leaves the rest set, so the main camera draws every
    // layer except the two icon layers.
    Camera& main = camera("Main", ~(Layers::maskOf(kMinimapIcons) | Layers::maskOf(kMapIcons)), 0.0f);
    Camera& minimap = camera("Minimap", Layers::maskOf(kMinimapIcons), 1.0f);
    Camera& bigMap = camera("BigMap", Layers::maskOf(kMapIcons) | Layers::maskOf(0), -1.0f);
    Camera& off = camera("Off", ~0u, 2.0f);
    // With a full mask and the largest depth this camera would come last in the list if the
    // disabled state were ignored.
    off.setEnabled(false);

    const RenderList list = RenderWorld::collect(*runtime);
    ASSERT_EQ(list.cameras.size(), 3u);
    // The cameras were created as Main, Minimap, BigMap with depths 0, 1 and -1, so creation order
    // would fail here.
    EXPECT_EQ(list.cameras[0], &bigMap);
    EXPECT_EQ(list.cameras[1], &main);
    EXPECT_EQ(list.cameras[2], &minimap);
    // The four are Road, MiniIcon, MapIcon and BehindCamera; collecting does not look at any
    // camera's view.
    EXPECT_EQ(list.meshRenderers.size(), 4u) << "disabled, inactive and mesh-less renderers are left out";

    struct Row {
        const Camera* camera;
        std::vector<std::string> drawn;
    };
    const Row rows[] = {{&main, {"Road"}}, {&minimap, {"MiniIcon"}}, {&bigMap, {"MapIcon", "Road"}}};
    for (const Row& row : rows)
        EXPECT_EQ(names(RenderWorld::visibleMeshRenderers(list, *row.camera)), row.drawn) << row.camera->object().name();
}

TEST_F(RenderWorldTest, ObjectsKeptAcrossSceneLoadsAreStillDrawn) {
    MeshRenderer& kept = box("Kept", 0, Vec3(0, 0, 10));
    // Has to come before the reset, which takes everything still belonging to the scene with it.
    runtime->keepAcrossLoads(kept.object());
    box("SceneOnly", 0, Vec3(0, 0, 10));
    runtime->resetActiveScene("Next", 1);
    const RenderList list = RenderWorld::collect(*runtime);
    ASSERT_EQ(list.meshRenderers.size(), 1u);
    EXPECT_EQ(list.meshRenderers[0], &kept);
}

TEST_F(RenderWorldTest, LightsSpritesTextAndParticlesAreListedWhenTheyShowSomething) {
    Object* sun = runtime->createObject("Sun");
    Light* sunLight = sun->addComponent<Light>();
    sunLight->type = LightType::Directional;
    Object* dark = runtime->createObject("Dark");
    // A light of zero intensity adds nothing to the picture and is left out of the list.
    dark->addComponent<Light>()->intensity = 0.0f;
    Object* lamp = runtime->createObject("Lamp");
    Light* lampLight = lamp->addComponent<Light>();
    // The lamp lights layer 8 alone. Layer 0 therefore gets only the sun, while layer 8 gets both,
    // as the sun keeps its default mask.
    lampLight->cullingMask = Layers::maskOf(8);

    Object* icons = runtime->createObject("Icons");
    icons->setPosition(Vec3(0, 0, 5));
    SpriteRenderer* top = icons->addComponent<SpriteRenderer>();
    // The sprite with the higher order is created first, so a list in creation order would come
    // out the wrong way round.
    top->sortingOrder = 5;
    Object* icon2 = runtime->createObject("Icon2");
    icon2->setPosition(Vec3(0, 0, 5));
    SpriteRenderer* bottom = icon2->addComponent<SpriteRenderer>();
    bottom->sortingOrder = -2;
    Object* plate = runtime->createObject("Plate");
    plate->addComponent<TextMesh>()->setText("AB 123");
    Object* smoke = runtime->createObject("Smoke");
    ParticleSystem* quiet = smoke->addComponent<ParticleSystem>();
    Object* sparks = runtime->createObject("Sparks");
    ParticleSystem* burst = sparks->addComponent<ParticleSystem>();
    // Stopping both first leaves neither with live particles of its own; emit then puts three into
    // burst, which is enough to list it although it was stopped.
    quiet->stop(true);
    burst->stop(true);
    burst->emit(3);

    const RenderList list = RenderWorld::collect(*runtime);
    ASSERT_EQ(list.lights.size(), 2u);
    EXPECT_EQ(RenderWorld::lightsFor(list, 0), std::vector<Light*>{sunLight});
    EXPECT_EQ(RenderWorld::lightsFor(list, 8).size(), 2u);
    ASSERT_EQ(list.spriteRenderers.size(), 2u);
    EXPECT_EQ(list.spriteRenderers[0], bottom) << "sprites come in sorting order";
    EXPECT_EQ(list.textMeshes.size(), 1u);
    EXPECT_EQ(list.particleSystems, std::vector<ParticleSystem*>{burst}) << "a system with nothing alive draws nothing";

    // This camera is created after the list was collected: the queries take the camera as an
    // argument and do not need it to be in the list.
    Camera& cam = *runtime->createObject("Cam")->addComponent<Camera>();
    EXPECT_EQ(RenderWorld::visibleSprites(list, cam).size(), 2u);
    // The mask is read at query time, so the same list gives a different answer without being
    // collected again.
    cam.cullingMask = Layers::maskOf(3);
    EXPECT_TRUE(RenderWorld::visibleSprites(list, cam).empty());
    EXPECT_TRUE(RenderWorld::visibleTextMeshes(list, cam).empty());
}

// The rolls the drawn components keep of themselves against a walk over
// every object, after each of the changes that add to or take from them.
TEST_F(RenderWorldTest, TheRollsListWhatAWalkOverTheScenesFinds) {
    // Compares the lists element by element, order included, and returns the rolls so that callers
    // can also check an expected count; agreement alone would not show that both are right.
    const auto same = [&](const char* step) {
        const RenderList rolls = RenderWorld::collect(*runtime);
        const RenderList walked = RenderWorld::collectByWalk(*runtime);
        EXPECT_EQ(rolls.cameras, walked.cameras) << step;
        EXPECT_EQ(rolls.meshRenderers, walked.meshRenderers) << step;
        EXPECT_EQ(rolls.meshes, walked.meshes) << step;
        EXPECT_EQ(rolls.spriteRenderers, walked.spriteRenderers) << step;
        EXPECT_EQ(rolls.textMeshes, walked.textMeshes) << step;
        EXPECT_EQ(rolls.lights, walked.lights) << step;
        EXPECT_EQ(rolls.lensFlares, walked.lensFlares) << step;
        return rolls;
    };
    Object* car = runtime->createObject("Car");
    MeshRenderer& body = box("Body", 0, Vec3(0, 0, 10));
    body.object().setParent(car);
    MeshRenderer& wheel = box("Wheel", 0, Vec3(1, 0, 10));
    wheel.object().setParent(car);
    car->addComponent<Light>();
    car->addComponent<LensFlare>();
    runtime->createObject("Plate")->addComponent<TextMesh>()->setText("AB 123");
    runtime->createObject("Icon")->addComponent<SpriteRenderer>();
    Camera& main = camera("Main", ~0u, 0.0f);
    Object* shed = runtime->createObject("Shed");
    shed->setActive(false);
    EXPECT_EQ(same("built").meshRenderers.size(), 2u);

    wheel.setEnabled(false);
    EXPECT_EQ(same("renderer disabled").meshRenderers, std::vector<MeshRenderer*>{&body});
    wheel.setEnabled(true);
    same("renderer enabled again");

    // The wheel's own object and renderer do not change state; the inactive parent alone must take
    // it off the roll.
    wheel.object().setParent(shed);
    EXPECT_EQ(same("moved under an inactive object").meshRenderers, std::vector<MeshRenderer*>{&body});
    wheel.object().setParent(car);
    EXPECT_EQ(same("moved back").meshRenderers.size(), 2u);

    // Late is switched on itself but sits under the inactive shed, so it only shows up once the
    // shed is activated: body, wheel and late make 3.
    MeshRenderer& late = box("Late", 0, Vec3(2, 0, 10));
    late.object().setParent(shed);
    shed->setActive(true);
    EXPECT_EQ(same("inactive object activated").meshRenderers.size(), 3u);

    main.setEnabled(false);
    EXPECT_TRUE(same("camera disabled").cameras.empty());
    main.setEnabled(true);

    // The copy brings its own body and wheel, so 3 becomes 5. Late hangs under the shed and is not
    // copied.
    Object* copy = instantiate(*car);
    EXPECT_EQ(same("car copied").meshRenderers.size(), 5u);

    // The roll must drop the renderer at once, or the next collection would hand out a pointer to
    // a destroyed component.
    runtime->destroyImmediate(&late.object());
    same("object destroyed at once");
    runtime->destroy(copy);
    // destroy only marks the copy; this tick carries it out. Five less late and the two copied
    // renderers leaves 2.
    runtime->tick(0.02f);
    EXPECT_EQ(same("copy destroyed at the end of a frame").meshRenderers.size(), 2u);

    // Keeping the car keeps its children too, so body, wheel and the car's light survive, while
    // the camera, plate and icon go with the old scene.
    runtime->keepAcrossLoads(*car);
    runtime->resetActiveScene("Next", 1);
    const RenderList next = same("car kept, the rest gone with its scene");
    EXPECT_EQ(next.meshRenderers.size(), 2u);
    EXPECT_TRUE(next.cameras.empty());
    EXPECT_EQ(next.lights.size(), 1u);
}

} // namespace
