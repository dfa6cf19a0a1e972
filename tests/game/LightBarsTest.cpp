// Light bars: the four light sets' timing and colours, their sirens on
// their own car, the HUD's light-bar buttons, and the buffered calls that
// share a bar's mode between players.

#include "HUDTestSupport.h"

#include "ButtonCall.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SirenManager.h"
#include "Upgrades/VEKO_Gabarit.h"
#include "Upgrades/VEKO_Girofar.h"
#include "Upgrades/VEKO_PoliceLights.h"
#include "Upgrades/VEKO_Taxi.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_Exhaust.h"
#include "Vehicle/VEKO_Exhausts.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/core/Object.h"
#include "platform/net/NetworkedView.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Texture.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

using platform::Color;
using platform::NetCall;
using platform::NetTarget;
using platform::NetValue;
using platform::NetValues;
using platform::Object;
using platform::Vec3;

// A room's buffer as the service keeps it: buffered calls in order, dropped
// by method; every call also reaches the sender.
class BufferingView final : public platform::NetworkedView {
public:
    bool mine = true;
    // Stamped as the sender on each call made through rpc. Two views left at the default therefore
    // agree on the owner, and a call recorded by one can be replayed into the other as its owner's
    // call.
    int owner = 3;
    std::vector<NetCall> buffer;

    int viewId() const override { return 1001; }
    bool isMine() const override { return mine; }
    bool inRoom() const override { return true; }
    int ownerActor() const override { return owner; }
    // Only AllBuffered calls are kept for later joiners, but every call is delivered here before
    // rpc returns, so the sender's own handler has already run when the caller continues. The
    // buffer takes a copy, which leaves the call intact for delivery.
    bool rpc(const std::string& method, NetTarget target, NetValues args) override {
        NetCall call{owner, method, std::move(args)};
        if (target == NetTarget::AllBuffered) buffer.push_back(call);
        deliver(call);
        return true;
    }
    // Drops every buffered call with this method name and keeps the others in order, so one kind
    // of bar can replace its call without losing another kind's.
    bool removeBufferedRpcs(const std::string& method) override {
        std::erase_if(buffer, [&](const NetCall& c) { return c.method == method; });
        return true;
    }
};

// Builds bars by hand instead of from a car. A test calls bar() first, because lamp() and online()
// attach to the current root, then fills the light and glass lists, and only then activates the
// root.
class LightBarsTest : public game_test::GameTest {
protected:
    // A bar object with lamps (a light and a glowing glass each) under it.
    template <class T>
    T* bar(const char* name = "Bar") {
        root = runtime->createObject(name);
        // Kept inactive so that the test can fill the component's lists, and give it a network
        // view, before the bar starts running.
        root->setActive(false);
        return root->addComponent<T>();
    }
    Object* lamp(const char* name, const char* glass) {
        Object* o = runtime->createObject(name);
        o->setParent(root, false);
        // Starts dark, so any brightness a test reads later was put there by the bar.
        o->addComponent<platform::Light>()->intensity = 0.0f;
        o->addComponent<platform::MeshRenderer>()->setSharedMaterial(platform::Resources::load<platform::Material>(glass));
        return o;
    }
    static platform::Ref<platform::Light> light(Object* o) { return o->getComponent<platform::Light>(); }
    static platform::Ref<platform::Renderer> glass(Object* o) { return o->getComponent<platform::MeshRenderer>(); }
    static float intensity(Object* o) { return o->getComponent<platform::Light>()->intensity; }
    static Color emission(Object* o) {
        return o->getComponent<platform::MeshRenderer>()->material()->getColor(VEKO_LightBar::kEmissionColor);
    }
    static bool glowing(Object* o) {
        return o->getComponent<platform::MeshRenderer>()->material()->isKeywordEnabled(VEKO_LightBar::kEmissionKeyword);
    }
    template <class View>
    View* online(std::unique_ptr<View> view) {
        // Taken before the move, which leaves the unique_ptr empty. The object owns the view from
        // then on; the returned pointer is only for looking at it and must not be deleted or
        // outlive it.
        View* raw = view.get();
        root->addComponent<platform::NetworkedObject>()->setView(std::move(view));
        return raw;
    }

