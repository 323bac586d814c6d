#include "formats/utf8.h"

#include "core/text.h"

namespace w7p {

bool IsUtf8(std::string_view s) {
    // The runs of ASCII, most of any playlist, a word at a time.
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            i += AsciiPrefix(s.substr(i));
        } else if (!NextCodePoint(s, i).has_value()) {
            return false;
        }
    }
    return true;
}

}  // namespace w7p
