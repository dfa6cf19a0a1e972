// Lamps and the lights module: the target per lamp type, the fade, damage
// and repair, the glow, the blink clock and the flare brightness.

#include "FrameworkTestSupport.h"

#include "Data Assets/VEKO_Settings.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"

#include "platform/core/Object.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using platform::Object;
using LT = VEKO_Light::LightType;

// Fixture for the lamp tests. Tests add lamps under an inactive car, call activate(), set switches
// on the lights module and run frames before reading what a lamp shows. Lamps get their target
// from the module's public switches, so the tests write those directly instead of driving the car.
class LightsTest : public framework_test::FrameworkTest {
protected:
    // A car with a lights module and no lamps yet; activate() switches it on.
    void SetUp() override {
        FrameworkTest::SetUp();
        car = carRoot();
        lights = child(car->object(), "Lights")->addComponent<VEKO_Lights>();
    }
    // The scene light is added before the lamp and starts at intensity 0, so brightness read later
    // through lit() was put there by the lamp. The object hangs under the car, which is how a lamp
    // comes to have a car and a lights module; the last test shows that one without them fades to
    // 0. Give lamps distinct names when a test needs several at once.
    VEKO_Light* lamp(LT type, float intensity = 1.0f, const std::string& name = "Lamp") {
        Object* o = child(car->object(), name);
        o->addComponent<platform::Light>()->intensity = 0.0f;
        VEKO_Light* l = o->addComponent<VEKO_Light>();
        l->lightType = type;
        l->intensity = intensity;
        return l;
    }
    // A glass under the car whose material the lamp glows on.
    platform::MeshRenderer* glowingGlass(VEKO_Light& l, platform::Material& material) {
        // After the lamp has written its glow, the renderer holds its own copy of the material.
        // Tests therefore fetch sharedMaterials()[0] again after the first frame; the object
        // passed in here does not show the glow.
        Object* glass = child(car->object(), "Glass");
        glass->addComponent<platform::MeshFilter>();
        auto* renderer = glass->addComponent<platform::MeshRenderer>();
        renderer->setSharedMaterials({&material});
        l.emissiveRenderer = renderer;
        return renderer;
    }
    void activate() { car->object().setActive(true); }
    // Dereferences GetLight() without a check, so use it only on lamps that have a scene light.
    // After destroying a light, read the replacement directly, as LampDrivesAReplacedSceneLight
    // does.
    static float lit(VEKO_Light* l) { return l->GetLight()->intensity; }

    VEKO_CarController* car = nullptr;
    VEKO_Lights* lights = nullptr;
};

// One row of the target table. The flags stand in the same order as the assignments in the loop
// below; since rows are filled by position, a new flag has to be added to both places and to each
// row. The text in what is printed on failure, because the rows share one assertion.
struct TargetCase {
    const char* what;
    LT type;
    bool low, high, lowOnly, brake, reverse, left, right, hazard, tailFound;
    float timer;
    float expected; // with intensity 2
};

