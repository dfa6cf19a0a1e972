// The room server's car market over loopback: listings, buys and halves as
// clients see them, and everything a sender may not do.

#include "NetTestSupport.h"

#include "platform/net/MarketClient.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace platform;
using testing_support::NetTest;

// One client of the room together with the market events it received, each kind in order of
// arrival. The handlers capture this, so a Trader has to stay at one address while its market is
// subscribed; the fixture therefore keeps each one behind its own pointer.
struct Trader {
    RoomClient* client = nullptr;
    std::optional<MarketClient> market;
    std::vector<proto::MarketHalf> halves;
    std::vector<proto::MarketRefused> refusals;
    std::vector<proto::MarketClosed> closings;
    // Below zero means that no answer has come yet, because 0 is a valid answer.
    int pending = -1;
    int car = 0; // its view

    void attach(RoomClient& c, const std::string& token) {
        client = &c;
        market.emplace(c, token);
        market->half.subscribe([this](const proto::MarketHalf& h) { halves.push_back(h); });
        market->refused.subscribe([this](const proto::MarketRefused& r) { refusals.push_back(r); });
        market->closed.subscribe([this](const proto::MarketClosed& m) { closings.push_back(m); });
        market->pending.subscribe([this](int n) { pending = n; });
    }
};

class NetMarketTest : public NetTest {
protected:
    void TearDown() override {
        traders.clear(); // before the clients they listen to
        NetTest::TearDown();
    }
    // Subscribes before the client connects, so a half the server sends right after the connect is
    // already recorded. The reference stays valid when more traders are added: the vector grows by
    // moving pointers, not the traders themselves.
    Trader& trader(const std::string& name, const std::string& token) {
        traders.push_back(std::make_unique<Trader>());
        traders.back()->attach(addClient(name), token);
        return *traders.back();
    }
    // A failed ASSERT here leaves this helper and not the calling test; the failure is still
    // recorded. The wait is for the client's own view: instantiate hands out the id before the
    // view can be found.
    void enterWithCar(Trader& t, const std::string& room) {
        ASSERT_TRUE(enter(*t.client, room));
        t.car = t.client->instantiate("Car", {}, Quat::identity());
        ASSERT_TRUE(pumpUntil([&] { return t.client->findView(t.car) != nullptr; }));
    }
    // Returns -1 when no answer comes in time, so a test that expects 0 cannot pass on silence.
    // Called right after a confirm or an abort, it expects a count that already includes it.
    int pendingOf(Trader& t) {
        t.pending = -1;
        t.market->query();
        pumpUntil([&] { return t.pending >= 0; });
        return t.pending;
    }
    std::vector<std::unique_ptr<Trader>> traders;
};

// The token is the market identity, not the nickname or the connection: a later client with
// kBuyerToken is owed what the first one left unconfirmed.
const std::string kSellerToken(32, 'a'), kBuyerToken(32, 'b'), kOtherToken(32, 'c');

