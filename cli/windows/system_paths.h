#pragma once
// Windows's side of file names and the command line.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace w7p::cli {

// The program's arguments in UTF-8, whatever the ANSI code page.
std::vector<std::string> CommandLineArguments();

// The name to open for a file name given on the command line. Under Wine it is a Linux
// path, relative ones to the Linux working folder, which Wine maps to its own drives;
// a name that already starts with a drive letter and colon or with "\\" is taken as it
// stands, as it is everywhere on Windows.
std::wstring SystemPath(const std::string& name);

// Why Windows would open something other than the file of this name, or the empty text:
// a device name (CON, NUL, COM1, ... with any extension), a drive-relative name (c:x), a
// name that is not UTF-8 or holds U+FFFD, which stands for bytes that were not. Only the
// Windows program needs it: elsewhere such names are files like any other.
std::string WindowsNameProblem(std::string_view name);

}  // namespace w7p::cli
