// Joining the host's shared memory manager, publishing our own without one, and the two
// set-up failures.
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace {
std::vector<std::pair<std::string, std::string>> g_messages;
}

// The plug-in reports a failed set-up here instead of in a message box.
extern "C" __declspec(dllexport) void __stdcall W7pSetupMessage(const char* caption, const char* text) {
    g_messages.emplace_back(caption, text);
}

namespace w7p::test {
namespace {

void* const kAddress = reinterpret_cast<void*>(uintptr_t{W7P_SHARED_MEMORY_ADDRESS});

bool AddressIsFree() {
    void* p = VirtualAlloc(kAddress, W7P_SHARED_MEMORY_SIZE, MEM_RESERVE, PAGE_NOACCESS);
    if (p) VirtualFree(p, 0, MEM_RELEASE);
    return p == kAddress;
}

// Occupies the shared address with a record of our making, then loads the plug-in.
HMODULE LoadOver(const W7pSharedMemory& contents) {
    auto* r = static_cast<W7pSharedMemory*>(
        VirtualAlloc(kAddress, W7P_SHARED_MEMORY_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    EXPECT_EQ(r, kAddress);
    *r = contents;
    HMODULE m = LoadLibraryA(PluginPath().c_str());
    VirtualFree(r, 0, MEM_RELEASE);
    return m;
}

// These tests change who publishes; each runs with nothing published and leaves it so.
class Heap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AddressIsFree());
        g_messages.clear();
    }
    void TearDown() override { EXPECT_TRUE(AddressIsFree()); }
};

TEST_F(Heap, TextsComeFromTheHostsManager) {
    ASSERT_TRUE(host::PublishManager(CountingManager()));
    const long before = LiveBlocks();
    {
        auto plugin = LoadPlugin();
        ASSERT_TRUE(plugin);
        ASSERT_FALSE(plugin->In(Text("@TAG:5,Song"), Text(".W7P"), false, true));
        HostString title = plugin->Title();
        EXPECT_EQ(title.view(), "Song ");
        EXPECT_EQ(LiveBlocks(), before + 1);  // the title, made by the plug-in on our heap
        EXPECT_EQ(title.refCount(), 2);
    }
    EXPECT_EQ(LiveBlocks(), before);  // released by us and, at unload, by the plug-in
    host::WithdrawManager();
}

TEST_F(Heap, WithoutAHostManagerThePluginPublishesItsOwn) {
    const long before = LiveBlocks();
    auto plugin = LoadPlugin();
    ASSERT_TRUE(plugin);
    auto* record = static_cast<W7pSharedMemory*>(kAddress);
    ASSERT_EQ(record->magic, W7P_SHARED_MEMORY_MAGIC);
    EXPECT_EQ(record->self, record);
    ASSERT_FALSE(plugin->In(Text("@TAG:5,Song"), Text(".W7P"), false, true));
    W7pText title = nullptr;
    plugin->raw().Out_2(&title);
    EXPECT_STREQ(title, "Song ");
    EXPECT_EQ(LiveBlocks(), before);  // not on our heap
    W7pReleaseText(&record->manager, title);
    plugin.reset();
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(Heap, ARecordWrittenForAnotherAddressFailsTheLoad) {
    W7pSharedMemory moved{W7P_SHARED_MEMORY_MAGIC, W7P_SHARED_MEMORY_VERSION,
                          reinterpret_cast<W7pSharedMemory*>(0x12340000), CountingManager()};
    EXPECT_EQ(LoadOver(moved), nullptr);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].first, "FastShareMem");
    EXPECT_EQ(g_messages[0].second, "Shared Memory Allocator setup failed: Address was relocated.");
}

TEST_F(Heap, SomethingElseAtTheAddressFailsTheLoad) {
    W7pSharedMemory junk{};
    junk.magic = 0x12345678;
    EXPECT_EQ(LoadOver(junk), nullptr);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].first, "FastShareMem");
    EXPECT_EQ(g_messages[0].second, "Shared Memory Allocator setup failed: Address already reserved.");
}

TEST_F(Heap, LoadUseAndUnloadManyTimes) {
    ASSERT_TRUE(host::PublishManager(CountingManager()));
    const long before = LiveBlocks();
    for (int i = 0; i < 50; ++i) {
        auto plugin = LoadPlugin();
        ASSERT_TRUE(plugin);
        ASSERT_FALSE(plugin->In(Text("@TAG:5,Song"), Text(".W7P"), false, true));
        ASSERT_FALSE(plugin->In(Text("C:\\a\\song.mp3"), Text(".W7P"), false, true));
        EXPECT_EQ(plugin->Title().view(), "Song ");
    }
    EXPECT_EQ(LiveBlocks(), before);
    host::WithdrawManager();
}

}  // namespace
}  // namespace w7p::test
