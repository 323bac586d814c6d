// The code pages' tables from iconv, with what Windows does otherwise than iconv given
// page by page.
#include <iconv.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "native/code_page_table.h"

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

// Where Windows parts from iconv on a code page of the list (formats/code_pages.h).
struct Differences {
    unsigned cp = 0;
    std::vector<std::uint8_t> leadRanges{};  // (first, last) pairs, as GetCPInfo has them
    std::vector<Extra> text{};             // characters iconv lacks or has elsewhere
    std::vector<std::uint8_t> notText{};   // bytes that iconv reads as characters and Windows does not
    // Windows turns the single bytes that are no text into private-use characters when it
    // does not check, numbered in byte order from this one, and writes them back from those.
    char16_t undefinedFrom = 0;
    std::vector<UserArea> userAreas{};
    std::vector<Extra> preferred{};  // where two codes read as one character: the one Windows writes
    char16_t defaultChar = u'?';  // what replaces bytes that are no text
};

constexpr std::array<std::uint8_t, 4> kBig5Trails{0x40, 0x7E, 0xA1, 0xFE};
constexpr std::array<std::uint8_t, 4> kGbkLowTrails{0x40, 0x7E, 0x80, 0xA0};
constexpr std::array<std::uint8_t, 4> kHighTrails{0xA1, 0xFE, 0xA1, 0xFE};

// Checked against Windows; a listed page that is not here is iconv's as it stands.
const std::vector<Differences>& AllDifferences() {
    static const std::vector<Differences> all = {
        {.cp = 857, .undefinedFrom = 0xF8BB},
        // Windows's has the ASCII percent sign where iconv's has the Arabic one.
        {.cp = 864, .text = {{0x25, u'%'}}, .undefinedFrom = 0xF8BE},
        {.cp = 874, .undefinedFrom = 0xF8C1},
        {.cp = 932, .leadRanges = {0x81, 0x9F, 0xE0, 0xFC}, .undefinedFrom = 0xF8F0, .defaultChar = u'\u30FB'},
        {.cp = 936,
         .leadRanges = {0x81, 0xFE},
         .undefinedFrom = 0xF8F5,
         .userAreas = {{0xA1, 0xA7, kGbkLowTrails, 0xE4C6},
                       {0xA2, 0xA9, {0x40, 0x7E, 0x80, 0xFE}, 0xE766},
                       {0xAA, 0xAF, kHighTrails, 0xE000},
                       {0xF8, 0xFE, kHighTrails, 0xE234},
                       {0xD7, 0xD7, {0xFA, 0xFE, 0xFA, 0xFE}, 0xE810},
                       {0xFE, 0xFE, {0x50, 0x7E, 0x80, 0xA0}, 0xE815}}},
        {.cp = 949,
         .leadRanges = {0x81, 0xFE},
         .undefinedFrom = 0xF8F7,
         .userAreas = {{0xC9, 0xC9, kHighTrails, 0xE000}, {0xFE, 0xFE, kHighTrails, 0xE05E}}},
        {.cp = 950,
         .leadRanges = {0x81, 0xFE},
         .undefinedFrom = 0xF8F8,
         .userAreas = {{0xFA, 0xFE, kBig5Trails, 0xE000},
                       {0x8E, 0xA0, kBig5Trails, 0xE311},
                       {0x81, 0x8D, kBig5Trails, 0xEEB8}},
         .preferred = {{0xF9F9, 0x2550}, {0xF9E9, 0x255E}, {0xF9EB, 0x2561}, {0xF9EA, 0x256A}}},
        {.cp = 1253, .undefinedFrom = 0xF8F9},
        {.cp = 1255, .text = {{0xCA, 0x05BA}}, .undefinedFrom = 0xF88D},
        {.cp = 1257, .undefinedFrom = 0xF8FC},
        // Windows's has the Ohm and increment signs where iconv's has the Greek letters they
        // look like, and no Apple logo.
        {.cp = 10000, .text = {{0xBD, u'\u2126'}, {0xC6, u'\u2206'}}, .notText = {0xF0}, .undefinedFrom = 0xF8FF},
        // Windows's KOI8-U has the Belarusian short u where iconv's has box drawings.
        {.cp = 21866, .text = {{0xAE, 0x045E}, {0xBE, 0x040E}}},
        {.cp = 28593, .undefinedFrom = 0xF7F5},
        // Windows's Greek and Hebrew are the first editions: no euro, drachma or ypogegrammeni;
        // modifier letters for the quotation marks; an overline; no direction marks.
        {.cp = 28597, .text = {{0xA1, u'\u02BD'}, {0xA2, u'\u02BC'}}, .notText = {0xA4, 0xA5, 0xAA}, .undefinedFrom = 0xF7C2},
        {.cp = 28598, .text = {{0xAF, u'\u203E'}}, .notText = {0xFD, 0xFE}, .undefinedFrom = 0xF79C},
    };
    return all;
}

Differences DifferencesOf(unsigned cp) {
    for (const Differences& d : AllDifferences()) {
        if (d.cp == cp) return d;
    }
    return {.cp = cp};
}

// The name that iconv knows the code page by: its own for ISO, KOI8 and Mac pages, else
// "CP" and the number.
std::string IconvName(unsigned cp) {
    if (cp > 28590 && cp < 28606) return "ISO-8859-" + std::to_string(cp - 28590);
    if (cp == 20866) return "KOI8-R";
    if (cp == 21866) return "KOI8-U";
    if (cp == 10000) return "MACINTOSH";
    return "CP" + std::to_string(cp);
}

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

std::unique_ptr<CodePageTable> BuildTableOf(const Differences& page) {
    const std::string name = IconvName(page.cp);
    Iconv decoder("UTF-32LE", name.c_str()), encoder(name.c_str(), "UTF-32LE");
    if (!decoder.ok() || !encoder.ok()) return nullptr;
    auto table = std::make_unique<CodePageTable>();
    CodePageTable& t = *table;
    t.lead = MakeLeadBytes(page.leadRanges.data(), page.leadRanges.size() / 2);
    t.defaultChar = page.defaultChar;
    for (unsigned b = 0; b < 0x100; ++b) {
        if (!t.lead.lead[b]) {
            t.decode[b] = DecodeOne(decoder, TableBytes(static_cast<std::uint16_t>(b)));
            // Windows gives the C1 controls the bytes 0x80 to 0x9F that a code page leaves free.
            if (t.decode[b] == kNoChar && b >= 0x80 && b <= 0x9F) t.decode[b] = b;
            continue;
        }
        for (unsigned trail = 1; trail < 0x100; ++trail) {
            const auto index = static_cast<std::uint16_t>(b << 8 | trail);
            t.decode[index] = DecodeOne(decoder, TableBytes(index));
        }
    }
    for (const Extra& e : page.text) t.decode[e.bytes] = e.code;
    for (std::uint8_t b : page.notText) t.decode[b] = kNoChar;
    char16_t undefined = page.undefinedFrom;
    for (unsigned b = 0x80; undefined && b < 0x100; ++b) {
        if (!t.lead.lead[b] && t.decode[b] == kNoChar) t.decode[b] = undefined++ | kUndefined;
    }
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
    return table;
}

}  // namespace

std::unique_ptr<CodePageTable> BuildCodePageTable(unsigned cp) { return BuildTableOf(DifferencesOf(cp)); }

}  // namespace w7p::native
