#include "platform/net/Protocol.h"

namespace platform::proto {

const char* toString(MsgType type) {
    switch (type) {
    case MsgType::Hello: return "Hello";
    case MsgType::TimeRequest: return "TimeRequest";
    case MsgType::JoinLobby: return "JoinLobby";
    case MsgType::LeaveLobby: return "LeaveLobby";
    case MsgType::CreateRoom: return "CreateRoom";
    case MsgType::JoinRoom: return "JoinRoom";
    case MsgType::JoinOrCreateRoom: return "JoinOrCreateRoom";
    case MsgType::JoinRandomRoom: return "JoinRandomRoom";
    case MsgType::LeaveRoom: return "LeaveRoom";
    case MsgType::SetNickname: return "SetNickname";
    case MsgType::Instantiate: return "Instantiate";
    case MsgType::Destroy: return "Destroy";
    case MsgType::Rpc: return "Rpc";
    case MsgType::RemoveRpcs: return "RemoveRpcs";
    case MsgType::Stream: return "Stream";
    case MsgType::Voice: return "Voice";
    case MsgType::Welcome: return "Welcome";
    case MsgType::Refused: return "Refused";
    case MsgType::TimeReply: return "TimeReply";
    case MsgType::LobbyJoined: return "LobbyJoined";
    case MsgType::LobbyLeft: return "LobbyLeft";
    case MsgType::RoomList: return "RoomList";
    case MsgType::LobbyStats: return "LobbyStats";
    case MsgType::RoomJoined: return "RoomJoined";
    case MsgType::OperationFailed: return "OperationFailed";
    case MsgType::RoomLeft: return "RoomLeft";
    case MsgType::PlayerEntered: return "PlayerEntered";
    case MsgType::PlayerLeft: return "PlayerLeft";
    case MsgType::PlayerNickname: return "PlayerNickname";
    case MsgType::Created: return "Created";
    case MsgType::Destroyed: return "Destroyed";
    case MsgType::RpcEvent: return "RpcEvent";
    case MsgType::StreamEvent: return "StreamEvent";
    case MsgType::VoiceEvent: return "VoiceEvent";
    }
    return "Unknown";
}

const char* toString(RoomError code) {
    switch (code) {
    case RoomError::AlreadyExists: return "AlreadyExists";
    case RoomError::NotFound: return "NotFound";
    case RoomError::Full: return "Full";
    case RoomError::Closed: return "Closed";
    case RoomError::NoMatch: return "NoMatch";
    case RoomError::InvalidRequest: return "InvalidRequest";
    case RoomError::NotAllowed: return "NotAllowed";
    }
    return "Unknown";
}

} // namespace platform::proto
