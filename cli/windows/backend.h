#pragma once
// The W7P side of the Windows program: BMK_PL_W7P.dll itself, loaded and called through
// our host library, with the shared heap published first.
#include <memory>
#include <string>
#include <string_view>

#include "plugin_host.h"

namespace w7p::cli {

// What --plugin means here, for the help.
inline constexpr std::string_view kPluginOptionHelp = "the plug-in DLL to use (default: BMK_PL_W7P.dll beside w7p)";

using Backend = host::Plugin;

// The DLL that --plugin names, else BMK_PL_W7P.dll beside w7p, with all fourteen exports;
// null when it cannot be loaded, and error says why.
std::unique_ptr<Backend> LoadBackend(const std::string& pluginOption, std::string& error);

}  // namespace w7p::cli
