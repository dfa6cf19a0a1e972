// Online play without a server: the car stream's wire format and checks,
// remote steering, the looks' sender checks and clamps, the lobby
// manager's chat, ping and service-full handling, the in-room menu.

#include "GameTest.h"

#include "game/Addons/Online/MultiplayerManager.h"
#include "game/Addons/Online/VEKO_PhotonManager.h"
#include "game/Addons/Online/VEKO_PhotonSync.h"

#include "Data Assets/VEKO_DemoVehicles.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/net/NetworkedView.h"
#include "platform/net/RoomClient.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

#include <cmath>
#include <limits>

using namespace platform;
using GearState = VEKO_Gearbox::GearState;

namespace {

// Log lines of level that contain part.
size_t Logged(const LogCapture& log, LogLevel level, const std::string& part) {
    size_t n = 0;
    // Each comparison yields 0 or 1, and the assignment applies last, so an entry adds one only
    // when both its level and its text match.
    for (const LogEntry& e : log.entries()) n += e.level == level && e.message.find(part) != std::string::npos;
    return n;
}

// The values differ from field to field where it matters: left outputs start at 100, right ones at
// 200 and wheels at 300, and neighbouring flags alternate. A reader that swaps two groups or slips
// by one item therefore fails the comparisons. The two arguments set how many group entries the
// message carries.
VEKO_PhotonSync::StreamState SampleState(size_t differentials, size_t wheels) {
    VEKO_PhotonSync::StreamState s;
    s.throttle = 0.5f; s.brake = 0.25f; s.steer = -0.75f; s.handbrake = 1; s.nitrous = 1; s.clutch = 0.125f;
    s.engineRPM = 4321; s.shifting = true; s.engineStarting = false; s.engineRunning = true;
    s.direction = -1; s.gear = 3; s.gearInput = 0.5f; s.gearCode = -1;
    for (size_t i = 0; i < differentials; ++i) {
        s.differentialLeft.push_back(100.0f + float(i));
        s.differentialRight.push_back(200.0f + float(i));
    }
    s.lowBeam = true; s.highBeam = false; s.indicatorLeft = true; s.indicatorRight = false; s.hazard = true;
    for (size_t i = 0; i < wheels; ++i) s.wheelRPMs.push_back(300.0f + float(i));
    s.position = Vec3(1, 2, 3);
    s.rotation = Quat::euler(0, 90, 0);
    s.velocity = Vec3(13.9f, 0, -1);
    s.angularVelocity = Vec3(0, 0.5f, 0);
    s.senderTime = 12.5f;
    return s;
}

// Runs the production writer, so the tests below exercise the real item order instead of a copy of
// it kept here.
NetStream Written(const VEKO_PhotonSync::StreamState& s) {
    NetStream w = NetStream::writer();
    VEKO_PhotonSync::WriteState(w, s);
    return w;
}

TEST(OnlineStreamTest, EveryItemRoundTripsAndTheRepeatedGroupsCarryTheirCounts) {
    const auto sent = SampleState(2, 4);
    NetStream w = Written(sent);
    // The reader starts from the plain value list, so nothing but the transmitted values can reach
    // the result.
    NetStream r = NetStream::reader(w.values());
    VEKO_PhotonSync::StreamState got;
    // The receiver passes its own counts, two differentials and four wheels, for the message to be
    // checked against. The test stops here on failure, since a refused message gives no meaningful
    // fields to compare.
    ASSERT_EQ(VEKO_PhotonSync::ReadState(r, got, 2, 4), VEKO_PhotonSync::ReadResult::Ok);
    EXPECT_EQ(got.throttle, sent.throttle); EXPECT_EQ(got.brake, sent.brake); EXPECT_EQ(got.steer, sent.steer);
    EXPECT_EQ(got.handbrake, sent.handbrake); EXPECT_EQ(got.nitrous, sent.nitrous); EXPECT_EQ(got.clutch, sent.clutch);
    EXPECT_EQ(got.engineRPM, sent.engineRPM); EXPECT_EQ(got.shifting, sent.shifting);
    EXPECT_EQ(got.engineStarting, sent.engineStarting); EXPECT_EQ(got.engineRunning, sent.engineRunning);
    EXPECT_EQ(got.direction, sent.direction); EXPECT_EQ(got.gear, sent.gear); EXPECT_EQ(got.gearInput, sent.gearInput);
    EXPECT_EQ(got.gearCode, sent.gearCode);
    EXPECT_EQ(got.differentialLeft, sent.differentialLeft); EXPECT_EQ(got.differentialRight, sent.differentialRight);
    EXPECT_EQ(got.lowBeam, sent.lowBeam); EXPECT_EQ(got.highBeam, sent.highBeam);
    EXPECT_EQ(got.indicatorLeft, sent.indicatorLeft); EXPECT_EQ(got.indicatorRight, sent.indicatorRight);
    EXPECT_EQ(got.hazard, sent.hazard); EXPECT_EQ(got.wheelRPMs, sent.wheelRPMs);
    EXPECT_LT((got.position - sent.position).magnitude(), 1e-6f);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1;
    // the absolute value accepts both.
    EXPECT_NEAR(std::fabs(Quat::dot(got.rotation, sent.rotation)), 1.0f, 1e-6f);
    EXPECT_LT((got.velocity - sent.velocity).magnitude(), 1e-6f);
    EXPECT_LT((got.angularVelocity - sent.angularVelocity).magnitude(), 1e-6f);
    EXPECT_EQ(got.senderTime, sent.senderTime);
    EXPECT_EQ(r.count(), w.count());

    // Two differentials and four wheels add 2 x 2 + 4 floats to a car without either.
    size_t floats = 0, bare = 0;
    for (const NetValue& v : w.values()) floats += v.is(NetType::Float);
    const NetStream plain = Written(SampleState(0, 0));
    for (const NetValue& v : plain.values()) bare += v.is(NetType::Float);
    // The subtraction cancels the floats that both cars send, so the check holds however many
    // fixed fields the format has.
    EXPECT_EQ(floats - bare, 8u);
}

// Each row spoils a good message in one way or reads it with other counts. The messages are always
// written for two differentials and four wheels; the numbers in the row are the receiver's. The
// last row changes nothing and must pass, which shows that the refusals come from the spoiled
// field and not from the sample.
TEST(OnlineStreamTest, MessagesThatDoNotFitThisCarAreRefused) {
    // NaN compares false with everything, so a check written only as "greater than the limit"
    // would let it through. That is why it has rows of its own beside the huge values.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(VEKO_PhotonSync::StreamState&)> spoil;
        size_t differentials, wheels;
        VEKO_PhotonSync::ReadResult expected;
    };
    using R = VEKO_PhotonSync::ReadResult;
    const std::vector<Case> cases = {
        {"other template: three wheels here", [](auto&) {}, 2, 3, R::CountMismatch},
        {"other template: one differential here", [](auto&) {}, 1, 4, R::CountMismatch},
        {"NaN position", [&](auto& s) { s.position.y = nan; }, 2, 4, R::OutOfRange},
        {"position far off", [](auto& s) { s.position.x = 1e9f; }, 2, 4, R::OutOfRange},
        {"velocity huge", [](auto& s) { s.velocity.z = 1e6f; }, 2, 4, R::OutOfRange},
        {"angular velocity infinite", [](auto& s) { s.angularVelocity.x = INFINITY; }, 2, 4, R::OutOfRange},
        {"engine rpm huge", [](auto& s) { s.engineRPM = 1e12f; }, 2, 4, R::OutOfRange},
        {"wheel rpm NaN", [&](auto& s) { s.wheelRPMs[2] = nan; }, 2, 4, R::OutOfRange},
        {"throttle past full", [](auto& s) { s.throttle = 7; }, 2, 4, R::OutOfRange},
        {"zero rotation", [](auto& s) { s.rotation = Quat(0, 0, 0, 0); }, 2, 4, R::OutOfRange},
        {"fits", [](auto&) {}, 2, 4, R::Ok},
    };
    for (const Case& c : cases) {
        // A fresh state for every row keeps one row's damage out of the next, and the spoiling
        // must come before the message is written.
        auto s = SampleState(2, 4);
        c.spoil(s);
        NetStream w = Written(s);
        NetStream r = NetStream::reader(w.values());
        VEKO_PhotonSync::StreamState got;
        EXPECT_EQ(VEKO_PhotonSync::ReadState(r, got, c.differentials, c.wheels), c.expected) << c.what;
    }
    // A message cut short.
    NetValues cut = Written(SampleState(2, 4)).values();
    // Dropping the last three values leaves a message that starts well and runs out, which must be
    // reported as short, not as a mismatch or a bad value.
    cut.resize(cut.size() - 3);
    NetStream r = NetStream::reader(cut);
    VEKO_PhotonSync::StreamState got;
    EXPECT_EQ(VEKO_PhotonSync::ReadState(r, got, 2, 4), R::Short);
}

