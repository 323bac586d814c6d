#pragma once
// A memory manager for the core's tests: counts live blocks and can make chosen
// allocations fail.
#include <cstdint>

namespace w7p::test {

void InstallTestHeap();
long LiveBlocks();
long Allocations();  // allocations attempted since install or the last reset
// The n-th attempt from now (1-based) fails; with every_after, so does each one after it. 0: none fail.
void FailAllocation(long n, bool every_after = false);

}  // namespace w7p::test
