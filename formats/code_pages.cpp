#include "formats/code_pages.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "core/text.h"

namespace w7p {
namespace {

constexpr unsigned kCodePages[] = {
    37, 437, 500, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, 874, 932,
    936, 949, 950, 1026, 1140, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000, 20866,
    21866, 28591, 28592, 28593, 28594, 28595, 28597, 28598, 28599, 28603, 28605,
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

std::span<const unsigned> ConvertedCodePages() { return kCodePages; }

bool IsConvertedCodePage(unsigned cp) { return std::find(std::begin(kCodePages), std::end(kCodePages), cp) != std::end(kCodePages); }

}  // namespace w7p
