#pragma once
// A memory manager for the texts that the host and the plug-in share. Texts are mostly
// small and short-lived (a playlist line, a title), so blocks of up to 512 bytes come from
// free lists, one for each size class of 16 bytes, carved from large chunks; bigger ones
// come from the process heap, and huge ones (256 KB on, such as a playlist being saved)
// get address space of their own in which they grow without being copied. One spin lock
// guards it all: the work inside is a few instructions, and a text may be released on any
// thread.
#include <windows.h>

#include <cstdint>

#include "w7p_plugin.h"

namespace w7p::host {

const W7pMemoryManager& FastHeapManager();

struct FastHeapStats {
    std::uint64_t liveBytes;    // asked for by blocks not yet freed
    std::uint64_t peakBytes;    // the most that liveBytes has been since the last ResetFastHeapPeak
    std::uint64_t allocations;  // new blocks handed out, those of a Realloc that moved included
};
FastHeapStats GetFastHeapStats();
// Starts a new peak from the bytes live now.
void ResetFastHeapPeak();

}  // namespace w7p::host
