#pragma once
// What the conformance tests share: a counting memory manager that the test publishes,
// and loading the DLL built beside the test program.
#include <memory>
#include <string>

#include "plugin_host.h"

namespace w7p::test {

// A manager on the process heap that counts its live blocks.
const W7pMemoryManager& CountingManager();
long LiveBlocks();
// While set, the counting manager refuses every allocation, as a full heap does: Alloc and
// Realloc return null (a refused Realloc leaves its block as it was).
void FailAllocations(bool fail);

// Publishes the counting manager once for the process (no-op when it already is).
void PublishCountingManager();

std::string PluginPath();
// Loads the plug-in; fails the current test when it cannot.
std::unique_ptr<host::Plugin> LoadPlugin();

inline HostString Text(std::string_view bytes) { return HostString::Copy(bytes); }

}  // namespace w7p::test
