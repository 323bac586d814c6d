#include "host/fast_heap.h"

#include <algorithm>
#include <cstring>

namespace w7p::host {
namespace {

// Right in front of the caller's bytes of every block; keeps them 8-aligned.
struct BlockHeader {
    std::uint32_t size;       // what the caller asked for
    std::uint32_t sizeClass;  // a size class, kLarge or kHuge
};
struct FreeBlock {
    FreeBlock* next;
};
// A huge block has an address range of its own, of which the first pages are committed:
// one reservation, or several end to end once it has grown past the first.
constexpr std::uint32_t kMaxRegions = 30;
struct HugeHeader {
    std::uint32_t regions;
    std::uint32_t committed;               // bytes from the block's start
    std::uint32_t regionEnd[kMaxRegions];  // where each reservation ends, from the block's start
    BlockHeader block;
};

constexpr std::uint32_t kGranule = 16;
constexpr std::uint32_t kClasses = 32;
constexpr std::uint32_t kMaxSmall = kGranule * kClasses;  // header included
constexpr std::uint32_t kLarge = 0xFFFFFFFEu;             // from the process heap
constexpr std::uint32_t kHuge = 0xFFFFFFFFu;              // an address range of its own
constexpr std::uint32_t kHugeSize = 256 * 1024;           // the smallest huge block
constexpr std::uint32_t kChunkSize = 256 * 1024;
constexpr std::uint32_t kPage = 4096;
constexpr std::uint32_t kRegion = 64 * 1024;  // the granularity of address reservations
// A huge block that grows gets this many times its size as address space, and at least
// kGrowingReserve, so that it can go on growing where it stands: no copy and no second
// set of fresh pages. Growing texts are few (a playlist being saved), and the address
// space goes back when they are freed; where it is short, they get less.
constexpr std::uint32_t kHeadroom = 4;
constexpr std::uint32_t kGrowingReserve = 256u << 20;
// The most a caller may ask for: the block with its header must still fit 32 bits.
constexpr std::uint32_t kMaxSize = 0xFFFFFFFFu - kRegion;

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

