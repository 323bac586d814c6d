#pragma once
// A memory manager that checks its callers, for hosts under test and benchmarks. It keeps
// count of the live blocks and bytes, surrounds every block with guard bytes, fills freed
// blocks and holds them back for a while, and reports a double free, the free of a block
// it never gave out, a write before or past a block, and a write into a freed block. It
// can be told to fail allocations. One per process, shared by every thread (a lock).
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "w7p_plugin.h"

namespace w7p::host {

// Its Alloc, Free and Realloc; Realloc always moves the block, so a stale pointer shows.
const W7pMemoryManager& CheckingManager();

enum class HeapFault { DoubleFree, UnknownBlock, WriteBefore, WritePast, WriteAfterFree };

struct HeapError {
    HeapFault fault;
    const void* block;   // the address as the manager's callers see it
    std::uint32_t size;  // the block's size; 0 when the manager does not know the block
    std::string text;    // a one-line description for a failure message
};

struct HeapStats {
    long liveBlocks = 0;
    std::uint64_t liveBytes = 0;
    std::uint64_t peakLiveBytes = 0;  // the most live bytes at any moment since ResetPeak
    long allocations = 0;             // blocks handed out, by Alloc or Realloc, since the start
    long frees = 0;                   // blocks taken back, by Free or Realloc, since the start
    long attempts = 0;                 // allocation attempts since the last FailAllocation
    long failed = 0;                   // of those, the ones that got null: made to fail, or no room
    std::uint32_t lastFailedSize = 0;  // the size asked for by the last attempt that got null
};
HeapStats CheckingHeapStats();

// The blocks live now, in no particular order.
std::vector<const void*> LiveBlockList();

// Every fault found so far, oldest first; ClearHeapErrors forgets them.
std::vector<HeapError> HeapErrors();
void ClearHeapErrors();
// Called for every fault as it is found, on the thread that found it and outside the
// heap's lock; null for none.
using HeapErrorHook = void (*)(const HeapError& error);
void SetHeapErrorHook(HeapErrorHook hook);
// Checks the guard bytes of every live block and the fill of every block held back now
// (faults are otherwise found when a block is freed or leaves the hold-back).
void CheckHeap();

// The n-th allocation attempt from now (1-based) fails, and with everyAfter every later
// one too; n = 0 lets every attempt through. Resets attempts and failed.
void FailAllocation(long n, bool everyAfter = false);
void ResetPeak();

}  // namespace w7p::host
