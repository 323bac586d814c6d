#include "fast_heap.h"

#include <algorithm>
#include <cstring>

namespace w7p::host {
namespace {

// Every block starts with this header, which keeps the caller's bytes 8-aligned.
struct BlockHeader {
    std::uint32_t size;       // what the caller asked for
    std::uint32_t sizeClass;  // kLarge for a block of the process heap
};
struct FreeBlock {
    FreeBlock* next;
};

constexpr std::uint32_t kGranule = 16;
constexpr std::uint32_t kClasses = 32;
constexpr std::uint32_t kMaxSmall = kGranule * kClasses;  // header included
constexpr std::uint32_t kLarge = 0xFFFFFFFFu;
constexpr std::uint32_t kChunkSize = 256 * 1024;
// The most a caller may ask for: the block with its header must still fit 32 bits.
constexpr std::uint32_t kMaxSize = 0xFFFFFFFFu - sizeof(BlockHeader);

class SpinLock {
public:
    void Lock() {
        while (__atomic_exchange_n(&held_, 1, __ATOMIC_ACQUIRE)) Wait();
    }
    void Unlock() { __atomic_store_n(&held_, 0, __ATOMIC_RELEASE); }

private:
    void Wait() {
        // Spin briefly, then give the holder the processor: it may have been preempted.
        for (int spins = 0; __atomic_load_n(&held_, __ATOMIC_RELAXED); ++spins) {
            if (spins < 100)
                __builtin_ia32_pause();
            else
                SwitchToThread();
        }
    }
    long held_ = 0;
};

struct Heap {
    SpinLock lock;
    FreeBlock* free[kClasses] = {};
    char* bump = nullptr;  // the unused rest of the newest chunk
    char* bumpEnd = nullptr;
    std::uint64_t live = 0;
    std::uint64_t peak = 0;
    std::uint64_t allocations = 0;

    void Count(std::uint32_t size) {
        live += size;
        peak = std::max(peak, live);
        ++allocations;
    }
};
constinit Heap g_heap;

// The class of a block that holds size bytes after its header; kLarge when none does.
std::uint32_t ClassFor(std::uint32_t size) {
    const std::uint64_t total = std::uint64_t{size} + sizeof(BlockHeader);
    return total <= kMaxSmall ? static_cast<std::uint32_t>((total - 1) / kGranule) : kLarge;
}

// A fresh block of the class, from the newest chunk; null when no chunk can be had.
// Called with the lock held. Chunks stay with the manager for the life of the process.
FreeBlock* Carve(std::uint32_t sizeClass) {
    const std::uint32_t bytes = (sizeClass + 1) * kGranule;
    if (static_cast<std::uint32_t>(g_heap.bumpEnd - g_heap.bump) < bytes) {
        auto* chunk = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kChunkSize));
        if (!chunk) return nullptr;
        g_heap.bump = chunk;
        g_heap.bumpEnd = chunk + kChunkSize;
    }
    auto* block = reinterpret_cast<FreeBlock*>(g_heap.bump);
    g_heap.bump += bytes;
    return block;
}

void* Finish(void* block, std::uint32_t size, std::uint32_t sizeClass) {
    auto* header = static_cast<BlockHeader*>(block);
    header->size = size;
    header->sizeClass = sizeClass;
    return header + 1;
}

void* __stdcall FastAlloc(uint32_t size) {
    const std::uint32_t sizeClass = ClassFor(size);
    if (sizeClass == kLarge) {
        if (size > kMaxSize) return nullptr;
        void* block = HeapAlloc(GetProcessHeap(), 0, std::size_t{size} + sizeof(BlockHeader));
        if (!block) return nullptr;
        g_heap.lock.Lock();
        g_heap.Count(size);
        g_heap.lock.Unlock();
        return Finish(block, size, kLarge);
    }
    g_heap.lock.Lock();
    FreeBlock* block = g_heap.free[sizeClass];
    if (block)
        g_heap.free[sizeClass] = block->next;
    else
        block = Carve(sizeClass);
    if (block) g_heap.Count(size);
    g_heap.lock.Unlock();
    return block ? Finish(block, size, sizeClass) : nullptr;
}

void __stdcall FastFree(void* p) {
    if (!p) return;
    BlockHeader* header = static_cast<BlockHeader*>(p) - 1;
    const std::uint32_t size = header->size, sizeClass = header->sizeClass;
    g_heap.lock.Lock();
    g_heap.live -= size;
    if (sizeClass != kLarge) {
        auto* block = reinterpret_cast<FreeBlock*>(header);
        block->next = g_heap.free[sizeClass];
        g_heap.free[sizeClass] = block;
    }
    g_heap.lock.Unlock();
    if (sizeClass == kLarge) HeapFree(GetProcessHeap(), 0, header);
}

void* __stdcall FastRealloc(void* p, uint32_t size) {
    if (!p) return FastAlloc(size);
    BlockHeader* header = static_cast<BlockHeader*>(p) - 1;
    const std::uint32_t oldSize = header->size, oldClass = header->sizeClass, newClass = ClassFor(size);
    if (oldClass == newClass && oldClass != kLarge) {
        g_heap.lock.Lock();
        g_heap.live = g_heap.live - oldSize + size;
        g_heap.peak = std::max(g_heap.peak, g_heap.live);
        g_heap.lock.Unlock();
        header->size = size;
        return p;
    }
    if (oldClass == kLarge && newClass == kLarge) {
        if (size > kMaxSize) return nullptr;
        void* block = HeapReAlloc(GetProcessHeap(), 0, header, std::size_t{size} + sizeof(BlockHeader));
        if (!block) return nullptr;
        g_heap.lock.Lock();
        // A block that moved was there twice for a moment.
        if (block != header) {
            g_heap.peak = std::max(g_heap.peak, g_heap.live + size);
            ++g_heap.allocations;
        }
        g_heap.live = g_heap.live - oldSize + size;
        g_heap.peak = std::max(g_heap.peak, g_heap.live);
        g_heap.lock.Unlock();
        static_cast<BlockHeader*>(block)->size = size;
        return static_cast<BlockHeader*>(block) + 1;
    }
    void* fresh = FastAlloc(size);
    if (!fresh) return nullptr;
    std::memcpy(fresh, p, std::min(oldSize, size));
    FastFree(p);
    return fresh;
}

}  // namespace

const W7pMemoryManager& FastHeapManager() {
    static const W7pMemoryManager manager{FastAlloc, FastFree, FastRealloc};
    return manager;
}

FastHeapStats GetFastHeapStats() {
    g_heap.lock.Lock();
    const FastHeapStats stats{g_heap.live, g_heap.peak, g_heap.allocations};
    g_heap.lock.Unlock();
    return stats;
}

void ResetFastHeapPeak() {
    g_heap.lock.Lock();
    g_heap.peak = g_heap.live;
    g_heap.lock.Unlock();
}

}  // namespace w7p::host
