/*
 * Supplies what the conformance tests share: loading the plug-in, checking the heap around it and
 * starving its malloc. PluginTest publishes the checking heap, notes the live blocks and loads the
 * plug-in; afterwards it unloads it and compares the blocks again, so the list must be taken
 * before loading and compared after unloading. PluginMallocLimit works apart from that heap: it
 * redirects the plug-in's import of malloc for as long as the object lives.
 */
#include "tests/wine/test_support.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace w7p::test {
namespace {

// The manager is published once and stays in place for later tests, so a second call of
// PublishCheckingManager does nothing.
bool g_published = false;

// A block of the heap as the text it holds, for a failure message.
std::string Describe(const void* block) {
    const auto* header = static_cast<const StringHeader*>(block);
    const auto* chars = reinterpret_cast<const char*>(header + 1);
    // Shows at most 60 characters and takes a negative length as 0, so a damaged header does not
    // lead to a huge read.
    std::string shown(chars, std::min<std::int32_t>(std::max<std::int32_t>(header->length, 0), 60));
    char text[160];
    std::snprintf(text, sizeof text, "%p: count %d, length %d, \"", block, static_cast<int>(header->refCount),
                  static_cast<int>(header->length));
    return text + shown + "\"";
}

using MallocFn = void* (__cdecl*)(std::size_t);
// The real malloc and the largest size let through. Both are shared, so only one PluginMallocLimit
// may exist at a time.
MallocFn g_malloc = nullptr;
std::size_t g_mallocLimit = 0;

void* __cdecl LimitedMalloc(std::size_t size) { return size > g_mallocLimit ? nullptr : g_malloc(size); }

// The import address table slot through which module calls dll's function, or null.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // A module handle is the address where the image starts, and the offsets in its headers count
    // from there.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        // The loader overwrites the FirstThunk table with addresses, so the names are looked up in
        // the OriginalFirstThunk table; both are walked in step.
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // A function imported by number has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

bool WriteSlot(void** slot, void* value) {
    DWORD old;
    // The import table may lie in a read-only page, so it is made writable for the store and then
    // given its old protection back.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return false;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
    return true;
}

}  // namespace

PluginMallocLimit::PluginMallocLimit(std::size_t limit) {
    // Finds the DLL only if it is already loaded, so load the plug-in first.
    HMODULE plugin = GetModuleHandleA("BMK_PL_W7P.dll");
    slot_ = plugin ? ImportSlot(plugin, "msvcrt.dll", "malloc") : nullptr;
    if (!slot_) {
        ADD_FAILURE() << "the plug-in imports no malloc from msvcrt.dll";
        return;
    }
    original_ = *slot_;
    // Set before the slot is redirected, because LimitedMalloc calls through it from the first
    // allocation on.
    g_malloc = reinterpret_cast<MallocFn>(original_);
    g_mallocLimit = limit;
    if (!WriteSlot(slot_, reinterpret_cast<void*>(LimitedMalloc))) {
        ADD_FAILURE() << "cannot redirect the plug-in's malloc";
        // Tells the destructor that there is nothing to put back.
        slot_ = nullptr;
    }
}

PluginMallocLimit::~PluginMallocLimit() {
    // Writes into the plug-in's image, so the limit must end before the plug-in is unloaded.
    if (slot_) WriteSlot(slot_, original_);
}

void FailOnHeapFault(const host::HeapError& error) { ADD_FAILURE() << "heap fault: " << error.text; }

void PublishCheckingManager() {
    if (g_published) return;
    g_published = host::PublishManager(host::CheckingManager());
    ASSERT_TRUE(g_published) << "the shared memory address is taken";
    host::SetHeapErrorHook(FailOnHeapFault);
}

long LiveBlocks() { return host::CheckingHeapStats().liveBlocks; }

void ExpectOnlyHostBlocks(const std::vector<const void*>& before, std::initializer_list<const HostString*> held) {
    std::vector<const void*> expected = before;
    for (const HostString* text : held)
        if (!text->empty()) expected.push_back(HeaderOf(text->chars()));
    std::vector<const void*> live = host::LiveBlockList();
    std::sort(expected.begin(), expected.end());
    // A held text may also be in the earlier list. Listed twice but live once, it would be
    // reported as freed.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::sort(live.begin(), live.end());
    std::vector<const void*> extra, missing;
    std::set_difference(live.begin(), live.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), live.begin(), live.end(), std::back_inserter(missing));
    for (const void* block : extra) ADD_FAILURE() << "left on the heap: " << Describe(block);
    EXPECT_TRUE(missing.empty()) << missing.size() << " blocks the host holds were freed";
    // The heap is checked first, so that damage found only now is in the list read below.
    host::CheckHeap();
    std::string faults;
    for (const host::HeapError& e : host::HeapErrors()) faults += "\n  " + e.text;
    EXPECT_TRUE(faults.empty()) << "heap faults:" << faults;
}

std::wstring PluginPath() { return host::ProgramFolder() + L"BMK_PL_W7P.dll"; }

std::unique_ptr<host::Plugin> LoadPlugin() {
    std::string error;
    auto plugin = host::Plugin::Load(PluginPath(), &error);
    // Does not stop the test: the caller gets null and has to assert on it.
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

void PluginTest::SetUp() {
    PublishCheckingManager();
    host::ClearHeapErrors();
    host::FailAllocation(0);
    // Before loading, so that blocks made during start-up also have to be gone at the end.
    baseline_ = host::LiveBlockList();
    plugin_ = LoadPlugin();
    ASSERT_TRUE(plugin_);
}

void PluginTest::TearDown() {
    host::FailAllocation(0);
    // Unload first, or texts the plug-in still holds would be reported as left on the heap.
    plugin_.reset();
    ExpectOnlyHostBlocks(baseline_);
}

}  // namespace w7p::test
