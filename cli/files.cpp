#include "files.h"

#include <shellapi.h>

#include "code_page.h"
#include "plugin_host.h"

namespace w7p::cli {
namespace {

bool StartsWithDrive(std::string_view name) {
    const bool letter = !name.empty() && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return (letter && name.size() >= 2 && name[1] == ':') || name.starts_with("\\\\");
}

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// Writing more than this in one call fails on some systems.
constexpr DWORD kChunk = 1 << 24;

// The temporary file being written, for the interrupt handler to remove. The lock keeps
// the handler out while the file is created or moved into place, so that it finds either
// no file or the one that it names.
CRITICAL_SECTION temporaryLock;
std::wstring temporaryName;

BOOL WINAPI OnInterrupt(DWORD) {
    EnterCriticalSection(&temporaryLock);
    if (!temporaryName.empty()) DeleteFileW(temporaryName.c_str());
    // 128 + SIGINT, as shells report a program that an interrupt ended.
    ExitProcess(130);
}

struct TemporaryLock {
    TemporaryLock() { EnterCriticalSection(&temporaryLock); }
    ~TemporaryLock() { LeaveCriticalSection(&temporaryLock); }
};

}  // namespace

void EndOnInterrupt() {
    InitializeCriticalSection(&temporaryLock);
    SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

std::vector<std::string> CommandLineArguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return args;
}

std::wstring SystemPath(const std::string& name) {
    using DosName = WCHAR*(CDECL*)(const char*);
    static const auto toDos =
        reinterpret_cast<DosName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (toDos && !StartsWithDrive(name) && !name.empty()) {
        if (WCHAR* dos = toDos(name.c_str())) {
            std::wstring path(dos);
            HeapFree(GetProcessHeap(), 0, dos);
            return path;
        }
    }
    return Utf16(name);
}

std::string ReadWholeFile(const std::string& name, std::string& bytes) {
    const std::wstring path = SystemPath(name);
    Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a folder";
        return host::SystemErrorText(error, Utf16(name));
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.h, &size)) return host::SystemErrorText(GetLastError(), Utf16(name));
    // Texts of the plug-in carry a 32-bit length, and a 32-bit process has room for less.
    if (size.QuadPart > 0x40000000) return "larger than 1 GB";
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kChunk));
        if (!ReadFile(file.h, bytes.data() + done, want, &got, nullptr)) return host::SystemErrorText(GetLastError(), Utf16(name));
        if (got == 0) break;  // it shrank while we read
        done += got;
    }
    bytes.resize(done);
    return {};
}

std::string WriteWholeFile(const std::string& name, std::string_view bytes) {
    const std::wstring target = SystemPath(name);
    // Names that differ only in case are one file to Windows and to Wine: replacing it
    // would lose a file that the user named differently.
    WIN32_FIND_DATAW found;
    if (HANDLE find = FindFirstFileW(target.c_str(), &found); find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
        if (target.substr(target.find_last_of(L"\\/") + 1) != found.cFileName) {
            return "an existing file is named " + Utf8(found.cFileName) +
                   ", which differs only in case; it is left alone";
        }
    }
    std::wstring temporary;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; h == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".tmp";
        TemporaryLock lock;
        // Shared for deleting, so that an interrupt can remove it while it is open.
        h = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 100)) {
            return host::SystemErrorText(GetLastError(), Utf16(name));
        }
        if (h != INVALID_HANDLE_VALUE) temporaryName = temporary;
    }
    std::string error;
    {
        Handle file{h};
        for (std::size_t done = 0; done < bytes.size() && error.empty();) {
            DWORD put = 0;
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kChunk));
            if (!WriteFile(file.h, bytes.data() + done, want, &put, nullptr)) {
                error = host::SystemErrorText(GetLastError(), Utf16(name));
            } else if (put == 0) {
                error = "nothing could be written";
            }
            done += put;
        }
    }
    TemporaryLock lock;
    if (error.empty() && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = host::SystemErrorText(GetLastError(), Utf16(name));
    }
    if (!error.empty()) DeleteFileW(temporary.c_str());
    temporaryName.clear();
    return error;
}

}  // namespace w7p::cli