TEST_F(NetMarketTest, ABuyIsRefereedAndEachHalfComesOnceItIsDue) {
    Trader& seller = trader("Seller", kSellerToken);
    Trader& buyer = trader("Buyer", kBuyerToken);
    Trader& other = trader("Other", kOtherToken);
    for (Trader* t : {&seller, &buyer, &other}) enterWithCar(*t, "market");

    // A listing on someone else's car is not the sender's to make.
    seller.market->list(buyer.car, "Coupe", 100, "{}");
    // This listing and the forged one share car name and price, so it is the view id checked below
    // that tells which of them came through.
    ASSERT_TRUE(seller.market->list(seller.car, "Coupe", 100, "{\"price\":100}"));
    ASSERT_TRUE(pumpUntil([&] { return buyer.market->listings().size() == 1 && other.market->listings().size() == 1; }));
    // A copy, because the client's own list changes with the relist while the stale buy below
    // still needs the old version.
    const proto::MarketListed first = buyer.market->listings().begin()->second;
    EXPECT_EQ(first.viewId, seller.car) << "the forged listing on the buyer's car came through";
    EXPECT_EQ(first.seller, seller.client->localActor());

    // A relist moves the version: a buy of what was seen before is stale.
    ASSERT_TRUE(seller.market->list(seller.car, "Coupe", 250, "{\"price\":250}"));
    ASSERT_TRUE(pumpUntil([&] { return buyer.market->listings().begin()->second.price == 250; }));
    const proto::MarketListed seen = buyer.market->listings().begin()->second;
    buyer.market->buy(first.seller, "Coupe", first.version, 100);
    ASSERT_TRUE(pumpUntil([&] { return !buyer.refusals.empty(); }));
    EXPECT_EQ(buyer.refusals.back().reason, "Stale");

    // Two buyers at once: one trade, the other refused.
    buyer.market->buy(seen.seller, "Coupe", seen.version, seen.price);
    // Both buys carry the current version and price, so neither is stale; what decides is that the
    // buyer's is sent first and locks the listing.
    other.market->buy(seen.seller, "Coupe", seen.version, seen.price);
    ASSERT_TRUE(pumpUntil([&] { return buyer.halves.size() == 1 && !other.refusals.empty(); }));
    EXPECT_EQ(other.refusals.back().reason, "Locked");
    EXPECT_TRUE(other.halves.empty());
    const proto::MarketHalf bought = buyer.halves.back();
    EXPECT_TRUE(bought.buyer);
    EXPECT_EQ(bought.price, 250);
    EXPECT_EQ(bought.listing, "{\"price\":250}");
    EXPECT_EQ(bought.counterpart, "Seller");

    // Nobody else may settle or undo the buyer's trade; the seller is not paid before the buyer paid.
    seller.market->confirm(bought.trade);
    other.market->abort(bought.trade);
    // The other trader already holds its "Locked" refusal, so its second one answers the abort,
    // while the seller's first one answers the confirm.
    ASSERT_TRUE(pumpUntil([&] { return !seller.refusals.empty() && other.refusals.size() == 2; }));
    EXPECT_EQ(seller.refusals.back().reason, "NotDue");
    EXPECT_EQ(other.refusals.back().reason, "UnknownTrade");
    EXPECT_TRUE(seller.halves.empty());
    seller.market->close("Coupe", "cancelled");
    ASSERT_TRUE(pumpUntil([&] { return seller.refusals.size() == 2; }));
    EXPECT_EQ(seller.refusals.back().reason, "Locked") << "a cancel during a buy";

    // The buyer applied its half: the room hears "sold", the seller gets its half.
    buyer.market->confirm(bought.trade);
    ASSERT_TRUE(pumpUntil([&] { return seller.halves.size() == 1 && !other.closings.empty(); }));
    EXPECT_FALSE(seller.halves.back().buyer);
    EXPECT_EQ(seller.halves.back().trade, bought.trade);
    EXPECT_EQ(other.closings.back().reason, "sold");
    EXPECT_EQ(other.closings.back().buyerId, buyer.client->localActor());
    EXPECT_EQ(other.closings.back().buyerName, "Buyer");
    EXPECT_TRUE(other.market->listings().empty());
    EXPECT_EQ(pendingOf(seller), 1);
    seller.market->confirm(bought.trade);
    // Confirming twice must do no harm: the count ends at 0 and does not drop below it.
    seller.market->confirm(bought.trade);
    EXPECT_EQ(pendingOf(seller), 0);
    EXPECT_EQ(pendingOf(buyer), 0);
    EXPECT_EQ(buyer.halves.size(), 1u) << "a confirmed half is never sent again";
}

