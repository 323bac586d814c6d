#pragma once
// The W7P side of w7p on this system: the DLL under Windows, the core in-process elsewhere.
#ifdef _WIN32
#include "cli/windows/backend.h"
#else
#include "cli/posix/backend.h"
#endif
