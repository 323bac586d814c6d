// Code pages through iconv, made to agree with Windows byte for byte (native/), and the
// ANSI code page that Windows would give the POSIX locale's language. On top, what the
// Windows side of w7p adds to the system's conversions: bytes that a code page leaves
// undefined are reported, and a character beyond the Basic Multilingual Plane that the
// target cannot hold becomes one default character, not one for each UTF-16 half.
#include "cli/code_page.h"

#include <array>
#include <map>

#include "native/iconv_code_page.h"
#include "native/locale_settings.h"

namespace w7p::cli {
namespace {

bool HasUndefinedBytes(unsigned cp) { return cp == 874 || (cp >= 1250 && cp <= 1258); }

// The bytes 0x80 to 0x9F that cp reads as the C1 control of the same number: no character.
const std::array<bool, 256>& UndefinedBytes(unsigned cp) {
    static std::map<unsigned, std::array<bool, 256>> known;
    auto [at, added] = known.try_emplace(cp);
    if (added) {
        std::string utf8;
        for (int b = 0x80; b <= 0x9F; ++b) {
            const char byte = static_cast<char>(b);
            at->second[b] = native::DecodeCodePage(cp, std::string_view(&byte, 1), utf8) &&
                            utf8 == std::string{'\xC2', byte};
        }
    }
    return at->second;
}

// Each undefined byte's C1 control in utf8 becomes U+FFFD; true when there was one.
bool ReplaceUndefined(unsigned cp, std::string_view bytes, std::string& utf8) {
    const std::array<bool, 256>& undefined = UndefinedBytes(cp);
    bool any = false;
    for (char c : bytes) any = any || undefined[static_cast<unsigned char>(c)];
    if (!any) return false;
    std::string shown;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\xC2' && i + 1 < utf8.size() && undefined[static_cast<unsigned char>(utf8[i + 1])]) {
            shown.append("\xEF\xBF\xBD");
            ++i;
        } else {
            shown.push_back(utf8[i]);
        }
    }
    utf8.swap(shown);
    return true;
}

// utf8 with each four-byte character (beyond the Basic Multilingual Plane) as U+FFFD.
bool CollapseBeyondPlane(std::string_view utf8, std::string& collapsed) {
    collapsed.clear();
    bool any = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0 && lead <= 0xF4 && i + 3 < utf8.size()) {
            collapsed.append("\xEF\xBF\xBD");
            i += 3;
            any = true;
        } else {
            collapsed.push_back(utf8[i]);
        }
    }
    return any;
}

}  // namespace

unsigned AnsiCodePage() { return native::EnvironmentAnsiCodePage(); }

const char* CodePageProblem(unsigned cp) { return native::CodePageProblem(cp); }

bool DecodeCodePage(unsigned cp, std::string_view bytes, std::string& utf8) {
    const bool valid = native::DecodeCodePage(cp, bytes, utf8);
    if (HasUndefinedBytes(cp) && ReplaceUndefined(cp, bytes, utf8)) return false;
    return valid;
}

bool EncodeCodePage(unsigned cp, std::string_view utf8, std::string& bytes) {
    if (native::EncodeCodePage(cp, utf8, bytes)) return true;
    std::string collapsed;
    // UTF-8 holds every character: what failed there is no valid UTF-8.
    if (cp != kUtf8CodePage && CollapseBeyondPlane(utf8, collapsed)) {
        native::EncodeCodePage(cp, collapsed, bytes);
    }
    return false;
}


}  // namespace w7p::cli
