// A forging client throws random, malformed and forged packets at a server
// that holds a room of honest clients: the server stays up, the honest
// clients see nothing of it, and every refused message is one log line.

#include "NetTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>

using namespace platform;
using testing_support::ForgingClient;
using testing_support::NetTest;

namespace {

constexpr size_t kFuzzPackets = 100'000;
constexpr size_t kBatch = 200; // packets between two services of everyone

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t size) {
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

} // namespace

class NetFuzzTest : public NetTest {
protected:
    // The fuzz packet number i: always something the server must refuse.
    std::vector<uint8_t> forge(std::mt19937& rng, uint8_t& channel) {
        using proto::MsgType;
        channel = proto::kReliable;
        const unsigned kind = rng() % 100;
        if (kind < 25) { // random body behind a real client type
            std::vector<uint8_t> bytes = randomBytes(rng, 2 + rng() % 47); // bodiless requests never valid
            bytes[0] = static_cast<uint8_t>(1 + rng() % static_cast<unsigned>(MsgType::LastClient));
            if (bytes[0] == static_cast<uint8_t>(MsgType::Stream)) channel = proto::kStream;
            if (bytes[0] == static_cast<uint8_t>(MsgType::Voice)) channel = proto::kVoice;
            // A time request is the one body random bytes could fill by chance: keep it short.
            if (bytes[0] == static_cast<uint8_t>(MsgType::TimeRequest)) bytes.resize(5);
            return bytes;
        }
        if (kind < 40) { // a valid message cut short, or with bytes after its end
            std::vector<uint8_t> bytes = m_valid[rng() % m_valid.size()];
            if (rng() % 2)
                bytes.resize(1 + rng() % (bytes.size() - 1));
            else
                bytes.push_back(static_cast<uint8_t>(rng()));
            return bytes;
        }
        if (kind < 50) { // huge strings and oversized packets
            // Oversized packets are few: each takes several transport fragments.
            switch (rng() % 40 == 0 ? 2 : rng() % 2) {
            case 0: { // a method claiming 65535 bytes
                std::vector<uint8_t> bytes = encode(MsgType::Rpc, ownRpc());
                bytes[10] = 0xFF;
                bytes[11] = 0xFF;
                bytes.resize(1200, 'x');
                return bytes;
            }
            case 1: { // a string argument past its limit, written by hand
                proto::Rpc rpc = ownRpc();
                rpc.args = {NetValue(std::string(proto::kMaxNameLength, 's'))};
                std::vector<uint8_t> bytes = encode(MsgType::Rpc, rpc);
                const size_t at = bytes.size() - proto::kMaxNameLength - 2;
                const uint16_t big = static_cast<uint16_t>(proto::kMaxStringValueLength + 1);
                bytes[at] = static_cast<uint8_t>(big);
                bytes[at + 1] = static_cast<uint8_t>(big >> 8);
                bytes.resize(at + 2 + big, 's');
                return bytes;
            }
            default: return randomBytes(rng, proto::kMaxPacketBytes + 1 + rng() % 4000);
            }
        }
        if (kind < 55) { // types the server never accepts
            std::vector<uint8_t> bytes = randomBytes(rng, 1 + rng() % 16);
            const unsigned pick = rng() % 3;
            bytes[0] = pick == 0   ? static_cast<uint8_t>(64 + rng() % 18) // server-to-client
                       : pick == 1 ? 0
                                   : static_cast<uint8_t>(100 + rng() % 156);
            return bytes;
        }
        if (kind < 75) { // well-formed, but about views it does not own
            switch (rng() % 6) {
            case 0: return encode(MsgType::Destroy, proto::Destroy{m_honestView, 0});
            case 1: {
                proto::Rpc rpc = ownRpc();
                rpc.viewId = m_honestView;
                rpc.method = "SetNumberPlate"; // reserved to the owner in this room
                rpc.args = {NetValue("FORGED"), NetValue(true)};
                rpc.target = proto::RpcTarget::AllBuffered;
                return encode(MsgType::Rpc, rpc);
            }
            case 2: return encode(MsgType::RemoveRpcs, proto::RemoveRpcs{m_honestView, "SetNumberPlate"});
            case 3: {
                proto::Stream stream;
                stream.sequence = static_cast<uint32_t>(rng());
                stream.views = {proto::ViewState{m_honestView, {NetValue(666.0f)}}};
                channel = proto::kStream;
                return encode(MsgType::Stream, stream);
            }
            case 4: {
                proto::Instantiate creation;
                creation.viewId = 1 * proto::kViewsPerActor + 500; // actor 1's numbers
                creation.templateName = "CityHatch";
                return encode(MsgType::Instantiate, creation);
            }
            default: {
                proto::Instantiate creation;
                creation.viewId = m_forgerView; // exists already
                creation.templateName = "CityHatch";
                return encode(MsgType::Instantiate, creation);
            }
            }
        }
        if (kind < 85) { // the right message on the wrong channel
            proto::Stream stream;
            stream.views = {proto::ViewState{m_forgerView, {NetValue(1.0f)}}};
            switch (rng() % 3) {
            case 0: return encode(MsgType::Stream, stream); // on the reliable channel
            case 1: channel = proto::kStream; return encode(MsgType::Rpc, ownRpc());
            default: return encode(MsgType::Voice, proto::Voice{0, {1, 2, 3}});
            }
        }
        if (kind < 95) { // a flood of calls on views that do not exist
            proto::Rpc rpc = ownRpc();
            rpc.viewId = 5 * proto::kViewsPerActor + 1 + static_cast<int>(rng() % 998);
            return encode(MsgType::Rpc, rpc);
        }
        switch (rng() % 3) { // requests out of place
        case 0: return encode(MsgType::Hello, proto::Hello{proto::kProtocolVersion, "1", "Again"});
        case 1: return encode(MsgType::JoinLobby, proto::Empty{});
        default: return encode(MsgType::LeaveLobby, proto::Empty{});
        }
    }

