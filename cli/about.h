#pragma once
#include <string>

#include "plugin_host.h"

namespace w7p::cli {

// What the plug-in says of itself (the six identity exports) and what its version
// resource holds, as lines of UTF-8 text.
std::string AboutText(const host::Plugin& plugin);
// One line: the plug-in's file name, its file version and its description (BMK_PL_DllInfo).
std::string PluginVersion(const host::Plugin& plugin);

}  // namespace w7p::cli