// Calls TargetIntensity directly with no activation and no frames, so the fade, the blink clock
// and registration cannot alter the values each row sets up. That matters for tailLightFound and
// indicatorTimer, which the module otherwise maintains itself.
TEST_F(LightsTest, TargetIntensityFollowsTheSwitchesByLampType) {
    // Two results do not scale with the lamp's intensity of 2: a tail lamp while braking gives a
    // flat 1, and a brake lamp standing in for a missing tail lamp gives 0.3. The indicator rows
    // pin the edge of the blink: 0.49 is still lit and exactly 0.5 is already dark.
    const TargetCase cases[] = {
        {"low beam on", LT::Headlight_LowBeam, true, false, false, false, false, false, false, false, true, 0, 2},
        {"low beam off", LT::Headlight_LowBeam, false, true, false, false, false, false, false, false, true, 0, 0},
        {"high beam alone", LT::Headlight_HighBeam, false, true, false, false, false, false, false, false, true, 0, 2},
        {"high beam alone, low-beam-only", LT::Headlight_HighBeam, false, true, true, false, false, false, false, false,
         true, 0, 0},
        {"high with low, low-beam-only", LT::Headlight_HighBeam, true, true, true, false, false, false, false, false,
         true, 0, 2},
        {"brake pressed", LT::Brakelight, false, false, false, true, false, false, false, false, true, 0, 2},
        {"brake as tail lamp (no tail lamp, low beams)", LT::Brakelight, true, false, false, false, false, false, false,
         false, false, 0, 0.3f},
        {"brake released with a tail lamp", LT::Brakelight, true, false, false, false, false, false, false, false, true,
         0, 0},
        {"brake released, no tail lamp, beams off", LT::Brakelight, false, false, false, false, false, false, false,
         false, false, 0, 0},
        {"tail while braking is 1, not intensity", LT::Taillight, false, false, false, true, false, false, false, false,
         true, 0, 1},
        {"tail with low beams", LT::Taillight, true, false, false, false, false, false, false, false, true, 0, 2},
        {"tail dark", LT::Taillight, false, false, false, false, false, false, false, false, true, 0, 0},
        {"reverse", LT::Reverselight, false, false, false, false, true, false, false, false, true, 0, 2},
        {"reverse off", LT::Reverselight, false, false, false, false, false, false, false, false, true, 0, 0},
        {"left indicator, first half", LT::IndicatorLeftLight, false, false, false, false, false, true, false, false,
         true, 0.49f, 2},
        {"left indicator, second half", LT::IndicatorLeftLight, false, false, false, false, false, true, false, false,
         true, 0.5f, 0},
        {"left lamp, right indicator", LT::IndicatorLeftLight, false, false, false, false, false, false, true, false,
         true, 0.1f, 0},
        {"right lamp, hazard", LT::IndicatorRightLight, false, false, false, false, false, false, false, true, true,
         0.2f, 2},
        {"left lamp, hazard, dark half", LT::IndicatorLeftLight, false, false, false, false, false, false, false, true,
         true, 0.75f, 0},
    };
    // One lamp serves all rows. Its type is changed in the loop, and each row rewrites every
    // switch it depends on, so nothing carries over from the row before.
    VEKO_Light* l = lamp(LT::Headlight_LowBeam, 2.0f);
    for (const TargetCase& c : cases) {
        l->lightType = c.type;
        lights->lowBeamHeadlights = c.low;
        lights->highBeamHeadlights = c.high;
        lights->highBeamWithLowBeamOnly = c.lowOnly;
        lights->brakeLights = c.brake;
        lights->reverseLights = c.reverse;
        lights->indicatorsLeft = c.left;
        lights->indicatorsRight = c.right;
        lights->indicatorsAll = c.hazard;
        lights->tailLightFound = c.tailFound;
        lights->indicatorTimer = c.timer;
        EXPECT_FLOAT_EQ(l->TargetIntensity(*lights), c.expected) << c.what;
    }
}

// Lamps are created with the roles interleaved, so the expected lists show two things: tail lamps
// are grouped with brake lamps, and within a role the order of creation is kept. For example, low
// is created first and high fourth, and Headlights() gives low, then high.
TEST_F(LightsTest, RegisteringFindsTailAndHighBeamLampsAndListsThemByRole) {
    VEKO_Light* low = lamp(LT::Headlight_LowBeam, 1, "Low");
    VEKO_Light* tail = lamp(LT::Taillight, 1, "Tail");
    VEKO_Light* brake = lamp(LT::Brakelight, 1, "Brake");
    VEKO_Light* high = lamp(LT::Headlight_HighBeam, 1, "High");
    VEKO_Light* reverse = lamp(LT::Reverselight, 1, "Reverse");
    VEKO_Light* left = lamp(LT::IndicatorLeftLight, 1, "Left");
    activate();
    EXPECT_TRUE(lights->tailLightFound);
    EXPECT_TRUE(lights->highBeamLightFound);
    EXPECT_EQ(lights->Headlights(), (std::vector<VEKO_Light*>{low, high}));
    EXPECT_EQ(lights->Brakelights(), (std::vector<VEKO_Light*>{tail, brake}));
    EXPECT_EQ(lights->Reverselights(), (std::vector<VEKO_Light*>{reverse}));
    EXPECT_EQ(lights->Indicatorlights(), (std::vector<VEKO_Light*>{left}));

    // Activation has already registered this lamp, so a second call must leave the count at six.
    lights->RegisterLight(low); // listed once
    EXPECT_EQ(lights->lights.size(), 6u);
    runtime->destroyImmediate(&brake->object());
    // The count is checked after a frame, which gives the module the chance to drop the destroyed
    // lamp. Don't rely on the list being clean straight after destroyImmediate.
    frames(1);
    EXPECT_EQ(lights->lights.size(), 5u); // destroyed lamps drop out
}

