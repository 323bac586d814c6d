#pragma once
// The folders the resolver reads: on disk (disk/system.h) or a listing of names given to it
// (disk/listed_folders.h), such as a browser has of a folder the user picked.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace w7p::disk {

// A link counts as what it leads to.
enum class NameKind : std::uint8_t { None, File, Folder };

struct FolderListing {
    bool listed = false;
    std::string error;  // why not, when not listed
    // The names end to end in one text, and where each one is in it: a few allocations a
    // folder, not one a name.
    struct Name {
        std::uint32_t at, size;
        NameKind kind;
        // False for a name that the system could not show (see IsUnshownName): it may not
        // find the file by it, or find another.
        bool shown;
    };
    std::string text;
    std::vector<Name> names;
    // Which folder this is, however it was reached (device and node), when the system says.
    bool identified = false;
    std::uint64_t device = 0, node = 0;

    std::string_view NameOf(const Name& name) const { return std::string_view(text).substr(name.at, name.size); }
    void Add(std::string_view name, NameKind kind, bool shown = true) {
        names.push_back(
            {static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(name.size()), kind, shown});
        text += name;
    }
};

// Whether a name as Windows (or Wine) lists it is one that it could not show: one that holds
// U+FFFD, which Wine puts for the bytes of a Linux name that are not UTF-8 (as a conversion
// from UTF-16 does for a lone surrogate), or a character that no Windows name holds
// (* ? " < > | and the controls), which Wine lists as the Linux name has it but cannot
// open. Either way the name does not lead to the file.
inline bool IsUnshownName(std::string_view name) {
    if (name.find("\xEF\xBF\xBD") != std::string_view::npos) return true;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("*?\"<>|").find(c) != std::string_view::npos)
            return true;
    return false;
}

class Folders {
public:
    virtual ~Folders() = default;
    // The names in a folder, "." and ".." left out.
    virtual FolderListing List(const std::string& folder) = 0;
    virtual NameKind Kind(const std::string& path) = 0;
    // True where Kind finds a file under any letter case (Windows): the spelling on disk is
    // then known only from the listings.
    virtual bool KindIgnoresCase() const { return false; }
};

}  // namespace w7p::disk
