// The car market over loopback: real room clients (market_race_helper
// processes, each with its own store) and a real roomserver with its market
// journal, in random interleavings of list, relist, cancel, two buyers at
// once, leaving, reconnecting and SIGKILL of any player or of the server.
// Whatever happens, once everyone has reconnected the coins add up to what
// they were and every car has exactly one owner.

#include "platform/net/ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Copies of the programs may stand in for the build's (a long run beside a rebuild).
const char* helperExe() {
    const char* copy = std::getenv("DRIVEGAME_MARKET_RACE_HELPER");
    return copy ? copy : MARKET_RACE_HELPER_EXE;
}
const char* serverExe() {
    const char* copy = std::getenv("DRIVEGAME_MARKET_RACE_SERVER");
    return copy ? copy : ROOMSERVER_EXE;
}

// One market_race_helper child: commands on its stdin, answers on its stdout.
struct Racer {
    std::string store;
    pid_t pid = -1;
    int in = -1, out = -1;
    std::string buffer;
    bool seeded = false;
    bool direct = false; // the unrefereed flow

    bool alive() const { return pid > 0; }

    void spawn(uint16_t port) {
        int toChild[2], fromChild[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(fromChild), 0);
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            close(toChild[0]), close(toChild[1]), close(fromChild[0]), close(fromChild[1]);
            const std::string portText = std::to_string(port);
            execl(helperExe(), helperExe(), store.c_str(), portText.c_str(), direct ? "direct" : nullptr, nullptr);
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        buffer.clear();
    }
    void send(const std::string& command) {
        if (!alive()) return;
        const std::string line = command + "\n";
        if (write(in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) reap();
    }
    // The next answer line; "" when the child died or took too long.
    std::string reply(int ms = 5000) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (alive()) {
            const size_t at = buffer.find('\n');
            if (at != std::string::npos) {
                std::string line = buffer.substr(0, at);
                buffer.erase(0, at + 1);
                return line;
            }
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) return "";
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char chunk[256];
            const ssize_t n = read(out, chunk, sizeof chunk);
            if (n <= 0) {
                reap();
                return "";
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
        return "";
    }
    std::string ask(const std::string& command) {
        send(command);
        return reply();
    }
    void kill9() {
        if (!alive()) return;
        ::kill(pid, SIGKILL);
        reap();
    }
    void reap() {
        if (!alive()) return;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(in), close(out);
        pid = -1;
    }
    void quit() {
        if (!alive()) return;
        close(in);
        in = -1;
        int status = 0;
        for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10'000);
        if (waitpid(pid, &status, WNOHANG) == 0) ::kill(pid, SIGKILL), waitpid(pid, &status, 0);
        close(out);
        pid = -1;
    }
};

struct Holdings {
    long long coins = 0;
    std::map<std::string, int> owners; // car -> players owning it
    std::map<std::string, size_t> ownedBy; // car -> a player owning it
    bool complete = true;              // every player answered
};

class CarSaleRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("market_race_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        startServer(0);
        ASSERT_NE(server, nullptr);
        port = server->port();
    }
    void TearDown() override {
        for (Racer& r : racers) r.quit();
        server.reset();
        fs::remove_all(dir);
    }
    void startServer(uint16_t onPort) {
        platform::ServerProcess::Options options;
        options.executable = serverExe();
        options.port = onPort;
        options.marketJournal = (dir / "market.journal").string();
        options.logFile = (dir / "server.log").string();
        server = platform::ServerProcess::start(options);
    }
    void killServer() {
        ::kill(server->pid(), SIGKILL);
        server.reset();
        startServer(port);
        ASSERT_NE(server, nullptr) << "the server did not come back on port " << port;
    }
    void addRacers(const std::vector<std::pair<int, std::string>>& seeds, bool direct = false) {
        for (size_t i = 0; i < seeds.size(); ++i) {
            Racer r;
            r.direct = direct;
            r.store = (dir / ("player" + std::to_string(i) + ".db")).string();
            racers.push_back(r);
        }
        this->seeds = seeds;
    }
    // Alive, seeded, connected and in the room.
    void ready(size_t i, const std::string& room) {
        Racer& r = racers[i];
        if (!r.alive()) r.spawn(port);
        if (!r.seeded) {
            const std::string answer = r.ask("seed " + std::to_string(seeds[i].first) + " " + seeds[i].second);
            r.seeded = answer.rfind("ok", 0) == 0;
        }
        r.ask("join " + room);
    }
    // Once every player is back, the unfinished halves reach their players.
    bool settle(const std::string& room) {
        for (size_t i = 0; i < racers.size(); ++i) ready(i, room);
        for (int round = 0; round < 100; ++round) {
            bool done = true;
            for (Racer& r : racers) done = r.ask("settle") == "ok pending 0" && done;
            if (done) return true;
            usleep(20'000);
        }
        return false;
    }
    Holdings holdings() {
        Holdings h;
        for (size_t i = 0; i < racers.size(); ++i) {
            std::istringstream answer(racers[i].ask("state"));
            std::string ok, car;
            long long coins = 0;
            if (!(answer >> ok >> coins) || ok != "ok") {
                h.complete = false;
                continue;
            }
            h.coins += coins;
            while (answer >> car) ++h.owners[car], h.ownedBy[car] = i;
        }
        return h;
    }

    fs::path dir;
    std::unique_ptr<platform::ServerProcess> server;
    uint16_t port = 0;
    std::vector<Racer> racers;
    std::vector<std::pair<int, std::string>> seeds;

    int interleave(bool direct);
};

const std::vector<std::pair<int, std::string>> kSeeds = {{500, "Coupe"}, {2000, "Pickup"}, {2000, ""}};
constexpr long long kTotalCoins = 4500;

void expectConserved(const Holdings& h, const std::string& when) {
    ASSERT_TRUE(h.complete) << when << ": a player did not answer";
    EXPECT_EQ(h.coins, kTotalCoins) << when << ": coins were created or destroyed";
    for (const char* car : {"Coupe", "Pickup"}) {
        auto it = h.owners.find(car);
        EXPECT_EQ(it == h.owners.end() ? 0 : it->second, 1) << when << ": " << car << " is duplicated or lost";
    }
}

// A half applied and flushed, then the process dies before it can confirm:
// at the next connection the server sends the half again and the player only
// confirms it. Without the store's record of applied trades the buyer would
// pay twice and the seller be paid twice.
TEST_F(CarSaleRaceTest, AHalfAppliedBeforeACrashIsConfirmedAtTheNextConnectionNotAppliedTwice) {
    addRacers(kSeeds);
    for (const bool buyerCrashes : {true, false}) {
        const std::string room = buyerCrashes ? "crash-buyer" : "crash-seller";
        for (size_t i = 0; i < racers.size(); ++i) ready(i, room);
        Racer& seller = buyerCrashes ? racers[0] : racers[1];
        Racer& buyer = racers[2];
        ASSERT_EQ(seller.ask("list 300").rfind("ok listed", 0), 0u);
        usleep(50'000); // the listing reaches the buyer
        (buyerCrashes ? buyer : seller).ask("crashnext");
        ASSERT_EQ(buyer.ask("buy 0"), "ok sent");
        Racer& crasher = buyerCrashes ? buyer : seller;
        EXPECT_EQ(crasher.reply(), "crashing applied");
        crasher.reply(1000); // the end of its output
        ASSERT_FALSE(crasher.alive());
        ASSERT_TRUE(settle(room));
        expectConserved(holdings(), room);
    }
    Holdings h = holdings();
    EXPECT_EQ(h.owners["Coupe"] + h.owners["Pickup"], 2);
    EXPECT_EQ(racers[2].ask("state").rfind("ok 1400 ", 0), 0u) << "the buyer paid 300 for each car, once";
}

// Random interleavings (the same for both flows: one seed); DRIVEGAME_MARKET_RACE_RUNS sets how many
// (10,000 for the full figure). Returns the runs that lost or created coins or cars.
int CarSaleRaceTest::interleave(bool direct) {
    addRacers(kSeeds, direct);
    const char* runsText = std::getenv("DRIVEGAME_MARKET_RACE_RUNS");
    const int runs = runsText ? std::atoi(runsText) : 40;
    constexpr int kSteps = 10;
    std::mt19937 rng(20261228);
    int clientKills = 0, serverKills = 0, failures = 0, sales = 0;
    std::map<std::string, size_t> lastOwner;
    int run = 0;
    for (; run < runs && (direct || failures == 0); ++run) {
        const std::string room = "race-" + std::to_string(run);
        for (size_t i = 0; i < racers.size(); ++i) ready(i, room);
        for (int step = 0; step < kSteps; ++step) {
            const size_t a = rng() % racers.size(), b = (a + 1 + rng() % (racers.size() - 1)) % racers.size();
            const int price = static_cast<int>(rng() % 1500);
            switch (rng() % 8) {
            case 0:
            case 1: ready(a, room), racers[a].ask("list " + std::to_string(price)); break;
            case 2: racers[a].ask("close"); break;
            case 3:
            case 4: // two buyers at once
                ready(a, room), ready(b, room);
                racers[a].send("buy " + std::to_string(rng() % 2));
                racers[b].send("buy " + std::to_string(rng() % 2));
                racers[a].reply(), racers[b].reply();
                break;
            case 5: // a buyer and a departure at once
                racers[a].send("buy " + std::to_string(rng() % 2));
                racers[b].send(rng() % 2 ? "leave" : "reconnect");
                racers[a].reply(), racers[b].reply();
                break;
            case 6: { // SIGKILL of a player, somewhere in what it does
                racers[a].send(rng() % 2 ? "buy 0" : "list " + std::to_string(price));
                if (rng() % 2) racers[b].send("buy 1");
                usleep(static_cast<useconds_t>(rng() % 4000));
                racers[a].kill9();
                racers[b].reply(200);
                ++clientKills;
                break;
            }
            case 7:
                if (rng() % 4 == 0) { // SIGKILL of the server, with a buy in flight
                    racers[a].send("buy 0");
                    usleep(static_cast<useconds_t>(rng() % 4000));
                    killServer();
                    racers[a].reply(500);
                    for (Racer& r : racers) r.ask("reconnect");
                    ++serverKills;
                } else {
                    racers[a].ask("reconnect");
                }
                break;
            }
        }
        if (!settle(room)) {
            ADD_FAILURE() << "run " << run << ": trades stayed unfinished";
            ++failures;
            continue;
        }
        Holdings h = holdings();
        const bool conserved = h.complete && h.coins == kTotalCoins && h.owners["Coupe"] == 1 && h.owners["Pickup"] == 1;
        if (!conserved) {
            ++failures;
            if (!direct) expectConserved(h, "run " + std::to_string(run));
            // The next run starts from the first holdings again.
            for (size_t i = 0; i < racers.size(); ++i)
                racers[i].ask("reseed " + std::to_string(seeds[i].first) + " " + seeds[i].second);
            lastOwner.clear();
        }
        for (const auto& [car, owner] : h.ownedBy) {
            if (!conserved) break; // counted from the first holdings again
            if (lastOwner.count(car) && lastOwner[car] != owner) ++sales;
            lastOwner[car] = owner;
        }
        for (size_t i = 0; i < racers.size(); ++i) racers[i].ask("leave");
    }
    std::printf("market race (%s): %d interleavings over loopback, %d sales, %d players and %d servers killed, %d "
                "runs lost or created coins or cars\n",
                direct ? "direct flow" : "refereed", run, sales, clientKills, serverKills, failures);
    EXPECT_GT(clientKills, 0);
    EXPECT_GT(sales, 0) << "no car changed hands: the interleavings tested nothing";
    return failures;
}


TEST_F(CarSaleRaceTest, RandomInterleavingsWithKillsConserveCoinsAndCars) { EXPECT_EQ(interleave(false), 0); }

// The unrefereed flow on the same interleavings: each buyer pays and takes the car, and a seller
// that left, was killed or was paid by the first buyer loses or creates coins and cars.
TEST_F(CarSaleRaceTest, TheDirectFlowLosesCoinsOrCarsOnTheSameInterleavings) { EXPECT_GT(interleave(true), 0); }

} // namespace
