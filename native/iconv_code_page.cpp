#include "native/iconv_code_page.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "formats/utf8.h"

namespace w7p::native {
namespace {

// What Windows gives a byte or byte pair that iconv has no character for.
struct Extra {
    std::uint16_t bytes;  // one byte, or a lead byte and a trail byte
    char16_t code;
};

// A block of double-byte codes that Windows gives to private-use characters, one after
// another in code order, wherever iconv has no character: the user-defined areas.
struct UserArea {
    std::uint8_t firstLead, lastLead;
    std::array<std::uint8_t, 4> trails;  // two ranges of trail bytes, first and last
    char16_t firstCode;
};

struct PageInfo {
    unsigned cp = 0;
    const char* iconvName = nullptr;
    std::vector<std::uint8_t> leadRanges{};  // (first, last) pairs, as GetCPInfo has them
    std::vector<Extra> text{};             // characters iconv lacks or has elsewhere
    // Bytes that are no text, but that Windows turns into a private-use character when it
    // does not check, and writes back from that character.
    std::vector<Extra> undefined{};
    std::vector<UserArea> userAreas{};
    std::vector<Extra> preferred{};  // where two codes read as one character: the one Windows writes
    char16_t defaultChar = u'?';  // what replaces bytes that are no text
};

constexpr std::array<std::uint8_t, 4> kBig5Trails{0x40, 0x7E, 0xA1, 0xFE};
constexpr std::array<std::uint8_t, 4> kGbkLowTrails{0x40, 0x7E, 0x80, 0xA0};
constexpr std::array<std::uint8_t, 4> kHighTrails{0xA1, 0xFE, 0xA1, 0xFE};

// The code pages that w7p converts, each checked against Windows: ANSI, OEM, ISO and
// KOI8 pages with ASCII in their lower half; a few EBCDIC pages only so that they are
// refused for what they are.
const std::vector<PageInfo>& Pages() {
    static const std::vector<PageInfo> pages = {
        {.cp = 37, .iconvName = "IBM037"},
        {.cp = 437, .iconvName = "IBM437"},
        {.cp = 500, .iconvName = "IBM500"},
        {.cp = 850, .iconvName = "IBM850"},
        {.cp = 852, .iconvName = "IBM852"},
        {.cp = 855, .iconvName = "IBM855"},
        {.cp = 857, .iconvName = "IBM857", .undefined = {{0xD5, 0xF8BB}, {0xE7, 0xF8BC}, {0xF2, 0xF8BD}}},
        {.cp = 860, .iconvName = "IBM860"},
        {.cp = 861, .iconvName = "IBM861"},
        {.cp = 862, .iconvName = "IBM862"},
        {.cp = 863, .iconvName = "IBM863"},
        {.cp = 865, .iconvName = "IBM865"},
        {.cp = 866, .iconvName = "IBM866"},
        {.cp = 869, .iconvName = "IBM869"},
        {.cp = 874,
         .iconvName = "CP874",
         .undefined = {{0xDB, 0xF8C1}, {0xDC, 0xF8C2}, {0xDD, 0xF8C3}, {0xDE, 0xF8C4},
                       {0xFC, 0xF8C5}, {0xFD, 0xF8C6}, {0xFE, 0xF8C7}, {0xFF, 0xF8C8}}},
        {.cp = 932,
         .iconvName = "CP932",
         .leadRanges = {0x81, 0x9F, 0xE0, 0xFC},
         .undefined = {{0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}},
         .defaultChar = u'\u30FB'},
        {.cp = 936,
         .iconvName = "CP936",
         .leadRanges = {0x81, 0xFE},
         .undefined = {{0xFF, 0xF8F5}},
         .userAreas = {{0xA1, 0xA7, kGbkLowTrails, 0xE4C6},
                       {0xA2, 0xA9, {0x40, 0x7E, 0x80, 0xFE}, 0xE766},
                       {0xAA, 0xAF, kHighTrails, 0xE000},
                       {0xF8, 0xFE, kHighTrails, 0xE234},
                       {0xD7, 0xD7, {0xFA, 0xFE, 0xFA, 0xFE}, 0xE810},
                       {0xFE, 0xFE, {0x50, 0x7E, 0x80, 0xA0}, 0xE815}}},
        {.cp = 949,
         .iconvName = "CP949",
         .leadRanges = {0x81, 0xFE},
         .undefined = {{0xFF, 0xF8F7}},
         .userAreas = {{0xC9, 0xC9, kHighTrails, 0xE000}, {0xFE, 0xFE, kHighTrails, 0xE05E}}},
        {.cp = 950,
         .iconvName = "CP950",
         .leadRanges = {0x81, 0xFE},
         .undefined = {{0xFF, 0xF8F8}},
         .userAreas = {{0xFA, 0xFE, kBig5Trails, 0xE000},
                       {0x8E, 0xA0, kBig5Trails, 0xE311},
                       {0x81, 0x8D, kBig5Trails, 0xEEB8}},
         .preferred = {{0xF9F9, 0x2550}, {0xF9E9, 0x255E}, {0xF9EB, 0x2561}, {0xF9EA, 0x256A}}},
        {.cp = 1026, .iconvName = "IBM1026"},
        {.cp = 1140, .iconvName = "IBM1140"},
        {.cp = 1250, .iconvName = "CP1250"},
        {.cp = 1251, .iconvName = "CP1251"},
        {.cp = 1252, .iconvName = "CP1252"},
        {.cp = 1253, .iconvName = "CP1253", .undefined = {{0xAA, 0xF8F9}, {0xD2, 0xF8FA}, {0xFF, 0xF8FB}}},
        {.cp = 1254, .iconvName = "CP1254"},
        {.cp = 1255,
         .iconvName = "CP1255",
         .text = {{0xCA, 0x05BA}},
         .undefined = {{0xD9, 0xF88D}, {0xDA, 0xF88E}, {0xDB, 0xF88F}, {0xDC, 0xF890}, {0xDD, 0xF891},
                       {0xDE, 0xF892}, {0xDF, 0xF893}, {0xFB, 0xF894}, {0xFC, 0xF895}, {0xFF, 0xF896}}},
        {.cp = 1256, .iconvName = "CP1256"},
        {.cp = 1257, .iconvName = "CP1257", .undefined = {{0xA1, 0xF8FC}, {0xA5, 0xF8FD}}},
        {.cp = 1258, .iconvName = "CP1258"},
        {.cp = 20866, .iconvName = "KOI8-R"},
        // Windows's KOI8-U has the Belarusian short u where iconv's has box drawings.
        {.cp = 21866, .iconvName = "KOI8-U", .text = {{0xAE, 0x045E}, {0xBE, 0x040E}}},
        {.cp = 28591, .iconvName = "ISO-8859-1"},
        {.cp = 28592, .iconvName = "ISO-8859-2"},
        {.cp = 28593,
         .iconvName = "ISO-8859-3",
         .undefined = {{0xA5, 0xF7F5}, {0xAE, 0xF7F6}, {0xBE, 0xF7F7}, {0xC3, 0xF7F8}, {0xD0, 0xF7F9},
                       {0xE3, 0xF7FA}, {0xF0, 0xF7FB}}},
        {.cp = 28594, .iconvName = "ISO-8859-4"},
        {.cp = 28595, .iconvName = "ISO-8859-5"},
        {.cp = 28599, .iconvName = "ISO-8859-9"},
        {.cp = 28603, .iconvName = "ISO-8859-13"},
        {.cp = 28605, .iconvName = "ISO-8859-15"},
    };
    return pages;
}

const PageInfo* FindPage(unsigned cp) {
    for (const PageInfo& page : Pages()) {
        if (page.cp == cp) return &page;
    }
    return nullptr;
}

constexpr std::uint32_t kNoChar = 0xFFFFFFFFu;
constexpr std::uint32_t kUndefined = 0x80000000u;  // flag: Windows's character for bytes that are no text
constexpr std::uint16_t kUnheld = 0xFFFF;          // no lead byte is 0xFF, so no code is 0xFFFF

// A code page as two tables, indexed by one byte (0 to 255) or by a lead and a trail byte
// (lead * 256 + trail, above 255 since every lead byte is at least 0x80).
struct Table {
    LeadBytes lead;
    std::vector<std::uint32_t> decode = std::vector<std::uint32_t>(0x10000, kNoChar);
    std::vector<std::uint16_t> encode = std::vector<std::uint16_t>(0x10000, kUnheld);
    char16_t defaultChar = u'?';
    bool keepsAscii = false;
};

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts in as one complete text; false when iconv refuses it or leaves some of it.
    bool Convert(std::string_view in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* ip = const_cast<char*>(in.data());
        std::size_t il = in.size();
        char* op = buffer;
        std::size_t ol = sizeof buffer;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return false;
        // A converter that combines characters holds the last one back until it is flushed.
        if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return false;
        out.assign(buffer, static_cast<std::size_t>(op - buffer));
        return true;
    }

private:
    iconv_t cd_;
};

// The one character that iconv makes of bytes, or kNoChar.
std::uint32_t DecodeOne(Iconv& decoder, std::string_view bytes) {
    std::string out;
    if (!decoder.Convert(bytes, out) || out.size() != 4) return kNoChar;
    const auto u = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(out[i])); };
    const std::uint32_t code = u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
    return code <= 0xFFFF ? code : kNoChar;
}

