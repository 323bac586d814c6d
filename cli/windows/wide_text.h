#pragma once
// UTF-8, the text of the program, and UTF-16, the text of the Windows API.
#include <string>
#include <string_view>

namespace w7p::cli {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view text);

}  // namespace w7p::cli
