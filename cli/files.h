#pragma once
// The command line, file names as the user types them, and whole files read and written:
// cli/windows/files.cpp through the Windows API, cli/posix/files.cpp through POSIX.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace w7p::cli {

// From now on an interrupt ends the program: Ctrl-C, Ctrl-Break or SIGINT with status 130,
// a closed console with 129, a shutdown with 143, and a stop that the ./w7p launcher asks
// for (it turns SIGINT, SIGTERM and SIGHUP into one) with the status it names. The
// temporary file that a write has open is removed first. Once a write has put its file in
// place, an interrupt no longer ends the program, so that the status says it was written.
void EndOnInterrupt();

// Files larger than this are not read: texts of the plug-in carry a 32-bit length, and a
// 32-bit process has room for less.
inline constexpr std::uint64_t kMaxFileSize = 1 << 30;

// Each returns the empty text on success, else the reason. Only regular files, pipes and
// standard input are read, each to its end, whatever size the system reports. A write
// goes to a new file beside the target that then replaces it in one step, so that a
// failure leaves no partial file behind and the target as it was; a symbolic link is
// written through, and the target's permission bits are kept where the system lets us.
// A write refuses a target that exists under a name that differs only in case, a
// read-only target and a folder.
std::string ReadWholeFile(const std::string& name, std::string& bytes);
std::string ReadStandardInput(std::string& bytes);
std::string WriteWholeFile(const std::string& name, std::string_view bytes);

// True when name is a file (not a folder) that exists.
bool IsExistingFile(const std::string& name);

// "out of memory", naming the file read last and its size, and the limit.
std::string OutOfMemoryMessage();

}  // namespace w7p::cli
