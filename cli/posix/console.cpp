#include "cli/console.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace w7p::cli {

// W7P_STDERR_IS_TERMINAL=1 says so for a stderr that is a pipe to one, as on Windows.
bool StderrIsTerminal() {
    const char* told = std::getenv("W7P_STDERR_IS_TERMINAL");
    return isatty(STDERR_FILENO) == 1 || (told && std::string_view(told) == "1");
}

// Nothing to set: POSIX streams take bytes as they are. A reader that closes the pipe
// makes the write fail (EPIPE), as on Windows, instead of ending the program.
void UseBinaryOutput() { std::signal(SIGPIPE, SIG_IGN); }

std::uint64_t Milliseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void EndProcess(int status) { _exit(status); }

}  // namespace w7p::cli
