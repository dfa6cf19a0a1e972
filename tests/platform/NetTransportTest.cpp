// The transport's own machinery under the room protocol: the block pool behind
// ENet's allocations and the sockets' receive buffers.

#include "platform/net/RawHost.h"
#include "platform/net/detail/BlockPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using platform::RawHost;
using platform::netdetail::BlockPool;

namespace {

bool aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % BlockPool::kGranule == 0; }

} // namespace

TEST(BlockPoolTest, AReleasedBlockServesTheNextRequestOfItsClassOnly) {
    BlockPool pool;
    void* a = pool.allocate(100);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(aligned(a));
    std::memset(a, 0xAB, 112); // the whole class is usable
    pool.release(a);
    EXPECT_EQ(pool.counts().keptBytes, 112u);

    void* other = pool.allocate(200); // another class: not the kept block
    EXPECT_NE(other, a);
    void* again = pool.allocate(97);  // the same class of 16-byte steps
    EXPECT_EQ(again, a);
    EXPECT_EQ(pool.counts().reused, 1u);
    EXPECT_EQ(pool.counts().fromSystem, 2u);
    EXPECT_EQ(pool.counts().keptBytes, 0u);

    void* empty = pool.allocate(0); // a block all the same, distinct from the others
    EXPECT_NE(empty, nullptr);
    EXPECT_NE(empty, again);
    pool.release(nullptr); // ignored
    for (void* p : {other, again, empty}) pool.release(p);
}

TEST(BlockPoolTest, LargeBlocksAndBlocksPastTheKeptBoundGoBackToTheSystem) {
    BlockPool::Limits limits;
    limits.maxBlockBytes = 256;
    limits.maxKeptBytes = 4 * 64;
    BlockPool pool(limits);

    void* big = pool.allocate(257);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(aligned(big));
    std::memset(big, 1, 257);
    pool.release(big);
    EXPECT_EQ(pool.counts().keptBytes, 0u) << "a block above the pooled sizes is never kept";
    void* bigAgain = pool.allocate(257);
    EXPECT_EQ(pool.counts().reused, 0u);
    pool.release(bigAgain);

    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(pool.allocate(64));
    for (void* p : blocks) pool.release(p);
    EXPECT_EQ(pool.counts().keptBytes, 4u * 64) << "kept up to the bound, the rest freed";
    std::set<void*> reusable(blocks.begin(), blocks.begin() + 4);
    const uint64_t fromSystem = pool.counts().fromSystem;
    for (int i = 0; i < 6; ++i) {
        void* p = pool.allocate(64);
        if (i < 4) {
            EXPECT_EQ(reusable.count(p), 1u) << "block " << i << " is a kept one";
        }
        blocks[static_cast<size_t>(i)] = p;
    }
    EXPECT_EQ(pool.counts().reused, 4u);
    EXPECT_EQ(pool.counts().fromSystem, fromSystem + 2);
    for (void* p : blocks) pool.release(p);
}

// A block may end on another thread than the one that made it, and outlive that thread's pool.
TEST(BlockPoolTest, BlocksCrossThreadsAndOutliveTheirThreadsPool) {
    BlockPool mine;
    void* fromOther = nullptr;
    std::thread([&] {
        BlockPool theirs;
        fromOther = theirs.allocate(48);
    }).join();
    // `theirs` is gone but never kept this block: it joins this pool on release.
    mine.release(fromOther);
    EXPECT_EQ(mine.allocate(40), fromOther);
    mine.release(fromOther);

    void* left = nullptr;
    std::thread([&] {
        left = platform::netdetail::poolAllocate(300);
        std::memset(left, 7, 300);
    }).join(); // the thread's pool is destroyed here; the block is not
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(left)[299], 7);
    platform::netdetail::poolRelease(left); // kept by this thread's pool
    EXPECT_EQ(platform::netdetail::poolAllocate(290), left);
    platform::netdetail::poolRelease(left);
}

// ENet takes its blocks from the pools: messages passed on this thread are served by reused
// blocks, not by the system allocator.
TEST(BlockPoolTest, TheTransportAllocatesFromThePool) {
    RawHost server(4, 0), client(1);
    ASSERT_TRUE(server.valid() && client.valid());
    const int peer = client.connect("127.0.0.1", server.port());
    int serverPeer = -1, received = 0;
    auto pump = [&] {
        server.service(0, [&](int index, uint8_t, const uint8_t*, size_t) {
            serverPeer = index;
            ++received;
        });
        client.service(0, nullptr);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!client.connected(peer) && std::chrono::steady_clock::now() < deadline) pump();
    ASSERT_TRUE(client.connected(peer));

    const BlockPool::Counts before = platform::netdetail::threadPoolCounts();
    const std::vector<uint8_t> message(200, 0x5A);
    constexpr int kMessages = 200;
    for (int i = 0; i < kMessages && std::chrono::steady_clock::now() < deadline; ++i) {
        client.send(peer, 1, message, false);
        client.flush();
        while (received <= i && std::chrono::steady_clock::now() < deadline) pump();
    }
    ASSERT_EQ(received, kMessages);
    const BlockPool::Counts after = platform::netdetail::threadPoolCounts();
    // Each message takes a packet, its bytes and a command on both ends.
    EXPECT_GE(after.reused - before.reused, static_cast<uint64_t>(kMessages) * 3);
    EXPECT_LT(after.fromSystem - before.fromSystem, 50u) << "the first few made, the rest reused";
    EXPECT_GE(serverPeer, 0);
}

// The receive buffer is forced past the system's cap where the process may, else the cap.
TEST(NetSocketTest, TheReceiveBufferIsTheLargestTheSystemGrants) {
    auto readNumber = [](const char* path) {
        std::ifstream in(path);
        long long v = 0;
        in >> v;
        return v;
    };
    bool mayForce = false; // CAP_NET_ADMIN in the effective set
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) != 0) continue;
        const unsigned long long caps = std::stoull(line.substr(7), nullptr, 16);
        mayForce = (caps >> 12) & 1;
    }
    const long long asked = 32ll << 20; // what the transport asks for
    const long long cap = readNumber("/proc/sys/net/core/rmem_max");
    // The kernel reports twice what it was given, for its own bookkeeping.
    const long long expected = 2 * (mayForce ? asked : std::min(asked, cap));
    RawHost listening(4, 0), connecting(4);
    for (const RawHost* host : {&listening, &connecting}) {
        ASSERT_TRUE(host->valid());
        EXPECT_GE(host->receiveBufferBytes(), expected) << (mayForce ? "forced" : "the system's cap");
    }
}
