// The room server's car market: identities, listings, refereed trades and
// the journal that keeps unfinished trades across a restart.

#include "RoomServer.h"

#include "platform/base/Log.h"
#include "platform/store/KeyValueStore.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace roomserver {

namespace Log = platform::Log;
using platform::MarketResult;
using platform::MarketTrade;
using proto::MsgType;

namespace {
constexpr const char* kTradesKey = "trades";        // the unfinished trades' numbers, space separated
constexpr const char* kNextPartyKey = "nextParty";

// The number is written as 16 hex digits, so id 26 gives "trade.000000000000001a". The prefix is
// six characters long, and journalTrade and journalForget cut it off with substr(6) to get the
// form kept in the list of trades.
std::string tradeKey(uint64_t id) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "trade.%016" PRIx64, id);
    return buffer;
}

// The car name also has a line of its own in a journal record, where a line break in it would
// shift every field after it.
bool validCar(const std::string& car) { return proto::validText(car, proto::kMaxCarNameLength); }
} // namespace

// Decodes a message and passes it to its handler. A malformed or premature message is dropped here
// and still returns true, since nothing is left for the caller to do with it.
bool RoomServer::handleMarket(Session& s, MsgType type, const uint8_t* data, size_t size) {
    auto decoded = [&](auto& m) {
        if (proto::decode(data, size, m)) return true;
        drop(s, type, "malformed");
        return false;
    };
    // Party 0 means not identified. The handlers below use s.party as a key for listings and
    // trades, so they rely on this check.
    if (type != MsgType::MarketIdentify && s.party == 0) {
        drop(s, type, "before the market identity");
        return true;
    }
    switch (type) {
    case MsgType::MarketIdentify: {
        proto::MarketIdentify m;
        if (decoded(m)) marketIdentify(s, m);
        return true;
    }
    case MsgType::MarketList: {
        proto::MarketList m;
        if (decoded(m)) marketList(s, m);
        return true;
    }
    case MsgType::MarketClose: {
        proto::MarketClose m;
        if (decoded(m)) marketClose(s, m);
        return true;
    }
    case MsgType::MarketBuy: {
        proto::MarketBuy m;
        if (decoded(m)) marketBuy(s, m);
        return true;
    }
    case MsgType::MarketConfirm:
    case MsgType::MarketAbort: {
        proto::MarketTradeRef m;
        if (!decoded(m)) return true;
        if (type == MsgType::MarketConfirm) marketConfirm(s, m.trade);
        else marketAbort(s, m.trade);
        return true;
    }
    case MsgType::MarketQuery: {
        // A query has nothing to decode, so its length is the whole check.
        if (size != 1) {
            drop(s, type, "malformed");
            return true;
        }
        // Counts what tradesOf returns without the filter of sendDueHalves, so the number can be
        // higher than the halves this player still has to apply.
        sendBytes(s, proto::encode(MsgType::MarketPending, proto::MarketPending{static_cast<int32_t>(m_market.tradesOf(s.party).size())}), proto::kReliable, true);
        return true;
    }
    default: drop(s, type, "is not a market message"); return false;
    }
}

