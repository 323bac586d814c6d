#include "cli/windows/wine_launcher.h"

#include <cstdlib>

#include "cli/windows/system_paths.h"
#include "windows/wide_text.h"

namespace w7p::cli {
namespace {

using UnixName = char*(CDECL*)(const WCHAR*);

// Wine's own call for the Linux name of a file; null on Windows, where no launcher runs.
UnixName UnixNameCall() {
    static const auto call = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    return call;
}

std::string UnixPath(const std::wstring& path) {
    char* unix = UnixNameCall()(path.c_str());
    if (!unix) return {};
    std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

bool LauncherSays(const char* name) {
    const char* told = UnixNameCall() ? std::getenv(name) : nullptr;
    return told && std::string_view(told) == "1";
}

// The launcher's folder, with a backslash at its end; empty without a launcher.
std::wstring& SignalFolder() {
    static std::wstring folder;
    return folder;
}

void (*stopHandler)(DWORD) = nullptr;

// The status that the launcher wrote, once it has: 128 and the signal's number.
DWORD WINAPI WatchForStop(void* started) {
    if (started) SetEvent(started);
    const std::wstring stop = SignalFolder() + L"stop";
    for (;;) {
        const HANDLE file = CreateFileW(stop.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char text[8] = {};
            DWORD got = 0;
            ReadFile(file, text, sizeof text - 1, &got, nullptr);
            CloseHandle(file);
            const DWORD status = static_cast<DWORD>(std::atoi(text));
            stopHandler(status > 128 && status < 160 ? status : 130);
            return 0;  // the output is in place: nothing to stop any more
        }
        Sleep(20);
    }
}

}  // namespace

void WatchForLauncherStop(void (*stop)(DWORD status)) {
    if (!UnixNameCall()) return;
    // Of any length: TMPDIR may be long.
    std::wstring folder(GetEnvironmentVariableW(L"W7P_SIGNAL_DIR", nullptr, 0), L'\0');
    const DWORD n = GetEnvironmentVariableW(L"W7P_SIGNAL_DIR", folder.data(), static_cast<DWORD>(folder.size()));
    if (n == 0 || n >= folder.size()) return;
    folder.resize(n);
    SignalFolder() = SystemPath(Utf8(folder)) + L"\\";
    // A failure of a run without it is Wine's own.
    CloseHandle(CreateFileW((SignalFolder() + L"started").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    stopHandler = stop;
    // Looked for once before anything else, so that a stop asked for while Wine started
    // ends the program at once.
    if (GetFileAttributesW((SignalFolder() + L"stop").c_str()) != INVALID_FILE_ATTRIBUTES) WatchForStop(nullptr);
    // Wine 8 crashes the whole process (SIGSEGV, status 139) when it ends while a thread
    // is still starting, as a short run under load does: so the program goes on only once
    // the thread runs.
    const HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!started) return;
    const HANDLE thread = CreateThread(nullptr, 0, WatchForStop, started, 0, nullptr);
    if (thread) {
        WaitForSingleObject(started, INFINITE);
        CloseHandle(thread);
    }
    CloseHandle(started);
}

void TellLauncherTemporary(const std::wstring& name) {
    if (SignalFolder().empty()) return;
    const std::wstring record = SignalFolder() + L"temporary";
    if (name.empty()) {
        DeleteFileW(record.c_str());
        return;
    }
    const std::string unix = UnixPath(name);
    const HANDLE file = CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    WriteFile(file, unix.data(), static_cast<DWORD>(unix.size()), &put, nullptr);
    CloseHandle(file);
}

bool LauncherSaysStdinClosed() { return LauncherSays("W7P_STDIN_CLOSED"); }

bool LauncherSaysStderrIsTerminal() { return LauncherSays("W7P_STDERR_IS_TERMINAL"); }

}  // namespace w7p::cli
