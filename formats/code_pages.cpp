/*
 * Linear searches over four constant tables turn a charset name, a Windows locale name or a number
 * into a code page. CodePageOfCharset tries its fixed names first, then the ISO 8859 parts, then a
 * number after a prefix, which counts if IsConvertedCodePage accepts it; that in turn asks
 * ListedCodePage for the row. AnsiCodePageOfLanguage walks the locale names of each row in turn.
 * The tables never change, so the spans and pointers handed out stay valid while the program runs,
 * and no call depends on an earlier one.
 */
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

// No row of kCodePages has this number, so ListedCodePage gives null for it, and a charset name
// reaches UTF-8 through kCharsets alone: "utf8" gives 65001, "cp65001" gives 0.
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

// Every Windows locale whose ANSI code page is not 1252, by that code page (65001 for the
// locales that have only Unicode), as Wine's locale data has them: its locales listed with
// EnumSystemLocalesEx, and the names that it takes besides (chr-US, ckb, ckb-IQ, tg-TJ),
// found by running it in each locale that glibc has. A locale that Windows lacks, or has
// only as a custom one, is en-US's: 1252.
constexpr LanguageCodePages kLanguageCodePages[] = {
    {874, "th th-TH"},
    {932, "ja ja-JP ja-JP_radstr"},
    {936, "zh zh-CN zh-CN_phoneb zh-CN_stroke zh-Hans zh-SG zh-SG_phoneb zh-SG_stroke"},
    {949, "ko ko-KR"},
    {950, "zh-Hant zh-HK zh-HK_radstr zh-MO zh-MO_radstr zh-MO_stroke zh-TW zh-TW_pronun "
          "zh-TW_radstr"},
    {1250, "bs bs-Latn bs-Latn-BA cs cs-CZ hr hr-BA hr-HR hu hu-HU hu-HU_technl pl pl-PL ro ro-MD "
           "ro-RO sk sk-SK sl sl-SI sq sq-AL sr sr-Latn sr-Latn-BA sr-Latn-ME sr-Latn-RS tk tk-TM"},
    {1251, "az-Cyrl az-Cyrl-AZ ba ba-RU be be-BY bg bg-BG bs-Cyrl bs-Cyrl-BA ky ky-KG mk mk-MK mn "
           "mn-Cyrl mn-MN ru ru-MD ru-RU sah sah-RU sr-Cyrl sr-Cyrl-BA sr-Cyrl-ME sr-Cyrl-RS tg "
           "tg-Cyrl tg-Cyrl-TJ tg-TJ tt tt-RU uk uk-UA uz-Cyrl uz-Cyrl-UZ"},
    {1253, "el el-GR"},
    {1254, "az az-Latn az-Latn-AZ tr tr-TR uz uz-Latn uz-Latn-UZ"},
    {1255, "he he-IL"},
    {1256, "ar ar-AE ar-BH ar-DZ ar-EG ar-IQ ar-JO ar-KW ar-LB ar-LY ar-MA ar-OM ar-QA ar-SA "
           "ar-SY ar-TN ar-YE ckb ckb-IQ fa fa-IR ku ku-Arab ku-Arab-IQ pa-Arab pa-Arab-PK prs "
           "prs-AF sd sd-Arab sd-Arab-PK ug ug-CN ur ur-IN ur-PK"},
    {1257, "et et-EE lt lt-LT lv lv-LV"},
    {1258, "vi vi-VN"},
    {65001, "am am-ET as as-IN bn bn-BD bn-IN bo bo-CN chr chr-Cher chr-Cher-US chr-US dv dv-MV "
            "dz dz-BT en-AE gu gu-IN hi hi-IN hy hy-AM ii ii-CN iu-Cans iu-Cans-CA ka ka-GE "
            "ka-GE_modern kk kk-KZ km km-KH kn kn-IN kok kok-IN ks-Deva ks-Deva-IN lo lo-LA mi "
            "mi-NZ ml ml-IN mn-Mong mn-Mong-CN mn-Mong-MN mni mni-Beng mni-IN mr mr-IN mt mt-MT "
            "my my-MM ne ne-IN ne-NP om om-ET or or-IN pa pa-Guru pa-IN ps ps-AF sa sa-IN sd-Deva "
            "sd-Deva-IN si si-LK so so-SO st st-ZA syr syr-SY ta ta-IN ta-LK te te-IN ti ti-ER "
            "ti-ET ts ts-ZA ve ve-ZA yi yi-001"},
};

