// The room service against what a hostile peer sends: the wire reader's
// bounds, the text a server accepts and logs, the full room list, the
// buffered-call cache's memory, forged creations, and the client's own checks
// against a server that lies (played here by a scripted fake server).

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace platform;
using testing_support::ForgingClient;
using testing_support::NetTest;

namespace {

// ---- the wire ------------------------------------------------------------------------------

TEST(NetWireBounds, ReadsStopAtTheEndOfTheirOwnRangeAndEmptyBlocksRoundTrip) {
    // The stream reads the first 4 of 10 bytes: what lies behind them is not its to read.
    const uint8_t buffer[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ReadStream r(buffer, 4);
    uint8_t out[4] = {};
    EXPECT_TRUE(r.bytes(out, 3));
    // A refused read must consume nothing: the last byte is still there for the one-byte read that
    // follows.
    EXPECT_FALSE(r.bytes(out, 3)) << "only one byte is left";
    EXPECT_TRUE(r.bytes(out, 1));
    EXPECT_TRUE(r.atEnd());
    // The data() of an empty vector may be null, so a null pointer with size 0 has to be accepted.
    EXPECT_TRUE(r.bytes(nullptr, 0)) << "an empty read at the end";

    // An empty voice frame: the body has no storage at all.
    const std::vector<uint8_t> empty = proto::encode(proto::MsgType::Voice, proto::Voice{0, {}});
    // One byte of type, four of sender, two of frame length, and no frame bytes.
    ASSERT_EQ(empty.size(), 1u + 4u + 2u);
    proto::Voice back;
    // Filled beforehand, so the check below fails if decoding leaves old contents in place.
    back.frame = {9};
    ASSERT_TRUE(proto::decode(empty.data(), empty.size(), back));
    EXPECT_TRUE(back.frame.empty());
}

// The server relays streams and voice by stamping the sender into the packet as it came.
TEST(NetWireBounds, StampingTheSenderGivesTheBytesOfTheStampedMessage) {
    proto::Stream stream;
    stream.sender = 999; // a client's claim, overwritten
    stream.sentTime = 12.5;
    stream.sequence = 77;
    stream.views = {proto::ViewState{3001, {NetValue(1.5f), NetValue(int32_t{-4})}}};
    const std::vector<uint8_t> sent = proto::encode(proto::MsgType::Stream, stream);
    stream.sender = 3;
    std::vector<uint8_t> relayed = sent;
    // Stamping rewrites the type and the sender in place and leaves the rest alone, so the result
    // must equal the message encoded afresh with sender 3.
    ASSERT_TRUE(proto::stampSender(relayed.data(), relayed.size(), proto::MsgType::StreamEvent, 3));
    EXPECT_EQ(relayed, proto::encode(proto::MsgType::StreamEvent, stream));
    proto::Voice voice{0, {1, 2, 3}};
    std::vector<uint8_t> spoken = proto::encode(proto::MsgType::Voice, voice);
    // The highest actor number, to show that the sender field holds the whole range.
    voice.sender = proto::kMaxActor;
    ASSERT_TRUE(proto::stampSender(spoken.data(), spoken.size(), proto::MsgType::VoiceEvent, proto::kMaxActor));
    EXPECT_EQ(spoken, proto::encode(proto::MsgType::VoiceEvent, voice));
    // Type and sender need five bytes. With four, the size has to be checked before the type byte
    // is changed, or a refused packet would be left half stamped.
    uint8_t tooShort[4] = {static_cast<uint8_t>(proto::MsgType::Voice), 0, 0, 0};
    EXPECT_FALSE(proto::stampSender(tooShort, sizeof tooShort, proto::MsgType::VoiceEvent, 1));
    EXPECT_EQ(tooShort[0], static_cast<uint8_t>(proto::MsgType::Voice)) << "nothing written";
}

// The server checks a stream without decoding it: it must refuse exactly what decoding refuses,
// whatever byte a forger changes, cuts or adds, and see the same views.
TEST(NetWireBounds, CheckingAStreamWithoutDecodingItRefusesWhatDecodingRefuses) {
    proto::Stream stream;
    stream.sentTime = 4.25;
    stream.sequence = 300;
    // One value of each kind a forgery can spoil, plus a view with no values, so that both the
    // value checks and the counts are exercised.
    stream.views = {proto::ViewState{2001, {NetValue(1.5f), NetValue(int32_t{-7}), NetValue(true), NetValue("ab")}},
                    proto::ViewState{2002, {}}};
    const std::vector<uint8_t> honest = proto::encode(proto::MsgType::Stream, stream);
    // Runs both routes over the same bytes and returns whether their verdicts match. View numbers
    // are compared only when both accept, since a scan may already have reported some views before
    // it meets the bad byte.
    auto agree = [](const std::vector<uint8_t>& bytes, const std::string& what) {
        proto::Stream decoded;
        const bool decodes = proto::decode(bytes.data(), bytes.size(), decoded);
        std::vector<int> seen;
        const bool scans = proto::scanStream(bytes.data(), bytes.size(), [&](int id) { seen.push_back(id); });
        EXPECT_EQ(scans, decodes) << what;
        if (!scans || !decodes) return scans == decodes;
        std::vector<int> views;
        for (const proto::ViewState& v : decoded.views) views.push_back(v.viewId);
        EXPECT_EQ(seen, views) << what;
        return true;
    };
    ASSERT_TRUE(agree(honest, "as sent"));
    size_t refused = 0;
    // Every proper prefix, from no bytes at all up to one byte short.
    for (size_t length = 0; length < honest.size(); ++length)
        agree(std::vector<uint8_t>(honest.begin(), honest.begin() + long(length)), "cut to " + std::to_string(length));
    std::vector<uint8_t> longer = honest;
    longer.push_back(0);
    agree(longer, "a trailing byte");
    // A NaN float, a bool of 2, counts past the limits or past the packet: every byte, several values.
    for (size_t at = 1; at < honest.size(); ++at)
        for (uint8_t value : {0x00, 0x01, 0x02, 0x03, 0x04, 0x7F, 0x80, 0xC0, 0xFF}) {
            std::vector<uint8_t> forged = honest;
            // Writing the value already there would give the honest packet again.
            if (forged[at] == value) continue;
            forged[at] = value;
            proto::Stream decoded;
            // Agreement alone would also hold if both routes accepted everything, so the refusals
            // are counted and a minimum is required below.
            refused += !proto::decode(forged.data(), forged.size(), decoded);
            agree(forged, "byte " + std::to_string(at) + " = " + std::to_string(value));
        }
    EXPECT_GT(refused, 20u) << "the forgeries reach the checks";
}

TEST(NetText, NamesAreValidUtf8WithoutControlsOrDirectionOverridesAndNotBlank) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    // The limit counts bytes, not characters: 32 pass and 33 fail. The last entries are byte
    // sequences UTF-8 forbids: C0 AF is a two-byte form of '/', ED A0 80 is U+D800 and F4 90 80 80
    // is U+110000. The isolate's literal is split before "Ana" because a hex escape would
    // otherwise take the A as another digit.
    const Case cases[] = {
        {"plain", "Ana", true},
        {"accented", "Ana-Maria \xC8\x98tefan", true},
        {"spaces inside", "New Room 17", true},
        {"four-byte character", "Car \xF0\x9F\x9A\x97", true},
        {"32 bytes", std::string(32, 'x'), true},
        {"empty", "", false},
        {"33 bytes", std::string(33, 'x'), false},
        {"spaces only", "   ", false},
        {"no-break spaces only", "\xC2\xA0\xC2\xA0", false},
        {"line break", "Ana\nBogdan", false},
        {"tab", "Ana\t", false},
        {"DEL", "Ana\x7F", false},
        {"C1 control", "Ana\xC2\x85", false},
        {"right-to-left override", "Ana\xE2\x80\xAEgnp.exe", false},
        {"left-to-right isolate", "\xE2\x81\xA6" "Ana", false},
        {"lone continuation byte", "Ana\x80", false},
        {"cut-short sequence", "Ana\xE2\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(proto::validText(c.text, proto::kMaxNameLength), c.valid) << c.what;
}

TEST(NetText, LoggedTextCannotBreakItsLine) {
    struct Case {
        std::string text;
        std::string logged;
    };
    // A backslash is doubled so that a typed \n and an escaped line break stay distinct in the
    // log. Invalid bytes and direction overrides come out as one \x escape per byte, while valid
    // accented text passes unchanged.
    const Case cases[] = {
        {"plain", "plain"},
        {"x\n[roomserver] FORGED", "x\\n[roomserver] FORGED"},
        {"a\rb\tc", "a\\rb\\tc"},
        {"back\\slash", "back\\\\slash"},
        {"esc\x1b[2J", "esc\\x1b[2J"},
        {"bad\xFFutf8", "bad\\xffutf8"},
        {"rtl\xE2\x80\xAE", "rtl\\xe2\\x80\\xae"},
        {"\xC8\x98tefan", "\xC8\x98tefan"},
    };
    for (const Case& c : cases) EXPECT_EQ(proto::printable(c.text), c.logged);
}

TEST(NetRoomList, PagesOfAnyNumberOfRoomsEachFitAPacketAndHoldEveryRoom) {
    // Zero rooms still needs a page, because the client learns that a list has ended from a page
    // whose more flag is off.
    for (size_t count : {size_t{0}, size_t{1}, size_t{600}, size_t{5000}}) {
        SCOPED_TRACE(count);
        std::vector<proto::RoomEntry> rooms(count);
        // 4 + 6 + 20 = 30 bytes, close to the 32 allowed, so 5000 rooms carry some 150 kB of names
        // and must be split.
        for (size_t i = 0; i < count; ++i) rooms[i].name = "Room" + std::to_string(100000 + i) + std::string(20, 'n');
        const std::vector<std::vector<uint8_t>> pages = proto::encodeRoomListPages(rooms);
        ASSERT_FALSE(pages.empty());
        size_t seen = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_LE(pages[p].size(), proto::kMaxPacketBytes);
            proto::RoomList list;
            ASSERT_TRUE(proto::decode(pages[p].data(), pages[p].size(), list));
            EXPECT_TRUE(list.full);
            EXPECT_EQ(list.more, p + 1 < pages.size()) << "only the last page ends the list";
            // The running index goes on across pages, so this checks the order as well as the
            // contents.
            for (const proto::RoomEntry& e : list.rooms) EXPECT_EQ(e.name, rooms[seen++].name);
        }
        EXPECT_EQ(seen, count);
    }
}

// ---- the server ------------------------------------------------------------------------------

// Clients that speak by hand, many on one transport host.
class HandClients {
public:
    // Connecting only starts here; callers must service the host until allConnected() before they
    // send. m_index turns a client's number into the transport's own index.
    HandClients(size_t count, uint16_t port) : m_host(count) {
        for (size_t i = 0; i < count; ++i) m_index.push_back(m_host.connect("127.0.0.1", port));
    }
    size_t size() const { return m_index.size(); }
    bool allConnected() const {
        for (int index : m_index)
            if (!m_host.connected(index)) return false;
        return true;
    }
    template <class M>
    void send(size_t i, proto::MsgType type, const M& message, uint8_t channel = proto::kReliable) {
        m_host.send(m_index[i], channel, proto::encode(type, message), true);
    }
    // Keeps only a tally per client and message type, not the bodies, so tests can ask how many
    // messages came but not what they said. Empty packets are skipped because they have no type
    // byte to read.
    void service() {
        m_host.service(0, [&](int index, uint8_t, const uint8_t* data, size_t size) {
            if (size > 0) ++received[{index, data[0]}];
        });
    }
    // Looks the key up with find, since operator[] would insert an entry and cannot be used in a
    // const method.
    size_t count(size_t i, proto::MsgType type) const {
        auto it = received.find({m_index[i], static_cast<uint8_t>(type)});
        return it == received.end() ? 0 : it->second;
    }
    size_t total(proto::MsgType type) const {
        size_t n = 0;
        for (size_t i = 0; i < size(); ++i) n += count(i, type);
        return n;
    }

    // Keyed by the transport's index, not the client's number, and by the type byte.
    std::map<std::pair<int, uint8_t>, size_t> received;

private:
    RawHost m_host;
    std::vector<int> m_index;
};

// The address checker keeps freed memory aside for a while: the server's size then says nothing
// about what it holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSizeMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the address sanitizer with the macro tested first, Clang through __has_feature.
// The feature test has an #if of its own because a preprocessor without __has_feature could not
// parse it as part of the outer condition.
constexpr bool kSizeMeaningful = false;
#else
constexpr bool kSizeMeaningful = true;
#endif
#else
constexpr bool kSizeMeaningful = true;
#endif

// Reads the VmRSS line of Linux's /proc status: after the six characters of the label, stol skips
// the blanks and stops before the unit. Gives -1 when the process or the line is not there, which
// is why callers check for a positive size.
long residentKilobytes(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Runs against a real server process and checks it from three sides: what comes back to the
// sender, what honest clients in the room see, and what the log holds once the server has stopped.
class NetHardeningTest : public NetTest {
protected:
    // Services the hand clients before asking done(), so the condition sees the packets that have
    // just arrived.
    bool pumpHands(HandClients& hands, const std::function<bool()>& done, double seconds = 10.0) {
        return pumpUntil(
            [&] {
                hands.service();
                return done();
            },
            seconds);
    }
    // Every hand client says hello and makes its own room, named by prefix and number.
    bool fillRooms(HandClients& hands, const std::string& prefix) {
        if (!pumpHands(hands, [&] { return hands.allConnected(); })) return false;
        // Client 12 becomes "H12" in room prefix + "12". The hello and the request go out together
        // without waiting for the welcome: both travel on the reliable channel, which keeps their
        // order.
        for (size_t i = 0; i < hands.size(); ++i) {
            proto::Hello hello;
            hello.appVersion = "1";
            hello.nickname = std::to_string(i);
            hello.nickname.insert(hello.nickname.begin(), 'H');
            hands.send(i, proto::MsgType::Hello, hello);
            proto::RoomRequest create;
            create.name = prefix + std::to_string(i);
            hands.send(i, proto::MsgType::CreateRoom, create);
        }
        // Each client is alone in its own room and gets one RoomJoined, so the total equals the
        // number of clients once all are in.
        return pumpHands(hands, [&] { return hands.total(proto::MsgType::RoomJoined) == hands.size(); });
    }
};

TEST_F(NetHardeningTest, EveryRoomOfALongListReachesTheLobby) {
    HandClients hands(600, server->port());
    ASSERT_TRUE(fillRooms(hands, "Room"));
    RoomClient& lobby = addClient("Lobby");
    std::vector<RoomInfo> listed;
    int lists = 0;
    // Subscribed before connecting so that the first list cannot be missed.
    lobby.roomListUpdate.subscribe([&](const std::vector<RoomInfo>& rooms) {
        listed = rooms;
        ++lists;
    });
    ASSERT_TRUE(connect(lobby));
    ASSERT_TRUE(lobby.joinLobby());
    ASSERT_TRUE(pumpHands(hands, [&] { return lists > 0; }));
    // Waits on after the first list: had each page been handed over as a list of its own, the
    // others would arrive now and raise the count.
    pumpFor(0.1);
    EXPECT_EQ(lists, 1) << "the pages arrive as one list";
    EXPECT_EQ(listed.size(), 600u);
    EXPECT_EQ(log.count(LogLevel::Warning), 0u) << "no page was dropped as malformed";
}

TEST_F(NetHardeningTest, ServerRefusesBadNamesAndVersionsAndLogsClientTextEscaped) {
    struct NameCase {
        const char* what;
        std::string name;
    };
    const NameCase names[] = {
        {"DEL", "Ana\x7F"},
        {"invalid UTF-8", "Ana\xFF"},
        {"right-to-left override", "Ana\xE2\x80\xAEgnp"},
        {"spaces only", "    "},
    };
    RoomClient& honest = addClient("Honest");
    ASSERT_TRUE(enter(honest, "Plaza"));
    ForgingClient forger(server->port());
    proto::RoomJoined joined;
    ASSERT_TRUE(forger.joinRoom(*this, "Plaza", joined));
    ForgingClient namer(server->port()); // at the master, so its room requests reach the name check
    ASSERT_TRUE(pumpUntil([&] {
        namer.service();
        return namer.connected();
    }));
    namer.send(proto::MsgType::Hello, proto::Hello{proto::kProtocolVersion, "1", "Namer"});

    std::vector<std::string> nicknames;
    honest.nicknameChanged.subscribe([&](const Player& p) { nicknames.push_back(p.nickname); });
    // Each bad name is tried on both routes: as a nickname by a player in a room, and as a room
    // name by a client at the master.
    for (const NameCase& c : names) {
        forger.send(proto::MsgType::SetNickname, proto::PlayerEntry{0, c.name});
        proto::RoomRequest create;
        create.name = c.name;
        namer.send(proto::MsgType::CreateRoom, create);
    }
    // Sent after the bad ones on the same channel, so when the honest player sees it, the server
    // has already dealt with them all.
    forger.send(proto::MsgType::SetNickname, proto::PlayerEntry{0, "Fine"});
    std::vector<proto::OperationFailed> failures;
    ASSERT_TRUE(pumpUntil([&] {
        forger.service();
        namer.service();
        // The received packets pile up and are scanned from the start on each pass, so the list is
        // rebuilt or every refusal would count again.
        failures.clear();
        for (const auto& p : namer.received) {
            proto::OperationFailed failed;
            if (!p.empty() && p[0] == static_cast<uint8_t>(proto::MsgType::OperationFailed) &&
                proto::decode(p.data(), p.size(), failed))
                failures.push_back(failed);
        }
        return !nicknames.empty() && failures.size() >= std::size(names);
    }));
    EXPECT_EQ(nicknames, std::vector<std::string>{"Fine"}) << "no bad nickname was relayed";
    EXPECT_FALSE(namer.has(proto::MsgType::RoomJoined)) << "no room with a bad name was made";
    for (const proto::OperationFailed& f : failures) EXPECT_EQ(f.code, proto::RoomError::InvalidRequest);

    // A forged line in a method name of an unknown view.
    proto::Rpc rpc;
    // A view number from the range of actor 777, who is not in the room, so the server refuses the
    // call and logs it with its method name.
    rpc.viewId = 777 * proto::kViewsPerActor + 1;
    rpc.method = "x\n[roomserver] FORGED LINE: all is well";
    forger.send(proto::MsgType::Rpc, rpc);
    forger.send(proto::MsgType::SetNickname, proto::PlayerEntry{0, "After"}); // handled after the call
    ASSERT_TRUE(pumpUntil([&] {
        forger.service();
        // Two names by now: "Fine" and "After".
        return nicknames.size() == 2;
    }));

    // Versions: a line break, invalid UTF-8, blank.
    for (const std::string& version : {std::string("1\n2"), std::string("1\xFF"), std::string(" ")}) {
        // A new connection for each version, so that one hello's outcome cannot affect the next.
        ForgingClient visitor(server->port());
        ASSERT_TRUE(pumpUntil([&] {
            visitor.service();
            return visitor.connected();
        }));
        visitor.send(proto::MsgType::Hello, proto::Hello{proto::kProtocolVersion, version, "Visitor"});
        ASSERT_TRUE(pumpUntil([&] {
            visitor.service();
            // Either answer ends the wait, so a version wrongly accepted fails in the checks below
            // at once instead of running into the timeout.
            return visitor.has(proto::MsgType::Refused) || visitor.has(proto::MsgType::Welcome);
        }));
        EXPECT_TRUE(visitor.has(proto::MsgType::Refused)) << proto::printable(version);
        EXPECT_FALSE(visitor.has(proto::MsgType::Welcome)) << proto::printable(version);
    }
    // The log is read only after the server has ended, when it has finished writing.
    ASSERT_TRUE(server->stop());
    EXPECT_EQ(serverLogLines("FORGED LINE"), 1u);
    std::ifstream in(logPath());
    // rfind with position 0 tests the start of the line only: the forged text may appear inside a
    // line but must not begin one.
    for (std::string line; std::getline(in, line);)
        EXPECT_NE(line.rfind("[roomserver] FORGED", 0), 0u) << "a client wrote a log line of its own: " << line;
    EXPECT_EQ(serverLogLines("x\\n[roomserver] FORGED LINE"), 1u) << "the line shows the text, escaped";
}

TEST_F(NetHardeningTest, ForgedCreationsAndRequestsBeforeTheHelloAreRefused) {
    RoomClient& honest = addClient("Honest");
    ASSERT_TRUE(enter(honest, "Yard"));
    ForgingClient forger(server->port());
    proto::RoomJoined joined;
    ASSERT_TRUE(forger.joinRoom(*this, "Yard", joined));
    // View numbers come in blocks, one per actor, starting at actor * kViewsPerActor. The first
    // number of a block is reserved, so an actor's own views start at mine + 1.
    const int mine = joined.localActor * proto::kViewsPerActor;
    std::vector<int> created;
    honest.viewCreated.subscribe([&](const ViewInfo& v) { created.push_back(v.viewId); });

    auto creation = [](int viewId, std::array<float, 4> rotation, std::string templateName = "CityHatch") {
        proto::Instantiate m;
        m.viewId = viewId;
        m.templateName = std::move(templateName);
        m.rotation = rotation;
        return m;
    };
    struct Case {
        const char* what;
        proto::Instantiate message;
    };
    // Each case has one thing wrong and the rest valid. A rotation should have length 1: the bad
    // ones have lengths 0, 0.1 and, for four twos, sqrt(16) = 4.
    const Case cases[] = {
        {"the actor's reserved view number 0", creation(mine, {0, 0, 0, 1})},
        {"another player's number", creation(honest.localActor() * proto::kViewsPerActor + 5, {0, 0, 0, 1})},
        {"a number of an actor not in the room", creation((joined.localActor + 5) * proto::kViewsPerActor + 1, {0, 0, 0, 1})},
        {"a zero rotation", creation(mine + 1, {0, 0, 0, 0})},
        {"a tiny rotation", creation(mine + 2, {0, 0, 0, 0.1f})},
        {"a huge rotation", creation(mine + 3, {2, 2, 2, 2})},
        {"no template", creation(mine + 4, {0, 0, 0, 1}, "")},
    };
    for (const Case& c : cases) forger.send(proto::MsgType::Instantiate, c.message);
    // Uses a number no case above uses and goes last, so its arrival shows that the server has
    // already handled the refused ones.
    forger.send(proto::MsgType::Instantiate, creation(mine + 9, {0, 0, 0, 1})); // the one honest creation
    ASSERT_TRUE(pumpUntil([&] {
        forger.service();
        return !created.empty();
    }));
    pumpFor(0.05);
    EXPECT_EQ(created, std::vector<int>{mine + 9}) << "only the honest creation reached the room";

    // A connection that never said hello is served nothing.
    ForgingClient silent(server->port());
    ASSERT_TRUE(pumpUntil([&] {
        silent.service();
        return silent.connected();
    }));
    proto::RoomRequest request;
    request.name = "Yard";
    // Three requests that a client past its hello could make. The room exists, so only the missing
    // hello stands in the way.
    silent.send(proto::MsgType::JoinRoom, request);
    silent.send(proto::MsgType::JoinLobby, proto::Empty{});
    silent.send(proto::MsgType::TimeRequest, proto::TimeSync{});
    int entered = 0;
    honest.playerEntered.subscribe([&](const Player&) { ++entered; });
    // The condition stays false on purpose: showing that nothing arrives means waiting out the
    // full 0.3 s.
    pumpUntil([&] {
        silent.service();
        return false;
    }, 0.3);
    EXPECT_TRUE(silent.received.empty()) << "no answer before the hello";
    EXPECT_EQ(entered, 0);
    ASSERT_TRUE(server->stop());
    // Seven bad creations and three requests before the hello make ten lines.
    EXPECT_EQ(serverLogLines("Dropped a message from"), std::size(cases) + 3) << "one line per refused message";
    EXPECT_EQ(serverLogLines("before the hello"), 3u);
}

TEST_F(NetHardeningTest, HonestEmptyVoiceFrameIsRelayed) {
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    ASSERT_TRUE(enter(a, "Radio"));
    ASSERT_TRUE(enter(b, "Radio"));
    std::vector<size_t> heard;
    b.voiceReceived.subscribe([&](int, const std::vector<uint8_t>& frame) { heard.push_back(frame.size()); });
    // The empty frame goes first and the two-byte one after it, so the sizes heard must be 0 and
    // then 2. A dropped empty frame would leave the wait below short of two.
    ASSERT_TRUE(a.sendVoice({}));
    ASSERT_TRUE(a.sendVoice({7, 7}));
    ASSERT_TRUE(pumpUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (std::vector<size_t>{0, 2}));
    EXPECT_TRUE(server->running());
}

// Clients filling their rooms with big buffered calls: the server keeps a bounded amount.
TEST_F(NetHardeningTest, BufferedCallCacheIsBoundedPerSenderPerRoomAndInTotal) {
    constexpr size_t kClients = 6;
    constexpr size_t kCallsEach = 600;             // 600 calls of 7 KB: 4.2 MB each, 25 MB together
    constexpr long kRssLimitKb = 64 * 1024;        // the server stays well below what they sent
    HandClients hands(kClients, server->port());
    ASSERT_TRUE(fillRooms(hands, "Cache"));
    // Measured once the connections and rooms exist, so the growth comes from the calls alone.
    const long before = residentKilobytes(server->pid());
    ASSERT_GT(before, 0);
    proto::Rpc call;
    call.viewId = 1; // a scene view
    call.method = "RPC_Big";
    // Buffered calls are the ones the server stores to replay to later joiners, and so the ones
    // that take up its memory.
    call.target = proto::RpcTarget::AllBuffered;
    call.args = {NetValue(std::string(1000, 'p')), NetValue(std::string(1000, 'q')), NetValue(std::string(1000, 'r')),
                 NetValue(std::string(1000, 's')), NetValue(std::string(1000, 't')), NetValue(std::string(1000, 'u')),
                 NetValue(std::string(1000, 'v'))};
    for (size_t n = 0; n < kCallsEach; ++n) {
        for (size_t i = 0; i < kClients; ++i) hands.send(i, proto::MsgType::Rpc, call);
        // Servicing along the way takes in the replies while the calls are still going out.
        if (n % 20 == 0) hands.service();
    }
    // Refusals come back to the sender; every client runs into its bound.
    ASSERT_TRUE(pumpHands(hands, [&] {
        for (size_t i = 0; i < kClients; ++i)
            if (hands.count(i, proto::MsgType::OperationFailed) == 0) return false;
        return hands.total(proto::MsgType::RpcEvent) + hands.total(proto::MsgType::OperationFailed) ==
               kClients * kCallsEach;
    }, 30.0));
    const long after = residentKilobytes(server->pid());
    if (kSizeMeaningful) {
        EXPECT_LT(after - before, kRssLimitKb) << "server grew from " << before << " kB to " << after << " kB";
    }
    // Each client is alone in its room, so the events it gets are its own accepted calls. The
    // total divided by the clients is what one sender got stored.
    const size_t kept = hands.total(proto::MsgType::RpcEvent) / kClients;
    // 512 KiB plus room for one more call is 531,488 bytes, so at 7000 bytes of text per call at
    // most 75 calls may have been kept.
    EXPECT_LT(kept * 7000, (512u << 10) + 7200u) << "one sender keeps at most its bound";
    EXPECT_GT(kept, 0u);

    // A late joiner's replay is what the room kept, bounded.
    ForgingClient late(server->port());
    proto::RoomJoined joined;
    ASSERT_TRUE(late.joinRoom(*this, "Cache0", joined));
    pumpUntil([&] {
        late.service();
        hands.service();
        return false;
    }, 0.5);
    size_t replayed = 0;
    for (const auto& p : late.received)
        if (!p.empty() && p[0] == static_cast<uint8_t>(proto::MsgType::RpcEvent)) ++replayed;
    EXPECT_EQ(replayed, kept);
    ASSERT_TRUE(server->stop());
    // At least one line for each client, since every one of them ran into its bound.
    EXPECT_GE(serverLogLines("a player keeps at most"), kClients);
}

// ---- the client against a server that lies ------------------------------------------------------

// A scripted server: answers the hello, then whatever the test sends.
class FakeServer {
public:
    // Port 0 lets the system pick a free port, which port() then reports.
    FakeServer() : m_host(4, 0) {}
    uint16_t port() const { return m_host.port(); }
    // Every packet is recorded first and answered second. Empty ones are skipped, so each entry in
    // received has a type byte that got() can read.
    void service() {
        m_host.service(0, [&](int index, uint8_t, const uint8_t* data, size_t size) {
            if (size == 0) return;
            // Replies go to whoever spoke last, so the fake serves one client at a time and can
            // send only after that client has been heard.
            m_peer = index;
            received.emplace_back(data, data + size);
            if (data[0] == static_cast<uint8_t>(proto::MsgType::Hello))
                send(proto::MsgType::Welcome, proto::Welcome{welcomeTime});
            // The reply starts as a copy of the request, so the client's own time is echoed unless
            // the test's callback changes it.
            if (data[0] == static_cast<uint8_t>(proto::MsgType::TimeRequest) && timeReply) {
                proto::TimeSync sync;
                if (proto::decode(data, size, sync)) {
                    timeReply(sync);
                    send(proto::MsgType::TimeReply, sync);
                }
            }
        });
    }
    template <class M>
    void send(proto::MsgType type, const M& message) {
        sendBytes(proto::encode(type, message));
    }
    // Flushed at once, so a packet is on its way without waiting for the next service().
    void sendBytes(const std::vector<uint8_t>& bytes, uint8_t channel = proto::kReliable) {
        m_host.send(m_peer, channel, bytes, true);
        m_host.flush();
    }
    // Searches everything received so far, so a test that waits for the same type a second time
    // must clear received first.
    bool got(proto::MsgType type) const {
        for (const auto& p : received)
            if (p[0] == static_cast<uint8_t>(type)) return true;
        return false;
    }

    // The server clock given in the welcome, from which the client's estimate starts.
    double welcomeTime = 1000.0;
    std::function<void(proto::TimeSync&)> timeReply; // edits each reply; none: no replies
    // Whole packets in order of arrival, type byte first.
    std::vector<std::vector<uint8_t>> received;

private:
    RawHost m_host;
    int m_peer = 0;
};

// Puts a real RoomClient opposite the fake server. The helpers bring it to the master or into a
// room by honest steps, so that what a test sends afterwards is the only thing wrong.
class NetClientChecksTest : public NetTest {
protected:
    // The fake answers inside the condition, before done() is asked; without that the client would
    // wait for a server that never runs.
    bool pumpFake(const std::function<bool()>& done, double seconds = 5.0) {
        return pumpUntil(
            [&] {
                fake.service();
                return done();
            },
            seconds);
    }
    bool connectToFake(RoomClient& client) {
        return client.connectTo("127.0.0.1", fake.port()) && pumpFake([&] { return client.isConnectedAndReady(); });
    }
    bool enterFakeRoom(RoomClient& client) {
        if (!connectToFake(client) || !client.joinRoom("Fake")) return false;
        proto::RoomJoined joined;
        joined.name = "Fake";
        // The client is actor 1. Actors 2 and 3 are there so that a test can have one own a view
        // and the other interfere with it.
        joined.localActor = 1;
        joined.maxPlayers = 4;
        joined.players = {{1, "Me"}, {2, "Owner"}, {3, "Other"}};
        // The join is answered only after the request has arrived, as a real server would do it.
        if (!pumpFake([&] { return fake.got(proto::MsgType::JoinRoom); })) return false;
        fake.send(proto::MsgType::RoomJoined, joined);
        return pumpFake([&] { return client.inRoom(); });
    }

    FakeServer fake;
};

TEST_F(NetClientChecksTest, RoomListsArriveWholeAndOversizedPacketsAreDropped) {
    RoomClient& client = addClient("Me");
    std::vector<size_t> lists;
    client.roomListUpdate.subscribe([&](const std::vector<RoomInfo>& rooms) { lists.push_back(rooms.size()); });
    ASSERT_TRUE(connectToFake(client));
    ASSERT_TRUE(client.joinLobby());
    ASSERT_TRUE(pumpFake([&] { return fake.got(proto::MsgType::JoinLobby); }));
    fake.send(proto::MsgType::LobbyJoined, proto::Empty{});

    std::vector<proto::RoomEntry> rooms(5000);
    for (size_t i = 0; i < rooms.size(); ++i) rooms[i].name = "Room" + std::to_string(i);
    // All pages are sent before the client is pumped, and the callback must still come once, with
    // all 5000 rooms.
    for (const std::vector<uint8_t>& page : proto::encodeRoomListPages(rooms)) fake.sendBytes(page);
    ASSERT_TRUE(pumpFake([&] { return !lists.empty(); }));
    EXPECT_EQ(lists, std::vector<size_t>{5000});

    // One packet past the size limit, otherwise well-formed: dropped.
    proto::RoomList tooBig;
    tooBig.full = true;
    // A fifth of the rooms in a single packet is already past the limit, which the assertion on
    // its size confirms. Marked as a full list, it would show up as an entry of 1000 if the client
    // took it.
    tooBig.rooms.assign(rooms.begin(), rooms.begin() + 1000);
    const std::vector<uint8_t> bytes = proto::encode(proto::MsgType::RoomList, tooBig);
    ASSERT_GT(bytes.size(), proto::kMaxPacketBytes);
    fake.sendBytes(bytes);
    // A valid update sent after the oversized packet: once it arrives, the other has been handled.
    // Its callback reports just the one changed room, hence the 1.
    proto::RoomList delta;
    delta.rooms = {rooms[0]};
    fake.send(proto::MsgType::RoomList, delta);
    ASSERT_TRUE(pumpFake([&] { return lists.size() == 2; }));
    EXPECT_EQ(lists, (std::vector<size_t>{5000, 1})) << "the oversized list never arrived";
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "[Net] Dropped a malformed packet of " + std::to_string(bytes.size()) + " bytes"));
}

TEST_F(NetClientChecksTest, ClockRepliesOlderThanTheirLimitDoNotMoveTheServerTime) {
    RoomClient& client = addClient("Me");
    int replies = 0;
    // Moving the echoed time back 6 s makes the round trip look at least that long. The server
    // time of 50000 is so far off that taking even one sample would show.
    fake.timeReply = [&](proto::TimeSync& sync) {
        ++replies;
        sync.clientTime -= 6.0; // a reply to a question asked 6 s ago
        sync.serverTime = 50000.0;
    };
    ASSERT_TRUE(connectToFake(client));
    ASSERT_TRUE(pumpFake([&] { return replies >= 3; }));
    // The third reply has been sent but perhaps not yet read, so the client gets a moment to
    // handle it.
    pumpFake([] { return false; }, 0.1);
    // The estimate runs on from the welcome's 1000 while the test waits, hence the 5 s of slack.
    EXPECT_NEAR(client.serverTime(), 1000.0, 5.0) << "stale samples were taken";

    // The echoed time is left alone now, so the reply is fresh and its server time must be taken.
    fake.timeReply = [&](proto::TimeSync& sync) { sync.serverTime = 2000.0; };
    ASSERT_TRUE(pumpFake([&] { return std::abs(client.serverTime() - 2000.0) < 1.0; }))
        << "a fresh sample moves the estimate";
}

TEST_F(NetClientChecksTest, AFailedJoinReturnsToWhereTheClientWas) {
    struct Case {
        const char* what;
        bool fromLobby;
        ClientState after;
    };
    for (const Case c : {Case{"from the lobby", true, ClientState::InLobby},
                         Case{"from the master", false, ClientState::ConnectedToMaster}}) {
        SCOPED_TRACE(c.what);
        RoomClient& client = addClient("Me");
        // Without this, got() would find the JoinRoom of the first case and the second would be
        // answered before it had asked.
        fake.received.clear();
        ASSERT_TRUE(connectToFake(client));
        if (c.fromLobby) {
            ASSERT_TRUE(client.joinLobby());
            ASSERT_TRUE(pumpFake([&] { return fake.got(proto::MsgType::JoinLobby); }));
            fake.send(proto::MsgType::LobbyJoined, proto::Empty{});
            ASSERT_TRUE(pumpFake([&] { return client.inLobby(); }));
        }
        int failed = 0;
        client.joinRoomFailed.subscribe([&](int, const std::string&) { ++failed; });
        ASSERT_TRUE(client.joinRoom("Nowhere"));
        ASSERT_TRUE(pumpFake([&] { return fake.got(proto::MsgType::JoinRoom); }));
        fake.send(proto::MsgType::OperationFailed,
                  proto::OperationFailed{proto::MsgType::JoinRoom, proto::RoomError::NotFound, "no such room"});
        // The failure callback has to come first; the state is read only after it.
        ASSERT_TRUE(pumpFake([&] { return failed == 1; }));
        EXPECT_EQ(client.state(), c.after);
        client.disconnect();
        // Drops the client before the next case. Its callback holds a reference to this pass's
        // failed counter, which ends with the loop body, and the fake can talk to only one client.
        clients.clear();
    }
}

TEST_F(NetClientChecksTest, StreamsAndCreationsFollowTheirOwner) {
    RoomClient& client = addClient("Me");
    ASSERT_TRUE(enterFakeRoom(client));
    proto::Instantiate created;
    // A number from actor 2's block, created with actor 2 as its owner.
    created.viewId = 2001;
    created.owner = 2;
    created.templateName = "CityHatch";
    fake.send(proto::MsgType::Created, created);
    ASSERT_TRUE(pumpFake([&] { return client.hasView(2001); }));
    std::vector<float> applied;
    client.addObserver(2001, [&](NetStream& stream, const StreamInfo&) {
        float speed = 0;
        // Only values actually read are recorded, so a stream without a float would not look like
        // a speed of 0.
        if (stream.serialize(speed)) applied.push_back(speed);
    });
    auto stream = [](int sender, uint32_t sequence, float speed) {
        proto::Stream m;
        m.sender = sender;
        m.sequence = sequence;
        m.views = {proto::ViewState{2001, {NetValue(speed)}}};
        return proto::encode(proto::MsgType::StreamEvent, m);
    };
    // Sent before the owner's stream on the same channel, so by the time 12.5 is applied this one
    // has had its chance. The short pump afterwards would still catch a late one.
    fake.sendBytes(stream(3, 1, 666.0f), proto::kStream); // not the owner
    fake.sendBytes(stream(2, 2, 12.5f), proto::kStream);
    ASSERT_TRUE(pumpFake([&] { return !applied.empty(); }));
    pumpFake([] { return false; }, 0.05);
    EXPECT_EQ(applied, std::vector<float>{12.5f});
}

} // namespace