    // The bar made last. A second call to bar() moves this on, and later lamps and views go to the
    // new object while the earlier bar stays as it was.
    Object* root = nullptr;
};

TEST_F(LightBarsTest, BeaconWaveAndPoliceStrobeFollowGameTime) {
    struct Case {
        double t;
        float pulse;
    };
    // One beat lasts 0.5 s: up from 0 to 1 in the first 0.25 s and down again in the same time, so
    // 0.125 s and 0.375 s both give one half.
    for (const Case c : {Case{0.0, 0.0f}, Case{0.125, 0.5f}, Case{0.25, 1.0f}, Case{0.375, 0.5f}, Case{0.5, 0.0f}})
        EXPECT_NEAR(VEKO_Girofar::Pulse(c.t), c.pulse, 1e-5f) << "t " << c.t;
    using S = VEKO_PoliceLights::Strobe;
    EXPECT_EQ(VEKO_PoliceLights::StrobeAt(0.0), S::Red);
    EXPECT_EQ(VEKO_PoliceLights::StrobeAt(0.06), S::Dark); // slot 1 of 3
    EXPECT_EQ(VEKO_PoliceLights::StrobeAt(0.11), S::Dark); // slot 2
    EXPECT_EQ(VEKO_PoliceLights::StrobeAt(0.16), S::Red);  // slot 3, lit again
    // Slots of 0.05 s run on from time zero: 1.06 s is in slot 21, a multiple of 3 and so lit, and
    // second 1 is odd, so blue. Counting afresh in each second would put it in slot 1, which is
    // dark.
    EXPECT_EQ(VEKO_PoliceLights::StrobeAt(1.06), S::Blue);
    EXPECT_EQ(VEKO_PoliceLights::StrobeAt(2.1), S::Red);
}

TEST_F(LightBarsTest, AMarkerFlashesAtOnceThenEveryOnePointOneSeconds) {
    auto* g = bar<VEKO_Gabarit>();
    Object* left = lamp("Left", "LampGlassAmber");
    Object* right = lamp("Right", "LampGlassAmber");
    g->leftGabaritLights = {light(left)};
    g->rightGabaritLights = {light(right)};
    g->gabaritMaterials = {glass(left), glass(right)};
    root->setActive(true);
    frames(3);
    EXPECT_EQ(intensity(left), 0.0f);

    g->SetGabarit(GabaritMode::On);
    EXPECT_TRUE(g->GetGabarit());
    std::vector<int> litFrames;
    // 130 frames of 20 ms are 2.6 s, enough for two whole cycles and the start of a third. With
    // flashes of about 5 frames, that gives more than the 10 lit frames required below.
    for (int i = 1; i <= 130; ++i) {
        frames(1);
        const bool lit = intensity(left) > 0.0f;
        EXPECT_EQ(intensity(right), intensity(left));
        if (lit) {
            litFrames.push_back(i);
            EXPECT_EQ(intensity(left), 0.5f);
            EXPECT_EQ(emission(left), Color(1.0f, 0.647f, 0.0f, 1.0f));
            EXPECT_TRUE(glowing(right));
        } else {
            EXPECT_EQ(emission(left), Color(0, 0, 0, 0));
            EXPECT_FALSE(glowing(left));
        }
    }
    // 20 ms frames: lit while the timer is at most 0.1 s, then dark until
    // the cycle of 1.1 s ends and one frame resets it.
    ASSERT_GE(litFrames.size(), 10u);
    EXPECT_EQ(litFrames.front(), 1);
    // Finds the first lit frame whose successor in the list is not the very next frame. That is
    // the last frame of the first flash, and the entry after it opens the second flash.
    const auto gap = std::adjacent_find(litFrames.begin(), litFrames.end(), [](int a, int b) { return b != a + 1; });
    ASSERT_NE(gap, litFrames.end());
    // 0.1 s is 5 frames of 20 ms. The limit itself still counts as lit, so rounding in the summed
    // timer may let a sixth frame through.
    EXPECT_GE(*gap, 5);
    EXPECT_LE(*gap, 6);
    // 1.1 s is 55 frames, and the reset adds to that. The tolerance accepts a distance of 56 to 58
    // frames, as rounding in the summed frame times can move the limit by one.
    EXPECT_NEAR(*(gap + 1) - litFrames.front(), 57, 1); // 1.1 s + the reset frame

    g->SetGabarit(GabaritMode::Off);
    frames(1);
    EXPECT_EQ(intensity(left), 0.0f);
    EXPECT_FALSE(glowing(left));
}