// Binds the connection to the party of its token, looked up in memory, then in the journal, and
// created if both lack it. It ends by sending again the halves the party still owes a confirmation
// for.
void RoomServer::marketIdentify(Session& s, const proto::MarketIdentify& m) {
    if (!proto::validMarketToken(m.token)) return drop(s, MsgType::MarketIdentify, "with a token that is no token");
    auto known = m_parties.find(m.token);
    int party = known == m_parties.end() ? 0 : known->second;
    if (party == 0 && m_journal) party = m_journal->getInt("party." + m.token, 0);
    // Stands before a new number is handed out: an unknown second token gives party 0 here,
    // differs from s.party and is refused without using up a number. Repeating the same token
    // passes and only sends the due halves again.
    if (s.party != 0 && s.party != party)
        return drop(s, MsgType::MarketIdentify, "a second identity on one connection");
    if (party == 0) {
        party = m_nextParty++;
        if (m_journal) {
            // The token's number and the raised counter are flushed together, before the party is
            // used. With m_nextParty at 7 the token gets 7 and 8 is stored, so a restarted server
            // does not give 7 to another player.
            m_journal->setInt("party." + m.token, party);
            m_journal->setInt(kNextPartyKey, m_nextParty);
            journalFlush();
        }
    }
    m_parties[m.token] = party;
    // The same player on a new connection (the old one crashed and has not timed out yet).
    auto bound = m_partySessions.find(party);
    if (bound != m_partySessions.end() && bound->second != &s) {
        Session& old = *bound->second;
        // Must run while old.party is still set, because marketLeave returns at once for party 0.
        // Clearing it afterwards keeps the old connection's later departure from closing listings
        // made on the new one.
        if (old.room) marketLeave(old, *old.room);
        old.party = 0;
    }
    s.party = party;
    m_partySessions[party] = &s;
    sendDueHalves(s);
}

// The buyer's half comes first. While buyerApplied is false only the buyer is sent anything; once
// it is true the seller is sent its half until sellerApplied is true too.
void RoomServer::sendDueHalves(Session& s) {
    for (const MarketTrade* t : m_market.tradesOf(s.party)) {
        if (t->buyer == s.party && !t->buyerApplied) sendHalf(s, *t, true);
        else if (t->seller == s.party && t->buyerApplied && !t->sellerApplied) sendHalf(s, *t, false);
    }
}

void RoomServer::sendHalf(Session& s, const MarketTrade& t, bool buyer) {
    // The entry is made by marketBuy or openJournal. It has to exist by now, since the index
    // operator would otherwise add an empty one and the half would go out without names or
    // listing.
    const TradeInfo& info = m_tradeInfo[t.id];
    proto::MarketHalf half;
    half.trade = t.id;
    half.buyer = buyer;
    half.car = t.car;
    half.price = t.price;
    half.counterpart = buyer ? info.sellerName : info.buyerName;
    half.listing = info.listing;
    sendBytes(s, proto::encode(MsgType::MarketHalf, half), proto::kReliable, true);
}

void RoomServer::marketRefuse(Session& s, MsgType operation, const std::string& car, MarketResult result) {
    proto::MarketRefused refused;
    refused.operation = operation;
    refused.car = car;
    refused.reason = platform::toString(result);
    sendBytes(s, proto::encode(MsgType::MarketRefused, refused), proto::kReliable, true);
}

void RoomServer::marketList(Session& s, const proto::MarketList& m) {
    Room* room = s.room;
    if (!room) return drop(s, MsgType::MarketList, "not in a room");
    auto view = room->viewOwner.find(m.viewId);
    // Actor numbers hold only within a room, so the view is looked up in the seller's current room
    // and its owner compared with the seller's actor there.
    if (view == room->viewOwner.end() || view->second != s.actor)
        return drop(s, MsgType::MarketList, "on view " + std::to_string(m.viewId) + " it does not own");
    if (!validCar(m.car)) return drop(s, MsgType::MarketList, "of a car without a name");
    if (m.listing.empty()) return drop(s, MsgType::MarketList, "without the listing");
    uint32_t version = 0;
    // The arbiter gets only the car and the price and returns a version. Buyers send that version
    // and price back in marketBuy, where the arbiter is given both to judge the purchase.
    const MarketResult result = m_market.list(s.party, m.car, m.price, &version);
    if (result != MarketResult::Ok) return marketRefuse(s, MsgType::MarketList, m.car, result);
    // View and listing text are kept beside the arbiter under the same (party, car) key; listing
    // the car again replaces them.
    m_listingInfo[{s.party, m.car}] = ListingInfo{m.viewId, m.listing};
    proto::MarketListed listed;
    listed.seller = s.actor;
    listed.viewId = m.viewId;
    listed.car = m.car;
    listed.price = m.price;
    listed.version = version;
    listed.listing = m.listing;
    // Nobody is excepted, so the seller receives its own listing with the version too.
    broadcast(*room, proto::encode(MsgType::MarketListed, listed), proto::kReliable, true);
}

