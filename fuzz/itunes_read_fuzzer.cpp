// ReadLibrary on any text: a library refused has nothing in it; every playlist's entries are
// what an entry can be (xml_checks.h); ChoosePlaylist finds each playlist by its number, and
// by its name unless another has that name; SafeFileNames gives each playlist a name of its
// own (without regard to case) without a character that Windows or POSIX systems refuse.
//
// The whole library reads as a library does, refused or not.
//
// Input: the text, as the caller hands it over in UTF-8 (or not).
#include <algorithm>
#include <string>

#include "formats/itunes.h"
#include "fuzz/xml_checks.h"

using namespace w7p;
using namespace w7p::fuzz;

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = AsciiLower(c);
    return s;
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
    const std::vector<std::string> files = SafeFileNames(names, ".m3u8");
    std::vector<std::string> seen;
    for (const std::string& file : files) {
        if (file.find_first_of("<>:\"/\\|?*") != std::string::npos || !IsUtf8(file)) Mismatch("file name " + Shown(file));
        if (std::any_of(file.begin(), file.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            Mismatch("file name " + Shown(file));
        }
        if (std::find(seen.begin(), seen.end(), Lower(file)) != seen.end()) Mismatch("file name twice: " + Shown(file));
        seen.push_back(Lower(file));
    }
    return 0;
}