std::string BytesOf(std::uint16_t index) {
    if (index < 0x100) return std::string(1, static_cast<char>(index));
    return {static_cast<char>(index >> 8), static_cast<char>(index & 0xFF)};
}

std::unique_ptr<Table> BuildTable(const PageInfo& page) {
    Iconv decoder("UTF-32LE", page.iconvName), encoder(page.iconvName, "UTF-32LE");
    if (!decoder.ok() || !encoder.ok()) return nullptr;
    auto table = std::make_unique<Table>();
    Table& t = *table;
    t.lead = MakeLeadBytes(page.leadRanges.data(), page.leadRanges.size() / 2);
    t.defaultChar = page.defaultChar;
    for (unsigned b = 0; b < 0x100; ++b) {
        if (!t.lead.lead[b]) {
            t.decode[b] = DecodeOne(decoder, BytesOf(static_cast<std::uint16_t>(b)));
            // Windows gives the C1 controls the bytes 0x80 to 0x9F that a code page leaves free.
            if (t.decode[b] == kNoChar && b >= 0x80 && b <= 0x9F) t.decode[b] = b;
            continue;
        }
        for (unsigned trail = 1; trail < 0x100; ++trail) {
            const auto index = static_cast<std::uint16_t>(b << 8 | trail);
            t.decode[index] = DecodeOne(decoder, BytesOf(index));
        }
    }
    for (const Extra& e : page.text) t.decode[e.bytes] = e.code;
    for (const Extra& e : page.undefined) t.decode[e.bytes] = e.code | kUndefined;
    for (const UserArea& area : page.userAreas) {
        char16_t code = area.firstCode;
        for (unsigned lead = area.firstLead; lead <= area.lastLead; ++lead) {
            for (int range = 0; range < 2; ++range) {
                for (unsigned trail = area.trails[2 * range]; trail <= area.trails[2 * range + 1]; ++trail) {
                    std::uint32_t& slot = t.decode[lead << 8 | trail];
                    if (slot == kNoChar) slot = code++;
                }
                if (area.trails[0] == area.trails[2]) break;  // one range given twice
            }
        }
    }
    // Windows writes a character only as bytes that read back as it: iconv's choice where it
    // reads back, else the bytes that read as it.
    std::string bytes;
    for (std::uint32_t code = 0; code < 0x10000; ++code) {
        if (code >= 0xD800 && code < 0xE000) continue;
        const char in[4] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8), 0, 0};
        if (!encoder.Convert(std::string_view(in, 4), bytes) || bytes.empty() || bytes.size() > 2) continue;
        const auto first = static_cast<unsigned char>(bytes[0]);
        if (bytes.size() == 2 ? !t.lead.lead[first] : t.lead.lead[first]) continue;
        const std::uint16_t index =
            bytes.size() == 2 ? static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>(bytes[1])) : first;
        if (t.decode[index] == code) t.encode[code] = index;
    }
    for (const Extra& e : page.preferred) t.encode[e.code] = e.bytes;
    for (std::uint32_t index = 0; index < 0x10000; ++index) {
        const std::uint32_t code = t.decode[index];
        if (code != kNoChar && t.encode[code & 0xFFFF] == kUnheld) t.encode[code & 0xFFFF] = static_cast<std::uint16_t>(index);
    }
    t.keepsAscii = true;
    for (std::uint32_t b = 0; b < 0x80; ++b) t.keepsAscii = t.keepsAscii && t.decode[b] == b && t.encode[b] == b;
    return table;
}

