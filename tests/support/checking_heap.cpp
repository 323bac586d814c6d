/*
 * Stands between the callers of a memory manager and the process heap, and gives each block guard
 * bytes and a known fill so that misuse leaves traces. A block goes from Allocate into the live
 * map, through Release into the held queue, and back to the process heap once that queue is over
 * its limits. The state is one Heap behind one mutex, and the helpers that take a Heap& expect
 * their caller to hold it. Faults gathered under the lock reach the hook through CallHook after
 * the lock is released.
 */
#include "tests/support/checking_heap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace w7p::host {
namespace {

// The caller's block starts this far into what HeapAlloc returns; 16 keeps the alignment the
// process heap gives, which is 8 or 16 bytes.
constexpr std::uint32_t kGuard = 16;  // guard bytes on either side of every block
constexpr unsigned char kGuardByte = 0xFD, kNewByte = 0xCD, kFreedByte = 0xDD;
// Freed blocks are held back, filled, before they go back to the process heap: a second
// free of one is recognised, and a write into one is found when it leaves.
constexpr std::size_t kHeldBlocks = 4096;
constexpr std::uint64_t kHeldBytes = std::uint64_t{16} << 20;

struct Held {
    unsigned char* user;
    std::uint32_t size;
};

struct Heap {
    std::mutex lock;
    std::unordered_map<const void*, std::uint32_t> live;
    std::deque<Held> held;
    // The same blocks as held, keyed by address for a quick double free test. A held block is
    // still allocated in the process heap, so its address cannot turn up in live as well.
    std::unordered_set<const void*> heldSet;
    std::uint64_t heldBytes = 0;
    HeapStats stats;
    long failAt = 0;
    bool failEveryAfter = false;
    std::vector<HeapError> errors;
    HeapErrorHook hook = nullptr;
};

// Never destroyed: texts may still be released while the process exits.
Heap& TheHeap() {
    static Heap* heap = new Heap;
    return *heap;
}

// Faults found while the lock is held, handed to the hook once it is released.
using Found = std::vector<HeapError>;

void Report(Heap& h, Found& found, HeapFault fault, const void* block, std::uint32_t size, const char* format,
            long detail = 0) {
    // Longer text is cut at 199 characters. A format may use fewer than the three values, as
    // surplus arguments are ignored.
    char text[200];
    std::snprintf(text, sizeof text, format, block, static_cast<unsigned long>(size), detail);
    h.errors.push_back({fault, block, size, text});
    found.push_back(h.errors.back());
}

// Checks both guards of a block and restores them, so that one fault is reported once.
void CheckGuards(Heap& h, Found& found, unsigned char* user, std::uint32_t size) {
    // Walks outward from the block, so the nearest changed byte is the one named: user[-1] is byte
    // 1 before the start.
    for (std::uint32_t i = 1; i <= kGuard; ++i) {
        if (user[-static_cast<std::ptrdiff_t>(i)] != kGuardByte) {
            Report(h, found, HeapFault::WriteBefore, user, size,
                   "write before block %p (%lu bytes): byte %ld before its start changed", static_cast<long>(i));
            break;
        }
    }
    for (std::uint32_t i = 0; i < kGuard; ++i) {
        if (user[size + i] != kGuardByte) {
            Report(h, found, HeapFault::WritePast, user, size,
                   "write past block %p (%lu bytes): byte %ld after its end changed", static_cast<long>(i + 1));
            break;
        }
    }
    std::memset(user - kGuard, kGuardByte, kGuard);
    std::memset(user + size, kGuardByte, kGuard);
}

void CheckFill(Heap& h, Found& found, const Held& b) {
    // Offsets count from 0 inside the block here, unlike the 1-based distances in the guard
    // messages.
    for (std::uint32_t i = 0; i < b.size; ++i) {
        if (b.user[i] != kFreedByte) {
            Report(h, found, HeapFault::WriteAfterFree, b.user, b.size,
                   "write into freed block %p (%lu bytes): byte %ld changed after the free", static_cast<long>(i));
            // Filled again so that a later check of the same block does not report this write a
            // second time.
            std::memset(b.user, kFreedByte, b.size);
            break;
        }
    }
    CheckGuards(h, found, b.user, b.size);
}

bool ShouldFail(Heap& h, std::uint32_t size) {
    // Counted before the test, so numbers are 1-based: with failAt 3, attempts 1 and 2 pass and 3
    // fails; attempt 4 fails only with failEveryAfter.
    const long attempt = ++h.stats.attempts;
    const bool fail = h.failAt != 0 && (attempt == h.failAt || (h.failEveryAfter && attempt > h.failAt));
    if (fail) {
        ++h.stats.failed;
        h.stats.lastFailedSize = size;
    }
    return fail;
}

// A new block after the attempt was let through; null when the process heap has no room.
unsigned char* Allocate(Heap& h, std::uint32_t size) {
    // Summed in 64 bits: 0xFFFFFFFF plus 32 exceeds a 32-bit SIZE_MAX and is turned down here,
    // where a 32-bit sum would wrap to 31.
    const std::uint64_t total = std::uint64_t{size} + 2 * kGuard;
    void* raw = total <= SIZE_MAX ? HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(total)) : nullptr;
    if (!raw) {
        ++h.stats.failed;
        h.stats.lastFailedSize = size;
        return nullptr;
    }
    auto* user = static_cast<unsigned char*>(raw) + kGuard;
    std::memset(user - kGuard, kGuardByte, kGuard);
    std::memset(user, kNewByte, size);
    std::memset(user + size, kGuardByte, kGuard);
    h.live.emplace(user, size);
    ++h.stats.liveBlocks;
    h.stats.liveBytes += size;
    h.stats.peakLiveBytes = std::max(h.stats.peakLiveBytes, h.stats.liveBytes);
    ++h.stats.allocations;
    return user;
}

