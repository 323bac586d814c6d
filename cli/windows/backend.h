#pragma once
// The W7P side of the Windows program: BMK_PL_W7P.dll itself, loaded and called through
// our host library, with the shared heap published first.
#include "host/plugin_host.h"

namespace w7p::cli {

using Backend = host::Plugin;

}  // namespace w7p::cli