// Handles only the room's side: it forgets the view and text and tells the players. The arbiter's
// own listing is the caller's business. A listing without an entry here is passed over silently,
// so a second close sends nothing.
void RoomServer::closeListing(Room& room, int sellerActor, int party, const std::string& car,
                              const std::string& reason, const std::string& buyerName, int buyerId) {
    auto info = m_listingInfo.find({party, car});
    if (info == m_listingInfo.end()) return;
    proto::MarketClosed closed;
    closed.seller = sellerActor;
    closed.viewId = info->second.viewId;
    closed.car = car;
    closed.reason = reason;
    closed.buyerName = buyerName;
    closed.buyerId = buyerId;
    // The view id has been copied by now. Callers must not be iterating m_listingInfo, which is
    // why marketLeave and marketViewGone gather the car names first.
    m_listingInfo.erase(info);
    broadcast(room, proto::encode(MsgType::MarketClosed, closed), proto::kReliable, true);
}

void RoomServer::marketClose(Session& s, const proto::MarketClose& m) {
    if (!s.room) return drop(s, MsgType::MarketClose, "not in a room");
    // A client may give only these two reasons; "sold" is announced by marketConfirm once the
    // buyer's half is confirmed.
    if (m.reason != "" && m.reason != "cancelled") return drop(s, MsgType::MarketClose, "with reason " + m.reason);
    const MarketResult result = m_market.close(s.party, m.car);
    if (result != MarketResult::Ok) return marketRefuse(s, MsgType::MarketClose, m.car, result);
    closeListing(*s.room, s.actor, s.party, m.car, m.reason);
}

void RoomServer::marketBuy(Session& s, const proto::MarketBuy& m) {
    Room* room = s.room;
    if (!room) return drop(s, MsgType::MarketBuy, "not in a room");
    // The seller is looked up by actor in the buyer's own room. A player who is not there and one
    // without a market identity both give party 0 and the same refusal.
    auto seller = room->players.find(m.seller);
    const int sellerParty = seller == room->players.end() ? 0 : seller->second->party;
    if (sellerParty == 0) return marketRefuse(s, MsgType::MarketBuy, m.car, MarketResult::SellerAbsent);
    // The count comes first because the index operator would add a null session for an unbound
    // party. The comparison makes sure the party is bound to this very connection.
    const bool sellerPresent = m_partySessions.count(sellerParty) && m_partySessions[sellerParty] == seller->second;
    uint64_t id = 0;
    const MarketResult result = m_market.buy(s.party, sellerParty, m.car, m.version, m.price, sellerPresent, &id);
    if (result != MarketResult::Ok) return marketRefuse(s, MsgType::MarketBuy, m.car, result);
    auto info = m_listingInfo.find({sellerParty, m.car});
    // Names and listing are copied into the trade, as either player may be gone and the listing
    // closed by the time a half is sent again. It must precede journalTrade, which writes them
    // from here.
    m_tradeInfo[id] = TradeInfo{info == m_listingInfo.end() ? "" : info->second.listing, s.nickname,
                                seller->second->nickname};
    // Kept before anyone hears of it: a half sent is a half the journal can send again.
    journalTrade(*m_market.trade(id));
    journalFlush();
    // Only the buyer hears now; the seller's half follows from marketConfirm after the buyer has
    // confirmed.
    sendHalf(s, *m_market.trade(id), true);
}

