// Start-up and shutdown: joining the host's shared memory manager, publishing our own
// without one, the set-up failures, and loading and unloading again and again.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/wine/test_support.h"

namespace {
// Caption and text of each reported set-up failure, in order of arrival.
std::vector<std::pair<std::string, std::string>> g_messages;
}

// The plug-in reports a failed set-up here instead of in a message box.
extern "C" __declspec(dllexport) void __stdcall W7pSetupMessage(const char* caption, const char* text) {
    // Both strings are copied, so the plug-in's pointers need to be valid only during the call.
    g_messages.emplace_back(caption, text);
}

namespace w7p::test {
namespace {

void* const kAddress = reinterpret_cast<void*>(uintptr_t{W7P_SHARED_MEMORY_ADDRESS});
constexpr std::string_view kHeader = "@Brightmarrow PlayList\r\n";

bool AddressIsFree() {
    // A reservation at a fixed address fails if any part of the range is taken, so trying one is
    // the test. It is released at once, and the probe leaves the address as it found it.
    void* p = VirtualAlloc(kAddress, W7P_SHARED_MEMORY_SIZE, MEM_RESERVE, PAGE_NOACCESS);
    if (p) VirtualFree(p, 0, MEM_RELEASE);
    return p == kAddress;
}

// GetModuleHandleA does not add a reference, so asking does not keep the plug-in loaded.
bool PluginIsLoaded() { return GetModuleHandleA("BMK_PL_W7P.dll") != nullptr; }

// What someone else left at the shared address before the plug-in loads.
struct Occupant {
    const char* name;
    bool commit;     // else the address is only reserved
    DWORD protect;   // of the committed page, after the record is written
    // Written only when commit is set; a merely reserved address cannot hold a record.
    W7pSharedMemory record;
    const char* message;
};

// Puts the occupant at the shared address, tries to load the plug-in over it and clears the
// address again. The result is the module, or null when the load was refused. A module that did
// load is not freed here.
HMODULE LoadOver(const Occupant& o) {
    void* r = VirtualAlloc(kAddress, W7P_SHARED_MEMORY_SIZE, o.commit ? MEM_RESERVE | MEM_COMMIT : MEM_RESERVE,
                           o.commit ? PAGE_READWRITE : PAGE_NOACCESS);
    EXPECT_EQ(r, kAddress);
    if (o.commit) {
        *static_cast<W7pSharedMemory*>(r) = o.record;
        DWORD old;
        // The protection changes only after the record is written: writing to a PAGE_NOACCESS page
        // would fault, and touching a guard page would raise its exception and use the guard up
        // before the plug-in gets there.
        if (o.protect != PAGE_READWRITE) {
            EXPECT_TRUE(VirtualProtect(r, W7P_SHARED_MEMORY_SIZE, o.protect, &old));
        }
    }
    HMODULE m = LoadLibraryW(PluginPath().c_str());
    // Released whether the load worked or not, since the next occupant needs the same address.
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(r, 0, MEM_RELEASE);
    return m;
}

// These tests change who publishes; each runs with nothing published and leaves it so.
class Heap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AddressIsFree());
        g_messages.clear();
        host::SetHeapErrorHook(FailOnHeapFault);
        host::ClearHeapErrors();
        host::FailAllocation(0);
        // Blocks that already exist before the test body runs; the checks later report only what
        // was added to them.
        before_ = host::LiveBlockList();
    }
    void TearDown() override {
        // A test must have unloaded the plug-in and withdrawn its manager by now. Otherwise the
        // address stays taken and the next SetUp fails.
        EXPECT_FALSE(PluginIsLoaded());
        EXPECT_TRUE(AddressIsFree());
        ExpectOnlyHostBlocks(before_);
    }
    std::vector<const void*> before_;
};

TEST_F(Heap, TextsComeFromTheHostsManager) {
    // The manager must be published before the load, because the plug-in decides then whose
    // manager it uses.
    ASSERT_TRUE(host::PublishManager(host::CheckingManager()));
    {
        auto plugin = LoadPlugin();
        ASSERT_TRUE(plugin);
        ASSERT_FALSE(plugin->In(Text("@TAG:5,Song"), Text(".W7P"), false, true));
        HostString title = plugin->Title();
        EXPECT_EQ(title.view(), "Song ");
        // One reference is the plug-in's own, the other is held by title.
        EXPECT_EQ(title.refCount(), 2);
        ExpectOnlyHostBlocks(before_, {&title});  // the plug-in's title, made on our heap
    }
    // Comes after the inner scope, so the plug-in has released its texts and is unloaded before
    // the manager goes.
    host::WithdrawManager();
}

