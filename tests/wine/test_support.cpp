#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace w7p::test {
namespace {

std::atomic<long> g_live{0};
std::atomic<bool> g_fail{false};
bool g_published = false;

void* __stdcall CountAlloc(uint32_t size) {
    if (g_fail) return nullptr;
    void* p = HeapAlloc(GetProcessHeap(), 0, size);
    if (p) ++g_live;
    return p;
}
void __stdcall CountFree(void* block) {
    if (!block) return;
    --g_live;
    HeapFree(GetProcessHeap(), 0, block);
}
void* __stdcall CountRealloc(void* block, uint32_t size) {
    if (!block) return CountAlloc(size);
    if (g_fail) return nullptr;
    return HeapReAlloc(GetProcessHeap(), 0, block, size);
}

}  // namespace

const W7pMemoryManager& CountingManager() {
    static const W7pMemoryManager manager{CountAlloc, CountFree, CountRealloc};
    return manager;
}
long LiveBlocks() { return g_live; }
void FailAllocations(bool fail) { g_fail = fail; }

void PublishCountingManager() {
    if (g_published) return;
    g_published = host::PublishManager(CountingManager());
    ASSERT_TRUE(g_published) << "the shared memory address is taken";
}

std::string PluginPath() { return host::ProgramFolder() + "BMK_PL_W7P.dll"; }

std::unique_ptr<host::Plugin> LoadPlugin() {
    std::string error;
    auto plugin = host::Plugin::Load(PluginPath(), &error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

}  // namespace w7p::test
