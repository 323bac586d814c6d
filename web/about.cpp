// The page runs the plug-in's core in-process: there is no DLL, so no version resource.
#include "cli/about.h"

namespace w7p::cli {

std::string VersionResourceText(const Backend&) {
    return "Version resource: in BMK_PL_W7P.dll, which the page does not load (it runs the plug-in's core "
           "in-process)\n";
}

std::string PluginFileVersion(const Backend&) { return "BMK_PL_W7P " W7P_VERSION " core, in-process (no DLL)"; }

}  // namespace w7p::cli
