// What every POSIX system shares, whatever its folders are: the path style, the current
// folder, and names folded and normalized by utf8proc.
#include "disk/system.h"

#include <unistd.h>
#include <utf8proc.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace w7p::disk {
namespace {

// Simple case folding, one character to one: utf8proc's folding where it keeps to one
// character, else the character's own lower case of its upper case (ẞ to ß, ᾈ to ᾀ), which
// for the characters that fold to several is the simple folding.
utf8proc_int32_t SimpleFold(utf8proc_int32_t c, void*) {
    utf8proc_int32_t folded[4];
    utf8proc_int32_t last = 0;
    if (utf8proc_decompose_char(c, folded, 4, UTF8PROC_CASEFOLD, &last) == 1) return folded[0];
    return utf8proc_tolower(utf8proc_toupper(c));
}

class Utf8procKeys : public NameKeys {
public:
    std::string FoldedKey(std::string_view name) const override {
        // Decomposed first, so that a character's parts fold as the whole would (ᾀ and its
        // parts alike), then folded and composed.
        utf8proc_uint8_t* decomposed = nullptr;
        const auto decomposedLength = utf8proc_map(
            reinterpret_cast<const utf8proc_uint8_t*>(name.data()), static_cast<utf8proc_ssize_t>(name.size()),
            &decomposed, static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE));
        if (decomposedLength < 0) return std::string(name);
        utf8proc_uint8_t* key = nullptr;
        const auto keyLength = utf8proc_map_custom(decomposed, decomposedLength, &key,
                                                   static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE),
                                                   SimpleFold, nullptr);
        std::free(decomposed);
        if (keyLength < 0) return std::string(name);
        std::string out(reinterpret_cast<const char*>(key), static_cast<std::size_t>(keyLength));
        std::free(key);
        return out;
    }
};

}  // namespace

std::string CurrentFolder() {
    std::string folder(4096, '\0');
    while (!getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE) return "/";
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

PathStyle SystemPathStyle() { return PathStyle::Posix; }

std::string ComposedText(std::string_view text) {
    utf8proc_uint8_t* composed = nullptr;
    const auto length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &composed, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE));
    if (length < 0) return std::string(text);
    std::string out(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
    std::free(composed);
    return out;
}

const NameKeys& SystemNameKeys() {
    static const Utf8procKeys keys;
    return keys;
}

}  // namespace w7p::disk
