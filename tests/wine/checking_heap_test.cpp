// The checking heap finds what it claims to find: every fault below must be reported, or
// the conformance tests that rely on it would pass over the same fault in the plug-in.
#include "tests/support/checking_heap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace w7p::host {
namespace {

// Drives the checking memory manager through valid use, deliberate misuse, forced allocation
// failures and parallel load, and compares its statistics and recorded errors with exact
// expectations. The manager's state outlives a single test, so the fixture clears the errors,
// disarms forced failures and takes a snapshot of the counts before each one. Block and byte
// totals are then judged as differences from that snapshot. Faults reach a test by two paths, the
// stored error list and the hook that bumps a shared counter, and the fault table checks both.
const W7pMemoryManager& M() { return CheckingManager(); }

std::atomic<int> g_hookCalls{0};
void CountHook(const HeapError&) { ++g_hookCalls; }

class CheckingHeap : public ::testing::Test {
protected:
    void SetUp() override {
        ClearHeapErrors();
        FailAllocation(0);
        SetHeapErrorHook(CountHook);
        g_hookCalls = 0;
        // Taken last, after the failure plan is reset, because arming a plan also restarts some
        // counters.
        before_ = CheckingHeapStats();
    }
    void TearDown() override {
        SetHeapErrorHook(nullptr);
        ClearHeapErrors();
        FailAllocation(0);
    }
    HeapStats before_;
};

TEST_F(CheckingHeap, CountsLiveBlocksBytesAndThePeak) {
    // Without this, a higher peak left by an earlier test would hide the 150 bytes expected here.
    ResetPeak();
    void* a = M().Alloc(100);
    void* b = M().Alloc(50);
    HeapStats s = CheckingHeapStats();
    EXPECT_EQ(s.liveBlocks, before_.liveBlocks + 2);
    EXPECT_EQ(s.liveBytes, before_.liveBytes + 150);
    M().Free(a);
    void* c = M().Realloc(b, 70);  // moves: for a moment both blocks are live
    s = CheckingHeapStats();
    EXPECT_NE(c, b);
    EXPECT_EQ(s.liveBlocks, before_.liveBlocks + 1);
    EXPECT_EQ(s.liveBytes, before_.liveBytes + 70);
    // The move holds 50 + 70 = 120 bytes at once, which stays below the earlier 100 + 50 = 150.
    EXPECT_EQ(s.peakLiveBytes, before_.liveBytes + 150);
    M().Free(c);
    M().Free(nullptr);
    s = CheckingHeapStats();
    EXPECT_EQ(s.liveBlocks, before_.liveBlocks);
    EXPECT_EQ(s.allocations - before_.allocations, 3);
    // The three are a, the old b released inside Realloc, and c; freeing null is not counted.
    EXPECT_EQ(s.frees - before_.frees, 3);
    EXPECT_TRUE(HeapErrors().empty());
}

TEST_F(CheckingHeap, ReallocKeepsTheBytes) {
    auto* p = static_cast<char*>(M().Realloc(nullptr, 4));
    std::memcpy(p, "abcd", 4);
    p = static_cast<char*>(M().Realloc(p, 8));
    // Only the four old bytes are compared, since growing leaves the added ones unspecified. The
    // length is explicit because the block has no terminator.
    EXPECT_EQ(std::string(p, 4), "abcd");
    p = static_cast<char*>(M().Realloc(p, 2));
    EXPECT_EQ(std::string(p, 2), "ab");
    M().Free(p);
    EXPECT_TRUE(HeapErrors().empty());
}

// Each case must yield exactly one error, so its own cleanup must not raise a second.
TEST_F(CheckingHeap, ReportsEveryKindOfFault) {
    struct Case {
        const char* name;
        HeapFault fault;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"double free", HeapFault::DoubleFree,
         [] {
             void* p = M().Alloc(8);
             M().Free(p);
             M().Free(p);
         }},
        {"realloc of a freed block", HeapFault::DoubleFree,
         [] {
             void* p = M().Alloc(8);
             M().Free(p);
             EXPECT_EQ(M().Realloc(p, 16), nullptr);
         }},
        {"free of a block from another heap", HeapFault::UnknownBlock,
         [] {
             void* p = HeapAlloc(GetProcessHeap(), 0, 64);
             M().Free(p);
             // The refused Free must leave the block with its real owner, or this release would
             // itself be a double free.
             HeapFree(GetProcessHeap(), 0, p);
         }},
        {"free of a pointer into a block", HeapFault::UnknownBlock,
         [] {
             auto* p = static_cast<char*>(M().Alloc(8));
             M().Free(p + 4);
             // The rejected free at p + 4 leaves the block live, so this one is valid and adds no
             // error.
             M().Free(p);
         }},
        {"write one byte past the end", HeapFault::WritePast,
         [] {
             auto* p = static_cast<char*>(M().Alloc(13));
             p[13] = 0;
             M().Free(p);
         }},
        {"write past the end of an empty block", HeapFault::WritePast,
         [] {
             auto* p = static_cast<char*>(M().Alloc(0));
             // With a size of 0 every byte is out of bounds; index 15 requires the guarded area to
             // reach at least 16 bytes past the start.
             p[15] = 1;
             M().Free(p);
         }},
        {"write before the start", HeapFault::WriteBefore,
         [] {
             auto* p = static_cast<char*>(M().Alloc(8));
             p[-1] = 0;
             M().Free(p);
         }},
        {"write into a freed block", HeapFault::WriteAfterFree,
         [] {
             auto* p = static_cast<char*>(M().Alloc(8));
             M().Free(p);
             p[3] = 'x';
             // Nothing frees the block again, so only an explicit check can notice the write.
             CheckHeap();
         }},
    };
    for (const Case& c : cases) {
        ClearHeapErrors();
        g_hookCalls = 0;
        c.act();
        const std::vector<HeapError> errors = HeapErrors();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].fault, c.fault) << c.name << ": " << errors[0].text;
        EXPECT_FALSE(errors[0].text.empty());
        EXPECT_EQ(g_hookCalls, 1) << c.name;
    }
    // Damaged blocks must still leave the live count when freed.
    EXPECT_EQ(CheckingHeapStats().liveBlocks, before_.liveBlocks);
}

