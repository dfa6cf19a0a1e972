// Message encoding: what one serialize function writes, the same function
// reads back; anything else a peer could send is refused.

#include "platform/net/Protocol.h"
#include "platform/net/RoomClient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace platform;
using namespace platform::proto;

namespace {

// Holds a float, an int, a bool and a string. The float must stay first, because
// ForgedFieldsAreRefused overwrites it with a NaN at a computed offset.
Rpc sampleRpc() {
    Rpc m;
    m.sender = 3;
    m.viewId = 3001;
    m.target = RpcTarget::AllBuffered;
    m.method = "RPC_SetCarColorAndProperties";
    m.args = {NetValue(1.5f), NetValue(int32_t{-7}), NetValue(true), NetValue("plate")};
    return m;
}

// Works on its own copy, so calls can be nested to change several bytes. at() throws on a bad
// offset instead of writing outside the message.
std::vector<uint8_t> with(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

} // namespace

TEST(NetWire, MessagesReadBackWhatWasWrittenAndMeasureTheirSize) {
    const Rpc rpc = sampleRpc();
    const std::vector<uint8_t> rpcBytes = encode(MsgType::Rpc, rpc);
    ASSERT_FALSE(rpcBytes.empty());
    // measure counts the type byte as well, since encode's result includes it.
    EXPECT_EQ(rpcBytes.size(), measure(rpc));
    Rpc rpcBack;
    ASSERT_TRUE(decode(rpcBytes.data(), rpcBytes.size(), rpcBack));
    EXPECT_EQ(rpcBack.sender, 3);
    EXPECT_EQ(rpcBack.viewId, 3001);
    EXPECT_EQ(rpcBack.target, RpcTarget::AllBuffered);
    EXPECT_EQ(rpcBack.method, rpc.method);
    EXPECT_EQ(rpcBack.args, rpc.args);

    Stream stream;
    stream.sender = 2;
    // Has more digits than a float can hold, so the exact comparison below fails if the time is
    // ever narrowed.
    stream.sentTime = 1234.5678901;
    // Sixteen below the point where 32 bits wrap, 4294967280, which a shorter field would cut.
    stream.sequence = 0xFFFFFFF0u;
    // The two views carry different numbers and types of values, so each needs its own count on
    // the wire.
    stream.views = {ViewState{2001, {NetValue(0.25f), NetValue(int32_t{4})}}, ViewState{2002, {NetValue(false)}}};
    const std::vector<uint8_t> streamBytes = encode(MsgType::Stream, stream);
    EXPECT_EQ(streamBytes.size(), measure(stream));
    Stream streamBack;
    ASSERT_TRUE(decode(streamBytes.data(), streamBytes.size(), streamBack));
    EXPECT_EQ(streamBack.sentTime, stream.sentTime);
    EXPECT_EQ(streamBack.sequence, stream.sequence);
    ASSERT_EQ(streamBack.views.size(), 2u);
    EXPECT_EQ(streamBack.views[0].values, stream.views[0].values);
    EXPECT_EQ(streamBack.views[1].viewId, 2002);

    RoomRequest request;
    request.name = "New Room 17";
    request.options.maxPlayers = 4;
    request.options.visible = false;
    request.options.removableByAnyone = {"RPC_UpdateCarSaleStatus"};
    const std::vector<uint8_t> requestBytes = encode(MsgType::JoinOrCreateRoom, request);
    RoomRequest requestBack;
    ASSERT_TRUE(decode(requestBytes.data(), requestBytes.size(), requestBack));
    EXPECT_EQ(requestBack.name, "New Room 17");
    EXPECT_FALSE(requestBack.options.visible);
    EXPECT_EQ(requestBack.options.removableByAnyone, request.options.removableByAnyone);
}

TEST(NetWire, EveryTruncationAndTrailingByteIsRefused) {
    const std::vector<uint8_t> bytes = encode(MsgType::Rpc, sampleRpc());
    // Begins at zero bytes, so a message without even a type byte is covered, and ends one byte
    // short of the whole.
    for (size_t size = 0; size < bytes.size(); ++size) {
        Rpc out;
        EXPECT_FALSE(decode(bytes.data(), size, out)) << "prefix of " << size << " bytes";
    }
    std::vector<uint8_t> longer = bytes;
    // A complete message followed by one more byte must fail as well: decode has to use up its
    // input exactly.
    longer.push_back(0);
    Rpc out;
    EXPECT_FALSE(decode(longer.data(), longer.size(), out));
}

TEST(NetWire, ForgedFieldsAreRefused) {
    // Layout of an Rpc: type, sender (4 bytes), view (4), target (1), method length (2), method, arguments.
    const std::vector<uint8_t> rpc = encode(MsgType::Rpc, sampleRpc());
    // With the sample's 28-character method the length sits at 10, the text at 12, the argument
    // count at 40, the first argument's type at 41 and its float at 42 to 45.
    const size_t methodLength = 1 + 4 + 4 + 1;
    const size_t argCount = methodLength + 2 + sampleRpc().method.size();
    const size_t firstArgType = argCount + 1;

    std::vector<uint8_t> nan = encode(MsgType::Rpc, sampleRpc());
    const float quietNan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&nan[firstArgType + 1], &quietNan, 4);

