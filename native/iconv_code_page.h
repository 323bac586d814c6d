#pragma once
// Text in Windows code pages without Windows: the conversions that w7p's Windows side gets
// from MultiByteToWideChar and WideCharToMultiByte, read from tables that agree with
// Windows byte for byte (code_page_table.h: natively built on iconv). UTF-8 is the text of the program; a code page is named by its
// Windows number (1251, 932, 65001 for UTF-8).
#include <string>
#include <string_view>

#include "core/text.h"

namespace w7p::native {

inline constexpr unsigned kUtf8CodePage = 65001;

// "code page 1251", or "UTF-8".
std::string CodePageName(unsigned cp);

// Why w7p cannot use cp, or null when it can: it must tell every byte that is no text in
// cp and every character that cp cannot hold, and it must keep ASCII as it is.
const char* CodePageProblem(unsigned cp);

// Bytes of code page cp into utf8. False when some bytes are no text in cp; utf8 then
// holds what Windows makes of them without the check (a replacement character, or the
// private-use character that Windows gives a byte the code page leaves undefined).
// For a code page that CodePageProblem refuses, utf8 is empty and the result false.
bool DecodeCodePage(unsigned cp, std::string_view bytes, std::string& utf8);

// UTF-8 text into code page cp. False when cp cannot hold some character (or utf8 is no
// valid UTF-8); bytes then holds the code page's default character in its place. For a
// code page that CodePageProblem refuses, bytes is empty and the result false.
bool EncodeCodePage(unsigned cp, std::string_view utf8, std::string& bytes);

// Bytes of cp as UTF-8, with replacements for bytes that are no text.
std::string Utf8FromCodePage(unsigned cp, std::string_view bytes);

// The first character of utf8 that cp cannot hold, as a message shows it:
// "\"ā\" (U+0101)"; "a character" when there is none.
std::string FirstUnheld(unsigned cp, std::string_view utf8);

// Which bytes of cp start a double-byte character, as GetCPInfo gives them; none for a
// single-byte code page or one that CodePageProblem refuses.
LeadBytes CodePageLeadBytes(unsigned cp);

}  // namespace w7p::native
