#pragma once
// The command line, file names as the user types them, and whole files read and written.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace w7p::cli {

// From now on an interrupt (Ctrl-C, Ctrl-Break, a closed console) removes the temporary
// file that a write has open and ends the program with status 130.
void EndOnInterrupt();

// The program's arguments in UTF-8, whatever the ANSI code page.
std::vector<std::string> CommandLineArguments();

// The name to open for a file name given on the command line. Under Wine it is a Linux
// path, relative ones to the Linux working folder, which Wine maps to its own drives;
// a name that already starts with a drive letter and colon or with "\\" is taken as it
// stands, as it is everywhere on Windows.
std::wstring SystemPath(const std::string& name);

// Each returns the empty text on success, else the reason. A write goes to a new file
// beside the target that then replaces it in one step, so that a failure leaves no
// partial file behind and the target as it was. A write refuses a target that exists
// under a name that differs only in case, and a folder.
std::string ReadWholeFile(const std::string& name, std::string& bytes);
std::string WriteWholeFile(const std::string& name, std::string_view bytes);

}  // namespace w7p::cli
