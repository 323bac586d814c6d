#include "test_support.h"

#include <algorithm>
#include <cstdio>

namespace w7p::test {
namespace {

bool g_published = false;

// A block of the heap as the text it holds, for a failure message.
std::string Describe(const void* block) {
    const auto* header = static_cast<const StringHeader*>(block);
    const auto* chars = reinterpret_cast<const char*>(header + 1);
    std::string shown(chars, std::min<std::int32_t>(std::max<std::int32_t>(header->length, 0), 60));
    char text[160];
    std::snprintf(text, sizeof text, "%p: count %d, length %d, \"", block, static_cast<int>(header->refCount),
                  static_cast<int>(header->length));
    return text + shown + "\"";
}

}  // namespace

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
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::sort(live.begin(), live.end());
    std::vector<const void*> extra, missing;
    std::set_difference(live.begin(), live.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), live.begin(), live.end(), std::back_inserter(missing));
    for (const void* block : extra) ADD_FAILURE() << "left on the heap: " << Describe(block);
    EXPECT_TRUE(missing.empty()) << missing.size() << " blocks the host holds were freed";
    host::CheckHeap();
    std::string faults;
    for (const host::HeapError& e : host::HeapErrors()) faults += "\n  " + e.text;
    EXPECT_TRUE(faults.empty()) << "heap faults:" << faults;
}

std::wstring PluginPath() { return host::ProgramFolder() + L"BMK_PL_W7P.dll"; }

std::unique_ptr<host::Plugin> LoadPlugin() {
    std::string error;
    auto plugin = host::Plugin::Load(PluginPath(), &error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

void PluginTest::SetUp() {
    PublishCheckingManager();
    host::ClearHeapErrors();
    host::FailAllocation(0);
    baseline_ = host::LiveBlockList();
    plugin_ = LoadPlugin();
    ASSERT_TRUE(plugin_);
}

void PluginTest::TearDown() {
    host::FailAllocation(0);
    plugin_.reset();
    ExpectOnlyHostBlocks(baseline_);
}

}  // namespace w7p::test
