// A player loads and unloads its plug-ins again and again (rescans, settings dialogs,
// format probes). Each load and unload must leave the process as it found it: no thread
// storage slot, handle, heap block or page of address space may stay behind, or the
// player dies after enough cycles (a leaked slot a cycle ended a host after ~1,085).
// The test command runs 2,000 cycles; W7P_UNLOAD_CYCLES sets another number:
//   W7P_UNLOAD_CYCLES=10000 scripts/wine-run build/win32/bin/unload_conformance.exe
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// What a process holds, as far as a module that comes and goes can change it.
struct Footprint {
    int freeTlsSlots = 0;
    DWORD handles = 0;
    SIZE_T heapBytes = 0;  // in use on every heap of the process
    SIZE_T heapBlocks = 0;
    SIZE_T committed = 0;  // address space, outside the heaps' own regions as well
    SIZE_T reserved = 0;
};

int FreeTlsSlots() {
    static DWORD taken[2048];
    int n = 0;
    while (n < 2048 && (taken[n] = TlsAlloc()) != TLS_OUT_OF_INDEXES) ++n;
    for (int i = 0; i < n; ++i) TlsFree(taken[i]);
    return n;
}

// Wine's GetProcessHandleCount says 0, so the handles are counted one by one. Handles are
// small multiples of 4 handed out from the lowest free one, so a run of unused values
// well past the last one in use ends the count.
DWORD OpenHandles() {
    DWORD n = 0, flags;
    for (UINT_PTR h = 4, lastUsed = 0; h < lastUsed + 4096; h += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) {
            ++n;
            lastUsed = h;
        }
    }
    return n;
}

void AddHeap(HANDLE heap, Footprint& f) {
    if (!HeapLock(heap)) return;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
            f.heapBytes += entry.cbData;
            ++f.heapBlocks;
        }
    }
    HeapUnlock(heap);
}

// Allocates nothing on any heap, so that taking it does not change what it measures.
Footprint Take() {
    Footprint f;
    f.freeTlsSlots = FreeTlsSlots();
    f.handles = OpenHandles();
    static HANDLE heaps[256];
    const DWORD n = GetProcessHeaps(256, heaps);
    for (DWORD i = 0; i < n && i < 256; ++i) AddHeap(heaps[i], f);
    MEMORY_BASIC_INFORMATION info;
    for (auto* p = static_cast<char*>(nullptr); VirtualQuery(p, &info, sizeof info) == sizeof info;
         p = static_cast<char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT) f.committed += info.RegionSize;
        if (info.State == MEM_RESERVE) f.reserved += info.RegionSize;
        if (static_cast<char*>(info.BaseAddress) + info.RegionSize < p) break;
    }
    return f;
}

int Cycles() {
    const char* set = std::getenv("W7P_UNLOAD_CYCLES");
    return set ? std::atoi(set) : 2000;
}

// The host's side of one cycle; made once, so that the cycles themselves allocate nothing
// that they keep.
struct Inputs {
    HostString ext = Text(".W7P"), tag = Text("@TAG:5,Song"), line = Text("C:\\a\\song.mp3");
    HostString badTag = Text("@TAG:abc,Song"), untagged = Text("D:\\b\\other.ogg");
    HostString pathText = Text("C:\\a\\song.mp3\r\n"), title = Text("Song ");
};

