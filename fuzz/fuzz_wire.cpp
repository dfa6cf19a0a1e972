// Packets of the room protocol from anywhere: every message that decodes
// encodes back to the same bytes, so a relayed message says exactly what its
// sender sent and a check on the decoded value holds for what goes out.

#include "platform/net/MarketMessages.h"
#include "platform/net/Protocol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace platform::proto;

// Decodes the input as M and returns when the bytes do not form one, since refusing them is a
// valid outcome. For a decoded message, the encoded length, the encoded bytes and the result of
// measure() must all agree with the input. A mismatch aborts, which the fuzzer records as a crash
// together with the input that caused it.
template <class M>
void roundTrip(const std::uint8_t* data, std::size_t size) {
    M message;
    if (!decode(data, size, message)) return;
    // The type comes from the input's first byte and not from M, because several types share one
    // struct: TimeRequest and TimeReply both decode into TimeSync, and the type byte has to come
    // back unchanged too.
    const std::vector<std::uint8_t> again = encode(static_cast<MsgType>(data[0]), message);
    // The sizes are compared first, so memcmp never reads past the end of a shorter encoding.
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    if (measure(message) != size) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no type byte to read at data[0]; one above kMaxPacketBytes is skipped.
    if (size < 1 || size > kMaxPacketBytes) return 0;
    // A byte with no case here does nothing and the input passes. A new message type therefore
    // needs its own case, or its decoding is never tried.
    switch (static_cast<MsgType>(data[0])) {
    case MsgType::Hello: roundTrip<Hello>(data, size); break;
    case MsgType::TimeRequest:
    case MsgType::TimeReply: roundTrip<TimeSync>(data, size); break;
    case MsgType::CreateRoom:
    case MsgType::JoinRoom:
    case MsgType::JoinOrCreateRoom:
    case MsgType::JoinRandomRoom: roundTrip<RoomRequest>(data, size); break;
    case MsgType::SetNickname:
    case MsgType::PlayerEntered:
    case MsgType::PlayerLeft:
    case MsgType::PlayerNickname: roundTrip<PlayerEntry>(data, size); break;
    case MsgType::Instantiate:
    case MsgType::Created: roundTrip<Instantiate>(data, size); break;
    case MsgType::Destroy:
    case MsgType::Destroyed: roundTrip<Destroy>(data, size); break;
    case MsgType::Rpc:
    case MsgType::RpcEvent: roundTrip<Rpc>(data, size); break;
    case MsgType::RemoveRpcs: roundTrip<RemoveRpcs>(data, size); break;
    case MsgType::Stream:
    case MsgType::StreamEvent: {
        roundTrip<Stream>(data, size);
        // The server's check without decoding must refuse what decoding refuses.
        Stream decoded;
        // The callback ignores what it is given because just the two verdicts are compared. A
        // difference in either direction aborts: a packet scanned as good but not decodable, or
        // one decodable but refused by the scan.
        if (scanStream(data, size, [](int) {}) != decode(data, size, decoded)) std::abort();
        break;
    }
    case MsgType::Voice:
    case MsgType::VoiceEvent: roundTrip<Voice>(data, size); break;
    case MsgType::Welcome: roundTrip<Welcome>(data, size); break;
    case MsgType::Refused: roundTrip<Refused>(data, size); break;
    case MsgType::RoomList: roundTrip<RoomList>(data, size); break;
    case MsgType::LobbyStats: roundTrip<LobbyStats>(data, size); break;
    case MsgType::RoomJoined: roundTrip<RoomJoined>(data, size); break;
    case MsgType::OperationFailed: roundTrip<OperationFailed>(data, size); break;
    case MsgType::JoinLobby:
    case MsgType::LeaveLobby:
    case MsgType::LeaveRoom:
    case MsgType::LobbyJoined:
    case MsgType::LobbyLeft:
    case MsgType::RoomLeft: roundTrip<Empty>(data, size); break;
    case MsgType::MarketIdentify: roundTrip<MarketIdentify>(data, size); break;
    case MsgType::MarketList: roundTrip<MarketList>(data, size); break;
    case MsgType::MarketClose: roundTrip<MarketClose>(data, size); break;
    case MsgType::MarketBuy: roundTrip<MarketBuy>(data, size); break;
    case MsgType::MarketConfirm:
    case MsgType::MarketAbort: roundTrip<MarketTradeRef>(data, size); break;
    case MsgType::MarketListed: roundTrip<MarketListed>(data, size); break;
    case MsgType::MarketClosed: roundTrip<MarketClosed>(data, size); break;
    case MsgType::MarketHalf: roundTrip<MarketHalf>(data, size); break;
    case MsgType::MarketRefused: roundTrip<MarketRefused>(data, size); break;
    case MsgType::MarketPending: roundTrip<MarketPending>(data, size); break;
    case MsgType::MarketQuery: break; // the type byte alone
    }
    return 0;
}
