#include "plugin/shared_heap.h"

#include <windows.h>
#include <objbase.h>

#include "core/host_string.h"
#include "w7p_plugin.h"

namespace w7p {
namespace {

W7pSharedMemory* g_record = nullptr;
bool g_counted = false;  // we hold one of the record's users

// The manager we publish is the system's task allocator (on the process heap), not code of
// ours: a module that adopted it keeps a working manager after we are unloaded.
W7pMemoryManager TaskAllocator() {
    // The same stdcall forms, with SIZE_T (32 bits here) for uint32_t.
    return {reinterpret_cast<void*(__stdcall*)(uint32_t)>(&CoTaskMemAlloc),
            reinterpret_cast<void(__stdcall*)(void*)>(&CoTaskMemFree),
            reinterpret_cast<void*(__stdcall*)(void*, uint32_t)>(&CoTaskMemRealloc)};
}

// The module that holds the allocator stays as long as the process, whoever loaded it, so
// that the manager is never unmapped under its users; pinned at every load, a host that
// loads and unloads the plug-in does not load and unload that module each time.
void PinTaskAllocator() {
    HMODULE holder;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&CoTaskMemAlloc)), &holder);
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
    PinTaskAllocator();
    void* const want = reinterpret_cast<void*>(uintptr_t{W7P_SHARED_MEMORY_ADDRESS});
    JoinResult result;
    void* got = VirtualAlloc(want, W7P_SHARED_MEMORY_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (got == want) {
        // Nobody published a manager: publish ours, so that modules loaded after us share it.
        auto* r = static_cast<W7pSharedMemory*>(got);
        r->self = r;
        r->manager = TaskAllocator();
        r->version = W7P_SHARED_MEMORY_VERSION;
        r->users = 1;
        MemoryBarrier();
        r->magic = W7P_SHARED_MEMORY_MAGIC;
        g_record = r;
        g_counted = true;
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
        // A record that a plug-in published lives while it has users; a host's is the host's.
        // The loader runs one module's start-up or shutdown at a time, so the count cannot
        // drop to 0 between the test and the increment.
        g_counted = g_record->users > 0;
        if (g_counted) InterlockedIncrement(&g_record->users);
        result = JoinResult::Adopted;
    }
    SetMemoryManager({SharedAlloc, SharedFree, SharedRealloc});
    return result;
}

void LeaveSharedHeap() {
    // The last user of a published record withdraws it, whoever published it.
    if (g_counted && InterlockedDecrement(&g_record->users) == 0) VirtualFree(g_record, 0, MEM_RELEASE);
    g_record = nullptr;
    g_counted = false;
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
