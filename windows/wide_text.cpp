#include "windows/wide_text.h"

#include "formats/utf8.h"

namespace w7p {

bool Utf16(std::string_view utf8, std::wstring& wide) {
    // Each byte gives at most one UTF-16 unit, so the text's size in bytes is room enough.
    wide.resize(utf8.size());
    if (utf8.empty()) return true;
    const int n = static_cast<int>(utf8.size());
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, wide.data(), n);
    const bool valid = length > 0;
    if (!valid) {
        // Wine's decoder takes the ASCII after a broken lead byte into the bad sequence; each run
        // of bytes that Windows replaces with one character becomes one, and nothing else changes.
        std::string replaced;
        for (std::size_t i = 0, size; i < utf8.size(); i += size) {
            replaced.append(NextUtf8(utf8, i, size) ? utf8.substr(i, size) : "\xEF\xBF\xBD");
        }
        length = MultiByteToWideChar(CP_UTF8, 0, replaced.data(), static_cast<int>(replaced.size()), wide.data(), n);
    }
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return valid;
}

std::wstring Utf16(std::string_view utf8) {
    std::wstring wide;
    Utf16(utf8, wide);
    return wide;
}

std::string Utf8(std::wstring_view text) {
    std::string bytes;
    if (text.empty()) return bytes;
    // No UTF-16 unit needs more than three bytes.
    bytes.resize(text.size() * 3);
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return bytes;
}

std::string SystemErrorText(DWORD code, std::wstring_view name) {
    WCHAR buffer[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             512, nullptr);
    while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r' || buffer[n - 1] == L' ' || buffer[n - 1] == L'.')) {
        --n;
    }
    if (n == 0) return "error " + std::to_string(code);
    std::wstring text(buffer, n);
    for (std::size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at + name.size())) {
        text.replace(at, 2, name);
    }
    return Utf8(text);
}

}  // namespace w7p