// Built on first use, once per code page, and kept for the process.
const Table* TableFor(unsigned cp) {
    static std::mutex mutex;
    static std::map<unsigned, std::unique_ptr<Table>> tables;
    const PageInfo* page = FindPage(cp);
    if (!page) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    auto [at, added] = tables.try_emplace(cp);
    if (added) at->second = BuildTable(*page);
    return at->second.get();
}

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// How many bytes from i on are ASCII: they stand for themselves in UTF-8 and in every code
// page that keeps ASCII, so they are copied as a run. Most of a playlist is ASCII.
std::size_t AsciiRun(std::string_view s, std::size_t i) {
    std::size_t end = i;
    while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80) ++end;
    return end - i;
}

// The character of UTF-8 text at i, or kNoChar, and how many bytes it takes (see NextUtf8).
std::uint32_t NextUtf8Code(std::string_view s, std::size_t i, std::size_t& length) {
    return NextUtf8(s, i, length).value_or(kNoChar);
}

bool DecodeUtf8(std::string_view bytes, std::string& utf8) {
    utf8.clear();
    bool valid = true;
    for (std::size_t i = 0, length; i < bytes.size(); i += length) {
        if ((length = AsciiRun(bytes, i)) != 0) {
            utf8.append(bytes.substr(i, length));
            continue;
        }
        const std::uint32_t code = NextUtf8Code(bytes, i, length);
        if (code == kNoChar) {
            valid = false;
            AppendUtf8(utf8, kReplacement);
        } else {
            utf8.append(bytes.substr(i, length));
        }
    }
    return valid;
}

