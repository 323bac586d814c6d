#pragma once
// The W7P side of the native w7p: the plug-in's core, run in-process through the same
// calls that the DLL's exports make, with the POSIX locale's code page and date settings.
#include <string_view>

#include "native/plugin_backend.h"

namespace w7p::cli {

// What --plugin means here, for the help.
inline constexpr std::string_view kPluginOptionHelp = "a plug-in DLL, which only the Windows program loads (W7P_WINE=1 ./w7p); the native w7p runs the plug-in's core in-process";

using Backend = native::InProcessPlugin;

}  // namespace w7p::cli
