#include "console.h"

#include <unistd.h>

#include <chrono>
#include <csignal>

namespace w7p::cli {

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// Nothing to set: POSIX streams take bytes as they are. A reader that closes the pipe
// makes the write fail (EPIPE), as on Windows, instead of ending the program.
void UseBinaryOutput() { std::signal(SIGPIPE, SIG_IGN); }

std::uint64_t Milliseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void EndProcess(int status) { _exit(status); }

}  // namespace w7p::cli
