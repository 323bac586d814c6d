#pragma once
// The names of the files that w7p makes of playlists' names, by one rule on every system
// (and in the page): names that Windows, Linux and FAT all take, and of which no two in a
// folder are one name as the disk lookups compare names (name_keys.h).
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace w7p::disk {

// The device that Windows opens for a name in any folder and with any extension: the last
// part of the name up to its first dot or colon, blanks before that dropped, when it is CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM0 to COM9, LPT0 to LPT9 or COM and LPT with a
// superscript digit (COM¹), in any case; as the name spells it, empty for a file.
std::string_view DeviceIn(std::string_view name);

// The most that a file name may be on every system: bytes of UTF-8, and UTF-16 units (FAT
// and NTFS count these).
inline constexpr std::size_t kLongestName = 255;

// The names given in one folder, each unique as the lookups compare names.
class FileNames {
public:
    // The file name for a playlist named name, with extension (".m3u8"), from a source of
    // this format ("XSPF"): what Windows, Linux and FAT refuse made "_" (\ / : * ? " < > |,
    // controls, bytes that are no UTF-8, U+FFFD), blanks before and dots and blanks after cut,
    // "_" before a device's name, "playlist" for what leaves nothing, and at most
    // kLongestName long, cut between characters. A name that one given before already has
    // gets " (from FORMAT)" when that one came from another format, else " (2)", " (3)"...
    std::string Take(std::string_view name, std::string_view extension, std::string_view source);

private:
    // Whether the key of file is free, taking it for source if so.
    bool Claim(const std::string& file, std::string_view source, std::string* holder = nullptr);

    std::unordered_map<std::string, std::string> sources_;  // by a name's key: the source it was given for
    std::unordered_map<std::string, unsigned> next_;        // by the key of a name numbered: its next number
};

}  // namespace w7p::disk
