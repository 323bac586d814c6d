#include "shared_heap.h"

#include <windows.h>

#include "host_string.h"
#include "w7p_plugin.h"

namespace w7p {
namespace {

W7pSharedMemory* g_record = nullptr;
bool g_publishedByUs = false;

void* __stdcall ProcessHeapAlloc(uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void __stdcall ProcessHeapFree(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}
void* __stdcall ProcessHeapRealloc(void* block, uint32_t size) {
    return block ? HeapReAlloc(GetProcessHeap(), 0, block, size) : HeapAlloc(GetProcessHeap(), 0, size);
}

// The core calls plain functions; these forward to whatever manager the record names.
void* SharedAlloc(std::uint32_t size) { return g_record->manager.Alloc(size); }
void SharedFree(void* block) { g_record->manager.Free(block); }
void* SharedRealloc(void* block, std::uint32_t size) { return g_record->manager.Realloc(block, size); }

bool HoldsRecord(void* address) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(address, &info, sizeof info) != sizeof info) return false;
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_READWRITE | PAGE_READONLY | PAGE_EXECUTE_READWRITE)) == 0 ||
        (info.Protect & PAGE_GUARD) != 0 || info.RegionSize < sizeof(W7pSharedMemory))
        return false;
    auto* r = static_cast<const W7pSharedMemory*>(address);
    return r->magic == W7P_SHARED_MEMORY_MAGIC && r->version == W7P_SHARED_MEMORY_VERSION;
}

}  // namespace

JoinResult JoinSharedHeap() {
    void* const want = reinterpret_cast<void*>(uintptr_t{W7P_SHARED_MEMORY_ADDRESS});
    JoinResult result;
    void* got = VirtualAlloc(want, W7P_SHARED_MEMORY_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (got == want) {
        // Nobody published a manager: publish ours, so that modules loaded after us share it.
        auto* r = static_cast<W7pSharedMemory*>(got);
        r->self = r;
        r->manager = {ProcessHeapAlloc, ProcessHeapFree, ProcessHeapRealloc};
        r->version = W7P_SHARED_MEMORY_VERSION;
        MemoryBarrier();
        r->magic = W7P_SHARED_MEMORY_MAGIC;
        g_record = r;
        g_publishedByUs = true;
        result = JoinResult::Published;
    } else if (got) {
        VirtualFree(got, 0, MEM_RELEASE);
        return JoinResult::Relocated;
    } else if (!HoldsRecord(want)) {
        return JoinResult::AlreadyReserved;
    } else if (static_cast<W7pSharedMemory*>(want)->self != want) {
        return JoinResult::Relocated;
    } else {
        g_record = static_cast<W7pSharedMemory*>(want);
        result = JoinResult::Adopted;
    }
    SetMemoryManager({SharedAlloc, SharedFree, SharedRealloc});
    return result;
}

void LeaveSharedHeap() {
    if (g_publishedByUs) VirtualFree(g_record, 0, MEM_RELEASE);
    g_record = nullptr;
    g_publishedByUs = false;
}

void ShowSetupMessage(const char* text) {
    HMODULE program = GetModuleHandleA(nullptr);
    FARPROC found = GetProcAddress(program, "W7pSetupMessage");
    if (!found) found = GetProcAddress(program, "W7pSetupMessage@8");  // the name mingw gives a stdcall export
    if (auto hook = reinterpret_cast<W7pSetupMessageFn>(reinterpret_cast<void*>(found))) {
        hook(W7P_SETUP_CAPTION, text);
        return;
    }
    MessageBoxA(nullptr, text, W7P_SETUP_CAPTION, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace w7p