std::string Utf8Of(std::string_view bytes) {
    std::string utf8;
    DecodeUtf8(bytes, utf8);
    return utf8;
}

}  // namespace

std::string CodePageName(unsigned cp) { return cp == kUtf8CodePage ? "UTF-8" : "code page " + std::to_string(cp); }

const char* CodePageProblem(unsigned cp) {
    if (cp == kUtf8CodePage) return nullptr;
    if (cp == 20127) return "US-ASCII, which drops the high bit of every other byte without a word";
    const Table* table = TableFor(cp);
    if (!table) return "not a code page that w7p can convert without loss going unnoticed";
    // The plug-in finds its marker, colons, backslashes and dots as ASCII bytes.
    if (!table->keepsAscii) return "a code page that does not keep ASCII as it is, which W7P needs";
    return nullptr;
}

bool DecodeCodePage(unsigned cp, std::string_view bytes, std::string& utf8) {
    if (cp == kUtf8CodePage) return DecodeUtf8(bytes, utf8);
    utf8.clear();
    const Table* table = TableFor(cp);
    if (!table) return false;  // a code page that CodePageProblem refuses: nothing is text
    const Table& t = *table;
    utf8.reserve(bytes.size());
    bool valid = true;
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t run = t.keepsAscii ? AsciiRun(bytes, i) : 0) {
            utf8.append(bytes.substr(i, run));
            i += run;
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::uint32_t code;
        if (!t.lead.lead[b]) {
            code = t.decode[b];
            ++i;
        } else if (i + 1 < bytes.size() && bytes[i + 1] != '\0') {
            // Windows takes a lead byte and the byte after it as one, even when they name nothing.
            code = t.decode[b << 8 | static_cast<unsigned char>(bytes[i + 1])];
            i += 2;
        } else {
            code = kNoChar;
            ++i;
        }
        if (code == kNoChar || code & kUndefined) valid = false;
        AppendUtf8(utf8, code == kNoChar ? t.defaultChar : code & 0xFFFF);
    }
    return valid;
}

bool EncodeCodePage(unsigned cp, std::string_view utf8, std::string& bytes) {
    bytes.clear();
    if (cp == kUtf8CodePage) return DecodeUtf8(utf8, bytes);
    const Table* table = TableFor(cp);
    if (!table) return false;
    const Table& t = *table;
    bytes.reserve(utf8.size());
    bool held = true;
    for (std::size_t i = 0, length; i < utf8.size(); i += length) {
        if ((length = t.keepsAscii ? AsciiRun(utf8, i) : 0) != 0) {
            bytes.append(utf8.substr(i, length));
            continue;
        }
        const std::uint32_t code = NextUtf8Code(utf8, i, length);
        const std::uint16_t index = code < 0x10000 ? t.encode[code] : kUnheld;
        if (index == kUnheld) {
            held = false;
            // Windows replaces each UTF-16 unit: a character beyond U+FFFF takes two.
            bytes.append(code != kNoChar && code >= 0x10000 ? 2 : 1, '?');
        } else {
            bytes += BytesOf(index);
        }
    }
    return held;
}

std::string Utf8FromCodePage(unsigned cp, std::string_view bytes) {
    std::string utf8;
    DecodeCodePage(cp, bytes, utf8);
    return utf8;
}

std::string FirstUnheld(unsigned cp, std::string_view utf8) {
    std::string bytes;
    for (std::size_t i = 0, length; i < utf8.size(); i += length) {
        const std::uint32_t code = NextUtf8Code(utf8, i, length);
        const std::string_view c = utf8.substr(i, length);
        if (!EncodeCodePage(cp, c, bytes)) {
            char u[16];
            std::snprintf(u, sizeof u, "U+%04X", static_cast<unsigned>(code == kNoChar ? kReplacement : code));
            std::string shown = "\"";
            shown.append(Utf8Of(c)).append("\" (").append(u).append(")");
            return shown;
        }
    }
    return "a character";
}

LeadBytes CodePageLeadBytes(unsigned cp) {
    const PageInfo* page = FindPage(cp);
    if (!page) return {};
    return MakeLeadBytes(page->leadRanges.data(), page->leadRanges.size() / 2);
}

}  // namespace w7p::native