TEST_F(LightBarsTest, PoliceStrobesRedInEvenSecondsAndBlueInOddOnes) {
    auto* p = bar<VEKO_PoliceLights>();
    Object* red = lamp("Red", "LampGlassRed");
    Object* blue = lamp("Blue", "LampGlassBlue");
    p->redLights = {light(red)};
    p->blueLights = {light(blue)};
    p->redMaterials = {glass(red)};
    p->blueMaterials = {glass(blue)};
    root->setActive(true);
    frames(1);
    p->SetSiren(SirenMode::On);
    // Index 0 holds the peak of the even seconds and index 1 that of the odd ones. Peaks are kept
    // because the strobe is dark in two slots of three, so a single frame proves little.
    float maxRed[2] = {0, 0}, maxBlue[2] = {0, 0};
    bool redGlowed = false, blueGlowed = false;
    for (int i = 0; i < 200; ++i) { // 2 s of 10 ms frames
        // Frames of 10 ms are shorter than a strobe slot, so each slot is seen several times and
        // no flash falls between two frames.
        frames(1, 0.01f);
        const double t = platform::Time::time();
        const int odd = static_cast<int>(std::floor(t)) % 2;
        // Leaves out the first 0.1 s of each second. At 1.04 s, for instance, red may still be
        // dimming, and counting it would break the check that red is dark in odd seconds.
        if (t - std::floor(t) < 0.1) continue; // the last second's colour still fading
        maxRed[odd] = std::max(maxRed[odd], intensity(red));
        maxBlue[odd] = std::max(maxBlue[odd], intensity(blue));
        if (glowing(red)) {
            redGlowed = true;
            EXPECT_EQ(emission(red), Color(1, 0, 0, 1));
        }
        if (glowing(blue)) {
            blueGlowed = true;
            EXPECT_EQ(emission(blue), Color(0, 0, 1, 1));
        }
    }
    EXPECT_GT(maxRed[0], 0.4f);
    EXPECT_GT(maxBlue[1], 0.4f);
    EXPECT_LT(maxBlue[0], 0.01f) << "blue stays dark in even seconds";
    EXPECT_LT(maxRed[1], 0.01f) << "red stays dark in odd seconds";
    EXPECT_TRUE(redGlowed);
    EXPECT_TRUE(blueGlowed);

    p->SetSiren(SirenMode::Off);
    frames(5);
    EXPECT_LT(intensity(red), 1e-3f);
    EXPECT_LT(intensity(blue), 1e-3f);
    EXPECT_FALSE(glowing(red));
    EXPECT_FALSE(glowing(blue));
}

TEST_F(LightBarsTest, ABeaconSwitchedOffFadesAtTwentyTimesTheFrameTime) {
    auto* b = bar<VEKO_Girofar>();
    Object* dome = lamp("Dome", "LampGlassBlue");
    b->girofarLights = {light(dome)};
    b->girofarMaterials = {glass(dome)};
    root->setActive(true);
    b->SetGirofar(GirofarMode::On);
    // Waits for a clearly lit dome, since a fade measured from nearly zero would pass whatever its
    // rate.
    ASSERT_TRUE(runUntil([&] { return intensity(dome) > 0.5f; }, 2.0f));
    EXPECT_TRUE(glowing(dome));
    b->SetGirofar(GirofarMode::Off);
    const float before = intensity(dome);
    frames(1, 0.02f);
    // The light loses 20 × 0.02 s = 0.4 of its intensity in this frame and keeps 0.6: from 0.8 it
    // would drop to 0.48. The glass does not fade along with it but is dark after the same frame.
    EXPECT_NEAR(intensity(dome), before * 0.6f, 1e-4f);
    EXPECT_FALSE(glowing(dome));
    EXPECT_EQ(emission(dome), Color(0, 0, 0, 0));
}