// Takes a live block back: checked, filled and held back.
void Release(Heap& h, Found& found, unsigned char* user, std::uint32_t size) {
    h.live.erase(user);
    --h.stats.liveBlocks;
    h.stats.liveBytes -= size;
    ++h.stats.frees;
    CheckGuards(h, found, user, size);
    std::memset(user, kFreedByte, size);
    h.held.push_back({user, size});
    h.heldSet.insert(user);
    h.heldBytes += size;
    // The oldest blocks leave first. A single block above kHeldBytes, say 20 MiB, empties the
    // queue and then leaves it too, checked and freed within the same call.
    while (h.held.size() > kHeldBlocks || h.heldBytes > kHeldBytes) {
        const Held old = h.held.front();
        h.held.pop_front();
        h.heldSet.erase(old.user);
        h.heldBytes -= old.size;
        CheckFill(h, found, old);
        HeapFree(GetProcessHeap(), 0, old.user - kGuard);
    }
}

// A block the caller names that is not live: freed before, or never given out.
void ReportNotLive(Heap& h, Found& found, const void* block, const char* action) {
    char format[120];
    if (h.heldSet.count(block)) {
        // Formatting takes two rounds: this one puts in the action and turns %%p into %p, which
        // Report then fills with the address.
        std::snprintf(format, sizeof format, "double free: %s of block %%p (%%lu bytes), freed before", action);
        auto it = std::find_if(h.held.begin(), h.held.end(), [&](const Held& b) { return b.user == block; });
        Report(h, found, HeapFault::DoubleFree, block, it->size, format);
    } else {
        std::snprintf(format, sizeof format, "%s of %%p, which this heap never gave out", action);
        Report(h, found, HeapFault::UnknownBlock, block, 0, format);
    }
}

void CallHook(const Found& found) {
    if (found.empty()) return;
    HeapErrorHook hook;
    {
        // Only the pointer is read under the lock. The mutex is not recursive, so a hook run
        // inside it would deadlock on calling HeapErrors.
        Heap& h = TheHeap();
        std::lock_guard<std::mutex> guard(h.lock);
        hook = h.hook;
    }
    if (hook)
        for (const HeapError& e : found) hook(e);
}

void* __stdcall CheckedAlloc(std::uint32_t size) {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    if (ShouldFail(h, size)) return nullptr;
    return Allocate(h, size);
}

void __stdcall CheckedFree(void* block) {
    if (!block) return;
    Found found;
    {
        Heap& h = TheHeap();
        std::lock_guard<std::mutex> guard(h.lock);
        auto it = h.live.find(block);
        if (it != h.live.end())
            Release(h, found, static_cast<unsigned char*>(block), it->second);
        else
            ReportNotLive(h, found, block, "free");
    }
    CallHook(found);
}

void* __stdcall CheckedRealloc(void* block, std::uint32_t size) {
    if (!block) return CheckedAlloc(size);
    Found found;
    unsigned char* fresh = nullptr;
    {
        Heap& h = TheHeap();
        std::lock_guard<std::mutex> guard(h.lock);
        auto it = h.live.find(block);
        if (it == h.live.end()) {
            // A block that is not live uses up no allocation attempt, and the caller gets null.
            ReportNotLive(h, found, block, "realloc");
        } else if (!ShouldFail(h, size)) {
            // Read before Allocate, whose insertion into live may rehash the map and invalidate
            // the iterator.
            const std::uint32_t old = it->second;
            // Old and new block are both live for a moment, so peakLiveBytes counts both. When
            // this gives null, the old block stays live with its content.
            fresh = Allocate(h, size);
            if (fresh) {
                std::memcpy(fresh, block, std::min(old, size));
                Release(h, found, static_cast<unsigned char*>(block), old);
            }
        }
    }
    CallHook(found);
    return fresh;
}

}  // namespace

const W7pMemoryManager& CheckingManager() {
    static const W7pMemoryManager manager{CheckedAlloc, CheckedFree, CheckedRealloc};
    return manager;
}

HeapStats CheckingHeapStats() {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.stats;
}

std::vector<const void*> LiveBlockList() {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    std::vector<const void*> blocks;
    blocks.reserve(h.live.size());
    for (const auto& [block, size] : h.live) blocks.push_back(block);
    return blocks;
}

std::vector<HeapError> HeapErrors() {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.errors;
}

void ClearHeapErrors() {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    h.errors.clear();
}

void SetHeapErrorHook(HeapErrorHook hook) {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    h.hook = hook;
}

void CheckHeap() {
    Found found;
    {
        Heap& h = TheHeap();
        std::lock_guard<std::mutex> guard(h.lock);
        for (const auto& [block, size] : h.live)
            CheckGuards(h, found, static_cast<unsigned char*>(const_cast<void*>(block)), size);
        for (const Held& b : h.held) CheckFill(h, found, b);
    }
    CallHook(found);
}

void FailAllocation(long n, bool everyAfter) {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    h.failAt = n;
    h.failEveryAfter = everyAfter;
    // The count starts over, which makes n relative to this call; lastFailedSize is left as it
    // was.
    h.stats.attempts = 0;
    h.stats.failed = 0;
}

void ResetPeak() {
    Heap& h = TheHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    // Falls to the bytes live now and not to 0, since a peak cannot lie below them.
    h.stats.peakLiveBytes = h.stats.liveBytes;
}

}  // namespace w7p::host
