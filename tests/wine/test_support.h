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

// Publishes the counting manager once for the process (no-op when it already is).
void PublishCountingManager();

std::string PluginPath();
// Loads the plug-in; fails the current test when it cannot.
std::unique_ptr<host::Plugin> LoadPlugin();

inline HostString Text(std::string_view bytes) { return HostString::Copy(bytes); }

}  // namespace w7p::test
