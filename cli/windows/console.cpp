#include "cli/console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "cli/windows/wine_launcher.h"

namespace w7p::cli {

// Under Wine the launcher gives the program pipes in place of a terminal, and says so.
bool StderrIsTerminal() { return _isatty(_fileno(stderr)) || LauncherSaysStderrIsTerminal(); }

void UseBinaryOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::uint64_t Milliseconds() { return GetTickCount64(); }

void EndProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace w7p::cli
