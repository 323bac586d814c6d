/*
 * Checks the counted text shared with the host: its layout in memory, its reference count, and
 * Append, which grows a text in place or copies it. Every block comes from a test heap that counts
 * allocations and can make a chosen one fail. Append works on a text and a capacity that the
 * caller keeps side by side, starting from an empty text and 0, and passes to each call. After a
 * failure both must still describe the old text.
 */
#include "core/host_string.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/unit/test_heap.h"

namespace w7p {
namespace {

// The texts are locals of the test bodies, so they are gone by TearDown, and a block still live
// there is a leak.
class HostStringTest : public ::testing::Test {
protected:
    void SetUp() override { test::InstallTestHeap(); }
    void TearDown() override { EXPECT_EQ(test::LiveBlocks(), 0); }
};

TEST_F(HostStringTest, TheTestHeapCountsEachAttemptOnce) {
    // Realloc of no block is one allocation, as a manager's Realloc(NULL) is.
    const MemoryManager& m = CurrentMemoryManager();
    // Counts attempts from here on and fails the second alone; 0 turns this off again.
    test::FailAllocation(2);
    void* first = m.realloc(nullptr, 16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(test::Allocations(), 1);
    EXPECT_EQ(m.realloc(nullptr, 16), nullptr);  // the second attempt
    void* third = m.alloc(16);
    EXPECT_NE(third, nullptr) << "only the second attempt fails";
    EXPECT_EQ(test::Allocations(), 3);
    test::FailAllocation(0);
    m.free(first);
    m.free(third);
}

TEST_F(HostStringTest, LayoutCountAndLength) {
    HostString s = HostString::Copy("abc");
    // Two 32-bit numbers stand right before the characters: the count 8 bytes back and the length
    // 4 bytes back.
    const auto* h = reinterpret_cast<const std::int32_t*>(s.chars()) - 2;
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[1], 3);
    EXPECT_EQ(s.chars()[3], '\0');
    EXPECT_TRUE(HostString::Copy("").empty());
    EXPECT_EQ(HostString::Copy("").chars(), nullptr);
}

TEST_F(HostStringTest, SharingCountsAndTheLastReferenceFrees) {
    HostString a = HostString::Copy("abc");
    {
        HostString b = a;
        EXPECT_EQ(a.refCount(), 2);
        EXPECT_EQ(b.chars(), a.chars());
    }
    EXPECT_EQ(a.refCount(), 1);
    EXPECT_EQ(test::LiveBlocks(), 1);
    a = HostString();
    EXPECT_EQ(test::LiveBlocks(), 0);
}

// A count of 1 changes without a locked instruction, as only its holder can see it; any
// other count changes atomically, however many threads share the text.
TEST_F(HostStringTest, ThreadsSharingATextKeepItsCountAndFreeItOnce) {
    HostString a = HostString::Copy("shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread holds its own reference for as long as it runs, so no count reaches 0 while
        // the loops copy and drop theirs.
        threads.emplace_back([held = a] {
            for (int i = 0; i < 100000; ++i) {
                HostString more = held;
                HostString again = more;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(a.refCount(), 1);
    // The last reference, handed to another thread, is freed there.
    std::thread([last = std::move(a)]() mutable { last = HostString(); }).join();
    EXPECT_EQ(test::LiveBlocks(), 0);
}

TEST_F(HostStringTest, ConstantsAreNeverCountedOrFreed) {
    // Laid out like a heap block, with a count of -1 to mark it as a constant. It lives on the
    // stack, so freeing it would hand the heap a block it never gave out.
    struct {
        std::int32_t count = -1, length = 3;
        char chars[4] = "abc";
    } constant;
    {
        HostString c = HostString::Share(constant.chars);
        HostString d = c;
        EXPECT_EQ(constant.count, -1);
    }
    EXPECT_EQ(constant.count, -1);
}

TEST_F(HostStringTest, AppendCopiesATextSomeoneElseHolds) {
    HostString text;
    std::uint32_t capacity = 0;
    Append(text, capacity, {"one"});
    HostString held = text;  // as after handing it out
    Append(text, capacity, {"two"});
    EXPECT_EQ(held.view(), "one");
    EXPECT_EQ(text.view(), "onetwo");
    EXPECT_NE(held.chars(), text.chars());
    // Drops the second reference, so the count is 1 again and Append may write into the block
    // itself.
    held = HostString();
    char* before = text.chars();
    Append(text, capacity, {"three"});
    EXPECT_EQ(text.chars(), before) << "an unshared text grows in place";
    EXPECT_EQ(text.view(), "onetwothree");
    EXPECT_EQ(text.chars()[text.size()], '\0');
}

TEST_F(HostStringTest, AppendGrowsGeometrically) {
    HostString text;
    std::uint32_t capacity = 0;
    const long start = test::Allocations();
    for (int i = 0; i < 100000; ++i) Append(text, capacity, {"C:\\Music\\song.mp3", "\r\n"});
    EXPECT_EQ(text.size(), 100000u * 19);
    // Growing by half from 64 characters passes the 1,900,000 needed here after 26 steps; growing
    // by a fixed small amount would take thousands. The next check bounds the unused room that
    // this may leave.
    EXPECT_LT(test::Allocations() - start, 40);
    EXPECT_LE(capacity, text.size() + text.size() / 2 + 64);
}

TEST_F(HostStringTest, FailedAppendLeavesTheTextAsItWas) {
    HostString text;
    std::uint32_t capacity = 0;
    Append(text, capacity, {"abc"});
    HostString held = text;
    // The text is shared, so Append needs a new block, and that allocation is the one that fails.
    // The count of 2 below shows that the old block was not let go first.
    test::FailAllocation(1);
    EXPECT_THROW(Append(text, capacity, {"def"}), OutOfMemoryError);
    test::FailAllocation(0);
    EXPECT_EQ(text.chars(), held.chars());
    EXPECT_EQ(text.view(), "abc");
    EXPECT_EQ(text.refCount(), 2);
}

TEST_F(HostStringTest, FailedGrowthOfAnUnsharedTextLeavesItAsItWas) {
    HostString text;
    std::uint32_t capacity = 0;
    Append(text, capacity, {"a"});
    const std::string before(text.view());
    const char* chars = text.chars();
    // Adding as many characters as the whole capacity to a text that already has one cannot fit,
    // so the block must grow.
    const std::uint32_t room = capacity;
    test::FailAllocation(1);
    EXPECT_THROW(Append(text, capacity, {std::string(room, 'b')}), OutOfMemoryError);
    test::FailAllocation(0);
    EXPECT_EQ(text.chars(), chars);
    EXPECT_EQ(text.view(), before);
    EXPECT_EQ(capacity, room);
    // The same call now succeeds, which shows that text and capacity still agree after the
    // failure.
    Append(text, capacity, {std::string(room, 'b')});
    EXPECT_EQ(text.view(), before + std::string(room, 'b'));
}

TEST_F(HostStringTest, LengthsPastWhatAThirtyTwoBitTextHoldsAreRefused) {
    HostString text;
    std::uint32_t capacity = 0;
    Append(text, capacity, {"abc"});
    // Claims far more characters than the block has, so the length must be checked before anything
    // is copied. In Join each piece is within the limit by itself, and it is their sum that is
    // refused.
    const std::string_view huge(text.chars(), kMaxTextLength);  // never read: refused first
    EXPECT_THROW(Append(text, capacity, {huge}), OutOfMemoryError);
    EXPECT_EQ(text.view(), "abc");
    EXPECT_THROW(HostString::Join({huge, huge}), OutOfMemoryError);
}

}  // namespace
}  // namespace w7p