    proto::Rpc ownRpc() const {
        proto::Rpc rpc;
        rpc.viewId = m_forgerView;
        rpc.method = "RPC_Forged";
        rpc.args = {NetValue(1.0f), NetValue(int32_t{2})};
        return rpc;
    }

    int m_honestView = 0;
    int m_forgerView = 0;
    std::vector<std::vector<uint8_t>> m_valid;
};

TEST_F(NetFuzzTest, ServerSurvivesForgedTrafficAndHonestClientsSeeNoneOfIt) {
    RoomOptions options;
    options.ownerOnlyMethods = {"SetNumberPlate"};
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    ASSERT_TRUE(enter(a, "Village", options));
    ASSERT_TRUE(enter(b, "Village"));

    // Honest state: a's car with its plate, streamed to b.
    std::vector<std::string> callsOnA, callsOnB;
    auto watchPlates = [](RoomClient& client, std::vector<std::string>& calls) {
        client.viewCreated.subscribe([&client, &calls](const ViewInfo& view) {
            client.addRpcHandler(view.viewId, "SetNumberPlate", {NetType::String, NetType::Bool},
                                 [&calls](const RpcCall& call) { calls.push_back((*call.args)[0].asString()); });
        });
    };
    watchPlates(a, callsOnA);
    watchPlates(b, callsOnB);
    m_honestView = a.instantiate("CityHatch", Vec3(0, 0, 0), Quat::identity());
    ASSERT_TRUE(a.rpc(m_honestView, "SetNumberPlate", RpcTarget::AllBuffered, {NetValue("B-42"), NetValue(true)}));
    a.addObserver(m_honestView, [](NetStream& s, const StreamInfo&) {
        float speed = 42.0f;
        s.serialize(speed);
    });
    size_t honestStreams = 0, forgedStreams = 0;
    ASSERT_TRUE(pumpUntil([&] { return b.hasView(m_honestView); }));
    b.addObserver(m_honestView, [&](NetStream& s, const StreamInfo& info) {
        float speed = 0;
        if (s.serialize(speed) && speed == 42.0f && info.sender == 1)
            ++honestStreams;
        else
            ++forgedStreams;
    });
    ASSERT_TRUE(pumpUntil([&] { return callsOnB.size() == 1 && honestStreams > 0; }));

    // The forger is a player of the room with one car of its own.
    ForgingClient forger(server->port());
    auto pumpAll = [&](const std::function<bool()>& done, double seconds = 5.0) {
        return pumpUntil(
            [&] {
                forger.service();
                return done();
            },
            seconds);
    };
    proto::RoomJoined joined;
    ASSERT_TRUE(forger.joinRoom(*this, "Village", joined));
    m_forgerView = joined.localActor * proto::kViewsPerActor + 1;
    proto::Instantiate own;
    own.viewId = m_forgerView;
    own.templateName = "Van";
    forger.send(proto::MsgType::Instantiate, own);
    ASSERT_TRUE(pumpAll([&] { return a.hasView(m_forgerView) && b.hasView(m_forgerView); }));
    proto::RoomRequest join;
    join.name = "Village";
    m_valid = {encode(proto::MsgType::Rpc, ownRpc()), encode(proto::MsgType::Instantiate, own),
               encode(proto::MsgType::RemoveRpcs, proto::RemoveRpcs{m_forgerView, "RPC_Forged"}),
               encode(proto::MsgType::JoinOrCreateRoom, join), encode(proto::MsgType::SetNickname, proto::PlayerEntry{0, "N"}),
               encode(proto::MsgType::Destroy, proto::Destroy{m_forgerView, 0})};

    const std::vector<Player> playersBefore = a.players();
    forger.sent = 0;
    std::mt19937 rng(20261227);
    for (size_t i = 0; i < kFuzzPackets; ++i) {
        uint8_t channel = proto::kReliable;
        const std::vector<uint8_t> packet = forge(rng, channel);
        forger.sendBytes(packet, channel, /*reliable=*/true);
        if (i % kBatch == kBatch - 1) {
            forger.host().flush();
            forger.service();
            for (auto& c : clients) c->service();
        }
        if (i % 5000 == 0) forger.host().sendDatagram("127.0.0.1", server->port(), randomBytes(rng, 40));
    }
    // Everything went reliably on ordered channels: once the answer to a last time request is
    // back, the server has handled every forged packet before it.
    proto::TimeSync marker;
    marker.clientTime = 424242.0;
    forger.send(proto::MsgType::TimeRequest, marker);
    proto::TimeSync reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; !(forger.last(proto::MsgType::TimeReply, reply) && reply.clientTime == 424242.0); ++i) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        forger.service(1); // wakes on the server's acknowledgements, which open the send window
        if (i % 10 == 0)
            for (auto& c : clients) c->service();
    }
    pumpAll([] { return false; }, 0.1);

    EXPECT_TRUE(server->running());
    EXPECT_EQ(a.state(), ClientState::InRoom);
    EXPECT_EQ(b.state(), ClientState::InRoom);
    EXPECT_EQ(a.players().size(), playersBefore.size());
    EXPECT_TRUE(a.hasView(m_honestView) && b.hasView(m_honestView)) << "no forged destroy went through";
    EXPECT_EQ(callsOnA, std::vector<std::string>{"B-42"}) << "no forged owner-only call went through";
    EXPECT_EQ(callsOnB, std::vector<std::string>{"B-42"});
    EXPECT_EQ(forgedStreams, 0u);

    // The service still works for honest players, the cache intact: a late joiner gets the plate.
    RoomClient& c = addClient("Cristi");
    std::vector<std::string> callsOnC;
    watchPlates(c, callsOnC);
    ASSERT_TRUE(enter(c, "Village"));
    ASSERT_TRUE(pumpUntil([&] { return callsOnC.size() == 1; }));
    EXPECT_EQ(callsOnC[0], "B-42");

    // One log line per refused message, never one per byte.
    ASSERT_TRUE(server->stop());
    const size_t lines = serverLogLines("Dropped a message");
    EXPECT_GE(lines, kFuzzPackets * 99 / 100) << "every forged packet arrives and nearly all are refused";
    EXPECT_LE(lines, forger.sent);
    const std::string& summary = server->summary();
    EXPECT_NE(summary.find(std::to_string(lines) + " dropped"), std::string::npos) << summary;
}

