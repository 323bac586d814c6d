#include "disk/name_keys.h"

#include "core/text.h"
#include "formats/utf8.h"

namespace w7p::disk {

std::string NameKey(std::string_view name, const NameKeys& keys) {
    bool ascii = true;
    for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string key(name);
        AsciiLowerCase(key.data(), key.size());
        return key;
    }
    // A key of valid UTF-8 is valid UTF-8, so it never equals the bytes of an invalid name.
    if (!IsUtf8(name)) return std::string(name);
    return keys.FoldedKey(name);
}

}  // namespace w7p::disk
