#include "cli/code_page_hint.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "cli/code_page.h"
#include "core/text.h"
#include "formats/format_text.h"
#include "formats/utf8.h"

namespace w7p::cli {
namespace {

// Below this many bytes beyond ASCII (a path or two) the detector names pages that have
// nothing to do with the text: one line of Cyrillic in 1251 comes out as ISO-8859-6.
constexpr std::size_t kLeastBeyondAscii = 20;
// What the detector and the readings look at, at most: lines that hold bytes beyond ASCII.
constexpr std::size_t kSampleSize = 64 * 1024;

enum class Script : std::uint8_t { Latin, Greek, Cyrillic, Hebrew, Arabic, Thai, Kana, Hangul, Han, None };
constexpr std::size_t kScripts = static_cast<std::size_t>(Script::None);

// What a character is to a reading. Other: digits, punctuation and spaces that join (a
// word's "’" or "…" among them), which neither make a word nor spoil one. A mark (an accent
// or a vowel sign that follows its letter) cannot start a word.
enum class Kind : std::uint8_t { Break, Other, Mark, Symbol, Undefined, Letter };

struct Class {
    Kind kind;
    Script script = Script::None;
};

struct Span {
    char32_t first, last;
    Class is;
};

constexpr Class kOther{Kind::Other}, kMark{Kind::Mark}, kSymbol{Kind::Symbol}, kUndefined{Kind::Undefined};
constexpr Class Letter(Script s) { return {Kind::Letter, s}; }

// The characters that the code pages of w7p's list give beyond ASCII, in order; a character
// in none of these spans is a symbol.
constexpr Span kSpans[] = {
    {0x80, 0x9F, kUndefined},  // C1 controls: what Windows makes of some undefined bytes
    {0xA0, 0xA0, {Kind::Break}},
    {0xA1, 0xA1, kOther},  // ¡
    {0xA9, 0xAB, kOther},  // © ª «
    {0xAD, 0xAE, kOther},  // soft hyphen ®
    {0xB0, 0xB0, kOther},  // °
    {0xB7, 0xB7, kOther},  // ·
    {0xBA, 0xBB, kOther},  // º »
    {0xBF, 0xBF, kOther},  // ¿
    {0xC0, 0xD6, Letter(Script::Latin)},
    {0xD8, 0xF6, Letter(Script::Latin)},
    {0xF8, 0x2AF, Letter(Script::Latin)},
    {0x300, 0x36F, kMark},  // combining accents, which 1258 writes after the letter
    {0x37E, 0x37E, kOther},  // Greek question mark
    {0x386, 0x386, Letter(Script::Greek)},
    {0x387, 0x387, kOther},
    {0x388, 0x3FF, Letter(Script::Greek)},
    {0x400, 0x481, Letter(Script::Cyrillic)},
    {0x483, 0x489, kMark},
    {0x48A, 0x52F, Letter(Script::Cyrillic)},
    {0x591, 0x5C7, kMark},  // Hebrew points (and a few punctuation marks among them)
    {0x5D0, 0x5F2, Letter(Script::Hebrew)},
    {0x5F3, 0x5F4, kOther},
    {0x600, 0x60F, kOther},
    {0x610, 0x61A, kMark},
    {0x61B, 0x61F, kOther},
    {0x620, 0x64A, Letter(Script::Arabic)},
    {0x64B, 0x65F, kMark},
    {0x660, 0x66D, kOther},  // Arabic-Indic digits and punctuation
    {0x66E, 0x6D3, Letter(Script::Arabic)},
    {0x6D4, 0x6D4, kOther},
    {0x6D5, 0x6D5, Letter(Script::Arabic)},
    {0x6D6, 0x6F9, kOther},
    {0x6FA, 0x6FF, Letter(Script::Arabic)},
    {0xE01, 0xE30, Letter(Script::Thai)},
    {0xE31, 0xE31, kMark},
    {0xE32, 0xE33, Letter(Script::Thai)},
    {0xE34, 0xE3A, kMark},
    {0xE40, 0xE46, Letter(Script::Thai)},
    {0xE47, 0xE4E, kMark},
    {0xE4F, 0xE5B, kOther},
    {0x1100, 0x11FF, Letter(Script::Hangul)},
    {0x1E00, 0x1EFF, Letter(Script::Latin)},
    {0x2000, 0x200A, {Kind::Break}},
    {0x200B, 0x2027, kOther},  // joiners, directional marks, dashes, quotes, bullets, …
    {0x2028, 0x2029, {Kind::Break}},
    {0x202A, 0x205E, kOther},  // ‰ ′ ‹ › and the like
    {0x2122, 0x2122, kOther},  // ™
    {0x3000, 0x3000, {Kind::Break}},
    {0x3001, 0x3003, kOther},
    {0x3005, 0x3007, Letter(Script::Han)},
    {0x3008, 0x3011, kOther},
    {0x3014, 0x301F, kOther},
    {0x3041, 0x3096, Letter(Script::Kana)},
    {0x3099, 0x309A, kMark},
    {0x309D, 0x309F, Letter(Script::Kana)},
    {0x30A0, 0x30A0, kOther},
    {0x30A1, 0x30FA, Letter(Script::Kana)},
    {0x30FB, 0x30FB, kOther},  // ・
    {0x30FC, 0x30FF, Letter(Script::Kana)},
    {0x3131, 0x318E, Letter(Script::Hangul)},
    {0x3400, 0x4DBF, Letter(Script::Han)},
    {0x4E00, 0x9FFF, Letter(Script::Han)},
    {0xAC00, 0xD7A3, Letter(Script::Hangul)},
    {0xE000, 0xF8FF, kUndefined},  // what Windows makes of the undefined bytes of some pages
    {0xF900, 0xFAFF, Letter(Script::Han)},
    {0xFB1D, 0xFB4F, Letter(Script::Hebrew)},
    {0xFB50, 0xFDFF, Letter(Script::Arabic)},
    {0xFE30, 0xFE4F, kOther},
    {0xFE70, 0xFEFC, Letter(Script::Arabic)},
    {0xFEFF, 0xFF20, kOther},  // fullwidth punctuation and digits
    {0xFF21, 0xFF3A, Letter(Script::Han)},  // fullwidth Latin, written among the ideographs
    {0xFF3B, 0xFF40, kOther},
    {0xFF41, 0xFF5A, Letter(Script::Han)},
    {0xFF5B, 0xFF65, kOther},
    {0xFF66, 0xFF9F, Letter(Script::Kana)},
    {0xFFA0, 0xFFDC, Letter(Script::Hangul)},
    {0xFFFD, 0xFFFD, kUndefined},
};

Class ClassOf(char32_t c) {
    if (c < 0x80) {
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return Letter(Script::Latin);
        return c >= '0' && c <= '9' ? kOther : Class{Kind::Break};
    }
    const Span* span = std::upper_bound(std::begin(kSpans), std::end(kSpans), c,
                                        [](char32_t x, const Span& s) { return x < s.first; });
    if (span == std::begin(kSpans) || std::prev(span)->last < c) return kSymbol;
    return std::prev(span)->is;
}

constexpr unsigned Bit(Script s) { return 1u << static_cast<unsigned>(s); }
constexpr unsigned kAlphabets = Bit(Script::Greek) | Bit(Script::Cyrillic) | Bit(Script::Hebrew) |
                                Bit(Script::Arabic) | Bit(Script::Thai);

// A text's words (runs between spaces and ASCII punctuation) that hold characters beyond
// ASCII, and how many of those are in words that no text of one script writes.
struct Reading {
    bool undefined = false;  // bytes that are no text in the code page
    std::size_t beyondAscii = 0;
    std::size_t garbled = 0;
    std::array<std::size_t, kScripts> letters{};  // letters beyond ASCII, by script
};

struct Word {
    std::size_t length = 0, beyondAscii = 0, letters = 0, asciiLetters = 0;
    unsigned scripts = 0;
    bool symbol = false, undefined = false, markFirst = false;

