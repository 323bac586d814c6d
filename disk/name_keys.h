#pragma once
// Names compared as NTFS and macOS compare them: blind to letter case (Unicode simple case
// folding) and to the normalization form (composed or decomposed).
#include <string>
#include <string_view>

namespace w7p::disk {

// The library that folds and normalizes: utf8proc natively, the system's own on Windows.
class NameKeys {
public:
    virtual ~NameKeys() = default;
    // Equal for names that differ only in case or normalization form. name is valid UTF-8.
    virtual std::string FoldedKey(std::string_view name) const = 0;
};

// The key of any name: plain ASCII lower-cased here (the common case, and the same as the
// library's key); other valid UTF-8 through keys; a name that is not valid UTF-8 is its own
// key, so that it matches only itself, byte for byte.
std::string NameKey(std::string_view name, const NameKeys& keys);
// The same key appended to out, which a caller reuses for many names.
void AppendNameKey(std::string_view name, const NameKeys& keys, std::string& out);
// Whether name's key is key: for plain ASCII without making the key.
bool HasNameKey(std::string_view name, std::string_view key, const NameKeys& keys);

}  // namespace w7p::disk
