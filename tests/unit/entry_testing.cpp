/*
 * Prints entries and tracks for GoogleTest's failure messages; it finds PrintTo through the
 * argument's type, so both overloads stand in that type's namespace.
 */
#include "tests/unit/entry_testing.h"

#include <ostream>

namespace w7p {

void PrintTo(const Entry& e, std::ostream* os) {
    auto quoted = [os](std::string_view s) {
        *os << '"';
        // Unsigned, so that a byte such as E9 gives the indexes 14 and 9; a negative char would
        // index before the digits.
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
    for (const Extra& extra : t.extras) {
        *os << ", where " << extra.kind->holds << " ";
        if (!extra.name.empty()) *os << extra.name << "=";
        *os << '"' << extra.text << '"';
    }
}

}  // namespace w7p