TEST_F(LightBarsTest, TaxiSignIsGreenWhileFreeAndRedWhenTaken) {
    auto* t = bar<VEKO_Taxi>();
    Object* green = lamp("Green", "LampGlassGreen");
    Object* red = lamp("Red", "LampGlassRed");
    t->greenTaxiLights = {light(green)};
    t->redTaxiLights = {light(red)};
    t->greenTaxiMaterials = {glass(green)};
    t->redTaxiMaterials = {glass(red)};
    root->setActive(true);
    frames(1);
    // No mode has been set yet: the default already lights the green side, so unlike the other
    // bars a taxi sign that is off is not dark.
    EXPECT_EQ(intensity(green), 0.8f);
    EXPECT_EQ(intensity(red), 0.0f);
    EXPECT_EQ(emission(green), Color(0, 1, 0, 1));
    EXPECT_FALSE(glowing(red));

    t->SetTaxi(TaxiMode::On);
    frames(1);
    EXPECT_EQ(intensity(green), 0.0f);
    EXPECT_EQ(intensity(red), 0.8f);
    EXPECT_EQ(emission(red), Color(1, 0, 0, 1));
    EXPECT_TRUE(glowing(red));
    // The dark taxi glass is black with alpha 1, while the marker and beacon go to alpha 0. The
    // comparison is exact, so the two blacks are not interchangeable here.
    EXPECT_EQ(emission(green), Color(0, 0, 0, 1));
    EXPECT_FALSE(glowing(green));
}

TEST_F(LightBarsTest, TheOwnerSendsOnlyItsLatestModeSoALateJoinerReplaysTheState) {
    auto* owner = bar<VEKO_Taxi>("OwnersTaxi");
    BufferingView* room = online(std::make_unique<BufferingView>());
    root->setActive(true);
    frames(1);
    // Each switch must remove the call buffered before it. Otherwise five calls would pile up, and
    // a joiner would run through all the old states before reaching the last.
    for (TaxiMode m : {TaxiMode::On, TaxiMode::Off, TaxiMode::On, TaxiMode::Off, TaxiMode::On})
        owner->SetTaxi(m);
    ASSERT_EQ(room->buffer.size(), 1u) << "one buffered call per car and kind";
    EXPECT_EQ(room->buffer[0].method, "RPC_SetTaxiState");
    EXPECT_EQ(room->buffer[0].args, (NetValues{NetValue(int32_t{1})}));

    // Another kind on the same car keeps its own call.
    auto* markers = root->addComponent<VEKO_Gabarit>();
    frames(1);
    markers->SetGabarit(GabaritMode::On);
    EXPECT_EQ(room->buffer.size(), 2u);

    // A player joining now replays the buffer into a copy that still shows the default.
    auto* joiner = bar<VEKO_Taxi>("JoinersTaxi");
    // The root is now the joiner's object, so this lamp and the view below go to the copy. The
    // first taxi keeps its own view and buffer.
    Object* red = lamp("Red", "LampGlassRed");
    joiner->redTaxiLights = {light(red)};
    auto copy = std::make_unique<BufferingView>();
    // Set before the view is handed over, so the joiner's bar is never active as an owner and
    // cannot send a call of its own.
    copy->mine = false;
    BufferingView* copyView = online(std::move(copy));
    root->setActive(true);
    frames(1);
    // The buffer also holds the marker call, for which the joiner's object has no component, so
    // only the taxi's call is replayed.
    for (const NetCall& call : room->buffer)
        if (call.method == "RPC_SetTaxiState") {
            EXPECT_TRUE(copyView->deliver(call));
        }
    frames(1);
    EXPECT_TRUE(joiner->GetTaxi());
    EXPECT_EQ(intensity(red), 0.8f);
}