void RoomServer::marketConfirm(Session& s, uint64_t id) {
    const MarketTrade* t = m_market.trade(id);
    if (!t) return marketRefuse(s, MsgType::MarketConfirm, "", MarketResult::UnknownTrade);
    // Read before confirm, which can change the flag or end the trade; the copy below is taken for
    // the same reason, as t must not be used afterwards.
    const bool buyerHalf = t->buyer == s.party && !t->buyerApplied;
    const MarketTrade before = *t;
    const MarketResult result = m_market.confirm(s.party, id);
    if (result != MarketResult::Ok) return marketRefuse(s, MsgType::MarketConfirm, before.car, result);
    // After the first half the trade still exists and its record is rewritten with the new flag;
    // when the arbiter no longer has it, the record goes.
    if (const MarketTrade* now = m_market.trade(id)) journalTrade(*now);
    else journalForget(id);
    journalFlush();
    if (!m_market.trade(id)) {
        m_tradeInfo.erase(id);
        // If the arbiter still has a listing of this car, its view and text are in use and stay.
        if (!m_market.find(before.seller, before.car)) m_listingInfo.erase({before.seller, before.car});
    }
    if (!buyerHalf) return;
    // The buyer paid: the listing closes as sold for the seller's room, and the seller is paid.
    auto seller = m_partySessions.find(before.seller);
    // An absent seller loses nothing: the trade stays open, and sendDueHalves delivers the half
    // when the party identifies again.
    if (seller == m_partySessions.end()) return;
    Session& sellerSession = *seller->second;
    // The buyer's actor number is passed only when both share a room. Actor 3 of another room
    // would point at a different player here, so 0 is sent instead.
    if (sellerSession.room)
        closeListing(*sellerSession.room, sellerSession.actor, before.seller, before.car, "sold", s.nickname,
                     sellerSession.room == s.room ? s.actor : 0);
    if (const MarketTrade* now = m_market.trade(id)) sendHalf(sellerSession, *now, false);
}

void RoomServer::marketAbort(Session& s, uint64_t id) {
    const MarketTrade* t = m_market.trade(id);
    // Copied before the abort, after which the trade may no longer exist.
    const std::string car = t ? t->car : "";
    const MarketResult result = m_market.abort(s.party, id);
    if (result != MarketResult::Ok) return marketRefuse(s, MsgType::MarketAbort, car, result);
    Log::info("[roomserver] A buy of " + proto::printable(car) + " was undone by its buyer before paying");
    m_tradeInfo.erase(id);
    journalForget(id);
    journalFlush();
}

// Brings one player up to date with the offers of the others in the room. Price and version come
// from the arbiter, view and text from m_listingInfo, and a listing is sent only if both have it.
void RoomServer::sendListingsTo(Session& s, Room& room) {
    for (const auto& [actor, player] : room.players) {
        if (player == &s || player->party == 0) continue;
        for (const auto& [key, info] : m_listingInfo) {
            if (key.first != player->party) continue;
            const platform::MarketListing* listing = m_market.find(key.first, key.second);
            if (!listing || listing->trade != 0) continue; // a trade in flight is no longer on offer
            proto::MarketListed listed;
            listed.seller = actor;
            listed.viewId = info.viewId;
            listed.car = key.second;
            listed.price = listing->price;
            listed.version = listing->version;
            listed.listing = info.listing;
            sendBytes(s, proto::encode(MsgType::MarketListed, listed), proto::kReliable, true);
        }
    }
}

void RoomServer::marketLeave(Session& s, Room& room) {
    if (s.party == 0) return;
    std::vector<std::string> cars;
    for (const auto& [key, info] : m_listingInfo)
        if (key.first == s.party) cars.push_back(key.second);
    for (const std::string& car : cars) {
        const platform::MarketListing* listing = m_market.find(s.party, car);
        if (listing && listing->trade != 0) continue; // decided trades outlive the seller's stay
        closeListing(room, s.actor, s.party, car, "");
    }
    // Comes last, because the loop above still asks the arbiter which listings have a trade in
    // flight.
    m_market.leave(s.party);
}

void RoomServer::marketViewGone(Room& room, int viewId) {
    // The view's owner entry and the owner's place in the room must both still exist, so this has
    // to be called before either is removed.
    auto owner = room.viewOwner.find(viewId);
    if (owner == room.viewOwner.end()) return;
    auto player = room.players.find(owner->second);
    if (player == room.players.end() || player->second->party == 0) return;
    const int party = player->second->party;
    std::vector<std::string> cars;
    for (const auto& [key, info] : m_listingInfo)
        if (key.first == party && info.viewId == viewId) cars.push_back(key.second);
    // Players are told only when the arbiter agrees to close; otherwise the listing's entry stays
    // as it is.
    for (const std::string& car : cars)
        if (m_market.close(party, car) == MarketResult::Ok) closeListing(room, owner->second, party, car, "");
}

