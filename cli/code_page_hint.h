#pragma once
// Whether a text read in one code page is plainly in another. A charset detector made for
// the job (uchardet) names a charset; that answer is taken only when the text holds enough
// beyond ASCII for it, when it names a page of ours that does not stand for the page read,
// when that page reads the text as letters of its own script where the page read gives
// symbols, bytes that are no text, or words of letters that no language spells, and when no
// other page reads it as letters as well, unless (but for two Latin pages) the detector names
// the same page for each half of the text.
#include <optional>
#include <string_view>

namespace w7p::cli {

// The code page that the bytes, read in code page `read`, are in instead; nullopt when
// nothing says so clearly. Never a page that stands for `read` (1253 for 28597: the detector
// names ISO 8859 pages for the Windows ones), and nothing for ASCII or a line or two.
std::optional<unsigned> OtherCodePage(std::string_view bytes, unsigned read);

}  // namespace w7p::cli
