#include "cli/files.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "cli/code_page.h"
#include "cli/console.h"
#include "host/plugin_host.h"
#include "cli/windows/system_paths.h"
#include "windows/wide_text.h"
#include "cli/windows/wine_launcher.h"
#include "core/text.h"
#include "disk/file_names.h"
#include "formats/utf8.h"

namespace w7p::cli {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool StartsWithDrive(std::string_view name) {
    return (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') || name.starts_with("\\\\");
}

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// Writing more than this in one call fails on some systems.
constexpr DWORD kChunk = 1 << 24;

// Wine's own call for the Windows name of a Linux one; null on Windows.
using DosName = WCHAR*(CDECL*)(const char*);
DosName DosNameCall() {
    static const auto call = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    return call;
}
bool UnderWine() { return DosNameCall() != nullptr; }

// What the interrupt handler must know: the temporary file that a write has open, and
// whether the output is in place. The lock keeps the handler out while the file is
// created or moved into place, so that it finds either no file or the one that it names.
CRITICAL_SECTION stateLock;
std::wstring temporaryName;
bool outputInPlace = false;

struct StateLock {
    StateLock() { EnterCriticalSection(&stateLock); }
    ~StateLock() { LeaveCriticalSection(&stateLock); }
};

// Called with the lock held.
void SetTemporary(const std::wstring& name) {
    temporaryName = name;
    TellLauncherTemporary(name);
}

void Stop(DWORD status) {
    EnterCriticalSection(&stateLock);
    if (outputInPlace) {
        LeaveCriticalSection(&stateLock);
        return;
    }
    if (!temporaryName.empty()) DeleteFileW(temporaryName.c_str());
    SetTemporary({});
    // Not ExitProcess: the main thread, stopped wherever it was, may hold locks that the
    // run-time's clean-up would wait for.
    TerminateProcess(GetCurrentProcess(), status);
}

BOOL WINAPI OnInterrupt(DWORD event) {
    // As shells report a program that a signal ended: 128 + SIGINT, SIGHUP or SIGTERM.
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        Stop(130);
        break;
    case CTRL_CLOSE_EVENT:
        Stop(129);
        break;
    default:
        Stop(143);
        break;
    }
    return TRUE;
}

// The file read last, for the out-of-memory message.
std::string lastRead;
std::uint64_t lastReadSize = 0;

std::string ReadToEnd(HANDLE file, std::string_view name, std::uint64_t sizeHint, std::string& bytes) {
    // One byte more than the size, so that the end shows without growing the text. What
    // comes past it (a pipe has no size, /proc files report 0) is read in pieces that are
    // joined once at the end: a 32-bit process seldom has room for the old and the grown
    // copy of a large text at once, and far more for pieces.
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint, kMaxFileSize)) + 1);
    std::size_t used = 0;
    std::vector<std::string> pieces;
    std::size_t usedOfLast = 0;
    for (std::uint64_t total = 0;;) {
        if (used == bytes.size() && (pieces.empty() || usedOfLast == pieces.back().size())) {
            pieces.emplace_back(std::size_t{1} << 20, '\0');
            usedOfLast = 0;
        }
        std::string& into = used < bytes.size() ? bytes : pieces.back();
        std::size_t& at = used < bytes.size() ? used : usedOfLast;
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size() - at, kChunk));
        if (!ReadFile(file, into.data() + at, want, &got, nullptr)) {
            // The writing end of a pipe has closed, or a console's input ended: that is its end.
            if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) break;
            return SystemErrorText(GetLastError(), Utf16(name));
        }
        if (got == 0) break;
        at += got;
        total += got;
        lastReadSize = total;
        if (total > kMaxFileSize) return TooLarge({});
    }
    bytes.resize(used);
    if (!pieces.empty()) {
        pieces.back().resize(usedOfLast);
        std::size_t total = used;
        for (const std::string& piece : pieces) total += piece.size();
        bytes.reserve(total);
        for (std::string& piece : pieces) {
            bytes.append(piece);
            std::string().swap(piece);
        }
    }
    return {};
}

// The file that a name ends at once symbolic links are followed; the name itself when it
// names nothing yet.
std::wstring FinalPath(const std::wstring& path) {
    Handle file{CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return path;
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file.h, final.data(), static_cast<DWORD>(final.size()), 0);
        if (n == 0) return path;
        if (n < final.size()) {
            final.resize(n);
            return final;
        }
        final.resize(n + 1);
    }
}