    Instantiate creation;
    creation.viewId = 2001;
    creation.templateName = "CityHatch";
    std::vector<uint8_t> infinite = encode(MsgType::Instantiate, creation);
    const float inf = std::numeric_limits<float>::infinity();
    // Position x starts 28 bytes from the end: twelve bytes of position and sixteen after them.
    std::memcpy(&infinite[infinite.size() - 4 * 7], &inf, 4); // position x

    RoomRequest request;
    request.name = "Room";
    std::vector<uint8_t> roomBytes = encode(MsgType::CreateRoom, request);
    // The name follows the type byte and a two-byte length, so for "Room" this is 1 + 2 + 4 = 7.
    const size_t visibleAt = 1 + 2 + request.name.size();

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"target beyond the enumeration", with(rpc, 1 + 4 + 4, 3)},
        {"method longer than the limit", with(with(rpc, methodLength, 0xFF), methodLength + 1, 0x00)},
        {"method length beyond the packet", with(with(rpc, methodLength, 60), methodLength + 1, 0x00)},
        {"more arguments than allowed", with(rpc, argCount, static_cast<uint8_t>(kMaxArgs + 1))},
        {"argument of an unknown type", with(rpc, firstArgType, 4)},
        {"NaN argument", nan},
        {"infinite position", infinite},
        {"bool other than 0 or 1", with(roomBytes, visibleAt, 2)},
        {"room size above the maximum", with(roomBytes, visibleAt + 2, static_cast<uint8_t>(kMaxRoomPlayers))},
    };
    for (const Case& c : cases) {
        Rpc r;
        Instantiate i;
        RoomRequest q;
        // decode reads into the struct it is given, so the type byte has to choose one; whatever
        // is neither Rpc nor Instantiate here is a room request.
        const bool accepted = c.bytes[0] == static_cast<uint8_t>(MsgType::Rpc)           ? decode(c.bytes.data(), c.bytes.size(), r)
                              : c.bytes[0] == static_cast<uint8_t>(MsgType::Instantiate) ? decode(c.bytes.data(), c.bytes.size(), i)
                                                                                         : decode(c.bytes.data(), c.bytes.size(), q);
        EXPECT_FALSE(accepted) << c.what;
    }
}

TEST(NetWire, ValuesOutOfRangeAreNeverWritten) {
    Rpc m = sampleRpc();
    // One character past the limit. The whole message is withheld rather than cut short, and the
    // empty vector is how a caller learns of it.
    m.method = std::string(kMaxMethodLength + 1, 'x');
    EXPECT_TRUE(encode(MsgType::Rpc, m).empty());
    Destroy d;
    d.viewId = 0; // view numbers start at 1
    EXPECT_TRUE(encode(MsgType::Destroy, d).empty());
}

TEST(NetWire, StreamReaderStopsAtTheFirstMismatch) {
    NetStream writer = NetStream::writer();
    float speed = 12.5f;
    int32_t gear = 3;
    bool lights = true;
    writer.serialize(speed);
    writer.serialize(gear);
    writer.serialize(lights);

    NetStream reader = NetStream::reader(writer.values());
    float speedBack = 0;
    int32_t gearBack = 0;
    bool lightsBack = false;
    // Values come back by position, not by name, so reads must follow the order of the writes.
    EXPECT_TRUE(reader.serialize(speedBack) && reader.serialize(gearBack) && reader.serialize(lightsBack));
    EXPECT_EQ(speedBack, 12.5f);
    EXPECT_EQ(gearBack, 3);
    EXPECT_TRUE(lightsBack);
    EXPECT_FALSE(reader.serialize(speedBack)) << "no values left";

    NetStream shifted = NetStream::reader(writer.values());
    // A marker value: a failed read must leave its target untouched.
    int32_t wrong = 99;
    EXPECT_FALSE(shifted.serialize(wrong)) << "a float is not an int";
    EXPECT_EQ(wrong, 99);
    // This asks for a float, which is what the first value is, so the read could succeed if the
    // earlier mismatch did not stick.
    EXPECT_FALSE(shifted.serialize(speedBack)) << "reads after a mismatch fail too";
    EXPECT_FALSE(shifted.ok());
}