    // A symbol among letters ("Ïà÷êà"), letters of two alphabets or of an alphabet and Latin
    // ("Iюэk"), a mark before any letter, or two or more Latin letters and none of them
    // ASCII ("Êèíî").
    bool Garbled() const {
        const unsigned alphabets = scripts & kAlphabets;
        return undefined || markFirst || (symbol && letters) || (alphabets & (alphabets - 1)) ||
               (alphabets && (scripts & ~alphabets)) ||
               (scripts == Bit(Script::Latin) && letters >= 2 && asciiLetters == 0);
    }
};

Reading Read(std::string_view utf8) {
    Reading reading;
    Word word;
    const auto end = [&] {
        if (word.beyondAscii) {
            reading.beyondAscii += word.beyondAscii;
            if (word.Garbled()) reading.garbled += word.beyondAscii;
        }
        word = Word{};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> c = NextCodePoint(utf8, i);
        const Class is = c ? ClassOf(*c) : kUndefined;
        if (is.kind == Kind::Break) {
            end();
            continue;
        }
        const bool beyond = !c || *c >= 0x80;
        if (word.length++ == 0 && is.kind == Kind::Mark) word.markFirst = true;
        word.beyondAscii += beyond;
        if (is.kind == Kind::Symbol) word.symbol = true;
        if (is.kind == Kind::Undefined) word.undefined = reading.undefined = true;
        if (is.kind != Kind::Letter) continue;
        ++word.letters;
        word.scripts |= Bit(is.script);
        if (beyond) {
            ++reading.letters[static_cast<std::size_t>(is.script)];
        } else {
            ++word.asciiLetters;
        }
    }
    end();
    return reading;
}

// A page that a hint may name, and the script of its letters; of an East Asian page, the
// script that sets it apart: kana for Japanese, hangul for Korean, ideographs alone for Chinese.
struct Page {
    unsigned number;
    Script script;
};
constexpr Page kPages[] = {
    {1250, Script::Latin},    {1251, Script::Cyrillic}, {1252, Script::Latin},      {1253, Script::Greek},
    {1254, Script::Latin},    {1255, Script::Hebrew},   {1256, Script::Arabic},     {1257, Script::Latin},
    {1258, Script::Latin},    {874, Script::Thai},      {932, Script::Kana},        {936, Script::Han},
    {949, Script::Hangul},    {950, Script::Han},       {852, Script::Latin},       {855, Script::Cyrillic},
    {866, Script::Cyrillic},  {20866, Script::Cyrillic}, {28593, Script::Latin},    {28595, Script::Cyrillic},
};

const Page* PageOf(unsigned cp) {
    const auto* page = std::find_if(std::begin(kPages), std::end(kPages), [cp](const Page& p) { return p.number == cp; });
    return page == std::end(kPages) ? nullptr : page;
}

// The detector's names (as uchardet 0.0.7 gives them) and the page of ours that each stands
// for: an ISO 8859 page names the Windows page of its script, which the detector cannot tell
// apart from it.
struct Named {
    std::string_view name;  // lower case
    unsigned cp;
};
constexpr Named kNames[] = {
    {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
    {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257},
    {"windows-1258", 1258}, {"iso-8859-1", 1252},   {"iso-8859-15", 1252},  {"iso-8859-2", 1250},
    {"iso-8859-16", 1250},  {"iso-8859-3", 28593},  {"iso-8859-4", 1257},   {"iso-8859-13", 1257},
    {"iso-8859-5", 28595},  {"iso-8859-6", 1256},   {"iso-8859-7", 1253},   {"iso-8859-8", 1255},
    {"iso-8859-9", 1254},   {"iso-8859-11", 874},   {"tis-620", 874},       {"koi8-r", 20866},
    {"ibm852", 852},        {"ibm855", 855},        {"ibm866", 866},        {"shift_jis", 932},
    {"gb18030", 936},       {"gb2312", 936},        {"euc-kr", 949},        {"uhc", 949},
    {"cp949", 949},         {"big5", 950},
};

// The page that stands for cp: its Windows page, for the pages that the detector names by
// another.
unsigned Standing(unsigned cp) {
    constexpr std::pair<unsigned, unsigned> kStandsFor[] = {
        {28591, 1252}, {28605, 1252}, {28592, 1250}, {28597, 1253}, {28599, 1254},
        {28598, 1255}, {28594, 1257}, {28603, 1257}, {21866, 20866},
    };
    for (const auto& [page, windows] : kStandsFor) {
        if (page == cp) return windows;
    }
    return cp;
}

std::optional<unsigned> DetectorsPage(std::string_view sample) {
    uchardet_t detector = uchardet_new();
    if (!detector) return std::nullopt;
    std::optional<unsigned> page;
    if (uchardet_handle_data(detector, sample.data(), sample.size()) == 0) {
        uchardet_data_end(detector);
        const std::string_view name = uchardet_get_charset(detector);
        const auto* named = std::find_if(std::begin(kNames), std::end(kNames),
                                         [name](const Named& n) { return EqualsNoCase(name, n.name); });
        if (named != std::end(kNames)) page = named->cp;
    }
    uchardet_delete(detector);
    return page;
}

Reading ReadIn(unsigned cp, std::string_view bytes) {
    std::string utf8;
    const bool text = DecodeCodePage(cp, bytes, utf8);
    Reading reading = Read(utf8);
    reading.undefined |= !text;
    return reading;
}

bool Mostly(std::size_t part, std::size_t whole) { return part * 10 >= whole * 9; }

// Letters of the page's own script, nine in ten at least, and next to nothing garbled.
bool ReadsAsLetters(const Page& page, std::string_view bytes) {
    const Reading r = ReadIn(page.number, bytes);
    if (r.undefined || r.garbled * 20 > r.beyondAscii) return false;
    const auto count = [&r](Script s) { return r.letters[static_cast<std::size_t>(s)]; };
    std::size_t all = 0;
    for (const std::size_t n : r.letters) all += n;
    const std::size_t kana = count(Script::Kana), hangul = count(Script::Hangul), han = count(Script::Han);
    switch (page.script) {
    // Text in one East Asian page mostly reads as ideographs in another.
    case Script::Kana: return kana && Mostly(kana + hangul + han, all);
    case Script::Hangul: return hangul * 4 >= (hangul + han) * 3 && Mostly(kana + hangul + han, all);
    case Script::Han: return !kana && !hangul && all && Mostly(han, all);
    default: return all && Mostly(count(page.script), all);
    }
}

// Symbols, bytes that are no text, or a quarter of it in garbled words.
bool ReadsAsSymbols(unsigned cp, std::string_view bytes) {
    const Reading r = ReadIn(cp, bytes);
    return r.undefined || r.garbled * 4 >= r.beyondAscii;
}

// Another page that reads the bytes as letters of its own too, and reads them otherwise
// (Cyrillic as Greek, Central European as Western); with sameScript, one of the page's own
// script. An East Asian page of ideographs alone is no rival to one whose kana or hangul read.
bool HasRival(const Page& page, std::string_view bytes, bool sameScript) {
    const auto setApart = [](const Page& p) { return p.script == Script::Kana || p.script == Script::Hangul; };
    const std::string reading = Utf8FromCodePage(page.number, bytes);
    for (const Page& other : kPages) {
        if (other.number != page.number && (!sameScript || other.script == page.script) &&
            !(setApart(page) && other.script == Script::Han) && ReadsAsLetters(other, bytes) &&
            Utf8FromCodePage(other.number, bytes) != reading) {
            return true;
        }
    }
    return false;
}

// The detector names the same page for each half of the sample's lines, as for the whole.
bool Steady(std::string_view sample, unsigned page) {
    std::size_t half = sample.size() / 2;
    while (half < sample.size() && sample[half - 1] != '\n') ++half;
    for (const std::string_view part : {sample.substr(0, half), sample.substr(half)}) {
        const std::optional<unsigned> named = DetectorsPage(part);
        if (!named || Standing(*named) != Standing(page)) return false;
    }
    return true;
}

// The lines of the text that hold bytes beyond ASCII, up to kSampleSize, and how many such
// bytes they hold.
std::string Sample(std::string_view text, std::size_t& beyondAscii) {
    std::string sample;
    std::size_t at = 0;
    while (sample.size() < kSampleSize) {
        at += AsciiPrefix(text.substr(at));
        if (at == text.size()) break;
        const std::size_t before = text.find_last_of("\r\n", at);
        const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        sample.append(text.substr(start, std::min(end - start, kSampleSize - sample.size()))).push_back('\n');
        at = end;
    }
    beyondAscii = static_cast<std::size_t>(
        std::count_if(sample.begin(), sample.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    return sample;
}

}  // namespace

std::optional<unsigned> OtherCodePage(std::string_view bytes, unsigned read) {
    std::size_t beyondAscii = 0;
    const std::string sample = Sample(bytes, beyondAscii);
    if (beyondAscii < kLeastBeyondAscii) return std::nullopt;
    const std::optional<unsigned> named = DetectorsPage(sample);
    if (!named || Standing(*named) == Standing(read)) return std::nullopt;
    const Page* page = PageOf(*named);
    if (!page || !ReadsAsLetters(*page, sample) || !ReadsAsSymbols(read, sample)) return std::nullopt;
    // Between two Latin pages that both read the text as letters the detector's answer is no
    // better than a guess, even on a long text (Hungarian comes out as ISO-8859-1 as often as
    // not); between others it is taken when it says the same of each half of the text.
    if (page->script == Script::Latin && HasRival(*page, sample, true)) return std::nullopt;
    if (HasRival(*page, sample, false) && !Steady(sample, page->number)) return std::nullopt;
    return page->number;
}

}  // namespace w7p::cli