TEST(OnlineStreamTest, PredictionGearCodesAndWheelCorrectionFollowTheirTables) {
    struct Prediction { float age, expected; };
    // The result is the age plus half the compensation, held between zero and the cap. With 0.05
    // and 0.1, an age of 0.075 gives 0.075 + 0.025 = 0.1, an age of 0.3 is cut to 0.1, and -0.05
    // would give -0.025 and becomes 0. A slightly negative age of -0.02 still leaves 0.005.
    for (const Prediction& p : std::vector<Prediction>{{0.075f, 0.1f}, {0.3f, 0.1f}, {0.0f, 0.025f}, {-0.05f, 0.0f}, {-0.02f, 0.005f}})
        EXPECT_NEAR(VEKO_PhotonSync::PredictionTime(p.age, 0.05f, 0.1f), p.expected, 1e-6f) << "age " << p.age;

    struct Gear { GearState state; int code; };
    // The gear codes on the wire are not the enum's own numbers, so both directions are checked
    // for each state; changing one table without the other breaks the pair.
    for (const Gear& g : std::vector<Gear>{{GearState::Park, -1}, {GearState::InReverseGear, -2},
                                           {GearState::Neutral, 0}, {GearState::InForwardGear, 1}}) {
        EXPECT_EQ(VEKO_PhotonSync::MapGearState(int(g.state)), g.code);
        EXPECT_EQ(VEKO_PhotonSync::MapGearCode(g.code), int(g.state));
    }
    // A code outside the table still has to give a valid state, and the fallback is the forward
    // gear.
    for (int stray : {7, -3, 2, 100})
        EXPECT_EQ(VEKO_PhotonSync::MapGearCode(stray), int(GearState::InForwardGear)) << stray;

    struct Correction { float rpm, target, torque; };
    // The torque is the rpm gap times 50, limited to 500 either way, and zero for a gap inside 5.
    // From 100 to 103 the gap of 3 gives nothing; 100 to 300 would give 10000 and is cut to 500.
    // The last row shows that the dead band is not subtracted: a gap of 6 gives 6 x 50 = 300, not
    // 50.
    for (const Correction& c : std::vector<Correction>{{100, 103, 0}, {100, 300, 500}, {300, 100, -500}, {100, 106, 300}})
        EXPECT_FLOAT_EQ(VEKO_PhotonSync::CorrectionTorque(c.rpm, c.target, 50, 5, 500), c.torque)
            << c.rpm << " toward " << c.target;
}

