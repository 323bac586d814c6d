// The host's fast memory manager: blocks that keep their bytes, Realloc that keeps the
// contents, the live-byte count, many threads at once, and the plug-in running on it.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "host/fast_heap.h"
#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

const W7pMemoryManager& M() { return host::FastHeapManager(); }

// The byte at i is seed * 31 + i * 7 cut to eight bits, so seed 1 gives 31, 38, 45 and so on. As 7
// is odd, the pattern repeats only after 256 bytes, which exposes contents shifted by any smaller
// distance. Two seeds equal modulo 256 give the same pattern.
void Fill(void* p, std::uint32_t n, unsigned seed) {
    auto* b = static_cast<unsigned char*>(p);
    for (std::uint32_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed * 31 + i * 7);
}
// The first of the n bytes that differs from Fill's pattern, or n.
std::uint32_t Check(const void* p, std::uint32_t n, unsigned seed) {
    // The pattern is recomputed from the seed, so no copy of the contents is needed. Callers
    // compare the result with n: equal means intact, and a size of 0 passes without a byte being
    // read.
    auto* b = static_cast<const unsigned char*>(p);
    for (std::uint32_t i = 0; i < n; ++i)
        if (b[i] != static_cast<unsigned char>(seed * 31 + i * 7)) return i;
    return n;
}

// Around every class boundary (the header takes 8 bytes of a block) and the largest class.
const std::uint32_t kSizes[] = {0, 1, 7, 8, 9, 23, 24, 25, 130, 503, 504, 505, 512, 4096, 1 << 20};

TEST(FastHeap, BlocksAreAlignedAndKeepTheirBytes) {
    // The count covers the whole heap, not this test, so the checks below compare against this
    // starting value.
    const std::uint64_t live = host::GetFastHeapStats().liveBytes;
    std::vector<void*> blocks;
    for (int round = 0; round < 3; ++round) {
        for (std::uint32_t size : kSizes) {
            void* p = M().Alloc(size);
            // Size 0 is in the list too: it must give a real block, not null.
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << size;
            // The seed is the block's index in the vector, so the check below can derive it again
            // from i alone.
            Fill(p, size, static_cast<unsigned>(blocks.size()));
            blocks.push_back(p);
        }
    }
    // The count is of the bytes asked for, not of the sizes rounded up to a class: one round adds
    // 1054923 bytes, three rounds 3164769.
    EXPECT_EQ(host::GetFastHeapStats().liveBytes, live + 3 * (0 + 1 + 7 + 8 + 9 + 23 + 24 + 25 + 130 + 503 + 504 + 505 +
                                                                 512 + 4096 + (1 << 20)));
    // Writing every block first and checking afterwards finds any two that overlap.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Blocks were pushed in the order of kSizes, which has 15 entries, so index 16 is the
        // second entry of the second round, size 1.
        const std::uint32_t size = kSizes[i % std::size(kSizes)];
        EXPECT_EQ(Check(blocks[i], size, static_cast<unsigned>(i)), size) << "block " << i << " of " << size;
    }
    for (void* p : blocks) M().Free(p);
    // Freeing null must be accepted and must leave the count alone, which the next check confirms.
    M().Free(nullptr);
    EXPECT_EQ(host::GetFastHeapStats().liveBytes, live);
}

TEST(FastHeap, ReallocKeepsTheContents) {
    struct Case {
        std::uint32_t from, to;
        bool samePlace;  // within one size class the block stays where it is
    };
    // With the 8 byte header, 9 and 24 become 17 and 32 and share a class, while 25 becomes 33 and
    // leaves it. Likewise 504 fills 512 exactly and 505 does not fit. The large sizes also stay in
    // place for a small growth, 300000 to 310000, and for 3 MB cut to 1 MB.
    const Case cases[] = {
        {9, 24, true},   {24, 9, true},     {24, 25, false},       {100, 300, false},  {300, 100, false},
        {500, 504, true}, {504, 505, false}, {505, 100000, false}, {100000, 600, false}, {100000, 20, false},
        {1 << 20, 3 << 20, false}, {300000, 310000, true}, {300000, 200000, false}, {3 << 20, 1 << 20, true},
    };
    for (const Case& c : cases) {
        void* p = M().Alloc(c.from);
        ASSERT_NE(p, nullptr);
        Fill(p, c.from, c.from);
        void* q = M().Realloc(p, c.to);
        ASSERT_NE(q, nullptr) << c.from << " to " << c.to;
        // Only the smaller of the two sizes is guaranteed to survive: growing leaves the new tail
        // undefined, shrinking drops the old one.
        const std::uint32_t kept = std::min(c.from, c.to);
        EXPECT_EQ(Check(q, kept, c.from), kept) << c.from << " to " << c.to;
        // A false samePlace asks for nothing: the block may move, and only its contents are
        // checked.
        if (c.samePlace) {
            EXPECT_EQ(q, p) << c.from << " to " << c.to;
        }
        Fill(q, c.to, 1);  // the whole new size is usable
        M().Free(q);
    }
    // Realloc of null acts as Alloc.
    void* p = M().Realloc(nullptr, 40);
    ASSERT_NE(p, nullptr);
    M().Free(p);
}

