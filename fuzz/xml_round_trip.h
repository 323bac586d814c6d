#pragma once
// Entries made from fuzzer input for the round trips of the XML formats: each a byte that
// picks the form of its path (and, for a drive, the letter), a byte of flags (bit 0: tagged,
// bits 1-2: how many fallbacks or attributes), 4 bytes of duration, then the path, the title
// and each fallback or attribute value, each text up to a LF. Texts are made UTF-8 of
// characters that XML holds ("_" for each byte that breaks that), without blanks at either
// end where the format drops them.
#include <cstring>
#include <string>
#include <vector>

#include "formats/playlist.h"
#include "fuzz/xml_checks.h"

namespace w7p::fuzz {

struct Generated {
    std::uint8_t form;
    bool tagged;
    std::int32_t duration;
    std::string path, title;
    std::vector<std::string> extra;
};

inline std::string XmlKept(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        const std::optional<char32_t> c = NextCodePoint(bytes, i);
        out.append(c && IsXmlCharacter(*c) ? bytes.substr(start, i - start) : "_");
    }
    return out;
}

inline std::string Unblanked(std::string text) {
    const std::string_view trimmed = TrimXmlSpace(text);
    return trimmed.empty() ? std::string("x") : std::string(trimmed);
}

// A drive path, a share, a relative path, a URL or a POSIX path, all as they stand.
inline std::string PathOfXmlForm(std::uint8_t form, const std::string& text) {
    switch (form % 5) {
    case 0: return std::string(1, static_cast<char>('A' + form / 5 % 26)) + ":\\" + text;
    case 1: return "\\\\nas\\" + text;
    case 2: return "..\\" + text;
    case 3: return "http://example.org/" + text;
    default: return "/home/" + text;
    }
}

inline std::vector<Generated> GeneratedEntries(std::string_view input) {
    std::vector<Generated> out;
    auto field = [&input] {
        const std::size_t end = std::min(input.find('\n'), input.size());
        std::string text = XmlKept(input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
        return text;
    };
    while (input.size() >= 6) {
        Generated g;
        g.form = static_cast<std::uint8_t>(input[0]);
        g.tagged = input[1] & 1;
        const int extras = (input[1] >> 1) & 3;
        std::memcpy(&g.duration, input.data() + 2, 4);
        input.remove_prefix(6);
        g.path = Unblanked(PathOfXmlForm(g.form, Unblanked(field())));
        g.title = field();
        for (int i = 0; i < extras; ++i) g.extra.push_back(field());
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace w7p::fuzz