TEST_F(LightBarsTest, AnotherPlayersCopyChangesOnlyItselfAndTakesOnlyItsOwnersValidCalls) {
    auto* p = bar<VEKO_PoliceLights>();
    auto recording = std::make_unique<platform::RecordingView>();
    recording->mine = false;
    recording->owner = 4;
    platform::RecordingView* view = online(std::move(recording));
    root->setActive(true);
    frames(1);
    p->SetSiren(SirenMode::On);
    EXPECT_TRUE(p->GetSiren());
    EXPECT_TRUE(view->sent.empty());
    EXPECT_TRUE(view->removed.empty());
    // Back to off, so that the first two cases below would show if a call that must be refused had
    // switched the bar on.
    p->SetSiren(SirenMode::Off);

    struct Case {
        const char* what;
        int sender;
        int mode;
        bool on;
    };
    const Case cases[] = {
        {"not the owner", 9, 1, false},
        {"unknown mode", 4, 5, false},
        {"owner, on", 4, 1, true},
        {"owner, off", 4, 0, false},
    };
    // The cases share one bar and their order matters: the final off call proves something only
    // because the call before it switched the bar on.
    for (const Case& c : cases) {
        view->deliver(NetCall{c.sender, "RPC_SetSirenState", {NetValue(int32_t(c.mode))}});
        EXPECT_EQ(p->GetSiren(), c.on) << c.what;
    }

    // On the owner's copy the call goes out to all, buffered, replacing the last one.
    view->mine = true;
    p->SetSiren(SirenMode::On);
    // Exactly one call in all: the switches made earlier as another player's copy, and the
    // delivered calls, sent nothing on.
    ASSERT_EQ(view->sent.size(), 1u);
    EXPECT_EQ(view->sent[0].method, "RPC_SetSirenState");
    EXPECT_EQ(view->sent[0].target, NetTarget::AllBuffered);
    EXPECT_EQ(view->sent[0].args, (NetValues{NetValue(int32_t{1})}));
    EXPECT_EQ(view->removed, (std::vector<std::string>{"RPC_SetSirenState"}));
}

// On the real cars: the HUD button switches the player's own bar, and the
// siren sounds from that car's audio only.
class LightBarsCarTest : public game_test::HUDTest {
protected:
    // Fits a bar directly through the siren manager, leaving the saved loadout alone. A failed
    // ASSERT here ends only this helper, and the calling test runs on.
    static void fit(VEKO_CarController* c, int index) {
        auto* sirens = dynamic_cast<VEKO_VehicleUpgrade_SirenManager*>(
            c->Customizer()->Manager(VEKO_UpgradeComponent::Slot::Siren));
        ASSERT_NE(sirens, nullptr);
        sirens->UpgradeWithoutSave(index);
    }
};

