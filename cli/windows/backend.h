#pragma once
// The W7P side of the Windows program: BMK_PL_W7P.dll itself, loaded and called through
// our host library, with the shared heap published first.
#include <string_view>

#include "host/plugin_host.h"

namespace w7p::cli {

// What --plugin means here, for the help.
inline constexpr std::string_view kPluginOptionHelp = "the plug-in DLL to use (default: BMK_PL_W7P.dll beside w7p)";

using Backend = host::Plugin;

}  // namespace w7p::cli
