// The room server's referee for car sales: who may list, relist, close and
// buy, and that decided trades neither create nor destroy coins or cars.

#include "platform/net/MarketArbiter.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using platform::MarketArbiter;
using platform::MarketResult;

namespace {

constexpr int kSeller = 1, kBuyer = 2, kOther = 3;

TEST(MarketArbiterTest, OnlyTheSellerListsAndClosesAndABuyIsLockedToWhatTheBuyerSaw) {
    MarketArbiter market;
    uint32_t v1 = 0, v2 = 0;
    EXPECT_EQ(market.list(kSeller, "Coupe", -5, &v1), MarketResult::BadListing);
    EXPECT_EQ(market.list(kSeller, "Bad\nname", 10, &v1), MarketResult::BadListing);
    ASSERT_EQ(market.list(kSeller, "Coupe", 100, &v1), MarketResult::Ok);
    ASSERT_EQ(market.list(kSeller, "Coupe", 900, &v2), MarketResult::Ok);
    EXPECT_NE(v1, v2) << "a relist must not keep the version the buyer saw";

    uint64_t trade = 0;
    const struct {
        const char* name;
        MarketResult got, expected;
    } steps[] = {
        {"a stranger closes", market.close(kOther, "Coupe"), MarketResult::NoListing},
        {"buy at the old price and version", market.buy(kBuyer, kSeller, "Coupe", v1, 100, true), MarketResult::Stale},
        {"buy at the new version, old price", market.buy(kBuyer, kSeller, "Coupe", v2, 100, true), MarketResult::Stale},
        {"seller buys its own car", market.buy(kSeller, kSeller, "Coupe", v2, 900, true), MarketResult::OwnListing},
        {"seller away", market.buy(kBuyer, kSeller, "Coupe", v2, 900, false), MarketResult::SellerAbsent},
        {"buy", market.buy(kBuyer, kSeller, "Coupe", v2, 900, true, &trade), MarketResult::Ok},
        {"second buyer at once", market.buy(kOther, kSeller, "Coupe", v2, 900, true), MarketResult::Locked},
        {"cancel during the buy", market.close(kSeller, "Coupe"), MarketResult::Locked},
        {"relist during the buy", market.list(kSeller, "Coupe", 1, nullptr), MarketResult::Locked},
        {"a stranger confirms", market.confirm(kOther, trade), MarketResult::UnknownTrade},
    };
    for (const auto& s : steps) EXPECT_EQ(s.got, s.expected) << s.name << ": " << platform::toString(s.got);

    market.leave(kSeller);
    ASSERT_NE(market.trade(trade), nullptr) << "a decided trade outlives the seller's departure";
    EXPECT_EQ(market.confirm(kBuyer, trade), MarketResult::Ok);
    EXPECT_EQ(market.confirm(kBuyer, trade), MarketResult::Ok);
    EXPECT_NE(market.find(kSeller, "Coupe"), nullptr) << "one side's confirmations alone close nothing";
    EXPECT_EQ(market.confirm(kSeller, trade), MarketResult::Ok);
    EXPECT_EQ(market.find(kSeller, "Coupe"), nullptr);
    EXPECT_EQ(market.trade(trade), nullptr);
}

TEST(MarketArbiterTest, TheSellersHalfWaitsForTheBuyersAndAnAbortFreesTheListing) {
    MarketArbiter market;
    uint32_t version = 0;
    uint64_t trade = 0;
    ASSERT_EQ(market.list(kSeller, "Coupe", 300, &version), MarketResult::Ok);
    ASSERT_EQ(market.buy(kBuyer, kSeller, "Coupe", version, 300, true, &trade), MarketResult::Ok);
    EXPECT_NE(trade, 0u);
    EXPECT_EQ(market.confirm(kSeller, trade), MarketResult::NotDue) << "the seller is paid only after the buyer paid";
    EXPECT_EQ(market.abort(kSeller, trade), MarketResult::UnknownTrade) << "only the buyer may undo its buy";
    EXPECT_EQ(market.tradesOf(kSeller).size(), 1u);
    ASSERT_EQ(market.abort(kBuyer, trade), MarketResult::Ok);
    EXPECT_EQ(market.trade(trade), nullptr);
    EXPECT_TRUE(market.tradesOf(kBuyer).empty());
    uint64_t again = 0;
    ASSERT_EQ(market.buy(kOther, kSeller, "Coupe", version, 300, true, &again), MarketResult::Ok)
        << "an aborted buy leaves the listing for the next buyer";
    ASSERT_EQ(market.confirm(kOther, again), MarketResult::Ok);
    EXPECT_EQ(market.abort(kOther, again), MarketResult::NotDue) << "a buyer that paid cannot undo the trade";
    EXPECT_EQ(market.confirm(kSeller, again), MarketResult::Ok);
    EXPECT_TRUE(market.tradesOf(kSeller).empty());

    // A trade kept by an earlier run comes back with its listing locked.
    MarketArbiter restarted;
    platform::MarketTrade kept;
    kept.id = 77;
    kept.buyer = kBuyer;
    kept.seller = kSeller;
    kept.car = "Coupe";
    kept.price = 300;
    kept.buyerApplied = true;
    restarted.restore(kept);
    EXPECT_EQ(restarted.list(kSeller, "Coupe", 10), MarketResult::Locked);
    EXPECT_EQ(restarted.confirm(kSeller, 77), MarketResult::Ok);
    EXPECT_EQ(restarted.find(kSeller, "Coupe"), nullptr);
}

// Each player's own store: coins, whether it owns the car, and the trades
// whose half it has applied (written with the half in one flush).
struct Store {
    int coins = 0;
    bool owns = false;
    std::set<uint64_t> applied;
};

// Random interleavings of list, relist, close, buy by two buyers at once,
// leave and come back, and a crash between the decision and a half being
// applied. The refereed trade conserves coins and owners in every run; the
// unrefereed flow (every buyer pays and takes the car, the seller is paid by
// a call that reaches it only while it is there and still listing) loses.
TEST(MarketArbiterTest, RandomInterleavingsConserveCoinsAndCarsOnlyWhenRefereed) {
    constexpr int kRuns = 10000, kSteps = 24;
    std::mt19937 rng(12345);
    int refereedLosses = 0, directLosses = 0;
    for (int run = 0; run < kRuns; ++run) {
        MarketArbiter market;
        std::map<int, Store> stores = {{kSeller, {500, true, {}}}, {kBuyer, {2000, false, {}}}, {kOther, {2000, false, {}}}};
        std::map<int, Store> direct = stores;
        const int totalCoins = 4500;
        bool sellerPresent = true, directListed = false;
        int directPrice = 0;
        uint32_t seenVersion = 0;
        int seenPrice = 0;
        std::vector<uint64_t> pending;
        auto owner = [&](std::map<int, Store>& s) { return s[kSeller].owns ? kSeller : s[kBuyer].owns ? kBuyer : s[kOther].owns ? kOther : 0; };
        auto applyHalf = [&](int actor, uint64_t id) {
            const platform::MarketTrade* t = market.trade(id);
            if (!t || (actor == t->seller && !t->buyerApplied)) return; // the seller's half comes second
            if (!stores[actor].applied.insert(id).second) return;
            Store& s = stores[actor];
            if (actor == t->buyer) s.coins -= t->price, s.owns = true;
            else s.coins += t->price, s.owns = false;
            market.confirm(actor, id);
        };
        for (int step = 0; step < kSteps; ++step) {
            const int op = static_cast<int>(rng() % 7);
            const int price = static_cast<int>(rng() % 1500);
            const int who = owner(stores);
            if (op == 0 && who && sellerPresent) { // the car's owner lists or relists it
                if (market.list(who, "Coupe", price, &seenVersion) == MarketResult::Ok) seenPrice = price;
                if (!directListed || rng() % 2) directListed = true, directPrice = price;
            } else if (op == 1 && who) {
                market.close(who, "Coupe");
                directListed = false;
            } else if (op == 2 || op == 3) { // two buyers press at once
                const int directSeller = owner(direct);
                bool sellerStillListing = directListed;
                for (int buyer : {kBuyer, kOther}) {
                    if (buyer == who) continue;
                    uint64_t id = 0;
                    if (stores[buyer].coins >= seenPrice &&
                        market.buy(buyer, who, "Coupe", seenVersion, seenPrice, sellerPresent, &id) == MarketResult::Ok)
                        pending.push_back(id);
                    // Both buyers saw the listing; each pays and takes the car, and the
                    // seller takes only a payment that arrives while it is there and listing.
                    if (directListed && buyer != directSeller && direct[buyer].coins >= directPrice) {
                        direct[buyer].coins -= directPrice;
                        direct[buyer].owns = true;
                        if (sellerPresent && sellerStillListing) {
                            direct[directSeller].coins += directPrice;
                            direct[directSeller].owns = false;
                            sellerStillListing = false;
                        }
                    }
                }
                directListed = false;
            } else if (op == 4) { // the seller leaves (or comes back)
                sellerPresent = !sellerPresent;
                if (!sellerPresent) market.leave(who), directListed = false;
            } else if (op == 5 && !pending.empty()) { // one party applies its half; the other may have crashed
                const uint64_t id = pending[rng() % pending.size()];
                if (const platform::MarketTrade* t = market.trade(id)) applyHalf(rng() % 2 ? t->buyer : t->seller, id);
            }
        }
        // Everyone reconnects: halves left undone are completed, none applied twice.
        for (uint64_t id : pending)
            if (const platform::MarketTrade* t = market.trade(id)) {
                const int buyer = t->buyer, seller = t->seller;
                applyHalf(buyer, id);
                applyHalf(seller, id);
                applyHalf(buyer, id);
            }
        auto lost = [&](std::map<int, Store>& s) {
            int coins = 0, owners = 0;
            for (auto& [actor, st] : s) coins += st.coins, owners += st.owns ? 1 : 0;
            return coins != totalCoins || owners != 1;
        };
        refereedLosses += lost(stores) ? 1 : 0;
        directLosses += lost(direct) ? 1 : 0;
    }
    std::printf("market: %d interleavings, refereed runs losing coins or cars %d, unrefereed %d\n", kRuns,
                refereedLosses, directLosses);
    EXPECT_EQ(refereedLosses, 0);
    EXPECT_GT(directLosses, 0);
}

} // namespace
