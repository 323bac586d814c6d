#pragma once
// Text in code pages. W7P and .m3u hold bytes in an ANSI code page, .m3u8 holds UTF-8;
// the command line, the screen and messages are UTF-8.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "playlist_formats.h"

namespace w7p::cli {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view text);
// Bytes of code page cp as UTF-8; bytes that are no text in it come out as replacements.
std::string Utf8FromCodePage(UINT cp, std::string_view bytes);

bool IsAscii(std::string_view text);

// "code page 1251", or "UTF-8".
std::string CodePageName(UINT cp);
// Why w7p cannot use cp, or null when it can: it must convert from and to cp while telling
// every byte that is no text in it and every character that it cannot hold, which a few
// code pages (UTF-7, ISO-2022, US-ASCII) allow no check of, and it must keep ASCII as it
// is, which EBCDIC code pages do not.
const char* CodePageProblem(UINT cp);

// One text from code page `from` to code page `to`; false when some of it did not carry
// over, which then has a replacement character in its place.
bool RecodeText(std::string& text, UINT from, UINT to);

// What becomes of an entry whose path cannot be carried over unchanged.
enum class BadPath { LeaveOut, Replace };

// Re-encodes the entries' paths and titles from code page `from` to code page `to`. Bytes
// that are no text in `from` and characters that `to` cannot hold are each warned about
// (by entry number from 1, as the entries stood): a title keeps a replacement character in
// their place, a path is left out or replaced as badPath says. numbers, when given, holds
// each entry's number and loses those of the entries left out, so that later warnings can
// still name entries as they stood.
void Recode(std::vector<Entry>& entries, UINT from, UINT to, BadPath badPath, WarningList& warnings,
            Progress& progress, std::vector<std::uint32_t>* numbers = nullptr);

}  // namespace w7p::cli
