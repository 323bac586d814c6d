// Windows's conversions (formats/code_pages.h) and the ANSI code page from the system;
// UTF-8 and UTF-16 for the Windows API.
#include "cli/code_page.h"

#include <windows.h>

#include "windows/wide_text.h"

namespace w7p {
namespace {

// Each byte gives at most one UTF-16 unit, so the text's size in bytes is room enough.
bool Decode(UINT cp, std::string_view bytes, std::wstring& wide) {
    if (cp == CP_UTF8) return Utf16(bytes, wide);
    wide.resize(bytes.size());
    if (bytes.empty()) return true;
    const int n = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), n, wide.data(), n);
    const bool valid = length > 0;
    if (length <= 0) length = MultiByteToWideChar(cp, 0, bytes.data(), n, wide.data(), n);
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return valid;
}

// false when cp cannot hold some character of wide; bytes then have the code page's
// default character in its place. No code page needs more than four bytes a UTF-16 unit.
bool Encode(UINT cp, std::wstring_view wide, std::string& bytes) {
    bytes.resize(wide.size() * 4);
    if (wide.empty()) return true;
    const int n = static_cast<int>(wide.size());
    const int room = static_cast<int>(bytes.size());
    BOOL usedDefault = FALSE;
    // UTF-8 holds every character and takes no default-character report.
    const bool holdsAll = cp == CP_UTF8;
    int length = holdsAll ? WideCharToMultiByte(cp, WC_ERR_INVALID_CHARS, wide.data(), n, bytes.data(), room, nullptr, nullptr)
                          : WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide.data(), n, bytes.data(), room, nullptr,
                                                &usedDefault);
    const bool held = length > 0 && !usedDefault;
    if (length == 0) length = WideCharToMultiByte(cp, 0, wide.data(), n, bytes.data(), room, nullptr, nullptr);
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return held;
}

// The UTF-16 room of every conversion, kept from one to the next: a million titles, each
// with a buffer of its own taken and given back between the entries' own blocks, made
// every allocation of Wine's heap slower than the one before. Room for a whole file is
// given back at once.
class WideRoom {
public:
    WideRoom() { wide_.clear(); }
    ~WideRoom() {
        if (wide_.capacity() > kKept) std::wstring().swap(wide_);
    }
    std::wstring& operator*() { return wide_; }

private:
    static constexpr std::size_t kKept = 1 << 16;
    static thread_local std::wstring wide_;
};

thread_local std::wstring WideRoom::wide_;

}  // namespace

bool DecodeAsWindows(unsigned cp, std::string_view bytes, std::string& utf8) {
    WideRoom wide;
    const bool valid = Decode(cp, bytes, *wide);
    Encode(CP_UTF8, *wide, utf8);
    return valid;
}

bool EncodeAsWindows(unsigned cp, std::string_view utf8, std::string& bytes) {
    WideRoom wide;
    const bool valid = Decode(CP_UTF8, utf8, *wide);
    const bool held = Encode(cp, *wide, bytes);
    return valid && held;
}

bool SystemHasCodePage(unsigned cp) { return IsValidCodePage(cp); }

namespace cli {

unsigned AnsiCodePage() { return GetACP(); }

}  // namespace cli
}  // namespace w7p
