// Folders through the Windows API.
#include "disk/system.h"

#include <windows.h>

#include "windows/wide_text.h"

namespace w7p::disk {
namespace {

// Reads folders through the wide Win32 calls, taking UTF-8 paths in as UTF-16 and handing names
// back as UTF-8. A listing and a single path's lookup both pass their attributes through one test,
// where a failed attribute query counts as nothing there, whatever the reason. One shared object
// without state of its own serves the callers.
NameKind KindOf(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return NameKind::None;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? NameKind::Folder : NameKind::File;
}

class WindowsFolders : public Folders {
public:
    FolderListing List(const std::string& folder) override {
        FolderListing listing;
        const std::wstring wide = Utf16(folder);
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileExW((wide + (wide.ends_with(L'\\') ? L"*" : L"\\*")).c_str(), FindExInfoBasic,
                                       &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) {
            listing.error = SystemErrorText(GetLastError());
            return listing;
        }
        do {
            const std::wstring_view name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::string utf8 = Utf8(name);
            listing.Add(utf8, KindOf(found.dwFileAttributes), !IsUnshownName(utf8));
        } while (FindNextFileW(find, &found));
        // Read before FindClose, which may overwrite it. FindNextFileW returns zero both at the
        // end and on failure, and only this code tells them apart.
        const DWORD error = GetLastError();
        FindClose(find);
        if (error != ERROR_NO_MORE_FILES) {
            listing.error = SystemErrorText(error);
            return listing;
        }
        listing.listed = true;
        // Which folder this is, however it was reached: a link or junction leads to the same.
        HANDLE handle =
            CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION info;
        // Failing here costs only the identity: the names stay listed.
        if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info)) {
            listing.identified = true;
            listing.device = info.dwVolumeSerialNumber;
            // Widened before the shift, since shifting 32 bits by 32 is undefined. High 1 and low
            // 5 give 4294967301.
            listing.node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        }
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        return listing;
    }

    NameKind Kind(const std::string& path) override { return KindOf(GetFileAttributesW(Utf16(path).c_str())); }
    // Kind finds Song.mp3 when asked for song.mp3, so a hit doesn't prove the spelling.
    bool KindIgnoresCase() const override { return true; }
};

}  // namespace

std::string CurrentFolder() {
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    // The sizing call counts the closing NUL, this one doesn't: for C:\Music 9, then 8, which
    // trims it.
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return Utf8(folder);
}

PathStyle SystemPathStyle() { return PathStyle::Windows; }

Folders& SystemFolders() {
    static WindowsFolders folders;
    return folders;
}

}  // namespace w7p::disk
