#pragma once
// The code pages that w7p knows, one list for every system and for the page, and Windows's
// own conversions of them. A code page goes by its Windows number; UTF-8 is 65001. Natively
// (and in the page) each listed page has a table held to Windows's conversions byte for
// byte (native/); the Windows program has the system's, and refuses every code page that
// the list lacks, so that a code page works on both or on neither. What w7p makes of these
// conversions, with every byte that is no text and every character not held told, is
// cli/code_page.h.
#include <span>
#include <string>
#include <string_view>

namespace w7p {

inline constexpr unsigned kUtf8CodePage = 65001;

struct CodePage {
    unsigned number;
    std::string_view name;  // what a list of code pages shows beside the number: "Cyrillic"
    // False for the few EBCDIC pages, listed only so that they are refused for what they are.
    bool keepsAscii = true;
};

// Every code page besides UTF-8, the Windows ANSI pages first.
std::span<const CodePage> CodePages();

// The ANSI code page of each Windows locale name (a BCP 47 tag as Windows and browsers give
// it: "ru", "sr-Latn-RS", "zh-Hant") whose code page is not 1252, as Windows has them; the
// names of a code page stand in one text, a space between each two.
struct LanguageCodePages {
    unsigned codePage;
    std::string_view languages;
};
std::span<const LanguageCodePages> LanguageTable();
// A language that the table lacks, and en, are Western European.
inline constexpr unsigned kOtherLanguagesCodePage = 1252;
// The ANSI code page of a Windows locale name, compared without regard to case, as Windows
// compares them: the table's, else kOtherLanguagesCodePage.
unsigned AnsiCodePageOfLanguage(std::string_view tag);

// The row of cp; null for a code page that the list lacks (UTF-8 among them).
const CodePage* ListedCodePage(unsigned cp);
// Listed and keeping ASCII: a code page that w7p converts.
bool IsConvertedCodePage(unsigned cp);

// The code page among those above that a charset name stands for, as an XML declaration gives
// it ("ISO-8859-1", "windows-1251", "Shift_JIS", "cp866"; in any case), or 65001 for UTF-8 and
// for ASCII, which is part of it; 0 for any other name.
unsigned CodePageOfCharset(std::string_view name);

// "code page 1251", or "UTF-8", as messages name it.
std::string CodePageName(unsigned cp);

// Each system gives these three: natively native/iconv_code_page.cpp, on Windows
// cli/windows/code_page.cpp.
//
// Bytes of cp into utf8 as MultiByteToWideChar makes them. False when the bytes are no
// text in cp as MB_ERR_INVALID_CHARS tells it; utf8 then holds what Windows makes of them
// without the check (a replacement character, or the private-use character that Windows
// gives a byte the code page leaves undefined). For a code page that the system cannot
// convert, utf8 is empty and the result false.
bool DecodeAsWindows(unsigned cp, std::string_view bytes, std::string& utf8);
// UTF-8 text into cp as WideCharToMultiByte writes it without best fit. False when cp cannot
// hold some character (or utf8 is no valid UTF-8); bytes then hold the code page's default
// character for each UTF-16 unit of it. For a code page that the system cannot convert,
// bytes is empty and the result false.
bool EncodeAsWindows(unsigned cp, std::string_view utf8, std::string& bytes);
// True when the system converts cp, UTF-8 included.
bool SystemHasCodePage(unsigned cp);

}  // namespace w7p
