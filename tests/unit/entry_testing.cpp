#include "tests/unit/entry_testing.h"

#include <ostream>

namespace w7p {

void PrintTo(const Entry& e, std::ostream* os) {
    auto quoted = [os](std::string_view s) {
        *os << '"';
        for (unsigned char c : s) {
            if (c >= 32 && c < 127 && c != '"') {
                *os << c;
            } else {
                const char* hex = "0123456789ABCDEF";
                *os << "\\x" << hex[c >> 4] << hex[c & 15];
            }
        }
        *os << '"';
    };
    *os << "{";
    quoted(e.path);
    *os << ", ";
    quoted(e.title);
    *os << ", " << e.duration << (e.tagged ? ", tagged}" : ", untagged}");
}

void PrintTo(const Track& t, std::ostream* os) {
    PrintTo(t.entry, os);
    if (!t.m3u.empty()) {
        *os << " with attributes \"" << t.m3u.attributes << "\" and " << t.m3u.directives.size() << " directives, "
            << t.m3u.directivesBeforeTag << " before the tag";
    }
    if (!t.xml.empty()) {
        *os << " with " << t.xml.wplAttributes.size() << " WPL attributes, " << t.xml.asxFallbacks.size() << " fallbacks";
    }
}

}  // namespace w7p