// A huge block that had to move for growing gets room to grow on where it stands.
TEST(FastHeap, AGrowingHugeBlockMovesRarely) {
    void* p = M().Alloc(1 << 20);
    ASSERT_NE(p, nullptr);
    Fill(p, 1 << 20, 9);
    // This first growth may move the block, so the address is not compared, only the contents.
    // From here on q must stay where it is.
    void* q = M().Realloc(p, 2 << 20);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(Check(q, 1 << 20, 9), 1u << 20);
    Fill(q, 2 << 20, 10);
    // Growing from 2 MB through 3 and 5 up to 8 MB must all happen in place, so the move above has
    // to leave that much room behind the block.
    for (std::uint32_t size : {3u << 20, 5u << 20, 8u << 20}) {
        void* r = M().Realloc(q, size);
        EXPECT_EQ(r, q) << size;
        ASSERT_NE(r, nullptr);
        q = r;
    }
    // Only the first 2 MB were filled with seed 10; what was added by growing has no defined
    // contents yet.
    EXPECT_EQ(Check(q, 2 << 20, 10), 2u << 20);
    Fill(q, 8 << 20, 11);
    M().Free(q);
    // Every reservation it was made of went back.
    for (char* at = static_cast<char*>(q); at < static_cast<char*>(q) + (8 << 20);) {
        // VirtualQuery describes the run of pages with equal state around the address, so stepping
        // to the end of that run visits each region once and always moves forward. The walk has to
        // follow Free directly, since a new reservation landing in this range would look like a
        // leftover.
        MEMORY_BASIC_INFORMATION info;
        ASSERT_EQ(VirtualQuery(at, &info, sizeof info), sizeof info);
        EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE)) << static_cast<void*>(at);
        at = static_cast<char*>(info.BaseAddress) + info.RegionSize;
    }
}

