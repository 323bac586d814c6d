#pragma once
// UTF-8, the text of w7p, and UTF-16, the text of the Windows API; and the system's own
// words for an error. One unit for the program, its disk lookups and the plug-in's host.
#include <windows.h>

#include <string>
#include <string_view>

namespace w7p {

// utf8 as UTF-16 into wide, each sequence that is no UTF-8 as one U+FFFD, as Windows makes
// it; false when there was such a sequence.
bool Utf16(std::string_view utf8, std::wstring& wide);
std::wstring Utf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view text);

// The system's text for an error code, in UTF-8 and without a closing full stop, with name
// in place of the "%1" that some texts hold.
std::string SystemErrorText(DWORD code, std::wstring_view name = {});

}  // namespace w7p
