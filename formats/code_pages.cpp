#include "formats/code_pages.h"

#include <algorithm>
#include <iterator>

namespace w7p {
namespace {

// ANSI, OEM, Mac, KOI8 and ISO pages, with ASCII in their lower half, each checked against
// Windows; a few EBCDIC pages last.
constexpr CodePage kCodePages[] = {
    {1252, "Western European"},
    {1250, "Central European"},
    {1251, "Cyrillic"},
    {1253, "Greek"},
    {1254, "Turkish"},
    {1255, "Hebrew"},
    {1256, "Arabic"},
    {1257, "Baltic"},
    {1258, "Vietnamese"},
    {874, "Thai"},
    {932, "Japanese (Shift JIS)"},
    {936, "Chinese, simplified (GBK)"},
    {949, "Korean"},
    {950, "Chinese, traditional (Big5)"},
    {437, "DOS, United States"},
    {737, "DOS, Greek"},
    {775, "DOS, Baltic"},
    {850, "DOS, Western European"},
    {852, "DOS, Central European"},
    {855, "DOS, Cyrillic (IBM)"},
    {857, "DOS, Turkish"},
    {860, "DOS, Portuguese"},
    {861, "DOS, Icelandic"},
    {862, "DOS, Hebrew"},
    {863, "DOS, Canadian French"},
    {864, "DOS, Arabic"},
    {865, "DOS, Nordic"},
    {866, "DOS, Cyrillic"},
    {869, "DOS, Modern Greek"},
    {10000, "Mac, Western European"},
    {20866, "KOI8-R"},
    {21866, "KOI8-U"},
    {28591, "ISO 8859-1"},
    {28592, "ISO 8859-2"},
    {28593, "ISO 8859-3"},
    {28594, "ISO 8859-4"},
    {28595, "ISO 8859-5"},
    {28597, "ISO 8859-7"},
    {28598, "ISO 8859-8"},
    {28599, "ISO 8859-9"},
    {28603, "ISO 8859-13"},
    {28605, "ISO 8859-15"},
    {37, "EBCDIC, United States", false},
    {500, "EBCDIC, International", false},
    {1026, "EBCDIC, Turkish", false},
    {1140, "EBCDIC, United States (euro)", false},
};

}  // namespace

std::span<const CodePage> CodePages() { return kCodePages; }

const CodePage* ListedCodePage(unsigned cp) {
    const auto* at =
        std::find_if(std::begin(kCodePages), std::end(kCodePages), [cp](const CodePage& page) { return page.number == cp; });
    return at == std::end(kCodePages) ? nullptr : at;
}

bool IsConvertedCodePage(unsigned cp) {
    const CodePage* page = ListedCodePage(cp);
    return page && page->keepsAscii;
}

std::string CodePageName(unsigned cp) { return cp == kUtf8CodePage ? "UTF-8" : "code page " + std::to_string(cp); }

}  // namespace w7p