// A car of the game's data with a recording view, as owner or as another player's copy.
class OnlineCarTest : public game_test::GameTest {
protected:
    void TearDown() override {
        // The pointer is static and would otherwise carry over into the next test.
        VEKO_DemoVehicles::instance = nullptr;
        GameTest::TearDown();
    }
    void SetUp() override {
        GameTest::SetUp();
        ground();
    }
    // Builds one car and attaches a view with the given ownership. Every call overwrites car and
    // recording, so both refer to the newest car; a test that needs an earlier one must keep the
    // returned sync pointer.
    VEKO_PhotonSync* Car(bool mine, int owner, const Vec3& at = Vec3(0, 0.6f, 0)) {
        Object* prototype = Resources::loadTemplate("CityHatch");
        car = VEKO::SpawnVKO(prototype, at, Quat::identity(), mine, mine, true);
        auto view = std::make_unique<RecordingView>();
        view->mine = mine;
        view->owner = owner;
        // The raw pointer is taken before the move, which empties the unique_ptr. The networked
        // object owns the view from then on, so recording is valid only as long as that object
        // keeps it.
        recording = view.get();
        car->object().addComponent<NetworkedObject>()->setView(std::move(view));
        VEKO_PhotonSync* sync = car->object().addComponent<VEKO_PhotonSync>();
        // Binding comes last, when the view is attached and already knows its owner.
        sync->BindView();
        return sync;
    }
    // The first three values end up in red, green and blue and the fifth in metallic; only red
    // varies between calls, so it tells which call was stored.
    static NetCall Paint(int sender, float r) { return NetCall{sender, "RPC_SetCarColorAndProperties", {r, 0.5f, 0.5f, 1.0f, 0.3f, 0.4f}}; }