TEST_F(Heap, HostTextsOutliveTheModule) {
    ASSERT_TRUE(host::PublishManager(host::CheckingManager()));
    // Declared outside the inner scope so that they are still held when the plug-in is unloaded.
    HostString path, title, saved;
    const HostString line = Text("C:\\Music\\song.mp3");
    {
        auto plugin = LoadPlugin();
        ASSERT_TRUE(plugin);
        ASSERT_FALSE(plugin->In(line, Text(".W7P"), true, true));
        ASSERT_FALSE(plugin->InSave(Text("C:\\Music\\song.mp3\r\n"), Text("Song "), Text(".W7P")));
        path = plugin->Path();
        title = plugin->Title();
        saved = plugin->SaveText();
    }
    // The plug-in released its own references at unload and no more.
    EXPECT_EQ(path.chars(), line.chars());
    // The path is not a copy: line and path share one block, and the plug-in's own reference to it
    // is gone.
    EXPECT_EQ(line.refCount(), 2);
    // Without a tag line before it, the title is taken from the file name, here without the
    // extension.
    EXPECT_EQ(title.view(), "song");
    EXPECT_EQ(title.refCount(), 1);
    EXPECT_EQ(saved.view().substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(saved.refCount(), 1);
    // path is not listed because its block is the one line already names.
    ExpectOnlyHostBlocks(before_, {&line, &title, &saved});
    path = title = saved = HostString();
    host::WithdrawManager();
}

TEST_F(Heap, WithoutAHostManagerThePluginPublishesItsOwn) {
    {
        auto plugin = LoadPlugin();
        ASSERT_TRUE(plugin);
        // With no host manager the plug-in puts its own record at the shared address, where it can
        // be read as long as the plug-in is loaded.
        auto* record = static_cast<W7pSharedMemory*>(kAddress);
        ASSERT_EQ(record->magic, W7P_SHARED_MEMORY_MAGIC);
        EXPECT_EQ(record->version, W7P_SHARED_MEMORY_VERSION);
        EXPECT_EQ(record->self, record);
        const HostString line = Text("@TAG:5,Song"), ext = Text(".W7P");
        // The two argument texts are made first, so that their allocations are not among the
        // attempts checked after In.
        host::FailAllocation(0);
        ASSERT_FALSE(plugin->In(line, ext, false, true));
        EXPECT_EQ(host::CheckingHeapStats().attempts, 0) << "the title is not made on our heap";
        W7pText title = nullptr;
        // The raw export is called because this text comes from the plug-in's manager, not ours.
        // It must go back through the record's manager, and before the unload that withdraws the
        // record.
        plugin->raw().Out_2(&title);
        EXPECT_STREQ(title, "Song ");
        W7pReleaseText(&record->manager, title);  // a host that adopts the plug-in's manager
    }
    EXPECT_TRUE(g_messages.empty());
    // Withdrawn at unload: a host that publishes now is the one the plug-in adopts.
    ASSERT_TRUE(AddressIsFree());
    ASSERT_TRUE(host::PublishManager(host::CheckingManager()));
    {
        auto plugin = LoadPlugin();
        ASSERT_TRUE(plugin);
        ASSERT_FALSE(plugin->In(Text("@TAG:5,Song"), Text(".W7P"), false, true));
        const HostString title = plugin->Title();
        // The title now lies on our heap, which shows that the plug-in took the host's manager
        // this time.
        ExpectOnlyHostBlocks(before_, {&title});
    }
    host::WithdrawManager();
}

TEST_F(Heap, SetUpFailuresFailTheLoadAndHandNothingAcross) {
    const W7pSharedMemory good{W7P_SHARED_MEMORY_MAGIC, W7P_SHARED_MEMORY_VERSION,
                               static_cast<W7pSharedMemory*>(kAddress), host::CheckingManager(), 0};
    // Each copy differs from the good record in one field, so each refusal can be traced to that
    // field.
    W7pSharedMemory moved = good, junk = good, otherVersion = good;
    moved.self = reinterpret_cast<W7pSharedMemory*>(0x12340000);
    junk.magic = 0x12345678;
    otherVersion.version = W7P_SHARED_MEMORY_VERSION + 1;
    const char* relocated = "Shared Memory Allocator setup failed: Address was relocated.";
    const char* reserved = "Shared Memory Allocator setup failed: Address already reserved.";
    // Only the record with the right magic and version but a foreign self address is reported as
    // relocated. Everything else, including pages that cannot be read at all, counts as an address
    // already reserved, and the plug-in has to find that out without crashing.
    const Occupant occupants[] = {
        {"a record written for another address", true, PAGE_READWRITE, moved, relocated},
        {"something else", true, PAGE_READWRITE, junk, reserved},
        {"a record of another version", true, PAGE_READWRITE, otherVersion, reserved},
        {"address space reserved, nothing committed", false, PAGE_NOACCESS, {}, reserved},
        {"a good record on a page that cannot be read", true, PAGE_NOACCESS, good, reserved},
        {"a good record behind a guard page", true, PAGE_READWRITE | PAGE_GUARD, good, reserved},
    };
    for (const Occupant& o : occupants) {
        // Cleared for each occupant, because exactly one message per failed load is expected.
        g_messages.clear();
        host::FailAllocation(0);
        EXPECT_EQ(LoadOver(o), nullptr) << o.name;
        EXPECT_FALSE(PluginIsLoaded()) << o.name;
        ASSERT_EQ(g_messages.size(), 1u) << o.name;
        EXPECT_EQ(g_messages[0].first, "FastShareMem") << o.name;
        EXPECT_EQ(g_messages[0].second, o.message) << o.name;
        EXPECT_EQ(host::CheckingHeapStats().attempts, 0) << o.name << ": the record's manager was used";
    }
    // Nothing stays behind: with a good record published, the plug-in loads and works.
    ASSERT_TRUE(host::PublishManager(host::CheckingManager()));
    {
        auto plugin = LoadPlugin();
        ASSERT_TRUE(plugin);
        ASSERT_FALSE(plugin->In(Text("@TAG:5,Song"), Text(".W7P"), false, true));
        EXPECT_EQ(plugin->Title().view(), "Song ");
    }
    host::WithdrawManager();
}

TEST_F(Heap, LoadUseAndUnloadManyTimes) {
    ASSERT_TRUE(host::PublishManager(host::CheckingManager()));
    const HostString ext = Text(".W7P"), tag = Text("@TAG:5,Song"), line = Text("C:\\a\\song.mp3");
    const HostString pathText = Text("C:\\a\\song.mp3\r\n"), title = Text("Song ");
    // Taken after the shared texts are made, so they belong to the expected blocks in every round.
    const std::vector<const void*> ours = host::LiveBlockList();
    // Stops at the first failed round instead of repeating the same failure up to 200 times.
    for (int i = 0; i < 200 && !HasFailure(); ++i) {
        HostString kept;
        {
            auto plugin = LoadPlugin();
            ASSERT_TRUE(plugin);
            EXPECT_EQ(plugin->Duration(), 0) << "a fresh state each time";
            ASSERT_FALSE(plugin->In(tag, ext, false, true));
            ASSERT_FALSE(plugin->In(line, ext, false, true));
            EXPECT_EQ(plugin->Title().view(), "Song ");
            // Replaces the 5 from the tag line, so the entry saved in round 7 starts with @TAG:7
            // and can only come from that round.
            plugin->SetDuration(i);
            ASSERT_FALSE(plugin->InSave(pathText, title, ext));
            kept = plugin->SaveText();
        }
        EXPECT_EQ(kept.view().substr(0, kHeader.size()), kHeader) << "the header again after each load";
        EXPECT_NE(kept.view().find("@TAG:" + std::to_string(i) + ",Song \r\n"), std::string_view::npos);
        EXPECT_EQ(kept.refCount(), 1);
        ExpectOnlyHostBlocks(ours, {&kept});
        // This releases the text after the module that made it is gone, which works because the
        // block belongs to the host's manager.
        kept = HostString();
        ExpectOnlyHostBlocks(ours);
    }
    host::WithdrawManager();
}

TEST_F(Heap, ABlockLeftOverFailsTheCheck) {
    ASSERT_TRUE(host::PublishManager(host::CheckingManager()));
    {
        const HostString leftOver = Text("left over");
        // Tests the checker itself: the macro demands exactly one non-fatal failure containing
        // this text and keeps it from failing the test. Naming the same block as expected must
        // then pass.
        EXPECT_NONFATAL_FAILURE(ExpectOnlyHostBlocks(before_), "left on the heap");
        ExpectOnlyHostBlocks(before_, {&leftOver});
    }
    host::WithdrawManager();
}

// A manager that records what it is asked for and has nothing to give.
std::vector<std::uint32_t> g_asked;
// Returning null lets the test see the requested size even near 2 GB without any memory being
// allocated.
void* __stdcall RecordingAlloc(uint32_t size) {
    g_asked.push_back(size);
    return nullptr;
}
void __stdcall NoFree(void*) {}
void* __stdcall NoRealloc(void*, uint32_t) { return nullptr; }

TEST(HeaderTexts, W7pNewTextAsksForEveryLengthTheCoreTakes) {
    const W7pMemoryManager manager{RecordingAlloc, NoFree, NoRealloc};
    // The bytes are never read: the block is refused first, or the length is.
    const char* const bytes = "";
    struct Case {
        std::uint32_t length;
        std::vector<std::uint32_t> asked;  // block sizes requested
    };
    // The block is 9 bytes larger than the text: length 1 asks for 10, and 0x7FFFFFF6 asks for
    // 0x7FFFFFFF. One more would need 0x80000000 and is refused without asking. For 0xFFFFFFFF the
    // sum would wrap to 8 in 32 bits, so the length has to be checked before adding. Length 0 asks
    // for nothing.
    const Case cases[] = {
        {1, {10}},
        {0x7FFFFFF0u, {0x7FFFFFF9u}},
        {0x7FFFFFF6u, {0x7FFFFFFFu}},  // the longest
        {0x7FFFFFF7u, {}},
        {0xFFFFFFFFu, {}},
        {0, {}},
    };
    // The C header and the core each have their own constant for the limit, and the two must
    // agree.
    EXPECT_EQ(W7P_TEXT_MAX_LENGTH, kMaxTextLength);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        g_asked.clear();
        // The result is null in every case, so only the recorded requests tell a length refused up
        // front from one that reached the manager.
        EXPECT_EQ(W7pNewText(&manager, bytes, c.length), nullptr);
        EXPECT_EQ(g_asked, c.asked);
    }
}

}  // namespace
}  // namespace w7p::test