// With 0.5 as the second argument, the fraction grows with frame time and reaches 1 at 0.02 s:
// 0.005 s gives 0.25. It is held between 0 and 1, so a negative frame time cannot move a lamp away
// from its target.
TEST_F(LightsTest, FadeFractionAndOneFrameSwitch) {
    EXPECT_FLOAT_EQ(VEKO_Light::FadeFraction(0.02f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(VEKO_Light::FadeFraction(0.005f, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(VEKO_Light::FadeFraction(-1.0f, 0.5f), 0.0f);

    VEKO_Light* head = lamp(LT::Headlight_LowBeam, 2.0f);
    activate();
    lights->lowBeamHeadlights = true;
    // The lamp starts at 0 and aims for 2, so a fraction of 0.25 brings it to 0 + 0.25 * 2 = 0.5.
    // The following frame of 0.02 s has fraction 1 and lands on the target exactly, which is why
    // the later checks need no tolerance.
    frames(1, 0.005f);
    EXPECT_NEAR(lit(head), 0.5f, 1e-5f); // a quarter of the way to 2
    frames(1, 0.02f);
    EXPECT_FLOAT_EQ(lit(head), 2.0f);
    lights->lowBeamHeadlights = false;
    frames(1, 0.02f);
    EXPECT_FLOAT_EQ(lit(head), 0.0f);
}

// Each unit of impact costs 20 strength. A hit of 2 takes 100 to 60, and 3.25 takes it to 35. The
// lamp breaks at 35 itself, not just below it: 3 leaves 40 and the lamp whole, then 0.25 takes off
// 5 more and breaks it. The last row would reach -20 after a hit of 6, so it shows the floor at 0.
TEST_F(LightsTest, HitsWearTheLampDownAndBreakItAtTheBreakPoint) {
    // The three lists run in parallel: strengths[i] and brokenAfter[i] are the state expected
    // right after hits[i].
    struct Case {
        std::vector<float> hits;
        std::vector<float> strengths;
        std::vector<bool> brokenAfter;
    };
    const Case cases[] = {
        {{2.0f, 2.0f}, {60.0f, 20.0f}, {false, true}},
        {{3.25f}, {35.0f}, {true}},
        {{3.0f, 0.25f}, {40.0f, 35.0f}, {false, true}},
        {{6.0f, 1.0f}, {0.0f, 0.0f}, {true, true}}, // never below zero; a broken lamp takes no more hits
    };
    VEKO_Light* l = lamp(LT::Headlight_LowBeam);
    activate();
    for (const Case& c : cases) {
        // The same lamp goes through all cases, and a broken lamp ignores hits. Without this
        // repair the second case would start from a lamp the first one broke. Strength is then set
        // outright, so each case starts from 100 whatever the repair does.
        l->OnRepair();
        l->strength = 100.0f;
        for (size_t i = 0; i < c.hits.size(); ++i) {
            l->OnCollision(c.hits[i]);
            EXPECT_FLOAT_EQ(l->strength, c.strengths[i]) << "hit " << i;
            EXPECT_EQ(l->broken, c.brokenAfter[i]) << "hit " << i;
        }
    }
}

// Breaking only changes the lamp's target. The light itself follows on the next frame, hence the
// frame after the hit and again after the repair. The headlight switch stays on throughout, so the
// repaired lamp comes back without being switched on again.
TEST_F(LightsTest, BrokenLampFadesOutAndRepairLightsItAgain) {
    VEKO_Light* head = lamp(LT::Headlight_LowBeam, 2.0f);
    activate();
    lights->lowBeamHeadlights = true;
    frames(1);
    ASSERT_FLOAT_EQ(lit(head), 2.0f);
    // A hit of 4 costs 80 strength and leaves 20, well under the break point of 35.
    head->OnCollision(4.0f);
    ASSERT_TRUE(head->broken);
    frames(1);
    EXPECT_FLOAT_EQ(lit(head), 0.0f);
    head->OnRepair();
    EXPECT_FALSE(head->broken);
    EXPECT_FLOAT_EQ(head->strength, 100.0f);
    frames(1);
    EXPECT_FLOAT_EQ(lit(head), 2.0f);

    // A disabled lamp takes neither hits nor repairs.
    head->OnCollision(4.0f);
    // The hit just before landed while the lamp was enabled and broke it. The repair now arrives
    // while it is disabled, so broken has to stay true.
    head->setEnabled(false);
    head->OnRepair();
    EXPECT_TRUE(head->broken);
    head->setEnabled(true);
    // Read while the lamp is enabled again, so the baseline already includes anything that
    // re-enabling does to the strength.
    const float before = head->strength;
    head->setEnabled(false);
    head->OnCollision(1.0f);
    EXPECT_FLOAT_EQ(head->strength, before);
}

// Covers the main glass and the additional ones through two material slots of one renderer, once
// with a shader that has the exposure weight and once with one that lacks it. The weight must be
// written only where the property exists, never added to the other material.
TEST_F(LightsTest, GlowIsColourTimesIntensityWithExposureWeightOnlyWhereTheMaterialHasIt) {
    struct Case {
        const char* shader;
        bool hasExposure;
    };
    for (const Case c : {Case{"Lit", true}, Case{"Standard", false}}) {
        SCOPED_TRACE(c.shader);
        // The framework has already run SetUp for this test, so each pass tears that world down
        // first and builds a new one. The second shader then starts with a fresh car, lamp and
        // renderer, and the framework's own TearDown matches the last SetUp.
        TearDown();
        SetUp();
        VEKO_Light* l = lamp(LT::Taillight, 1.5f);
        Object* glass = child(car->object(), "Glass");
        glass->addComponent<platform::MeshFilter>();
        auto* renderer = glass->addComponent<platform::MeshRenderer>();
        platform::Material shared(c.shader);
        platform::Material extraShared("Standard");
        renderer->setSharedMaterials({&shared, &extraShared});
        l->emissiveRenderer = renderer;
        l->emissiveColor = platform::Color(1.0f, 0.2f, 0.1f, 1.0f);
        VEKO_Light::VEKO_EmissiveRenderer extra;
        extra.emissiveRenderer = renderer;
        extra.emissiveMaterialIndex = 1;
        extra.emissiveColor = platform::Color(0.0f, 1.0f, 0.0f, 0.5f);
        l->additionalEmissiveRenderers.push_back(extra);
        // The renderer has two material slots, so index 5 points at none. The entry is there to
        // show that a bad index is tolerated and leaves the glows of slots 0 and 1 as they should
        // be.
        VEKO_Light::VEKO_EmissiveRenderer outOfRange = extra;
        outOfRange.emissiveMaterialIndex = 5;
        l->additionalEmissiveRenderers.push_back(outOfRange);
        activate();
        // Low beams light a tail lamp at its full intensity, here 1.5, and the default frame of
        // 0.02 s completes the fade at once.
        lights->lowBeamHeadlights = true;
        frames(1);

        platform::Material* main = renderer->sharedMaterials()[0];
        platform::Material* second = renderer->sharedMaterials()[1];
        ASSERT_NE(main, &shared); // the renderer's own copy, not the shared material
        const platform::Color glow = main->getColor("_EmissionColor");
        // Alpha is multiplied along with the colour. Slot 0 gets (1, 0.2, 0.1, 1) * 1.5, so green
        // is 0.3 and alpha 1.5; slot 1 has green 1 and alpha 0.5, which become 1.5 and 0.75.
        EXPECT_FLOAT_EQ(glow.r, 1.5f);
        EXPECT_FLOAT_EQ(glow.g, 0.3f);
        EXPECT_FLOAT_EQ(glow.a, 1.5f);
        EXPECT_TRUE(main->isKeywordEnabled("_EMISSION"));
        EXPECT_FLOAT_EQ(second->getColor("_EmissionColor").g, 1.5f);
        EXPECT_FLOAT_EQ(second->getColor("_EmissionColor").a, 0.75f);
        EXPECT_EQ(main->hasProperty("_EmissiveExposureWeight"), c.hasExposure);
        if (c.hasExposure) {
            EXPECT_FLOAT_EQ(main->getFloat("_EmissiveExposureWeight"), 0.5f);
        }
        // The keyword goes on the renderer's copy only. Setting it on the shared material would
        // make every other user of that material glow too.
        EXPECT_FALSE(shared.isKeywordEnabled("_EMISSION"));
    }
}

// The glow is written only when it changes: a lamp at rest leaves its
// material alone, a change of target still reaches it, and so does a write
// by anything else in between (the lamp puts its glow back).
TEST_F(LightsTest, GlowIsWrittenWhenItChangesOrTheMaterialWasTouched) {
    VEKO_Light* l = lamp(LT::Headlight_LowBeam, 1.0f);
    platform::Material shared("Standard");
    platform::MeshRenderer* renderer = glowingGlass(*l, shared);
    l->emissiveColor = platform::Color(1.0f, 0.5f, 0.25f, 1.0f);
    activate();
    lights->lowBeamHeadlights = true;
    frames(1);
    platform::Material* material = renderer->sharedMaterials()[0];
    ASSERT_FLOAT_EQ(material->getColor("_EmissionColor").g, 0.5f);

    // The material's version tells whether anything was written to it, even a write of the same
    // value, which comparing colours would miss. It is taken after the lamp has reached its
    // target, so the three frames that follow have nothing to change.
    const uint64_t atRest = material->version();
    frames(3);
    EXPECT_EQ(material->version(), atRest) << "an unchanged glow is written again";

    lights->lowBeamHeadlights = false;
    frames(1);
    EXPECT_FLOAT_EQ(material->getColor("_EmissionColor").r, 0.0f);
    lights->lowBeamHeadlights = true;
    frames(1);
    EXPECT_FLOAT_EQ(material->getColor("_EmissionColor").r, 1.0f);

    // Both parts of the glow are disturbed while the lamp's own target stays the same. A lamp that
    // compared only its intensity with the last one it wrote would see no change and leave the
    // foreign colour and the missing keyword in place.
    material->setColor("_EmissionColor", platform::Color(9.0f, 9.0f, 9.0f, 1.0f));
    material->disableKeyword("_EMISSION");
    frames(1);
    EXPECT_FLOAT_EQ(material->getColor("_EmissionColor").r, 1.0f);
    EXPECT_TRUE(material->isKeywordEnabled("_EMISSION"));
}

// A lamp at its aim writes nothing, yet puts back whatever else changed what
// it shows: the light's intensity or render mode, or the glow colour asked for.
TEST_F(LightsTest, ASettledLampRestoresWhatOthersChanged) {
    VEKO_Light* l = lamp(LT::Headlight_LowBeam, 1.0f);
    platform::Material shared("Standard");
    platform::MeshRenderer* renderer = glowingGlass(*l, shared);
    // With the override on, the lamp takes its render mode from lightRendererMode instead of the
    // settings, which gives the test a known mode to see restored.
    l->overrideRenderMode = true;
    l->lightRendererMode = platform::LightRenderMode::ForcePixel;
    activate();
    lights->lowBeamHeadlights = true;
    frames(3);
    platform::Material* material = renderer->sharedMaterials()[0];
    ASSERT_FLOAT_EQ(lit(l), 1.0f);

    // Each disturbance gets its own frame and check, so a failure shows which of the three values
    // the settled lamp no longer watches.
    l->GetLight()->intensity = 0.2f;
    frames(1);
    EXPECT_FLOAT_EQ(lit(l), 1.0f);
    l->GetLight()->renderMode = platform::LightRenderMode::ForceVertex;
    frames(1);
    EXPECT_EQ(l->GetLight()->renderMode, platform::LightRenderMode::ForcePixel);
    l->emissiveColor = platform::Color(0.0f, 1.0f, 0.0f, 1.0f);
    frames(1);
    EXPECT_FLOAT_EQ(material->getColor("_EmissionColor").r, 0.0f);
    EXPECT_FLOAT_EQ(material->getColor("_EmissionColor").g, 1.0f);
}

// The lamp keeps its scene light between frames, and drives a replacement
// once that light is destroyed.
TEST_F(LightsTest, LampDrivesAReplacedSceneLight) {
    VEKO_Light* head = lamp(LT::Headlight_LowBeam, 2.0f);
    activate();
    lights->lowBeamHeadlights = true;
    frames(1);
    ASSERT_FLOAT_EQ(lit(head), 2.0f);
    // Only the light component is destroyed; its object and the lamp live on. The lamp therefore
    // has to notice that the light it kept is gone and look for another on the same object. The
    // replacement starts at 0, so reaching 2 proves the lamp found it.
    platform::Runtime::current().destroyImmediate(head->GetLight());
    auto* replacement = head->object().addComponent<platform::Light>();
    replacement->intensity = 0.0f;
    frames(1);
    EXPECT_FLOAT_EQ(replacement->intensity, 2.0f);
}

TEST_F(LightsTest, BlinkClockRunsOnlyWhileAnIndicatorIsOnAndWrapsEachSecond) {
    VEKO_Light* left = lamp(LT::IndicatorLeftLight, 1, "Left");
    VEKO_Light* right = lamp(LT::IndicatorRightLight, 1, "Right");
    activate();
    frames(5);
    // Five frames with every indicator off leave the clock at 0, so the first blink starts at the
    // beginning of its lit half.
    EXPECT_FLOAT_EQ(lights->indicatorTimer, 0.0f);
    lights->indicatorsAll = true;
    // The first half of every second lit, the second half dark, on both lamps.
    for (int cycle = 0; cycle < 2; ++cycle) {
        frames(10); // 0.2 s
        EXPECT_GT(lit(left), 0.99f);
        EXPECT_GT(lit(right), 0.99f);
        frames(20); // 0.6 s
        EXPECT_LT(lit(left), 0.01f);
        EXPECT_LT(lit(right), 0.01f);
        frames(20); // to the next second
        EXPECT_LT(lights->indicatorTimer, 1.0f);
    }
    lights->indicatorsAll = false;
    lights->indicatorsLeft = true;
    frames(10);
    EXPECT_GT(lit(left), 0.99f);
    EXPECT_LT(lit(right), 0.01f);
    lights->indicatorsLeft = false;
    frames(1);
    EXPECT_FLOAT_EQ(lights->indicatorTimer, 0.0f); // the next blink starts lit
    lights->indicatorsLeft = true;
    lights->indicatorTimer = 0.7f;
    lights->setEnabled(false);
    // No frame runs between disabling the module and this check, so the reset has to happen in the
    // disabling itself.
    EXPECT_FLOAT_EQ(lights->indicatorTimer, 0.0f);
}

// Calls the flare formula directly with a base brightness, an angle and a distance. Zero angle and
// zero distance are the inputs where it could jump or stop being finite, so both are tried alone
// and together.
TEST_F(LightsTest, FlareBrightnessIsContinuousOnTheAxisAndFiniteAtTheLens) {
    const float base = 1.5f;
    // Straight ahead from far away: no jump between a = 0 and a tiny angle.
    for (float d : {0.5f, 2.0f, 10.0f, 40.0f}) {
        const float onAxis = VEKO_Light::FlareBrightness(base, 0.0f, d);
        const float nearAxis = VEKO_Light::FlareBrightness(base, 1e-3f, d);
        EXPECT_NEAR(onAxis, nearAxis, 1e-4f) << d;
        EXPECT_LE(onAxis, base) << d;
    }
    EXPECT_FLOAT_EQ(VEKO_Light::FlareBrightness(base, 0.0f, 0.0f), base);
    EXPECT_TRUE(std::isfinite(VEKO_Light::FlareBrightness(base, 30.0f, 0.0f)));
    // Falls with distance and angle; never negative behind the lamp.
    EXPECT_LT(VEKO_Light::FlareBrightness(base, 0.0f, 20.0f), VEKO_Light::FlareBrightness(base, 0.0f, 5.0f));
    EXPECT_LT(VEKO_Light::FlareBrightness(base, 60.0f, 5.0f), VEKO_Light::FlareBrightness(base, 10.0f, 5.0f));
    EXPECT_FLOAT_EQ(VEKO_Light::FlareBrightness(base, 170.0f, 5.0f), 0.0f);
    // A NaN angle has to give 0, so that an undefined direction shows no flare instead of passing
    // NaN on to the renderer.
    EXPECT_FLOAT_EQ(VEKO_Light::FlareBrightness(base, NAN, 5.0f), 0.0f);
}

TEST_F(LightsTest, RenderModeFollowsTheSettingsByLampTypeUnlessOverridden) {
    // The settings are changed before activate(), so the lamps see the final flags from their
    // first frame. The flags alternate between true and false, so a lamp type that read its
    // neighbour's flag would get the wrong mode.
    VEKO_Settings* settings = lights->VEKOSettings();
    ASSERT_NE(settings, nullptr);
    settings->useHeadLightsAsVertexLights = true;
    settings->useBrakeLightsAsVertexLights = false;
    settings->useReverseLightsAsVertexLights = true;
    settings->useIndicatorLightsAsVertexLights = false;
    using M = platform::LightRenderMode;
    struct Case {
        LT type;
        bool override_;
        M expected;
    };
    // The high beam stays on Auto even though the headlight flag is true; only the low beam
    // follows that flag. Tail lamps share the brake lamps' flag. The last row sets the override,
    // so its reverse lamp keeps Auto although the reverse flag asks for vertex lighting.
    const Case cases[] = {
        {LT::Headlight_LowBeam, false, M::ForceVertex}, {LT::Headlight_HighBeam, false, M::Auto},
        {LT::Brakelight, false, M::ForcePixel},         {LT::Taillight, false, M::ForcePixel},
        {LT::Reverselight, false, M::ForceVertex},      {LT::IndicatorRightLight, false, M::ForcePixel},
        {LT::Reverselight, true, M::Auto},
    };
    std::vector<VEKO_Light*> lamps;
    for (const Case& c : cases) {
        lamps.push_back(lamp(c.type, 1, "Lamp" + std::to_string(lamps.size())));
        lamps.back()->overrideRenderMode = c.override_;
    }
    activate();
    frames(1);
    // Lamps were added in table order, so index i joins a lamp to its row. Both the lamp's own
    // field and the scene light are checked, as the mode must be chosen and also handed on.
    for (size_t i = 0; i < lamps.size(); ++i) {
        EXPECT_EQ(lamps[i]->lightRendererMode, cases[i].expected) << i;
        EXPECT_EQ(lamps[i]->GetLight()->renderMode, cases[i].expected) << i;
    }
}

TEST_F(LightsTest, LampWithoutCarOrSceneLightStaysDarkWithoutFailing) {
    Object* loose = runtime->createObject("LooseLamp");
    // Starts lit, so that ending at 0 shows the lamp drove its light down; a light that began at 0
    // would prove nothing.
    loose->addComponent<platform::Light>()->intensity = 1.0f;
    VEKO_Light* l = loose->addComponent<VEKO_Light>();
    Object* bare = runtime->createObject("BareLamp");
    bare->addComponent<VEKO_Light>();
    frames(2);
    EXPECT_FLOAT_EQ(l->GetLight()->intensity, 0.0f); // no car: fades to 0
    EXPECT_TRUE(log.contains("VEKO_Light: BareLamp has no Light component; the lamp stays dark."));
}

} // namespace