TEST_F(LightBarsCarTest, TheHudButtonSwitchesThePlayersBarAndItsOwnSiren) {
    VEKO_CarController* other = VEKO::SpawnVKO(platform::Resources::loadTemplate("CityHatch"), Vec3(8, 0.5f, 0),
                                               platform::Quat::identity(), false, false, false);
    ASSERT_NE(other, nullptr);
    VEKO_SceneManager::Instance()->RegisterPlayer(car); // the other car is not the player's
    frames(2);
    // Saved before the HUD is created below, because the test expects the HUD to show the police
    // button, and no taxi button, from this loadout.
    customizerOf(car)->GetLoadout().siren = 0; // police
    customizerOf(car)->Save();
    fit(other, 0);
    Object* root = instantiate(*platform::Resources::loadTemplate("VEKO_HUD"));
    ASSERT_NE(root, nullptr);
    hud = root->getComponent<VEKO_UIManager>();
    hold(0, 0, 2);
    ASSERT_NE(hud->policeButton.get(), nullptr);
    EXPECT_TRUE(hud->policeButton->object().activeSelf());
    EXPECT_FALSE(hud->TaxiButton->object().activeSelf());
    ASSERT_NE(hud->policeLight.get(), nullptr);
    // Both cars carry a police bar, so finding one is not enough: the HUD must hold the one under
    // the player's car.
    EXPECT_EQ(hud->policeLight->getComponentInParent<VEKO_CarController>(), car);
    auto* mine = car->object().getComponentInChildren<VEKO_PoliceLights>(true);
    auto* theirs = other->object().getComponentInChildren<VEKO_PoliceLights>(true);
    ASSERT_TRUE(mine && theirs);
    EXPECT_TRUE(mine->object().activeInHierarchy()) << "the loadout fits the police bar";

    ButtonCall* press = hud->policeButton->getComponent<ButtonCall>();
    ASSERT_NE(press, nullptr);
    press->Invoke();
    EXPECT_TRUE(mine->GetSiren());
    EXPECT_FALSE(theirs->GetSiren());
    EXPECT_TRUE(hud->policeSirenOn->object().activeSelf());
    EXPECT_TRUE(car->Audio()->isPoliceSiren);
    EXPECT_FALSE(other->Audio()->isPoliceSiren) << "another car's siren stays silent";
    hold(0, 0, 3);
    platform::AudioSource* siren = car->Audio()->policeSiren.audioSource.get();
    ASSERT_NE(siren, nullptr) << "the car's siren clip plays";
    EXPECT_TRUE(siren->isPlaying());
    // The other car may have no audio source for its siren at all, which is just as silent, so
    // only an existing one is checked.
    if (platform::AudioSource* theirSiren = other->Audio()->policeSiren.audioSource.get()) {
        EXPECT_FALSE(theirSiren->isPlaying());
    }

    press->Invoke();
    EXPECT_FALSE(mine->GetSiren());
    EXPECT_FALSE(hud->policeSirenOn->object().activeSelf());
    EXPECT_FALSE(car->Audio()->isPoliceSiren);
    // Checked without running a frame in between: the second press must stop the sound at once,
    // not at the next update.
    EXPECT_FALSE(siren->isPlaying());

    // A bar taken off the car stops its siren.
    press->Invoke();
    ASSERT_TRUE(car->Audio()->isPoliceSiren);
    // Index 1 is the beacon, so the police bar is swapped while its siren is on. The flag must
    // drop during the swap, with no button press and no frame.
    fit(car, 1);
    EXPECT_FALSE(car->Audio()->isPoliceSiren);
}

// Every authored car carries the four bars in the HUD's order, each wired
// to lamps that light and glow, and a tailpipe with smoke and a flame drawn
// as soft round puffs.
class CarEffectsWiringTest : public game_test::GameTest, public ::testing::WithParamInterface<std::string> {
protected:
    template <class T>
    static void lamps(const std::vector<platform::Ref<T>>& refs, const char* what) {
        EXPECT_FALSE(refs.empty()) << what;
        for (const auto& r : refs) EXPECT_NE(r.get(), nullptr) << what;
    }
    static void glass(const std::vector<platform::Ref<platform::Renderer>>& refs, const char* what) {
        lamps(refs, what);
        // Null entries were already reported by lamps() and are skipped here to avoid a crash. A
        // missing material ends the check of this list.
        for (const auto& r : refs)
            if (r) {
                ASSERT_NE(r->sharedMaterial(), nullptr) << what;
                EXPECT_TRUE(r->sharedMaterial()->hasProperty(VEKO_LightBar::kEmissionColor)) << what;
            }
    }
    // Dense in the middle, clear at the rim and in the corners: a puff, not a square.
    static void softPuff(const platform::ParticleSystem* particles, const char* what) {
        ASSERT_NE(particles, nullptr) << what;
        ASSERT_NE(particles->material.get(), nullptr) << what;
        const auto* puff = dynamic_cast<const platform::Texture2D*>(particles->material->getTexture("_MainTex"));
        ASSERT_NE(puff, nullptr) << what;
        const int w = puff->width(), h = puff->height();
        EXPECT_GT(puff->getPixel(w / 2, h / 2).a, 0.6f) << what;
        // Two corners, two edge middles and a point on the diagonal. In a 64-pixel texture the
        // last is 21 pixels from the centre each way, about 30 in all against a radius of 32, so
        // the puff must fade out before its rim.
        for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, 0}, {0, h / 2}, {w / 2 + w / 3, h / 2 + h / 3}})
            EXPECT_LT(puff->getPixel(x, y).a, 0.05f) << what << " at " << x << ", " << y;
    }
};