TEST_F(NetMarketTest, AnUnconfirmedHalfComesBackToItsIdentityOnTheNextConnectionOnly) {
    Trader& seller = trader("Seller", kSellerToken);
    Trader& buyer = trader("Buyer", kBuyerToken);
    for (Trader* t : {&seller, &buyer}) enterWithCar(*t, "market");
    // A price of 0 is a valid listing and goes through the same two halves.
    ASSERT_TRUE(seller.market->list(seller.car, "Coupe", 0, "{\"price\":0}"));
    ASSERT_TRUE(pumpUntil([&] { return !buyer.market->listings().empty(); }));
    const proto::MarketListed seen = buyer.market->listings().begin()->second;
    buyer.market->buy(seen.seller, seen.car, seen.version, seen.price);
    ASSERT_TRUE(pumpUntil([&] { return buyer.halves.size() == 1; }));
    const uint64_t trade = buyer.halves.back().trade;

    // The buyer goes away before confirming; a stranger and the seller ask in vain.
    buyer.client->disconnect();
    Trader& stranger = trader("Stranger", kOtherToken);
    ASSERT_TRUE(connect(*stranger.client));
    EXPECT_EQ(pendingOf(stranger), 0);
    // A half that must not come cannot be waited for, so the test gives a wrong one time to
    // arrive.
    pumpFor(0.2);
    EXPECT_TRUE(stranger.halves.empty());
    EXPECT_TRUE(seller.halves.empty()) << "the seller was paid by a buyer that never paid";

    Trader& back = trader("Buyer", kBuyerToken);
    // Connecting is enough: the half comes without entering a room and without a query, with the
    // trade id it had before.
    ASSERT_TRUE(connect(*back.client));
    ASSERT_TRUE(pumpUntil([&] { return back.halves.size() == 1; }));
    EXPECT_EQ(back.halves.back().trade, trade);
    EXPECT_TRUE(back.halves.back().buyer);
    back.market->confirm(trade);
    ASSERT_TRUE(pumpUntil([&] { return seller.halves.size() == 1; })) << "the seller is paid when the buyer pays";

    // A buyer that cannot pay undoes its buy before anything moved: the listing is on offer again.
    seller.market->confirm(trade);
    ASSERT_TRUE(seller.market->list(seller.car, "Pickup", 5, "{\"price\":5}"));
    // The client enters only after the listing was made, so it can know of it only from what the
    // room tells a joiner.
    ASSERT_TRUE(enter(*back.client, "market"));
    ASSERT_TRUE(pumpUntil([&] { return !back.market->listings().empty(); })) << "a late joiner sees the listing";
    const proto::MarketListed pickup = back.market->listings().begin()->second;
    back.market->buy(pickup.seller, pickup.car, pickup.version, pickup.price);
    ASSERT_TRUE(pumpUntil([&] { return back.halves.size() == 2; }));
    back.market->abort(back.halves.back().trade);
    EXPECT_EQ(pendingOf(back), 0);
    // Same version as in the aborted buy: an abort offers the listing again without a new version,
    // or this buy would be refused as stale.
    back.market->buy(pickup.seller, pickup.car, pickup.version, pickup.price);
    ASSERT_TRUE(pumpUntil([&] { return back.halves.size() == 3; }));
    // halves[1] is the aborted trade, halves[0] the one from the first connection. With a new id,
    // a late confirm or abort of the old trade cannot hit the new one.
    EXPECT_NE(back.halves.back().trade, back.halves[1].trade);
}

TEST_F(NetMarketTest, MarketMessagesBeforeTheIdentityOrWithAForgedOneAreDropped) {
    Trader& host = trader("Host", kSellerToken);
    ASSERT_TRUE(enter(*host.client, "market"));
    testing_support::ForgingClient forger(server->port());
    proto::RoomJoined joined;
    ASSERT_TRUE(forger.joinRoom(*this, "market", joined));
    forger.send(proto::MsgType::MarketQuery, proto::Empty{});
    forger.send(proto::MsgType::MarketIdentify, proto::MarketIdentify{"NOT-A-TOKEN"});
    // The refused token must leave the sender without an identity, so this query fails like the
    // first one, which makes two equal log lines.
    forger.send(proto::MsgType::MarketQuery, proto::Empty{});
    // The forger is no client of the fixture, so it is serviced inside the condition. The result
    // is not checked here; the exact counts below report a timeout too.
    pumpUntil([&] {
        forger.service();
        return serverLogLines("MarketQuery before the market identity") >= 2;
    });
    EXPECT_EQ(serverLogLines("MarketQuery before the market identity"), 2u);
    EXPECT_EQ(serverLogLines("MarketIdentify with a token that is no token"), 1u);
    EXPECT_FALSE(forger.has(proto::MsgType::MarketPending));
}

} // namespace