// Windows compares locale names without regard to case.
bool SameLetters(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal takes its length from a and would read past the
    // end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

// The number that ends name after prefix, or 0.
unsigned NumberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    unsigned n = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    // from_chars stops at the first character that is no digit, so end must be the end of the
    // name: "1252x" gives 0. A bare prefix or a number too large for unsigned sets error. A
    // leading zero is refused too, so "ibm037" does not become 37.
    return error == std::errc() && end == name.data() + name.size() && !name.empty() && name[0] != '0' ? n : 0;
}

}  // namespace

unsigned CodePageOfCharset(std::string_view given) {
    // Lowered once here, because the names in kCharsets and the prefixes below are in lower case
    // and are compared exactly.
    std::string name(given);
    for (char& c : name) c = AsciiLower(c);
    for (const auto& [known, cp] : kCharsets) {
        if (name == known) return cp;
    }
    // NumberAfter takes the whole rest as the number, so "iso-8859-15" is part 15 and never part
    // 1. A part without a row, such as 6, falls through to the 0 at the end.
    for (std::string_view prefix : {"iso-8859-", "iso8859-", "iso_8859-"}) {
        const unsigned part = NumberAfter(name, prefix);
        for (const auto& [n, cp] : kIsoParts) {
            if (part && part == n) return cp;
        }
    }
    for (std::string_view prefix : {"windows-", "x-cp", "cp", "ibm"}) {
        // The check drops the 0 of a prefix that did not match, numbers that are not listed, and
        // the EBCDIC pages: "cp866" gives 866, while "ibm500" is listed but does not keep ASCII
        // and ends as 0.
        if (const unsigned cp = NumberAfter(name, prefix); IsConvertedCodePage(cp)) return cp;
    }
    return 0;
}

std::span<const CodePage> CodePages() { return kCodePages; }

std::span<const LanguageCodePages> LanguageTable() { return kLanguageCodePages; }

unsigned AnsiCodePageOfLanguage(std::string_view tag) {
    for (const auto& [cp, names] : kLanguageCodePages) {
        for (std::string_view rest = names; !rest.empty();) {
            const std::size_t space = rest.find(' ');
            // In "el el-GR" the first turn compares "el" and the second "el-GR", where find gives
            // npos, substr takes the rest and the loop then ends. Whole names are compared, with
            // no falling back from a longer tag to its language. The names must stay one space
            // apart, also where a row's text is split over several literals, or two of them would
            // fuse into one that nothing matches.
            if (SameLetters(rest.substr(0, space), tag)) return cp;
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
    }
    // An empty tag ends here too, as no name in the table is empty.
    return kOtherLanguagesCodePage;
}

const CodePage* ListedCodePage(unsigned cp) {
    // The rows are not in the order of their numbers (1252 stands before 1250), so a binary search
    // would not work here.
    const auto* at =
        std::find_if(std::begin(kCodePages), std::end(kCodePages), [cp](const CodePage& page) { return page.number == cp; });
    return at == std::end(kCodePages) ? nullptr : at;
}

bool IsConvertedCodePage(unsigned cp) {
    const CodePage* page = ListedCodePage(cp);
    // An unlisted page has no row to ask, hence the null test. UTF-8 gives false as well, so a
    // caller that takes UTF-8 has to test for it separately.
    return page && page->keepsAscii;
}

// The number is not looked up, so a message that refuses an unlisted code page can name it as
// well.
std::string CodePageName(unsigned cp) { return cp == kUtf8CodePage ? "UTF-8" : "code page " + std::to_string(cp); }

}  // namespace w7p
