#pragma once
// w7p's command line, parsed and run: what each system's main calls once it has set up.
#include <memory>
#include <string>
#include <vector>

#include "cli/backend.h"

namespace w7p::cli {

enum Status { kDone = 0, kWarned = 1, kFailed = 2 };

// The plug-in, loaded when a command first needs it (cli/windows/main.cpp: the DLL that
// --plugin names, else BMK_PL_W7P.dll beside w7p; cli/posix/main.cpp: the core in-process,
// --plugin refused); null when it cannot be had, and error says why.
std::unique_ptr<Backend> LoadBackend(const std::string& pluginOption, std::string& error);

// Runs the command that args (UTF-8, the program's name first) give; the exit status.
int Main(std::vector<std::string> args);

}  // namespace w7p::cli