    VEKO_CarController* car = nullptr;
    RecordingView* recording = nullptr;
};

// The two distances sit on either side of the limit: exactly 4 m still eases, 4.01 m jumps.
TEST_F(OnlineCarTest, ACopyEasesTowardAPoseWithinFourMetresAndJumpsToOneFurther) {
    struct Case { float distance; bool jumps; };
    float z = 0;
    for (const Case& c : std::vector<Case>{{4.0f, false}, {4.01f, true}}) {
        SCOPED_TRACE(c.distance);
        z += 30; // cars side by side
        VEKO_PhotonSync* sync = Car(false, 2, Vec3(0, 5, z));
        Rigidbody* body = car->Rigid();
        ASSERT_NE(body, nullptr);
        frames(1);
        // The frame before may have let the body move, so its pose and velocity are set back; the
        // expected distances count from x = 0 at rest.
        body->teleport(Vec3(0, 5, z), Quat::identity());
        body->setVelocity(Vec3());
        sync->targetPosition = Vec3(c.distance, 5, z);
        sync->targetRotation = Quat::identity();
        sync->networkVelocity = Vec3(3, 0, 0);
        sync->networkAngularVelocity = Vec3();
        // Were there time left to predict, 3 m/s over 20 ms could carry the target 0.06 m further
        // and turn the 4 m case into a jump.
        sync->basePredictionTime = sync->maxExtrapolationTime; // nothing more to predict
        sync->PoseStep(0.02f);
        if (c.jumps) {
            // A jump takes over the target position and the full network velocity in a single
            // step.
            EXPECT_NEAR(body->position().x, c.distance, 1e-4f);
            EXPECT_NEAR(body->velocity().x, 3.0f, 1e-4f);
        } else {
            // The share covered is 10 x 0.02 = 0.2, so a 4 m gap moves the body 0.8 m. The
            // velocity ends near 3 x 0.8 x 0.02 = 0.048, far from the 3 that a jump would set.
            EXPECT_NEAR(body->position().x, c.distance * 0.2f, 1e-3f); // 10/s over 20 ms
            EXPECT_NEAR(body->velocity().x, 3.0f * 0.8f * 0.02f, 1e-3f);
        }
    }
}

TEST_F(OnlineCarTest, LooksApplyOnCopiesOnlyFromTheOwnerAndWithinTheGaragesRanges) {
    // The owner receives its own paint call: stored, never applied over its loadout.
    VEKO_PhotonSync* own = Car(true, 1);
    // Delivery is asserted first, because a call that never arrived would also leave the applied
    // count at zero.
    ASSERT_TRUE(recording->deliver(Paint(1, 0.9f)));
    // Ten frames give a delayed apply time to happen, so the zero below means "not applied" and
    // not "not yet".
    frames(10);
    EXPECT_FLOAT_EQ(own->color.r, 0.9f);
    EXPECT_EQ(own->appliedLooks, 0);

    VEKO_PhotonSync* copy = Car(false, 2, Vec3(0, 0.6f, 30));
    recording->deliver(Paint(2, 0.9f));
    frames(10);
    EXPECT_FLOAT_EQ(copy->color.r, 0.9f);
    // One call is applied once, although ten frames have passed since it arrived.
    EXPECT_EQ(copy->appliedLooks, 1);

    // Another player's call on this car changes nothing.
    recording->deliver(Paint(3, 0.1f));
    // A second kind of call from the same stranger shows that the sender check covers more than
    // the paint; the siren index keeps its -1.
    recording->deliver(NetCall{3, "RPC_SirenData", {int32_t(4)}});
    frames(10);
    EXPECT_FLOAT_EQ(copy->color.r, 0.9f);
    EXPECT_EQ(copy->sirenIndex, -1);
    EXPECT_EQ(copy->appliedLooks, 1);
    EXPECT_TRUE(Logged(log, LogLevel::Warning, "does not own the car") > 0);

    // Out-of-range values from the owner are clamped before they reach the car.
    recording->deliver(NetCall{2, "RPC_SetCarColorAndProperties", {5.0f, -1.0f, NAN, 1.0f, 9.0f, 0.5f}});
    NetValues tuning;
    for (float v : {1e9f, -3.0f, 1e9f, 0.0f, NAN, 1e9f, 2.0f, -1.0f, 90.0f, -90.0f}) tuning.push_back(v);
    recording->deliver(NetCall{2, "RPC_SetSuspensionData", tuning});
    frames(10);
    EXPECT_EQ(copy->color.r, 1.0f);
    EXPECT_EQ(copy->color.g, 0.0f);
    EXPECT_EQ(copy->color.b, 0.0f);
    EXPECT_EQ(copy->metallic, 1.0f);
    // Each position has its own range: 1e9 turns into 0.5, 150000 or 15000 depending on its place,
    // -3 rises to 0.05, 0 to 10000, and the angles 90 and -90 stop at 10 and -10. The NaN in the
    // fifth place comes out as 3500, so no NaN is left in the stored values.
    const float expected[10] = {0.5f, 0.05f, 150000, 10000, 3500, 15000, 1, 0, 10, -10};
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(copy->suspension[i], expected[i]) << i;
}

