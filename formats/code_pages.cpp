#include "formats/code_pages.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "core/text.h"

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

constexpr unsigned kUtf8 = 65001;

// Names beyond the patterns that CodePageOfCharset reads (windows-N, cpN, ibmN, iso-8859-N).
constexpr std::pair<std::string_view, unsigned> kCharsets[] = {
    {"utf-8", kUtf8},        {"utf8", kUtf8},          {"us-ascii", kUtf8},      {"ascii", kUtf8},
    {"latin1", 28591},       {"l1", 28591},            {"latin2", 28592},        {"latin3", 28593},
    {"latin4", 28594},       {"cyrillic", 28595},      {"greek", 28597},         {"hebrew", 28598},
    {"latin5", 28599},       {"latin-9", 28605},       {"tis-620", 874},         {"shift_jis", 932},
    {"shift-jis", 932},      {"sjis", 932},            {"x-sjis", 932},          {"ms_kanji", 932},
    {"windows-31j", 932},    {"gbk", 936},             {"gb2312", 936},          {"euc-cn", 936},
    {"euc-kr", 949},         {"ks_c_5601-1987", 949},  {"uhc", 949},             {"big5", 950},
    {"koi8-r", 20866},       {"koi8-u", 21866},        {"macintosh", 10000},     {"mac", 10000},
    {"x-mac-roman", 10000},  {"macroman", 10000},
};

// ISO 8859 parts by their number, as code pages 28591 and on have them.
constexpr std::pair<unsigned, unsigned> kIsoParts[] = {
    {1, 28591}, {2, 28592}, {3, 28593}, {4, 28594}, {5, 28595}, {7, 28597}, {8, 28598}, {9, 28599}, {13, 28603}, {15, 28605},
};

// The number that ends name after prefix, or 0.
unsigned NumberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    unsigned n = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    return error == std::errc() && end == name.data() + name.size() && !name.empty() && name[0] != '0' ? n : 0;
}

}  // namespace

unsigned CodePageOfCharset(std::string_view given) {
    std::string name(given);
    for (char& c : name) c = AsciiLower(c);
    for (const auto& [known, cp] : kCharsets) {
        if (name == known) return cp;
    }
    for (std::string_view prefix : {"iso-8859-", "iso8859-", "iso_8859-"}) {
        const unsigned part = NumberAfter(name, prefix);
        for (const auto& [n, cp] : kIsoParts) {
            if (part && part == n) return cp;
        }
    }
    for (std::string_view prefix : {"windows-", "x-cp", "cp", "ibm"}) {
        if (const unsigned cp = NumberAfter(name, prefix); IsConvertedCodePage(cp)) return cp;
    }
    return 0;
}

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