std::string WriteAll(HANDLE file, std::string_view bytes, const std::string& name) {
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kChunk));
        if (!WriteFile(file, bytes.data() + done, want, &put, nullptr)) {
            return SystemErrorText(GetLastError(), Utf16(name));
        }
        if (put == 0) return "nothing could be written";
        done += put;
    }
    return {};
}

// The same file, whether or not the name has the long-name prefix that the system adds.
bool SamePath(std::wstring_view a, std::wstring_view b) {
    for (std::wstring_view* p : {&a, &b}) {
        if (p->substr(0, 4) == LR"(\\?\)") p->remove_prefix(4);
    }
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// ERROR_NO_SUCH_DEVICE, which mingw-w64's headers do not name.
constexpr DWORD kNoSuchDevice = 433;

// A device or a pipe, which is written as it is rather than replaced: Wine shows a Linux
// character or block device as a character device and a FIFO as a pipe.
bool IsDeviceOrPipe(const std::wstring& path) {
    const Handle file{CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(file.h);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// Errors that another program holding the target open, or moving its own file onto it
// at the same moment, gives a rename; each leaves both files as they were.
bool IsBusy(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// The temporary file put in the target's place: through ReplaceFileW, which keeps the
// attributes and the security of the file that it replaces (a target that is gone since is
// simply taken), or renamed. Wine's ReplaceFileW keeps neither (nor the Linux mode bits) and
// removes the target before it moves the file in, so that a reader at that moment finds
// none: there it is renamed, which Wine makes one step, as Linux does.
bool MoveIntoPlace(const std::wstring& temporary, const std::wstring& target, bool replaces) {
    if (replaces) {
        if (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                         nullptr)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND || GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
            SetLastError(error);
            return false;
        }
    }
    // A link's file may be on another file system than the link, beside which the temporary is.
    return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

// Where an output whose name was not there as it was opened goes: that name, made for the
// moment it takes to move the file onto it, or, for a link that leads nowhere (which refuses
// a new file of its name), the file that opening the link makes where it leads, which
// placeholder then names. Called with the state's lock held, just before the move, so that
// an interrupt finds the output either not begun or in place.
std::wstring PlaceOfUnseen(const std::wstring& given, std::wstring& placeholder) {
    const HANDLE made = CreateFileW(given.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        CloseHandle(made);
        return given;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return given;
    const HANDLE opened = CreateFileW(given.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return given;
    CloseHandle(opened);
    const std::wstring final = FinalPath(given);
    if (SamePath(final, given)) return given;
    placeholder = final;
    return final;
}

// The kind of temporary file that this program makes, and holds open without sharing it
// but for deletion while it writes: the native w7p can tell nothing of that.
constexpr std::string_view kTemporaryKind = "win-";

// Removes the temporary files beside a target that no writer holds open any more: those
// that a w7p which was killed left. Opened without sharing, which the handle of a writer at
// work refuses, one is deleted as it is closed; a folder or a link of that name stays.
void RemoveAbandoned(const std::wstring& folder, const std::string& prefix) {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((folder + Utf16(prefix) + L"*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!IsTemporaryName(Utf8(found.cFileName), prefix) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            continue;
        }
        const HANDLE file = CreateFileW((folder + found.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

}  // namespace

void EndOnInterrupt() {
    InitializeCriticalSection(&stateLock);
    SetConsoleCtrlHandler(OnInterrupt, TRUE);
    WatchForLauncherStop(Stop);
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
    if (UnderWine() && !StartsWithDrive(name) && !name.empty()) {
        if (WCHAR* dos = DosNameCall()(name.c_str())) {
            std::wstring path(dos);
            HeapFree(GetProcessHeap(), 0, dos);
            return path;
        }
    }
    return Utf16(name);
}

std::string WindowsNameProblem(std::string_view name) {
    // Wine makes U+FFFD of bytes that are not UTF-8, and Windows of a lone surrogate, and
    // then finds whichever file has some other such byte in the same place.
    if (!IsUtf8(name) || name.find("\xEF\xBF\xBD") != std::string_view::npos) {
        return "the name is not UTF-8 or holds U+FFFD, the character that stands for bytes that are not, so "
               "Windows could take it for another file";
    }
    if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':' && (name.size() == 2 || (name[2] != '\\' && name[2] != '/'))) {
        return "a drive letter without a backslash after it names a file in that drive's current folder, "
               "not here; give the whole path";
    }
    if (const std::string_view device = disk::DeviceIn(name); !device.empty()) {
        return "Windows takes \"" + std::string(device) + "\" for a device in any folder and with any extension, not for a "
               "file; rename the file";
    }
    return {};
}

std::string ReadWholeFile(const std::string& name, std::string& bytes) {
    if (std::string problem = WindowsNameProblem(name); !problem.empty()) return problem;
    const std::wstring path = SystemPath(name);
    Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a folder";
        return SystemErrorText(error, Utf16(name));
    }
    const DWORD type = GetFileType(file.h);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) return "it is a device, not a file";
    // A pipe has no size, and files of the system (/proc) report 0: the size is a hint.
    LARGE_INTEGER size{};
    if (type == FILE_TYPE_DISK && !GetFileSizeEx(file.h, &size)) size.QuadPart = 0;
    if (static_cast<std::uint64_t>(size.QuadPart) > kMaxFileSize) {
        return TooLarge(WithCommas(static_cast<std::uint64_t>(size.QuadPart)) + " bytes");
    }
    lastRead = name;
    lastReadSize = static_cast<std::uint64_t>(size.QuadPart);
    return ReadToEnd(file.h, name, static_cast<std::uint64_t>(size.QuadPart), bytes);
}

std::string ReadStandardInput(std::string& bytes) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return "there is none";
    // Wine gives a closed standard input a descriptor of its own; the launcher says so.
    if (LauncherSaysStdinClosed()) return "it is closed";
    // Wine answers this, not GetFileInformationByHandle, for a folder.
    if (FILE_BASIC_INFO info; GetFileInformationByHandleEx(input, FileBasicInfo, &info, sizeof info) &&
                              (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return "it is a folder";
    }
    lastRead = "standard input";
    lastReadSize = 0;
    return ReadToEnd(input, "standard input", 0, bytes);
}

struct FileWriter::State {
    std::string name;  // as given, for messages
    std::wstring target, temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool exists = false;
    // A device or a pipe is written as it is, never replaced; what goes to it waits here for
    // the commit, so that a run that ends in refusal writes nothing there, as with a file.
    bool inPlace = false;
    std::string held;
    // The empty file made where a link that led nowhere points, removed unless committed.
    std::wstring placeholder;
    std::wstring given;  // the target's name as given
    bool unseen = false;  // the target was not there as it was opened

    void Close() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
};

FileWriter::FileWriter() : state_(std::make_unique<State>()) {}

FileWriter::~FileWriter() { Discard(); }

void FileWriter::Discard() {
    State& s = *state_;
    s.Close();
    if (!s.placeholder.empty()) DeleteFileW(s.placeholder.c_str());
    s.placeholder.clear();
    if (s.temporary.empty()) return;
    StateLock lock;
    DeleteFileW(s.temporary.c_str());
    s.temporary.clear();
    SetTemporary({});
}

std::string FileWriter::Create(const std::string& name, bool leftovers) {
    State& s = *state_;
    s.name = name;
    if (std::string problem = WindowsNameProblem(name); !problem.empty()) return problem;
    const std::wstring given = SystemPath(name);
    const DWORD givenAttributes = GetFileAttributesW(given.c_str());
    const DWORD givenError = givenAttributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
    // Nothing of that name (or a link that leads nowhere, which Win32 does not see): none of
    // the checks of what is there, each of which Wine answers with a look through the folder.
    const bool absent = givenError == ERROR_FILE_NOT_FOUND;
    if (!absent && IsDeviceOrPipe(given)) {
        // As the shell's "> target" does: /dev/null swallows it, a pipe passes it on.
        s.file = CreateFileW(given.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
        if (s.file == INVALID_HANDLE_VALUE) return SystemErrorText(GetLastError(), Utf16(name));
        s.inPlace = true;
        return {};
    }
    // What Wine gives for a Linux socket, which takes no file.
    if (givenError == ERROR_INVALID_PARAMETER) {
        const Handle probe{CreateFileW(given.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
        if (probe.h == INVALID_HANDLE_VALUE && GetLastError() == kNoSuchDevice)
            return "it is a socket, which takes no file; it is left as it was";
    }
    // Names that differ only in case are one file to Windows and to Wine: replacing it
    // would lose a file that the user named differently.
    WIN32_FIND_DATAW found;
    if (HANDLE find = absent ? INVALID_HANDLE_VALUE : FindFirstFileW(given.c_str(), &found); find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
        if (given.substr(given.find_last_of(L"\\/") + 1) != found.cFileName) {
            return "an existing file is named " + Utf8(found.cFileName) + ", which differs only in case; it is left alone";
        }
    }
    // A link stays a link: the file it leads to is the one replaced, as editors do.
    s.target = absent ? given : FinalPath(given);
    const DWORD attributes = absent ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(s.target.c_str());
    s.exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Not there, or a link that leads nowhere, which Win32 does not see: told apart as it is
    // put in place (PlaceOfUnseen), so that no empty output shows before its time.
    s.unseen = absent || (!s.exists && GetLastError() == ERROR_FILE_NOT_FOUND);
    s.given = given;
    if (s.exists && (attributes & FILE_ATTRIBUTE_READONLY)) return "it is read-only; it is left as it was";

    // A short name in the target's folder: it fits wherever the target's name fits.
    const std::wstring folder = s.target.substr(0, s.target.find_last_of(L"\\/") + 1);
    const std::string prefix = TemporaryPrefix(kTemporaryKind, Utf8(std::wstring_view(s.target).substr(folder.size())));
    if (leftovers) RemoveAbandoned(folder, prefix);
    for (unsigned attempt = 0; s.file == INVALID_HANDLE_VALUE; ++attempt) {
        const std::wstring temporary = folder + Utf16(prefix) + std::to_wstring(attempt) + L".tmp";
        StateLock lock;
        SetTemporary(temporary);
        // Shared for deleting, so that an interrupt can remove it while it is open, and for
        // reading, by whoever opens the target once it is in place and before it is closed.
        // Another w7p that cleans up opens it alone, which this handle refuses while it is open.
        s.file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.file != INVALID_HANDLE_VALUE) {
            s.temporary = temporary;
            break;
        }
        const DWORD error = GetLastError();
        SetTemporary({});
        if (error != ERROR_FILE_EXISTS || attempt == 100) return SystemErrorText(error, Utf16(name));
    }
    return {};
}

std::string FileWriter::Put(std::string_view bytes) {
    State& s = *state_;
    if (s.inPlace) {
        s.held.append(bytes);
        return {};
    }
    return WriteAll(s.file, bytes, s.name);
}

std::string FileWriter::Replace() {
    State& s = *state_;
    if (s.inPlace) {
        std::string error = WriteAll(s.file, s.held, s.name);
        s.Close();
        outputInPlace = true;
        return error;
    }
    // Renamed while still open, so that no other w7p takes it for left over; ReplaceFileW
    // takes it only closed.
    const bool replaces = s.exists && !UnderWine();
    if (replaces) s.Close();
    // Another program that has the target open, or another w7p that moves its own file
    // onto it at this moment, holds the rename up for a while.
    for (int waited = 0;; waited += 50) {
        DWORD failure;
        {
            StateLock lock;
            if (s.unseen) {
                s.target = PlaceOfUnseen(s.given, s.placeholder);
                s.unseen = false;
            }
            if (MoveIntoPlace(s.temporary, s.target, replaces)) {
                outputInPlace = true;
                s.Close();
                s.placeholder.clear();
                s.temporary.clear();
                SetTemporary({});
                return {};
            }
            failure = GetLastError();
        }
        // Closed for ReplaceFileW, the file may have been taken for left over by another w7p
        // that writes the same target at this moment.
        const bool taken = IsBusy(failure) || GetFileAttributesW(s.temporary.c_str()) == INVALID_FILE_ATTRIBUTES;
        if (!IsBusy(failure) || waited >= 5000) {
            return taken ? "another program has it open or is writing it at the same time; it is left as that "
                           "program has it"
                         : SystemErrorText(failure, Utf16(s.name));
        }
        Sleep(50);
    }
}

std::string FileWriter::Durable(std::int64_t modified) {
    State& s = *state_;
    if (s.inPlace) return {};
    // FILETIME counts 100 ns from 1601.
    const std::uint64_t ticks = static_cast<std::uint64_t>(modified / 100 + 116444736000000000);
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    if (!SetFileTime(s.file, nullptr, nullptr, &time) || !FlushFileBuffers(s.file))
        return SystemErrorText(GetLastError(), Utf16(s.name));
    return {};
}

void EndOnInterruptAgain() {
    StateLock lock;
    outputInPlace = false;
}

std::string StampOf(const std::string& name, FileStamp& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(SystemPath(name).c_str(), GetFileExInfoStandard, &data))
        return SystemErrorText(GetLastError(), Utf16(name));
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "it is no file";
    stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    const std::uint64_t ticks = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    stamp.modified = (static_cast<std::int64_t>(ticks) - 116444736000000000) * 100;
    return {};
}

std::string FileWriter::Fill(const std::string& source, const std::function<void(std::uint64_t)>& copied) {
    const Handle file{CreateFileW(SystemPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return SystemErrorText(GetLastError(), Utf16(source));
    std::string piece(std::size_t{1} << 20, '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.h, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr))
            return SystemErrorText(GetLastError(), Utf16(source));
        if (got == 0) return {};
        if (std::string error = Put(std::string_view(piece.data(), got)); !error.empty()) return error;
        copied(got);
    }
}

std::string FreeSpace(const std::string& folder, std::uint64_t& bytes) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(SystemPath(folder).c_str(), &available, nullptr, nullptr))
        return SystemErrorText(GetLastError(), Utf16(folder));
    bytes = available.QuadPart;
    return {};
}

bool IsExistingFile(const std::string& name) {
    const DWORD attributes = GetFileAttributesW(SystemPath(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFolder(const std::string& name) {
    const DWORD attributes = GetFileAttributesW(SystemPath(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The system's reason, in the words that the native w7p gives where the two differ.
std::string FolderError(DWORD error, const std::string& name) {
    return error == ERROR_WRITE_PROTECT ? std::string(kReadOnlyFileSystem) : SystemErrorText(error, Utf16(name));
}

// The folder's name with a separator after it.
std::wstring FolderPath(const std::string& folder) {
    std::wstring path = SystemPath(folder);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path;
}

}  // namespace

std::string MakeFolder(const std::string& name) {
    const std::wstring path = SystemPath(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return attributes & FILE_ATTRIBUTE_DIRECTORY ? std::string() : "it is no folder";
    return CreateDirectoryW(path.c_str(), nullptr) ? std::string() : FolderError(GetLastError(), name);
}

bool IsTaken(const std::string& name) {
    const std::wstring path = SystemPath(name);
    // Win32 sees no link that leads nowhere, but a file cannot be made new in its place, nor
    // in that of anything else.
    const HANDLE made = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        CloseHandle(made);
        return false;
    }
    return GetLastError() == ERROR_FILE_EXISTS;
}

void RemoveEmptyFolder(const std::string& name) { RemoveDirectoryW(SystemPath(name).c_str()); }

std::string FolderRefusesFiles(const std::string& folder) {
    // Windows says that a volume is read-only only to a file made there: one that is gone
    // as it is closed, even if the program is killed first.
    const std::wstring probe = FolderPath(folder) + Utf16(TemporaryPrefix(kTemporaryKind, "")) +
                               std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FolderError(GetLastError(), folder);
    CloseHandle(file);
    return {};
}

std::string FolderNames(const std::string& folder, std::vector<std::string>& names) {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((FolderPath(folder) + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? std::string() : FolderError(error, folder);
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(find, &found));
    const DWORD error = GetLastError();
    FindClose(find);
    return error == ERROR_NO_MORE_FILES ? std::string() : FolderError(error, folder);
}

std::string OutOfMemoryMessage() {
    std::string message = "out of memory";
    if (!lastRead.empty()) message += " with " + lastRead + " (" + WithCommas(lastReadSize) + " bytes) read";
    // The files it reads, up to kMaxFileSize, fit; what it makes of them may not.
    return message + ": w7p, a 32-bit program, has 2 GB for a playlist and what it makes of it, which takes a "
                     "few times the file's size";
}

}  // namespace w7p::cli
