#pragma once
// Names compared as NTFS compares them, on every system alike: each character upper-cased by
// its simple mapping (one character to one, in the Basic Multilingual Plane), so that ǅemal
// and ǆemal are one name, and STRAẞE and straße two (ß has no simple upper case); and blind
// to the normalization form (composed or decomposed, as macOS writes names).
#include <string>
#include <string_view>

namespace w7p::disk {

// c's simple upper case, from the table built in; c itself where it has none.
char32_t SimpleUpperCase(char32_t c);

// The key of a name, equal for names that differ only in case or normalization form: plain
// ASCII upper-cased (the common case, and the same as the whole rule gives it); other valid
// UTF-8 decomposed, upper-cased and composed; a name that is not valid UTF-8 is its own
// key, so that it matches only itself, byte for byte.
std::string NameKey(std::string_view name);
// The same key appended to out, which a caller reuses for many names.
void AppendNameKey(std::string_view name, std::string& out);
// Whether name's key is key: for plain ASCII without making the key.
bool HasNameKey(std::string_view name, std::string_view key);

}  // namespace w7p::disk