// The wire fuzz target's inputs (its committed corpus, the regressions, and
// the folders named in WIRE_FUZZ_INPUTS, colon-separated: the sanitizer
// script passes what its fuzz run found) sent as packets to a live server,
// from a client that never said hello and from one inside a room: the
// server answers every one of them and still serves honest players.
TEST_F(NetFuzzTest, ServerSurvivesTheWireFuzzInputs) {
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    const fs::path fuzz = fs::path(TEST_DATA_DIR) / ".." / ".." / "fuzz";
    folders.push_back(fuzz / "corpus" / "fuzz_wire");
    folders.push_back(fuzz / "regressions" / "fuzz_wire");
    if (const char* extra = std::getenv("WIRE_FUZZ_INPUTS")) {
        std::string list = extra;
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start) folders.emplace_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<std::vector<uint8_t>> inputs;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (!entry.is_regular_file() || entry.file_size() > 64 * 1024) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    ASSERT_GE(inputs.size(), 8u) << "the committed corpus is missing";

    RoomClient& a = addClient("Ana");
    ASSERT_TRUE(enter(a, "Village"));
    ForgingClient stranger(server->port()); // never says hello
    ForgingClient member(server->port());
    proto::RoomJoined joined;
    ASSERT_TRUE(member.joinRoom(*this, "Village", joined));
    ASSERT_TRUE(pumpUntil([&] {
        stranger.service();
        return stranger.connected();
    }));
    const auto channelOf = [](const std::vector<uint8_t>& packet) {
        if (packet.empty()) return proto::kReliable;
        if (packet[0] == static_cast<uint8_t>(proto::MsgType::Stream)) return proto::kStream;
        if (packet[0] == static_cast<uint8_t>(proto::MsgType::Voice)) return proto::kVoice;
        return proto::kReliable;
    };
    for (ForgingClient* forger : {&stranger, &member}) {
        for (const std::vector<uint8_t>& packet : inputs) {
            if (packet.empty()) continue;
            forger->sendBytes(packet, channelOf(packet), /*reliable=*/true);
        }
        forger->host().flush();
    }
    // Each forger's last packet: a time request, answered only after everything before it on
    // its ordered channel (the stranger says hello first, if it is still connected at all).
    stranger.send(proto::MsgType::Hello, proto::Hello{proto::kProtocolVersion, "1", "Stranger"});
    for (ForgingClient* forger : {&stranger, &member}) {
        proto::TimeSync marker;
        marker.clientTime = 777.0;
        forger->send(proto::MsgType::TimeRequest, marker);
        proto::TimeSync reply;
        EXPECT_TRUE(pumpUntil(
            [&] {
                forger->service();
                return !forger->connected() || (forger->last(proto::MsgType::TimeReply, reply) && reply.clientTime == 777.0);
            },
            30.0));
    }
    EXPECT_TRUE(server->running());
    EXPECT_EQ(a.state(), ClientState::InRoom);
    RoomClient& b = addClient("Bogdan");
    EXPECT_TRUE(enter(b, "Village")) << "the server still serves a new player";
    EXPECT_TRUE(server->stop()) << "a sanitized server that reported an error ends with a failure";
}
