#pragma once
// The code pages that w7p converts besides UTF-8, one list for every system: natively each
// has a table that is held to Windows's own conversions, and the Windows program refuses
// every other code page that Windows has, so that a code page works on both or on neither.
// A few EBCDIC pages are here only so that they are refused for what they are.
#include <span>

namespace w7p {

std::span<const unsigned> ConvertedCodePages();
bool IsConvertedCodePage(unsigned cp);

}  // namespace w7p