// ---- journal -------------------------------------------------------------------------------------

bool RoomServer::openJournal() {
    // Without a file m_journal stays null and the journal functions below do nothing.
    if (m_config.marketJournal.empty()) return true;
    m_journal = platform::KeyValueStore::openFile(m_config.marketJournal);
    if (!m_journal) {
        Log::error("[roomserver] Cannot open the market journal " + m_config.marketJournal);
        return false;
    }
    // Party 0 is reserved for players not identified, so numbering starts at 1 whatever the file
    // holds.
    m_nextParty = std::max(1, m_journal->getInt(kNextPartyKey, 1));
    std::istringstream ids(m_journal->getString(kTradesKey));
    std::string hex;
    while (ids >> hex) {
        const uint64_t id = std::strtoull(hex.c_str(), nullptr, 16);
        const std::string record = m_journal->getString(tradeKey(id));
        // "buyer seller price buyerApplied sellerApplied", then the car, the names and the listing, one a line.
        std::istringstream in(record);
        MarketTrade t;
        t.id = id;
        int buyerApplied = 0, sellerApplied = 0;
        TradeInfo info;
        std::string head;
        std::getline(in, head);
        std::istringstream fields(head);
        if (!(fields >> t.buyer >> t.seller >> t.price >> buyerApplied >> sellerApplied) ||
            !std::getline(in, t.car) || !std::getline(in, info.buyerName) || !std::getline(in, info.sellerName)) {
            Log::error("[roomserver] Market journal: trade " + hex + " is unreadable; it is kept in the file");
            continue;
        }
        // The listing is the last field because it may span several lines; this reads on past line
        // breaks.
        std::getline(in, info.listing, '\0');
        t.buyerApplied = buyerApplied != 0;
        t.sellerApplied = sellerApplied != 0;
        // Nothing is sent yet: the due halves go out when the parties identify.
        m_market.restore(t);
        m_tradeInfo[id] = info;
    }
    return true;
}

// Writes the whole record anew each time, from the trade and its m_tradeInfo entry. Nothing is
// flushed here; callers do that before they send a half.
void RoomServer::journalTrade(const MarketTrade& t) {
    if (!m_journal) return;
    const TradeInfo& info = m_tradeInfo[t.id];
    std::ostringstream record;
    record << t.buyer << ' ' << t.seller << ' ' << t.price << ' ' << (t.buyerApplied ? 1 : 0) << ' '
           << (t.sellerApplied ? 1 : 0) << '\n'
           << t.car << '\n'
           << info.buyerName << '\n'
           << info.sellerName << '\n'
           << info.listing;
    const std::string key = tradeKey(t.id);
    // Asked before the record is written, so a trade's number joins the list once, though the
    // record is written again after the buyer's confirmation.
    const bool known = m_journal->hasKey(key);
    m_journal->setString(key, record.str());
    if (!known) m_journal->setString(kTradesKey, m_journal->getString(kTradesKey) + " " + key.substr(6));
}

void RoomServer::journalForget(uint64_t id) {
    if (!m_journal) return;
    const std::string key = tradeKey(id);
    m_journal->deleteKey(key);
    // Rebuilds the list without this number; the others stay, including those of trades
    // openJournal could not read.
    std::istringstream ids(m_journal->getString(kTradesKey));
    std::string hex, rest;
    while (ids >> hex)
        if (hex != key.substr(6)) rest += " " + hex;
    m_journal->setString(kTradesKey, rest);
}

// A failed write is logged and the trade goes on in memory.
void RoomServer::journalFlush() {
    if (m_journal && !m_journal->flush())
        Log::error("[roomserver] The market journal could not be written; trades may not survive a restart");
}

} // namespace roomserver
