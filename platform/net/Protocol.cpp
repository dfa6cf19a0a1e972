/*
 * Checks and escapes text that came from a peer, names message types and room errors for logs, and
 * splits the full room list into packets. The validating and escaping functions both walk a string
 * through one UTF-8 decoder, which reports a sequence's length or 0, so they agree on what counts
 * as malformed, control or bidirectional. The paging code relies on the header's measure and
 * encode templates, sizing each entry before adding it. Nothing here keeps state between calls.
 */
#include "platform/net/Protocol.h"

namespace platform::proto {

namespace {
// The code point of a UTF-8 sequence at text[i] and its length; 0 for an invalid
// sequence (overlong, surrogate, past U+10FFFF or cut short).
size_t decodeUtf8(const std::string& text, size_t i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    // Subtracting from the size keeps the reads below inside the string; it cannot wrap because i
    // is below the size.
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80, so a NUL cannot slip in
    // under a second spelling.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool isControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Embeddings and overrides, then isolates, then the invisible direction marks U+200E, U+200F and
// U+061C.
bool isBidiControl(uint32_t cp) {
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F ||
           cp == 0x061C;
}

// Includes the zero-width U+200B and U+FEFF, so a name made only of invisible characters counts as
// blank. Tabs and newlines are absent because validText rejects them as controls first.
bool isSpace(uint32_t cp) {
    return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}
} // namespace

// The limit counts bytes, not characters: 32 bytes hold only ten 3-byte characters. One visible
// character is enough to clear the blank flag.
bool validText(const std::string& text, size_t maxLength) {
    if (text.empty() || text.size() > maxLength) return false;
    bool blank = true;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t length = decodeUtf8(text, i, cp);
        if (length == 0 || isControl(cp) || isBidiControl(cp)) return false;
        blank = blank && isSpace(cp);
        i += length;
    }
    return !blank;
}

std::string printable(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Always two hex digits, so an escape has a fixed width and 0x1B becomes \x1b.
    auto escapeByte = [&](unsigned char b) {
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    };
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t length = decodeUtf8(text, i, cp);
        if (length == 0) {
            escapeByte(static_cast<unsigned char>(text[i]));
            // Skips only the bad byte, so decoding resumes at the next one and a valid character
            // after it survives.
            ++i;
            continue;
        }
        // Doubling keeps the output unambiguous: a typed backslash followed by n differs from an
        // escaped newline.
        if (cp == '\\') {
            out += "\\\\";
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (isControl(cp) || isBidiControl(cp)) {
            // Escapes the encoded bytes, not the code point: U+202E comes out as \xe2\x80\xae.
            for (size_t k = 0; k < length; ++k) escapeByte(static_cast<unsigned char>(text[i + k]));
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

const char* toString(MsgType type) {
    // LastClient and LastServer share values with MarketQuery and MarketPending, so cases for them
    // would be duplicates. Without a default, compilers can warn about a type added but not named
    // here; a byte outside the enum falls through to the last return.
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
    case MsgType::MarketIdentify: return "MarketIdentify";
    case MsgType::MarketList: return "MarketList";
    case MsgType::MarketClose: return "MarketClose";
    case MsgType::MarketBuy: return "MarketBuy";
    case MsgType::MarketConfirm: return "MarketConfirm";
    case MsgType::MarketAbort: return "MarketAbort";
    case MsgType::MarketQuery: return "MarketQuery";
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
    case MsgType::MarketListed: return "MarketListed";
    case MsgType::MarketClosed: return "MarketClosed";
    case MsgType::MarketHalf: return "MarketHalf";
    case MsgType::MarketRefused: return "MarketRefused";
    case MsgType::MarketPending: return "MarketPending";
    }
    return "Unknown";
}

// Fills pages greedily in the given order. With, say, an 8-byte header and 40-byte entries, a page
// takes 204 rooms (8168 bytes), since one more would make 8208, over the 8192 limit.
std::vector<std::vector<uint8_t>> encodeRoomListPages(const std::vector<RoomEntry>& rooms) {
    std::vector<std::vector<uint8_t>> pages;
    RoomList page;
    page.full = true;
    page.more = true;
    // The header with a count of the widest encoding, so a page never outgrows its measure.
    const size_t header = measure(page) + 1;
    size_t pageBytes = header;
    for (const RoomEntry& room : rooms) {
        // measure counts a type byte, which an entry inside a list does not have.
        const size_t entryBytes = measure(room) - 1;
        // The test for a non-empty page prevents sending a page with no rooms ahead of the first
        // entry. A page is closed only when another room is waiting, so its `more` flag is true.
        if (!page.rooms.empty() && (page.rooms.size() == kMaxListedRooms || pageBytes + entryBytes > kMaxPacketBytes)) {
            pages.push_back(encode(MsgType::RoomList, page));
            page.rooms.clear();
            pageBytes = header;
        }
        page.rooms.push_back(room);
        pageBytes += entryBytes;
    }
    // The remaining page is sent even when there were no rooms, so the receiver still learns that
    // the list is complete.
    page.more = false;
    pages.push_back(encode(MsgType::RoomList, page));
    return pages;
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
