/*
 * Routes the core's allocations through malloc, realloc and free, with one shared attempt counter
 * deciding which of them fail. A refused reallocation returns null before the block is touched, so
 * its owner still holds it and the live count stands.
 */
#include "tests/unit/test_heap.h"

#include <atomic>
#include <cstdlib>

#include "core/host_string.h"

namespace w7p::test {
namespace {

std::atomic<long> g_live{0}, g_attempts{0}, g_failAt{0};
std::atomic<bool> g_failAfter{false};

bool ShouldFail() {
    long attempt = ++g_attempts;
    long at = g_failAt;
    // With n = 3, attempts 1 and 2 succeed and 3 fails; attempt 4 fails only if g_failAfter is
    // set.
    return at != 0 && (attempt == at || (g_failAfter && attempt > at));
}
void* Alloc(std::uint32_t size) {
    if (ShouldFail()) return nullptr;
    void* p = std::malloc(size);
    if (p) ++g_live;
    return p;
}
void Free(void* block) {
    if (block) --g_live;
    std::free(block);
}
void* Realloc(void* block, std::uint32_t size) {
    if (!block) return Alloc(size);  // one attempt, counted there
    if (ShouldFail()) return nullptr;
    return std::realloc(block, size);
}

}  // namespace

void InstallTestHeap() {
    SetMemoryManager({Alloc, Free, Realloc});
    g_attempts = 0;
    g_failAt = 0;
}
long LiveBlocks() { return g_live; }
long Allocations() { return g_attempts; }
void FailAllocation(long n, bool every_after) {
    g_attempts = 0;
    g_failAt = n;
    g_failAfter = every_after;
}

}  // namespace w7p::test
