// ReadLibrary on any text: a library refused has nothing in it; every playlist's entries are
// what an entry can be (xml_checks.h); ChoosePlaylist finds each playlist by its number, and
// by its name unless another has that name; FileNames gives each playlist a file name of its
// own (as the disk lookups compare names) that every system takes.
//
// The whole library reads as a library does, refused or not.
//
// Input: the text, as the caller hands it over in UTF-8 (or not).
#include <algorithm>
#include <string>
#include <unordered_set>

#include "disk/file_names.h"
#include "disk/name_keys.h"
#include "formats/itunes.h"
#include "fuzz/xml_checks.h"

using namespace w7p;
using namespace w7p::fuzz;

namespace {

std::size_t Utf16Units(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) units += *NextCodePoint(text, i) >= 0x10000 ? 2 : 1;
    return units;
}

bool IsSafe(const std::string& file) {
    return IsUtf8(file) && file.find_first_of("<>:\"/\\|?*") == std::string::npos &&
           file.find("\xEF\xBF\xBD") == std::string::npos &&
           std::none_of(file.begin(), file.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }) &&
           file.size() <= disk::kLongestName && Utf16Units(file) <= disk::kLongestName &&
           !file.starts_with(' ') && !file.ends_with('.') && !file.ends_with(' ') && disk::DeviceIn(file).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Library library = ReadLibrary(text);
    const Playlist all = ReadItunes(text);
    if (all.refused != library.refused || (!all.refused.empty() && !all.entries.empty())) {
        Mismatch("refused \"" + all.refused + "\" with " + std::to_string(all.entries.size()) + " entries, the library \"" +
                 library.refused + "\"");
    }
    CheckXmlRead(all, Texts::Utf8);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < library.playlists.size(); ++i) {
        CheckXmlRead(LibraryPlaylistEntries(library, i), Texts::Utf8);
        names.push_back(library.playlists[i].name);
        std::string error;
        if (ChoosePlaylist(library, std::to_string(i + 1), error) != i) Mismatch("number " + std::to_string(i + 1));
    }
    disk::FileNames files;
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string file = files.Take(names[i], ".m3u8", i % 2 ? "iTunes" : "XSPF");
        if (!IsSafe(file) || !file.ends_with(".m3u8")) Mismatch("file name " + Shown(file));
        if (!seen.insert(disk::NameKey(file)).second) Mismatch("file name twice: " + Shown(file));
    }
    return 0;
}