TEST(FastHeap, TooLargeFailsAndAFailedReallocLeavesTheBlock) {
    const std::uint64_t live = host::GetFastHeapStats().liveBytes;
    // Adding the 8 byte header in 32 bits would wrap these sizes round to 7 and 0, and a tiny
    // block would be handed out for a huge request.
    EXPECT_EQ(M().Alloc(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(M().Alloc(0xFFFFFFF8u), nullptr);
    for (std::uint32_t size : {100u, 100000u, 1u << 20}) {
        void* p = M().Alloc(size);
        ASSERT_NE(p, nullptr);
        Fill(p, size, 5);
        // After a failed Realloc the old block still belongs to the caller, with its contents, and
        // has to be freed as usual.
        EXPECT_EQ(M().Realloc(p, 0xFFFFFFFFu), nullptr);
        EXPECT_EQ(Check(p, size, 5), size);
        M().Free(p);
    }
    EXPECT_EQ(host::GetFastHeapStats().liveBytes, live);
}

TEST(FastHeap, CountsThePeakOfLiveBytes) {
    // The reset sets the peak to the bytes live now, not to zero, as the first check shows.
    host::ResetFastHeapPeak();
    const host::FastHeapStats start = host::GetFastHeapStats();
    EXPECT_EQ(start.peakBytes, start.liveBytes);
    void* a = M().Alloc(100);
    void* b = M().Alloc(200000);
    M().Free(a);
    void* c = M().Alloc(50);
    c = M().Realloc(c, 52);  // in place: the same class
    const host::FastHeapStats now = host::GetFastHeapStats();
    // The peak is reached while a and b are both live, 100 + 200000. After a is freed, c brings
    // the total to 200050 and then 200052, which stays below it. The Realloc in place changes the
    // live bytes by 2 but is not counted as an allocation, hence 3.
    EXPECT_EQ(now.liveBytes, start.liveBytes + 200052);
    EXPECT_EQ(now.peakBytes, start.liveBytes + 200100);
    EXPECT_EQ(now.allocations, start.allocations + 3);
    M().Free(b);
    M().Free(c);
}

// Threads allocate, grow and free blocks of all sizes, and hand some to the next thread to
// free: every block keeps its bytes, and nothing is left counted at the end.
TEST(FastHeap, ManyThreadsAtOnce) {
    const std::uint64_t live = host::GetFastHeapStats().liveBytes;
    constexpr int kThreads = 8, kRounds = 20000;
    struct Block {
        void* p;
        std::uint32_t size;
        unsigned seed;
    };
    // Each thread writes only its own element of the two vectors, so neither needs a lock.
    std::vector<std::vector<Block>> handOff(kThreads);
    std::vector<int> faults(kThreads, 0);
    auto work = [&](int t) {
        // Seeding with the thread number makes the sizes and choices of each thread repeatable;
        // only the interleaving differs between runs.
        std::mt19937 random(t);
        std::vector<Block> mine;
        for (int i = 0; i < kRounds; ++i) {
            const std::uint32_t pick = random() % 1000;
            // One block in a thousand is 300000 bytes, about an eighth are below 5000 and the rest
            // below 600, so small blocks dominate while the large paths still get used.
            const std::uint32_t size = pick == 0 ? 300000 : pick < 125 ? random() % 5000 : random() % 600;
            const unsigned seed = random();
            void* p = M().Alloc(size);
            if (!p) {
                ++faults[t];
                continue;
            }
            Fill(p, size, seed);
            mine.push_back({p, size, seed});
            if (random() % 3 == 0) {
                Block& b = mine[random() % mine.size()];
                const std::uint32_t grown = b.size + random() % 700;
                void* q = M().Realloc(b.p, grown);
                if (!q || Check(q, b.size, b.seed) != b.size) {
                    ++faults[t];
                    continue;
                }
                // The old bytes are checked before this. The same seed writes the same values over
                // them and extends the pattern to the new end.
                Fill(q, grown, b.seed);
                b.p = q;
                b.size = grown;
            }
            if (mine.size() > 64) {
                const std::size_t k = random() % mine.size();
                if (Check(mine[k].p, mine[k].size, mine[k].seed) != mine[k].size) ++faults[t];
                M().Free(mine[k].p);
                // The last block fills the gap, so removal needs no shifting; the order of the
                // list does not matter.
                mine[k] = mine.back();
                mine.pop_back();
            }
        }
        handOff[t] = std::move(mine);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    // The second phase reads what the first one stored in handOff, so all first threads must have
    // ended before it starts.
    for (std::thread& t : threads) t.join();
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; the vectors
        // are shared by reference.
        threads.emplace_back([&, t] {
            // Every list is freed by a thread other than the one that allocated it: thread 0 takes
            // that of thread 1, and thread 7 that of thread 0.
            for (const Block& b : handOff[(t + 1) % kThreads]) {
                if (Check(b.p, b.size, b.seed) != b.size) ++faults[t];
                M().Free(b.p);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
    EXPECT_EQ(host::GetFastHeapStats().liveBytes, live);
}

TEST(FastHeap, ThePluginRunsOnIt) {
    // The plug-in looks for a published manager when it loads, so this has to come before
    // LoadPlugin.
    ASSERT_TRUE(host::PublishManager(M()));
    const std::uint64_t live = host::GetFastHeapStats().liveBytes;
    {
        auto plugin = LoadPlugin();
        ASSERT_TRUE(plugin);
        const HostString ext = Text(".W7P");
        plugin->Clear();
        ASSERT_FALSE(plugin->In(Text("@TAG:245,Artist - Song"), ext, true, true));
        ASSERT_FALSE(plugin->In(Text("C:\\Music\\Artist - Song.mp3"), ext, true, true));
        EXPECT_EQ(plugin->Title().view(), "Artist - Song ");
        EXPECT_EQ(plugin->Path().view(), "C:\\Music\\Artist - Song.mp3");
        // The last round sets 999, which is the duration looked for in the saved text below.
        for (int i = 0; i < 1000; ++i) {
            plugin->SetDuration(i);
            ASSERT_FALSE(plugin->InSave(Text("C:\\Music\\Artist - Song.mp3\r\n"), Text("Artist - Song "), ext));
        }
        const HostString saved = plugin->SaveText();
        EXPECT_NE(saved.view().find("@TAG:999,Artist - Song \r\nC:\\Music\\Artist - Song.mp3\r\n"), std::string::npos);
    }
    EXPECT_EQ(host::GetFastHeapStats().liveBytes, live);  // all released, by us and at unload
    // Withdrawn only after the plug-in is gone, so that later tests find nothing published.
    host::WithdrawManager();
}

}  // namespace
}  // namespace w7p::test
