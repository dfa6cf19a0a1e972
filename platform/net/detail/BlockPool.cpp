/*
 * Serves small blocks from per-thread free lists and larger ones straight from malloc. A request
 * is rounded up to a class of 16-byte steps, and that class is written in a header ahead of the
 * block, where release reads it to choose a list. The free functions at the end route each call to
 * the calling thread's pool, or to the system once that pool is gone.
 */
#include "platform/net/detail/BlockPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace platform::netdetail {

namespace {
constexpr size_t kHeader = BlockPool::kGranule; // keeps the usable bytes aligned
constexpr uint32_t kSystemClass = 0;            // a block the pools never keep

struct Header {
    uint32_t sizeClass;
};
static_assert(sizeof(Header) <= kHeader);
static_assert(alignof(std::max_align_t) >= BlockPool::kGranule);

Header* headerOf(void* block) { return reinterpret_cast<Header*>(static_cast<unsigned char*>(block) - kHeader); }

void* fromSystem(size_t usable, uint32_t sizeClass) {
    void* raw = std::malloc(kHeader + usable); // aligned to 16 bytes, as the header keeps the rest
    if (!raw) return nullptr;
    static_cast<Header*>(raw)->sizeClass = sizeClass;
    return static_cast<unsigned char*>(raw) + kHeader;
}

size_t roundUp(size_t bytes) { return (bytes + BlockPool::kGranule - 1) / BlockPool::kGranule * BlockPool::kGranule; }
} // namespace

BlockPool::BlockPool(Limits limits) : m_limits(limits) {
    // A limit that is no multiple of 16 rounds down: 100 / 16 = 6 classes, so blocks up to 96
    // bytes are pooled.
    m_classes = std::min(m_limits.maxBlockBytes / kGranule, kMaxClasses);
}

BlockPool::~BlockPool() {
    for (size_t c = 1; c <= m_classes; ++c) {
        while (FreeBlock* block = m_free[c]) {
            m_free[c] = block->next;
            std::free(headerOf(block));
        }
    }
}

void* BlockPool::allocate(size_t bytes) {
    // Zero bytes count as one granule; 40 bytes give (40 + 15) / 16 = class 3, a block of 48.
    const size_t sizeClass = std::max<size_t>(1, (bytes + kGranule - 1) / kGranule);
    if (sizeClass > m_classes) {
        ++m_counts.fromSystem;
        return fromSystem(roundUp(std::max<size_t>(bytes, 1)), kSystemClass);
    }
    if (FreeBlock* block = m_free[sizeClass]) {
        m_free[sizeClass] = block->next;
        // A round's blocks are long cold when they come round again: fetch the next one early.
        if (block->next) __builtin_prefetch(block->next);
        m_counts.keptBytes -= sizeClass * kGranule;
        ++m_counts.reused;
        return block;
    }
    ++m_counts.fromSystem;
    return fromSystem(sizeClass * kGranule, static_cast<uint32_t>(sizeClass));
}

void BlockPool::release(void* block) {
    if (!block) return;
    const uint32_t sizeClass = headerOf(block)->sizeClass;
    const size_t bytes = sizeClass * kGranule;
    // The block may come from a pool with more classes. Kept in a list above m_classes, it would
    // be neither reused nor freed by the destructor.
    if (sizeClass == kSystemClass || sizeClass > m_classes || m_counts.keptBytes + bytes > m_limits.maxKeptBytes) {
        std::free(headerOf(block));
        return;
    }
    // The link overwrites the block's first usable bytes; the header stays intact for the next
    // use.
    auto* free = static_cast<FreeBlock*>(block);
    free->next = m_free[sizeClass];
    m_free[sizeClass] = free;
    m_counts.keptBytes += bytes;
}

void BlockPool::releaseToSystem(void* block) {
    if (block) std::free(headerOf(block));
}

void* BlockPool::allocateFromSystem(size_t bytes) {
    return fromSystem(roundUp(std::max<size_t>(bytes, 1)), kSystemClass);
}

namespace {
// Set once this thread's pool is destroyed: later calls (other thread-local or static
// destructors closing hosts) use the system directly.
thread_local bool t_poolGone = false;

struct ThreadPool {
    BlockPool pool;
    // Runs before the pool member is destroyed, so the flag is already set while the kept blocks
    // are freed.
    ~ThreadPool() { t_poolGone = true; }
};

BlockPool* threadPool() {
    if (t_poolGone) return nullptr;
    thread_local ThreadPool holder;
    return &holder.pool;
}
} // namespace

void* poolAllocate(size_t bytes) {
    BlockPool* pool = threadPool();
    return pool ? pool->allocate(bytes) : BlockPool::allocateFromSystem(bytes);
}

void poolRelease(void* block) {
    BlockPool* pool = threadPool();
    if (pool)
        pool->release(block);
    else
        BlockPool::releaseToSystem(block);
}

BlockPool::Counts threadPoolCounts() {
    BlockPool* pool = threadPool();
    return pool ? pool->counts() : BlockPool::Counts{};
}

} // namespace platform::netdetail
