#pragma once
// What the ./w7p launcher of a source tree and w7p.exe under Wine say to each other, since
// Wine hands a Windows program no SIGTERM or SIGHUP, no closed standard input and no
// terminal. W7P_SIGNAL_DIR names a folder of the launcher's: it asks for a stop by writing
// the status into "stop" there; the program makes "started" there as it starts, and names the
// Linux path of the temporary file that it has open in "temporary", which the launcher
// removes should the program end without doing so. W7P_STDIN_CLOSED says that standard input was closed, W7P_STDERR_IS_TERMINAL
// that standard error is a pipe to a terminal. These are for the tests and the tree, never
// for users: on Windows, where no launcher runs, each of these is inert and reads nothing.
#include <windows.h>

#include <string>

namespace w7p::cli {

// Tells the launcher that the program runs; from now on, a stop that the launcher asks for
// calls stop with the status it names, on a thread of its own; at once when the launcher
// asked before the program ran.
void WatchForLauncherStop(void (*stop)(DWORD status));

// Tells the launcher which temporary file is open (empty: none any more).
void TellLauncherTemporary(const std::wstring& name);

bool LauncherSaysStdinClosed();
bool LauncherSaysStderrIsTerminal();

}  // namespace w7p::cli