template <class Fn>
Fn Export(HMODULE m, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// The manager that the plug-in uses: the host's, or the one the plug-in published.
const W7pMemoryManager& Manager() {
    const auto* record = reinterpret_cast<const W7pSharedMemory*>(uintptr_t{W7P_SHARED_MEMORY_ADDRESS});
    return record->manager;
}

// Has the plug-in read, fail, write and describe itself.
void Calls(HMODULE m, const Inputs& in) {
    const auto clear = Export<BMK_PL_Clear_fn>(m, "BMK_PL_Clear");
    const auto read = Export<BMK_PL_In_fn>(m, "BMK_PL_In");
    const auto out1 = Export<BMK_PL_Out_1_fn>(m, "BMK_PL_Out_1");
    const auto out2 = Export<BMK_PL_Out_2_fn>(m, "BMK_PL_Out_2");
    const auto save = Export<BMK_PL_InSave_fn>(m, "BMK_PL_InSave");
    const auto outSave = Export<BMK_PL_OutSave_fn>(m, "BMK_PL_OutSave");
    const auto about = Export<BMK_PL_About_fn>(m, "BMK_PL_About");
    ASSERT_TRUE(clear && read && out1 && out2 && save && outSave && about);
    clear(0);
    read(0, in.tag.chars(), in.ext.chars(), 0, 1);
    read(0, in.line.chars(), in.ext.chars(), 0, 1);
    read(0, in.untagged.chars(), in.ext.chars(), 1, 1);
    // A refused duration crosses as an exception, after the runtime's own exception
    // machinery inside the module has run.
    const auto failed = host::Catching([&] { read(0, in.badTag.chars(), in.ext.chars(), 0, 1); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->className, "EConvertError");
    W7pText path = nullptr, title = nullptr, saved = nullptr, aboutText = nullptr;
    out1(&path);
    out2(&title);
    save(0, in.pathText.chars(), in.title.chars(), in.ext.chars());
    outSave(&saved);
    about(&aboutText);
    EXPECT_EQ(path, in.untagged.chars());
    EXPECT_STREQ(title, "other");
    EXPECT_NE(std::strstr(saved, "@TAG:-1,Song \r\nC:\\a\\song.mp3\r\n"), nullptr);  // the untagged line left no duration
    EXPECT_NE(aboutText, nullptr);
    const W7pMemoryManager& manager = Manager();
    for (W7pText t : {path, title, saved, aboutText}) W7pReleaseText(&manager, t);
}

// Runs work on a thread of its own, made as a player makes its workers, and waits for the
// thread to end. Not std::thread: its run-time (winpthreads) makes an event for one of its
// own locks the first time two of its threads meet there, at a moment that chance decides,
// and keeps it: a handle that no load or unload has made.
DWORD WINAPI RunWork(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
}

void OnThreadThatEnds(std::function<void()> work) {
    HANDLE thread = CreateThread(nullptr, 0, RunWork, &work, 0, nullptr);
    ASSERT_TRUE(thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// Loads the plug-in, makes the calls, on a thread of their own if asked (one that ends
// before the unload, as a player's worker does), and unloads it.
void Cycle(const Inputs& in, bool onAnotherThread) {
    HMODULE m = LoadLibraryW(PluginPath().c_str());
    ASSERT_TRUE(m);
    if (onAnotherThread)
        OnThreadThatEnds([&] { Calls(m, in); });
    else
        Calls(m, in);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(GetModuleHandleA("BMK_PL_W7P.dll"), nullptr);
}

void ExpectSame(const Footprint& first, const Footprint& last, int cycles) {
    const auto say = [&](const char* what, long long a, long long b) {
        std::printf("  %-28s %14lld %14lld\n", what, a, b);
    };
    std::printf("after the first cycle and after %d more:\n", cycles);
    say("free thread storage slots", first.freeTlsSlots, last.freeTlsSlots);
    say("handles", first.handles, last.handles);
    say("heap blocks in use", first.heapBlocks, last.heapBlocks);
    say("heap bytes in use", first.heapBytes, last.heapBytes);
    say("committed bytes", first.committed, last.committed);
    say("reserved bytes", first.reserved, last.reserved);
    EXPECT_EQ(last.freeTlsSlots, first.freeTlsSlots);
    EXPECT_EQ(last.handles, first.handles);
    EXPECT_EQ(last.heapBlocks, first.heapBlocks);
    EXPECT_EQ(last.heapBytes, first.heapBytes);
    EXPECT_EQ(last.committed, first.committed);
    EXPECT_EQ(last.reserved, first.reserved);
}

// Runs one cycle, takes the footprint, runs the others and compares.
void ExpectCyclesLeaveNothing(int cycles, bool onAnotherThread = false) {
    const Inputs in;
    // Wine keeps a little of the first threads it ends for the ones after them.
    if (onAnotherThread)
        for (int i = 0; i < 2; ++i) OnThreadThatEnds([] {});
    Cycle(in, onAnotherThread);
    const Footprint first = Take();
    for (int i = 0; i < cycles && !::testing::Test::HasFailure(); ++i) Cycle(in, onAnotherThread);
    ExpectSame(first, Take(), cycles);
}

// The heaps are walked, so the host's texts go on the process heap: the checking heap's
// hold-back of freed blocks would show as growth.
TEST(Unload, OnTheHostsManagerNothingStaysBehind) {
    ASSERT_TRUE(host::PublishManager(host::ProcessHeapManager()));
    ExpectCyclesLeaveNothing(Cycles());
    host::WithdrawManager();
}

// The runtime kept a record for every thread that called in, released only when the
// thread ended while the module was still loaded.
TEST(Unload, CallsFromThreadsThatEndedLeaveNothingBehind) {
    ASSERT_TRUE(host::PublishManager(host::ProcessHeapManager()));
    ExpectCyclesLeaveNothing(Cycles() / 10, true);
    host::WithdrawManager();
}

// The plug-in publishes a manager of its own at each load and withdraws it at each unload.
TEST(Unload, OnThePluginsOwnManagerNothingStaysBehind) {
    ExpectCyclesLeaveNothing(Cycles());
    void* p = VirtualAlloc(reinterpret_cast<void*>(uintptr_t{W7P_SHARED_MEMORY_ADDRESS}), W7P_SHARED_MEMORY_SIZE,
                           MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_EQ(p, reinterpret_cast<void*>(uintptr_t{W7P_SHARED_MEMORY_ADDRESS})) << "the record was withdrawn";
    if (p) VirtualFree(p, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace w7p::test
