#include "cli/code_page.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "cli/windows/wide_text.h"
#include "formats/code_pages.h"
#include "formats/utf8.h"

namespace w7p::cli {
namespace {

// The bytes that a Windows ANSI code page leaves undefined (0x81, 0x8D, 0x8F, 0x90 and 0x9D
// in 1252): the system reads each as the C1 control of the same number without a word.
const std::array<bool, 256>& UndefinedBytes(UINT cp) {
    static std::map<UINT, std::array<bool, 256>> known;
    auto [at, added] = known.try_emplace(cp);
    if (added && (cp == 874 || (cp >= 1250 && cp <= 1258))) {
        for (int b = 0x80; b <= 0x9F; ++b) {
            const char byte = static_cast<char>(b);
            wchar_t wide = 0;
            at->second[b] = MultiByteToWideChar(cp, 0, &byte, 1, &wide, 1) == 1 && wide == static_cast<wchar_t>(b);
        }
    }
    return at->second;
}

bool HoldsUndefinedBytes(UINT cp, std::string_view bytes) {
    if (cp != 874 && (cp < 1250 || cp > 1258)) return false;
    const std::array<bool, 256>& undefined = UndefinedBytes(cp);
    for (char c : bytes) {
        if (undefined[static_cast<unsigned char>(c)]) return true;
    }
    return false;
}

// Each byte gives at most one UTF-16 unit, so the text's size in bytes is room enough.
bool Decode(UINT cp, std::string_view bytes, std::wstring& wide) {
    wide.resize(bytes.size());
    if (bytes.empty()) return true;
    const int n = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), n, wide.data(), n);
    const bool valid = length > 0 && !HoldsUndefinedBytes(cp, bytes);
    if (length <= 0 && cp == CP_UTF8) {
        // Wine's decoder takes the ASCII after a broken lead byte into the bad sequence; each run
        // of bytes that Windows replaces with one character becomes one, and nothing else changes.
        std::string replaced;
        for (std::size_t i = 0, length; i < bytes.size(); i += length) {
            replaced.append(NextUtf8(bytes, i, length) ? bytes.substr(i, length) : "\xEF\xBF\xBD");
        }
        length = MultiByteToWideChar(cp, 0, replaced.data(), static_cast<int>(replaced.size()), wide.data(), n);
    }
    if (length <= 0) length = MultiByteToWideChar(cp, 0, bytes.data(), n, wide.data(), n);
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    // An undefined byte is shown as what it is: no character.
    if (length > 0 && !valid && cp != CP_UTF8) {
        const std::array<bool, 256>& undefined = UndefinedBytes(cp);
        for (wchar_t& c : wide) {
            if (c <= 0xFF && undefined[c]) c = 0xFFFD;
        }
    }
    return valid;
}

// One replacement for each character outside the Basic Multilingual Plane, which would
// otherwise become one default character for each half of its surrogate pair.
std::wstring_view OnePerCharacter(std::wstring_view wide, std::wstring& room) {
    if (std::none_of(wide.begin(), wide.end(), [](wchar_t c) { return IS_HIGH_SURROGATE(c); })) return wide;
    room.clear();
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1])) {
            room.push_back(0xFFFD);
            ++i;
        } else {
            room.push_back(wide[i]);
        }
    }
    return room;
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
    if (!held && !holdsAll) {
        std::wstring collapsed;
        const std::wstring_view once = OnePerCharacter(wide, collapsed);
        length = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, once.data(), static_cast<int>(once.size()), bytes.data(),
                                     room, nullptr, nullptr);
    }
    if (length == 0) length = WideCharToMultiByte(cp, 0, wide.data(), n, bytes.data(), room, nullptr, nullptr);
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return held;
}

}  // namespace

std::wstring Utf16(std::string_view utf8) {
    std::wstring wide;
    Decode(CP_UTF8, utf8, wide);
    return wide;
}

std::string Utf8(std::wstring_view text) {
    std::string bytes;
    Encode(CP_UTF8, text, bytes);
    return bytes;
}

unsigned AnsiCodePage() { return GetACP(); }

namespace {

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

bool DecodeCodePage(unsigned cp, std::string_view bytes, std::string& utf8) {
    WideRoom wide;
    const bool valid = Decode(cp, bytes, *wide);
    Encode(CP_UTF8, *wide, utf8);
    return valid;
}

bool EncodeCodePage(unsigned cp, std::string_view utf8, std::string& bytes) {
    WideRoom wide;
    const bool valid = Decode(CP_UTF8, utf8, *wide);
    const bool held = Encode(cp, *wide, bytes);
    return valid && held;
}


const char* CodePageProblem(unsigned cp) {
    if (cp == CP_UTF8) return nullptr;
    // Wine's US-ASCII takes any byte and drops its high bit, so no loss would show.
    if (cp == 20127) return "US-ASCII, which drops the high bit of every other byte without a word";
    // The list that the native program has: whatever else Windows takes works on one program alone.
    if (!IsConvertedCodePage(cp) || !IsValidCodePage(cp)) {
        return "not a code page that w7p can convert without loss going unnoticed";
    }
    // The plug-in finds its marker, colons, backslashes and dots as ASCII bytes.
    if (!KeepsAscii(cp)) return "a code page that does not keep ASCII as it is, which W7P needs";
    return nullptr;
}

}  // namespace w7p::cli
