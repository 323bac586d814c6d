#include "cli/console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>

namespace w7p::cli {

// The launcher runs the program with pipes in place of a terminal, since Wine would put a
// console of its own in between; it says so in W7P_STDERR_IS_TERMINAL.
bool StderrIsTerminal() {
    const char* told = std::getenv("W7P_STDERR_IS_TERMINAL");
    return _isatty(_fileno(stderr)) || (told && std::string_view(told) == "1");
}

void UseBinaryOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::uint64_t Milliseconds() { return GetTickCount64(); }

void EndProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace w7p::cli
