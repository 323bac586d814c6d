// Folders through the Windows API.
#include "disk/system.h"

#include <windows.h>

namespace w7p::disk {
namespace {

std::wstring Wide(std::string_view utf8) {
    std::wstring out;
    if (utf8.empty()) return out;
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(std::wstring_view text) {
    std::string out;
    if (text.empty()) return out;
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string ErrorText(DWORD error) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = text ? text : L"error " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return Narrow(message);
}

NameKind KindOf(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return NameKind::None;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? NameKind::Folder : NameKind::File;
}

class WindowsFolders : public Folders {
public:
    FolderListing List(const std::string& folder) override {
        FolderListing listing;
        const std::wstring wide = Wide(folder);
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileExW((wide + (wide.ends_with(L'\\') ? L"*" : L"\\*")).c_str(), FindExInfoBasic,
                                       &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) {
            listing.error = ErrorText(GetLastError());
            return listing;
        }
        do {
            const std::wstring_view name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::string utf8 = Narrow(name);
            listing.Add(utf8, KindOf(found.dwFileAttributes), !IsUnshownName(utf8));
        } while (FindNextFileW(find, &found));
        const DWORD error = GetLastError();
        FindClose(find);
        if (error != ERROR_NO_MORE_FILES) {
            listing.error = ErrorText(error);
            return listing;
        }
        listing.listed = true;
        // Which folder this is, however it was reached: a link or junction leads to the same.
        HANDLE handle =
            CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION info;
        if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info)) {
            listing.identified = true;
            listing.device = info.dwVolumeSerialNumber;
            listing.node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        }
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        return listing;
    }

    NameKind Kind(const std::string& path) override { return KindOf(GetFileAttributesW(Wide(path).c_str())); }
    bool KindIgnoresCase() const override { return true; }
};

}  // namespace

std::string CurrentFolder() {
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return Narrow(folder);
}

PathStyle SystemPathStyle() { return PathStyle::Windows; }

Folders& SystemFolders() {
    static WindowsFolders folders;
    return folders;
}

}  // namespace w7p::disk
