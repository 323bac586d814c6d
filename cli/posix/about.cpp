// The native w7p runs the plug-in's core in-process: there is no DLL, so no version
// resource to read. The Windows program shows it.
#include "cli/about.h"

namespace w7p::cli {

std::string VersionResourceText(const Backend&) {
    return "Version resource: in BMK_PL_W7P.dll, which this native w7p does not load (it runs the plug-in's "
           "core in-process); w7p.exe about, the Windows program's, shows it\n";
}

// The plug-in's version is the release's, which its core is built from here.
std::string PluginFileVersion(const Backend&) { return "BMK_PL_W7P " W7P_VERSION " core, in-process (no DLL)"; }

}  // namespace w7p::cli
