#include "disk/name_keys.h"

#include "core/text.h"
#include "formats/utf8.h"

namespace w7p::disk {

void AppendNameKey(std::string_view name, const NameKeys& keys, std::string& out) {
    if (IsAscii(name)) {
        const std::size_t at = out.size();
        out += name;
        AsciiLowerCase(out.data() + at, name.size());
    } else if (!IsUtf8(name)) {
        // A key of valid UTF-8 is valid UTF-8, so it never equals the bytes of an invalid name.
        out += name;
    } else {
        out += keys.FoldedKey(name);
    }
}

std::string NameKey(std::string_view name, const NameKeys& keys) {
    std::string key;
    AppendNameKey(name, keys, key);
    return key;
}

bool HasNameKey(std::string_view name, std::string_view key, const NameKeys& keys) {
    if (!IsAscii(name)) return NameKey(name, keys) == key;
    if (name.size() != key.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (AsciiLower(name[i]) != key[i]) return false;
    return true;
}

}  // namespace w7p::disk
