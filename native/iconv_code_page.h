#pragma once
// Windows's conversions of code pages without Windows (formats/code_pages.h: DecodeAsWindows,
// EncodeAsWindows, SystemHasCodePage), read from tables that agree with Windows byte for
// byte (code_page_table.h: natively built on iconv), and the lead bytes that go with them.
#include "core/text.h"
#include "formats/code_pages.h"

namespace w7p::native {

// Which bytes of cp start a double-byte character, as GetCPInfo gives them; none for a
// single-byte code page or one that w7p does not convert.
LeadBytes CodePageLeadBytes(unsigned cp);

}  // namespace w7p::native
