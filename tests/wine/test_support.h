#pragma once
// What the conformance tests share: the checking heap published for the plug-in, the
// checks that nothing is left on it, and loading the DLL built beside the test program.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/checking_heap.h"
#include "host/plugin_host.h"

namespace w7p::test {

// Publishes the checking heap once for the process (no-op when it already is); from then
// on every heap fault also fails the test that is running.
void PublishCheckingManager();
long LiveBlocks();
// The heap fault hook that fails the running test.
void FailOnHeapFault(const host::HeapError& error);
// While set, the heap refuses every allocation, as a full heap does: Alloc and Realloc
// return null (a refused Realloc leaves its block as it was).
inline void FailAllocations(bool fail) { host::FailAllocation(fail ? 1 : 0, true); }

// While it lives, every malloc of the loaded plug-in's own C runtime for more than limit
// bytes fails, as when the process has run out of memory; the shared heap is left alone.
// It redirects the plug-in's import of msvcrt's malloc, and fails the test when it cannot.
class PluginMallocLimit {
public:
    explicit PluginMallocLimit(std::size_t limit);
    ~PluginMallocLimit();
    PluginMallocLimit(const PluginMallocLimit&) = delete;
    PluginMallocLimit& operator=(const PluginMallocLimit&) = delete;

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

// Expects the heap to hold exactly the blocks of before plus those of the texts in held
// (texts the host still holds), and no heap fault since the last ClearHeapErrors.
void ExpectOnlyHostBlocks(const std::vector<const void*>& before, std::initializer_list<const HostString*> held = {});

std::wstring PluginPath();
// Loads the plug-in; fails the current test when it cannot.
std::unique_ptr<host::Plugin> LoadPlugin();

inline HostString Text(std::string_view bytes) { return HostString::Copy(bytes); }

// The head of the thread's exception chain, which a guard around a call must leave as it
// found it.
inline void* ChainHead() {
    void* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

// The plug-in loaded on the checking heap. TearDown unloads it, then expects the heap to
// hold just what it held before SetUp: the test's own texts are gone by then, so any
// block left over is one the plug-in lost.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<host::Plugin> plugin_;

private:
    std::vector<const void*> baseline_;
};

}  // namespace w7p::test