TEST_P(CarEffectsWiringTest, LightBarsAndExhaustAreWired) {
    ground();
    VEKO_CarController* car = VEKO::SpawnVKO(platform::Resources::loadTemplate(GetParam()), Vec3(0, 0.5f, 0),
                                             platform::Quat::identity(), true, true, true);
    ASSERT_NE(car, nullptr);
    frames(2);
    auto* sirens = dynamic_cast<VEKO_VehicleUpgrade_SirenManager*>(
        car->Customizer()->Manager(VEKO_UpgradeComponent::Slot::Siren));
    ASSERT_NE(sirens, nullptr);
    // Must hold before the lookups below, which index the four entries directly. An empty entry
    // becomes null and fails the next check instead of being dereferenced.
    ASSERT_EQ(sirens->sirens.size(), 4u);
    auto bar = [&](size_t i) -> Object* { return sirens->sirens[i] ? &sirens->sirens[i]->object() : nullptr; };
    ASSERT_TRUE(bar(0) && bar(1) && bar(2) && bar(3));
    // Looked up on the bar's own object, not its children, so bars in another order give null here
    // and fail the check that names the order.
    auto* police = bar(0)->getComponent<VEKO_PoliceLights>();
    auto* beacon = bar(1)->getComponent<VEKO_Girofar>();
    auto* taxi = bar(2)->getComponent<VEKO_Taxi>();
    auto* markers = bar(3)->getComponent<VEKO_Gabarit>();
    ASSERT_TRUE(police && beacon && taxi && markers) << "police, beacon, taxi, markers in that order";
    lamps(police->redLights, "police red");
    lamps(police->blueLights, "police blue");
    glass(police->redMaterials, "police red glass");
    glass(police->blueMaterials, "police blue glass");
    lamps(beacon->girofarLights, "beacon");
    glass(beacon->girofarMaterials, "beacon glass");
    lamps(taxi->greenTaxiLights, "taxi green");
    lamps(taxi->redTaxiLights, "taxi red");
    glass(taxi->greenTaxiMaterials, "taxi green glass");
    glass(taxi->redTaxiMaterials, "taxi red glass");
    lamps(markers->leftGabaritLights, "markers left");
    lamps(markers->rightGabaritLights, "markers right");
    glass(markers->gabaritMaterials, "marker glass");
    EXPECT_TRUE(car->Audio()->policeSiren.hasClip());
    EXPECT_TRUE(car->Audio()->girofarSiren.hasClip());

    VEKO_Exhausts* exhausts = car->OtherAddonsManager()->Exhausts();
    ASSERT_NE(exhausts, nullptr);
    // Asserted first, because taking the front of an empty list is undefined.
    ASSERT_FALSE(exhausts->Exhaust().empty());
    const VEKO_Exhaust* pipe = exhausts->Exhaust().front().get();
    ASSERT_NE(pipe, nullptr);
    EXPECT_TRUE(pipe->enabled());
    softPuff(pipe->particle.get(), "smoke");
    softPuff(pipe->flame.get(), "flame");
    EXPECT_NE(pipe->flameLight.get(), nullptr);
    EXPECT_NE(pipe->lensFlare.get(), nullptr);
    // The pipe sits behind the car and points backwards.
    EXPECT_LT(car->object().inverseTransformPoint(pipe->object().position()).z, -1.5f);
    // Below -0.9 the two directions are more than about 154 degrees apart, so the pipe may be
    // angled up to some 26 degrees away from straight back.
    EXPECT_LT(Vec3::dot(pipe->object().forward(), car->object().forward()), -0.9f);
}

// Runs the wiring test once per car and uses the car's name as the test's suffix. Names must
// therefore be unique and made of letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(AuthoredCars, CarEffectsWiringTest, ::testing::ValuesIn(game_test::AuthoredCarNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