TEST_F(OnlineCarTest, TheOwnerStreamsItsCarAndACopyDropsABrokenSendersMessagesWithOneLine) {
    VEKO_PhotonSync* own = Car(true, 1);
    frames(5);
    ASSERT_EQ(recording->observers.size(), 1u);
    NetStream w = NetStream::writer();
    // The same observer serves both directions: given a writer it fills in the owner's state,
    // given a reader it takes a message in.
    recording->observers[0](w, StreamInfo{1, 0.0});
    // The counts come from the spawned car itself, so the test does not depend on how the template
    // is equipped. They also serve for the copy, which is spawned from the same template.
    const size_t wheels = car->AllWheelColliders().size(), diffs = car->Differentials().size();
    NetStream r = NetStream::reader(w.values());
    VEKO_PhotonSync::StreamState got;
    ASSERT_EQ(VEKO_PhotonSync::ReadState(r, got, diffs, wheels), VEKO_PhotonSync::ReadResult::Ok);
    EXPECT_LT((got.position - own->transform().position()).magnitude(), 1e-4f);

    VEKO_PhotonSync* copy = Car(false, 2, Vec3(0, 0.6f, 30));
    frames(2);
    ASSERT_EQ(recording->observers.size(), 1u);
    auto s = SampleState(diffs, wheels + 1); // a car with one wheel more
    for (int i = 0; i < 3; ++i) {
        // The streams are rebuilt on every pass, so each of the three messages is read from its
        // first value.
        NetStream w2 = Written(s);
        NetStream r2 = NetStream::reader(w2.values());
        recording->observers[0](r2, StreamInfo{2, 0.0});
    }
    EXPECT_EQ(Logged(log, LogLevel::Warning, "its messages are dropped"), 1u);
    // 4321 is the sample's engine speed and serves as the mark of an accepted message.
    EXPECT_NE(copy->received.engineRPM, 4321.0f);

    // A fitting message is taken, predicted by its age plus half the compensation.
    s = SampleState(diffs, wheels);
    recording->time = 10.0;
    NetStream w3 = Written(s);
    NetStream r3 = NetStream::reader(w3.values());
    // The age is the view's time less the time in the stream info, 10.0 - 9.925 = 0.075. Half the
    // compensation of 0.05 brings the prediction to 0.1, so the target is (1, 2, 3) + (13.9, 0,
    // -1) x 0.1 = (2.39, 2, 2.9).
    recording->observers[0](r3, StreamInfo{2, 10.0 - 0.075});
    EXPECT_EQ(copy->received.engineRPM, 4321.0f);
    EXPECT_NEAR(copy->basePredictionTime, 0.1f, 1e-4f);
    EXPECT_LT((copy->targetPosition - (s.position + s.velocity * 0.1f)).magnitude(), 1e-3f);

    // A slow link's age is made up for in full, and the steps between messages
    // still have the whole cap to guess past it.
    NetStream w4 = Written(s);
    NetStream r4 = NetStream::reader(w4.values());
    recording->observers[0](r4, StreamInfo{2, 10.0 - 0.2});
    // 0.2 + 0.025 = 0.225 goes past the plain limit of 0.1, because the cap grows with the age of
    // the message: 0.2 + 0.1 = 0.3. That leaves 0.3 - 0.225 = 0.075 for the steps until the next
    // message.
    EXPECT_NEAR(copy->basePredictionTime, 0.225f, 1e-4f);
    EXPECT_NEAR(copy->predictionCap - copy->basePredictionTime, 0.075f, 1e-4f);
    // A stale one is not chased: its prediction stops at the covered age plus the cap.
    NetStream w5 = Written(s);
    NetStream r5 = NetStream::reader(w5.values());
    recording->observers[0](r5, StreamInfo{2, 10.0 - 3.0});
    // An age of 3 s would ask for 3.025 s of prediction; the age counted into the cap has its own
    // limit, so the copy does not run far ahead on old data.
    EXPECT_NEAR(copy->basePredictionTime, VEKO_PhotonSync::kMaxCoveredAge + 0.1f, 1e-4f);
}

class LobbyTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // A manager that finds another instance removes itself, so any earlier one must be
        // forgotten before this one is added.
        VEKO_PhotonManager::ResetInstance();
        manager = runtime->createObject("VEKO_PhotonScripts")->addComponent<VEKO_PhotonManager>();
    }
    void TearDown() override {
        VEKO_PhotonManager::ResetInstance();
        GameTest::TearDown();
    }
    VEKO_PhotonManager* manager = nullptr;
};

TEST_F(LobbyTest, PingColoursChangeAtOneAndTwoHundredMilliseconds) {
    const Color green(0, 1, 0, 1), yellow(1, 0.92156863f, 0.015686275f, 1), red(1, 0, 0, 1);
    struct Case { int ms; Color color; };
    // The rows stand on both sides of each limit: 99 is green and 100 yellow, 199 is yellow and
    // 200 red.
    for (const Case& c : std::vector<Case>{{0, green}, {99, green}, {100, yellow}, {199, yellow}, {200, red}, {900, red}}) {
        const Color got = VEKO_PhotonManager::PingColor(c.ms);
        EXPECT_EQ(got.r, c.color.r) << c.ms;
        EXPECT_EQ(got.g, c.color.g) << c.ms;
        EXPECT_EQ(got.b, c.color.b) << c.ms;
    }
}

