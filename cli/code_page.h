#pragma once
// Text in code pages as w7p converts it. W7P and .m3u hold bytes in an ANSI code page, .m3u8
// holds UTF-8; the command line, the screen and messages are UTF-8. On top of Windows's own
// conversions (formats/code_pages.h), every byte that is no text is told, the bytes that
// Windows's ANSI pages leave undefined among them, and a character that a code page cannot
// hold becomes one default character, not one for each half of its UTF-16 pair.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "core/text.h"
#include "formats/code_pages.h"
#include "formats/playlist_formats.h"

namespace w7p::cli {

// The user's ANSI code page: the system's on Windows, elsewhere the one that Windows gives
// the language of the POSIX locale (cli/windows/, cli/posix/).
unsigned AnsiCodePage();

// Why w7p cannot use cp, or null when it can: it must convert from and to cp while telling
// every byte that is no text in it and every character that it cannot hold, and it must
// keep ASCII as it is.
const char* CodePageProblem(unsigned cp);

// Bytes of cp into utf8; false when some bytes are no text in cp, which then come out as
// replacements (U+FFFD for a byte that the code page leaves undefined, else what Windows
// makes of them). UTF-8 text into cp; false when cp cannot hold some character, which then
// has the code page's default character in its place.
bool DecodeCodePage(unsigned cp, std::string_view bytes, std::string& utf8);
bool EncodeCodePage(unsigned cp, std::string_view utf8, std::string& bytes);

// UTF-8 text into cp as EncodeCodePage does, composed (NFC) first when cp cannot hold it as
// it stands: a name stored decomposed ("Bjo" and U+0308) fits a code page only so. composed
// then holds the composed text, else it is empty.
bool EncodeComposing(unsigned cp, std::string_view utf8, std::string& bytes, std::string& composed);

// The first character of utf8 that cp cannot hold, as a message shows it, by the word that
// holds it and its number: "\"Mötley\": U+0308"; "a character" when there is none.
std::string FirstUnheld(unsigned cp, std::string_view utf8);

// Bytes of code page cp as UTF-8, as DecodeCodePage gives them.
std::string Utf8FromCodePage(unsigned cp, std::string_view bytes);

// True when cp reads the bytes 0 to 127 as the ASCII characters and writes them back so.
bool KeepsAscii(unsigned cp);

// One text from code page `from` to code page `to`; false when some of it did not carry
// over, which then has a replacement character in its place.
bool RecodeText(std::string& text, unsigned from, unsigned to);

// What becomes of an entry whose path cannot be carried over unchanged.
enum class BadPath { LeaveOut, Replace };

// Re-encodes the entries' paths and titles from code page `from` to code page `to`. Bytes
// that are no text in `from` and characters that `to` cannot hold are each warned about
// (by entry number from 1, as the entries stood): a title keeps a replacement character in
// their place, a path is left out or replaced as badPath says. A text that changes is kept
// in texts. numbers, when given, holds
// each entry's number and loses those of the entries left out, so that later warnings can
// still name entries as they stood. extras, when given, are the entries' extras, recoded with
// them and kept with the entries that stay.
void Recode(std::vector<Entry>& entries, unsigned from, unsigned to, BadPath badPath, WarningList& warnings,
            Progress& progress, TextStore& texts, std::vector<std::uint32_t>* numbers = nullptr,
            std::vector<EntryExtras>* extras = nullptr);

}  // namespace w7p::cli
