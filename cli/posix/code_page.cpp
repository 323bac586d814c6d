// Code pages through iconv, made to agree with Windows byte for byte (native/), and the
// ANSI code page that Windows would give the POSIX locale's language.
#include "code_page.h"

#include "iconv_code_page.h"
#include "locale_settings.h"

namespace w7p::cli {

unsigned AnsiCodePage() { return native::EnvironmentAnsiCodePage(); }

const char* CodePageProblem(unsigned cp) { return native::CodePageProblem(cp); }

bool DecodeCodePage(unsigned cp, std::string_view bytes, std::string& utf8) {
    return native::DecodeCodePage(cp, bytes, utf8);
}

bool EncodeCodePage(unsigned cp, std::string_view utf8, std::string& bytes) {
    return native::EncodeCodePage(cp, utf8, bytes);
}

std::string FirstUnheld(unsigned cp, std::string_view utf8) { return native::FirstUnheld(cp, utf8); }

}  // namespace w7p::cli