TEST_F(CheckingHeap, OverrunOfALiveBlockIsFoundByCheckHeap) {
    auto* p = static_cast<char*>(M().Alloc(5));
    p[5] = 0;
    CheckHeap();
    ASSERT_EQ(HeapErrors().size(), 1u);
    EXPECT_EQ(HeapErrors()[0].fault, HeapFault::WritePast);
    M().Free(p);
    EXPECT_EQ(HeapErrors().size(), 1u) << "reported once";
}

TEST_F(CheckingHeap, FailsTheNthAttemptOnceOrFromThenOn) {
    FailAllocation(3);
    std::vector<void*> got;
    for (int i = 0; i < 5; ++i) got.push_back(M().Alloc(10));
    EXPECT_NE(got[1], nullptr);
    EXPECT_EQ(got[2], nullptr);
    EXPECT_NE(got[3], nullptr);
    HeapStats s = CheckingHeapStats();
    // Compared without the snapshot, because arming restarts the attempt and failure counters.
    EXPECT_EQ(s.attempts, 5);
    EXPECT_EQ(s.failed, 1);
    EXPECT_EQ(s.lastFailedSize, 10u);

    FailAllocation(2, true);
    void* first = M().Alloc(1);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(M().Alloc(1), nullptr);
    EXPECT_EQ(M().Alloc(1), nullptr);
    EXPECT_EQ(M().Realloc(first, 20), nullptr) << "a realloc is an attempt too";
    // Attempts 2, 3 and 4 failed; the single failure under the previous plan is not included.
    EXPECT_EQ(CheckingHeapStats().failed, 3);
    FailAllocation(0);
    got.push_back(first);  // still live after the failed realloc
    // The list still holds the null from the failed third attempt, which Free accepts.
    for (void* p : got) M().Free(p);
    EXPECT_EQ(CheckingHeapStats().liveBlocks, before_.liveBlocks);
    EXPECT_TRUE(HeapErrors().empty());
}

TEST_F(CheckingHeap, ManyThreadsKeepTheCountsExact) {
    constexpr int kThreads = 8, kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            std::vector<void*> mine;
            for (int i = 0; i < kRounds; ++i) {
                mine.push_back(M().Alloc(static_cast<std::uint32_t>(1 + (i + t) % 64)));
                // Frees every third block at once: 1666 of 5000 per thread, leaving 3334 for the
                // final loop, so allocations and frees interleave across threads.
                if (i % 3 == 2) {
                    M().Free(mine.back());
                    mine.pop_back();
                }
            }
            for (void* p : mine) M().Free(p);
        });
    }
    // Joining first ensures the counts are read only after every thread has finished.
    for (std::thread& t : threads) t.join();
    const HeapStats s = CheckingHeapStats();
    EXPECT_EQ(s.liveBlocks, before_.liveBlocks);
    EXPECT_EQ(s.liveBytes, before_.liveBytes);
    EXPECT_EQ(s.allocations - before_.allocations, kThreads * kRounds);
    EXPECT_EQ(s.frees - before_.frees, kThreads * kRounds);
    CheckHeap();
    EXPECT_TRUE(HeapErrors().empty());
}

}  // namespace
}  // namespace w7p::host