TEST_F(LobbyTest, ChatKeepsTheNewest35LinesCappedAndWithoutControlCharacters) {
    for (int i = 1; i <= 36; ++i) manager->AddChatLine("Ana", "line " + std::to_string(i));
    ASSERT_EQ(manager->chatLines.size(), 35u);
    EXPECT_EQ(manager->chatLines.front(), "Ana: line 2");
    EXPECT_EQ(manager->chatLines.back(), "Ana: line 36");

    // The newline and the \x01 are removed before the cut, leaving 2 + 300 characters, of which
    // 200 stay.
    const std::string text = VEKO_PhotonManager::CleanChatText("a\nb\x01" + std::string(300, 'x'));
    EXPECT_EQ(text.size(), 200u);
    EXPECT_EQ(text.substr(0, 3), "abx");
    // 200 characters, counted whole: a two-byte letter is never cut in half.
    std::string accents;
    // 250 letters of two bytes make 500 bytes; the limit counts letters, so 200 of them remain,
    // which is 400 bytes.
    for (int i = 0; i < 250; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(VEKO_PhotonManager::CleanChatText(accents).size(), 400u);
    // Tags are kept as text: the chat draws no markup.
    EXPECT_EQ(VEKO_PhotonManager::CleanChatText("<b>hi</b>"), "<b>hi</b>");

    EXPECT_EQ(VEKO_PhotonManager::BannerName(""), "Player");
    EXPECT_EQ(VEKO_PhotonManager::BannerName("Ana"), "Ana");
    // An all-space line is not sent (and nothing is sent outside a room).
    manager->Chat("    ");
    EXPECT_EQ(manager->chatLines.size(), 35u);
}

TEST_F(LobbyTest, ChatLineWhileClosedShowsTheUnreadDotAndOpeningClearsIt) {
    manager->AddChatLine("Ana", "hi");
    EXPECT_TRUE(manager->unreadChat);
    manager->ShowChat();
    EXPECT_FALSE(manager->unreadChat);
    // The chat is open now, so a new line counts as read at once.
    manager->AddChatLine("Ana", "again");
    EXPECT_FALSE(manager->unreadChat);
}

TEST_F(LobbyTest, ServiceFullShowsItsPanelAndDisconnects) {
    Object* full = runtime->createObject("MaxCcu");
    full->setActive(false);
    manager->maxCcuPanel = full;
    manager->browserShown = true;
    // An open attempt is needed for the last check: without it the client could be disconnected
    // from the start, and the state would prove nothing.
    ASSERT_TRUE(manager->Client().connectTo("127.0.0.1", 9)); // nothing listens: the attempt stays open
    // Raising the event directly stands in for a server's refusal; the handler picks out the full
    // service by the reason text.
    manager->Client().authenticationFailed.raise("Refused: MaxCcuReached");
    EXPECT_TRUE(full->activeSelf());
    EXPECT_FALSE(manager->browserShown);
    EXPECT_EQ(manager->Client().state(), ClientState::Disconnected);

    // Any other refusal leaves the panel alone.
    full->setActive(false);
    manager->Client().authenticationFailed.raise("Refused: other");
    EXPECT_FALSE(full->activeSelf());
}

TEST_F(LobbyTest, ASecondManagerRemovesItselfAndTheFirstStaysInstance) {
    VEKO_PhotonManager* second = runtime->createObject("VEKO_PhotonScripts")->addComponent<VEKO_PhotonManager>();
    // The frame gives the second manager time to remove itself, so its pointer must not be used
    // afterwards.
    frames(1);
    EXPECT_EQ(VEKO_PhotonManager::Instance(), manager);
    (void)second;
}

TEST_F(LobbyTest, RoomListCachesOpenRoomsAndRowsOnlyThoseWithPlayers) {
    std::vector<RoomInfo> rooms(3);
    rooms[0].name = "Busy"; rooms[0].playerCount = 2; rooms[0].maxPlayers = 4;
    rooms[1].name = "Empty"; rooms[1].playerCount = 0; rooms[1].maxPlayers = 4;
    rooms[2].name = "Closed"; rooms[2].playerCount = 1; rooms[2].open = false;
    manager->Client().roomListUpdate.raise(rooms);
    // Busy and Empty are open and get cached; Closed is left out even though it has a player. Of
    // the two cached rooms only Busy has players and gets a row.
    EXPECT_EQ(manager->cachedRoomList.size(), 2u);
    EXPECT_EQ(manager->roomRows, std::vector<std::string>{"Busy"});
    // The room is still open with two players here, so it is the removed flag alone that takes it
    // out of the cache and the rows.
    rooms[0].removed = true;
    manager->Client().roomListUpdate.raise({rooms[0]});
    EXPECT_EQ(manager->cachedRoomList.count("Busy"), 0u);
    EXPECT_TRUE(manager->roomRows.empty());
}

TEST_F(LobbyTest, HomeWhilePausedLeavesTheRoomMenuAndKeepsTheTimeScale) {
    // An unusual scale is used so that a reset to 0 or 1 on the way home would show.
    Time::setTimeScale(0.75f);
    MultiplayerManager* menu = runtime->createObject("Menu")->addComponent<MultiplayerManager>();
    Object* pause = runtime->createObject("Pause");
    pause->setActive(false);
    menu->pausePanel = pause;
    frames(1);
    manager->ShowChatInfo();
    menu->GamePause();
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_FALSE(manager->chatButtonShown);
    menu->GameResume();
    EXPECT_TRUE(manager->chatButtonShown);
    // Pausing again matters, because the way home is to be tested from the paused state.
    menu->GamePause();
    // A line is added first, so that the empty chat below proves the clearing.
    manager->AddChatLine("Ana", "bye");
    menu->GoToHome();
    EXPECT_TRUE(manager->chatLines.empty());
    EXPECT_TRUE(menu->homeLoading);
    EXPECT_EQ(Time::timeScale(), 0.75f);
    // The time scale is global and would slow the tests that follow. The checks above do not
    // return early on failure, so this line is still reached.
    Time::setTimeScale(1.0f);
}

} // namespace
