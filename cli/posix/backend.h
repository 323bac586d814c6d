#pragma once
// The W7P side of the native w7p: the plug-in's core, run in-process through the same
// calls that the DLL's exports make, with the POSIX locale's code page and date settings.
#include "native/plugin_backend.h"

namespace w7p::cli {

using Backend = native::InProcessPlugin;

}  // namespace w7p::cli
