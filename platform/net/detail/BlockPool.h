#pragma once
// Size-class free lists for the transport's many small, short-lived blocks: a
// packet, its bytes and one queued command per addressee, made and freed by
// the thousand in a server's round. The system allocator's per-thread cache
// keeps only a handful of blocks a size, so such a round fell through to its
// slow paths; here a freed block waits in its class for the next request.
//
// Each block carries a 16-byte header naming its class, so release() needs
// no size. Blocks above Limits::maxBlockBytes, and any block released while
// the pool already keeps Limits::maxKeptBytes, go back to the system.
// One pool serves one thread: no locks.

#include <cstddef>
#include <cstdint>

namespace platform::netdetail {

class BlockPool {
public:
    static constexpr size_t kGranule = 16; // bytes; also the alignment of every block
    static constexpr size_t kMaxClasses = 128;

    struct Limits {
        size_t maxBlockBytes = 2048;     // larger requests are not pooled (at most kGranule * kMaxClasses)
        size_t maxKeptBytes = 32u << 20; // free blocks held for reuse, all classes together
    };
    struct Counts {
        uint64_t fromSystem = 0; // blocks the system allocator made
        uint64_t reused = 0;     // requests served from a free list
        size_t keptBytes = 0;    // free blocks held now (their usable bytes)
    };

    BlockPool() : BlockPool(Limits{}) {}
    explicit BlockPool(Limits limits);
    ~BlockPool(); // returns every kept block to the system
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // At least `bytes` usable bytes, aligned to kGranule; nullptr when the system has none.
    void* allocate(size_t bytes);
    // A block of any pool (or of releaseToSystem's kind); nullptr is ignored.
    void release(void* block);
    // Frees a block without keeping it: for a thread whose pool is gone.
    static void releaseToSystem(void* block);
    // A block from the system with the pool's header, for a thread whose pool is gone.
    static void* allocateFromSystem(size_t bytes);

    const Counts& counts() const { return m_counts; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    Limits m_limits;
    size_t m_classes = 0; // pooled classes: 1 .. m_classes
    FreeBlock* m_free[kMaxClasses + 1] = {};
    Counts m_counts;
};

// The process's transport allocator: one BlockPool per thread behind ENet's
// allocation callbacks. A block may be freed on another thread than the one
// that made it (it joins the freeing thread's pool); after a thread's pool is
// gone (thread exit), its blocks go straight to the system.
void* poolAllocate(size_t bytes);
void poolRelease(void* block);
// What the calling thread's pool did so far (zeros once it is gone).
BlockPool::Counts threadPoolCounts();

} // namespace platform::netdetail
