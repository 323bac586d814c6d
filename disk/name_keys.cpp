#include "disk/name_keys.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/text.h"
#include "formats/utf8.h"

namespace w7p::disk {
namespace {

struct UpperCaseRun {
    char32_t first, last;  // the run maps first, first + step, ... up to last
    int step, delta;       // each to itself + delta
};

constexpr UpperCaseRun kUpperCaseRuns[] = {
#include "disk/upper_case_table.inc"
};

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

utf8proc_int32_t UpperCased(utf8proc_int32_t c, void*) {
    return static_cast<utf8proc_int32_t>(SimpleUpperCase(static_cast<char32_t>(c)));
}

// A string that utf8proc allocated, freed with it.
struct Mapped {
    utf8proc_uint8_t* bytes = nullptr;
    utf8proc_ssize_t size = 0;
    ~Mapped() { std::free(bytes); }
};

}  // namespace

char32_t SimpleUpperCase(char32_t c) {
    const auto after = std::upper_bound(std::begin(kUpperCaseRuns), std::end(kUpperCaseRuns), c,
                                        [](char32_t x, const UpperCaseRun& run) { return x < run.first; });
    if (after == std::begin(kUpperCaseRuns)) return c;
    const UpperCaseRun& run = *std::prev(after);
    if (c > run.last || (c - run.first) % static_cast<char32_t>(run.step) != 0) return c;
    return static_cast<char32_t>(static_cast<int>(c) + run.delta);
}

void AppendNameKey(std::string_view name, std::string& out) {
    if (IsAscii(name)) {
        const std::size_t at = out.size();
        out += name;
        for (std::size_t i = at; i < out.size(); ++i) out[i] = AsciiUpper(out[i]);
        return;
    }
    // A key of valid UTF-8 is valid UTF-8, so it never equals the bytes of an invalid name.
    if (!IsUtf8(name)) {
        out += name;
        return;
    }
    // Decomposed first, so that a character's parts are upper-cased as the whole would be
    // (ǰ as j and its caron), then upper-cased and composed.
    Mapped decomposed, key;
    decomposed.size = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
                                   static_cast<utf8proc_ssize_t>(name.size()), &decomposed.bytes,
                                   static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE));
    if (decomposed.size >= 0)
        key.size = utf8proc_map_custom(decomposed.bytes, decomposed.size, &key.bytes,
                                       static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE), UpperCased,
                                       nullptr);
    if (decomposed.size < 0 || key.size < 0) {
        out += name;  // only for a name too large to map
        return;
    }
    out.append(reinterpret_cast<const char*>(key.bytes), static_cast<std::size_t>(key.size));
}

std::string NameKey(std::string_view name) {
    std::string key;
    AppendNameKey(name, key);
    return key;
}

bool HasNameKey(std::string_view name, std::string_view key) {
    if (!IsAscii(name)) return NameKey(name) == key;
    if (name.size() != key.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (AsciiUpper(name[i]) != key[i]) return false;
    return true;
}

}  // namespace w7p::disk
