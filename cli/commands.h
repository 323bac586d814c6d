#pragma once
// w7p's command line, parsed and run: what each system's main calls once it has set up.
#include <string>
#include <vector>

namespace w7p::cli {

enum Status { kDone = 0, kWarned = 1, kFailed = 2 };

// Runs the command that args (UTF-8, the program's name first) give; the exit status.
int Main(std::vector<std::string> args);

}  // namespace w7p::cli