    // With the lock held.
    void Added(std::uint32_t size) {
        live += size;
        peak = std::max(peak, live);
        ++allocations;
    }
    void Resized(std::uint32_t from, std::uint32_t to) {
        live = live - from + to;
        peak = std::max(peak, live);
    }
};
constinit Heap g_heap;

void Added(std::uint32_t size) {
    g_heap.lock.Lock();
    g_heap.Added(size);
    g_heap.lock.Unlock();
}
void Resized(std::uint32_t from, std::uint32_t to) {
    g_heap.lock.Lock();
    g_heap.Resized(from, to);
    g_heap.lock.Unlock();
}

std::uint32_t ClassFor(std::uint32_t size) {
    const std::uint64_t total = std::uint64_t{size} + sizeof(BlockHeader);
    if (total <= kMaxSmall) return static_cast<std::uint32_t>((total - 1) / kGranule);
    return size < kHugeSize ? kLarge : kHuge;
}

std::uint64_t RoundUp(std::uint64_t n, std::uint32_t unit) { return (n + unit - 1) / unit * unit; }

BlockHeader* HeaderOf(void* p) { return static_cast<BlockHeader*>(p) - 1; }
HugeHeader* HugeOf(void* p) { return reinterpret_cast<HugeHeader*>(static_cast<char*>(p) - sizeof(HugeHeader)); }

void* Finish(void* block, std::uint32_t size, std::uint32_t sizeClass) {
    auto* header = static_cast<BlockHeader*>(block);
    header->size = size;
    header->sizeClass = sizeClass;
    return header + 1;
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

// Reserves address space for the block: for a growing one generously, as above, or, when
// the address space is too fragmented for that, just what it needs. Commits the pages it
// needs.
void* HugeAlloc(std::uint32_t size, bool growing) {
    const std::uint64_t total = std::uint64_t{size} + sizeof(HugeHeader);
    void* base = nullptr;
    std::uint64_t reserve = 0;
    const std::uint64_t generous = std::max<std::uint64_t>(total * kHeadroom, kGrowingReserve);
    for (std::uint64_t want : {generous, total * kHeadroom, total}) {
        if (!growing && want != total) continue;
        reserve = RoundUp(want, kRegion);
        base = reserve < 0x80000000u ? VirtualAlloc(nullptr, reserve, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
        if (base) break;
    }
    if (!base) return nullptr;
    const std::uint64_t commit = RoundUp(total, kPage);
    if (!VirtualAlloc(base, commit, MEM_COMMIT, PAGE_READWRITE)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    auto* huge = static_cast<HugeHeader*>(base);
    huge->regions = 1;
    huge->regionEnd[0] = static_cast<std::uint32_t>(reserve);
    huge->committed = static_cast<std::uint32_t>(commit);
    Added(size);
    return Finish(&huge->block, size, kHuge);
}

std::uint32_t Reserved(const HugeHeader* huge) { return huge->regionEnd[huge->regions - 1]; }

// Reserves the address space right after the block's, if it is free, so that the block
// can reach total bytes where it stands: generously, or else just enough.
bool Extend(HugeHeader* huge, std::uint64_t total) {
    if (huge->regions == kMaxRegions) return false;
    const std::uint64_t end = Reserved(huge);
    const std::uint64_t at = reinterpret_cast<std::uintptr_t>(huge) + end;
    for (std::uint64_t extra : {RoundUp(total * kHeadroom - end, kRegion), RoundUp(total - end, kRegion)}) {
        if (at + extra > 0xFFFF0000u) continue;
        void* want = reinterpret_cast<void*>(static_cast<std::uintptr_t>(at));
        if (VirtualAlloc(want, extra, MEM_RESERVE, PAGE_NOACCESS) == want) {
            huge->regionEnd[huge->regions++] = static_cast<std::uint32_t>(end + extra);
            return true;
        }
    }
    return false;
}

// Commits bytes [from, to) of the block one reservation at a time, as no commit may span two.
bool Commit(HugeHeader* huge, std::uint32_t from, std::uint32_t to) {
    char* base = reinterpret_cast<char*>(huge);
    for (std::uint32_t i = 0; i < huge->regions && from < to; ++i) {
        const std::uint32_t stop = std::min(to, huge->regionEnd[i]);
        if (from >= stop) continue;
        if (!VirtualAlloc(base + from, stop - from, MEM_COMMIT, PAGE_READWRITE)) return false;
        from = stop;
    }
    return from >= to;
}

// Makes the huge block hold size bytes where it stands, if it can.
bool HugeResize(HugeHeader* huge, std::uint32_t size) {
    const std::uint64_t total = std::uint64_t{size} + sizeof(HugeHeader);
    if (total > Reserved(huge) && !Extend(huge, total)) return false;
    if (total > huge->committed) {
        const auto commit = static_cast<std::uint32_t>(RoundUp(total, kPage));
        if (!Commit(huge, huge->committed, commit)) return false;
        huge->committed = commit;
    }
    Resized(huge->block.size, size);
    huge->block.size = size;
    return true;
}

void HugeFree(HugeHeader* huge) {
    // The first reservation holds the header: it goes last.
    char* base = reinterpret_cast<char*>(huge);
    for (std::uint32_t i = huge->regions - 1; i > 0; --i) VirtualFree(base + huge->regionEnd[i - 1], 0, MEM_RELEASE);
    VirtualFree(base, 0, MEM_RELEASE);
}

void* __stdcall FastAlloc(uint32_t size) {
    if (size > kMaxSize) return nullptr;
    const std::uint32_t sizeClass = ClassFor(size);
    if (sizeClass == kHuge) return HugeAlloc(size, false);
    if (sizeClass == kLarge) {
        void* block = HeapAlloc(GetProcessHeap(), 0, size + sizeof(BlockHeader));
        if (!block) return nullptr;
        Added(size);
        return Finish(block, size, kLarge);
    }
    g_heap.lock.Lock();
    FreeBlock* block = g_heap.free[sizeClass];
    if (block)
        g_heap.free[sizeClass] = block->next;
    else
        block = Carve(sizeClass);
    if (block) g_heap.Added(size);
    g_heap.lock.Unlock();
    return block ? Finish(block, size, sizeClass) : nullptr;
}

void __stdcall FastFree(void* p) {
    if (!p) return;
    BlockHeader* header = HeaderOf(p);
    const std::uint32_t size = header->size, sizeClass = header->sizeClass;
    g_heap.lock.Lock();
    g_heap.live -= size;
    if (sizeClass < kClasses) {
        auto* block = reinterpret_cast<FreeBlock*>(header);
        block->next = g_heap.free[sizeClass];
        g_heap.free[sizeClass] = block;
    }
    g_heap.lock.Unlock();
    if (sizeClass == kLarge) HeapFree(GetProcessHeap(), 0, header);
    if (sizeClass == kHuge) HugeFree(HugeOf(p));
}

void* __stdcall FastRealloc(void* p, uint32_t size) {
    if (!p) return FastAlloc(size);
    if (size > kMaxSize) return nullptr;
    BlockHeader* header = HeaderOf(p);
    const std::uint32_t oldSize = header->size, oldClass = header->sizeClass, newClass = ClassFor(size);
    if (oldClass == newClass && oldClass < kClasses) {
        Resized(oldSize, size);
        header->size = size;
        return p;
    }
    if (oldClass == kHuge && newClass == kHuge && HugeResize(HugeOf(p), size)) return p;
    if (oldClass == kLarge && newClass == kLarge) {
        void* block = HeapReAlloc(GetProcessHeap(), 0, header, size + sizeof(BlockHeader));
        if (!block) return nullptr;
        g_heap.lock.Lock();
        if (block == header) {
            g_heap.Resized(oldSize, size);
        } else {
            g_heap.Added(size);  // a block that moved was there twice for a moment
            g_heap.live -= oldSize;
        }
        g_heap.lock.Unlock();
        static_cast<BlockHeader*>(block)->size = size;
        return static_cast<BlockHeader*>(block) + 1;
    }
    // Another kind of block, or a huge one out of room: a new block, the bytes, the old one
    // freed. A huge block that had to move is likely to grow on, so it gets headroom.
    void* fresh = newClass == kHuge && size > oldSize ? HugeAlloc(size, true) : FastAlloc(size);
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
