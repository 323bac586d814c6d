#pragma once
// The code pages that w7p converts besides UTF-8, one list for every system: natively each
// has a table that is held to Windows's own conversions, and the Windows program refuses
// every other code page that Windows has, so that a code page works on both or on neither.
// A few EBCDIC pages are here only so that they are refused for what they are.
#include <span>
#include <string_view>

namespace w7p {

std::span<const unsigned> ConvertedCodePages();
bool IsConvertedCodePage(unsigned cp);

// The code page among those above that a charset name stands for, as an XML declaration gives
// it ("ISO-8859-1", "windows-1251", "Shift_JIS", "cp866"; in any case), or 65001 for UTF-8 and
// for ASCII, which is part of it; 0 for any other name.
unsigned CodePageOfCharset(std::string_view name);

}  // namespace w7p
