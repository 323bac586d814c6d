#include "standard_input.h"

#include <windows.h>

#include "plugin_host.h"

namespace w7p::cli {

std::string ReadStandardInput(std::string& bytes) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return "there is none";
    bytes.clear();
    constexpr std::size_t kChunk = 1 << 20;
    // As for a file: texts of the plug-in carry a 32-bit length, and a 32-bit process has room for less.
    constexpr std::size_t kLimit = 0x40000000;
    for (;;) {
        const std::size_t done = bytes.size();
        if (done > kLimit) return "larger than 1 GB";
        bytes.resize(done + kChunk);
        DWORD got = 0;
        const BOOL read = ReadFile(input, bytes.data() + done, static_cast<DWORD>(kChunk), &got, nullptr);
        bytes.resize(done + got);
        if (!read) {
            const DWORD error = GetLastError();
            // The writing end of a pipe closed: that is the end of the input.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {};
            return host::SystemErrorText(error, L"standard input");
        }
        if (got == 0) return {};
    }
}

}  // namespace w7p::cli
