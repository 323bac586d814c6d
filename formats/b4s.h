#pragma once
// B4S, Winamp 3's XML playlist.
#include <string_view>

#include "formats/playlist.h"

namespace w7p {

// <WinampXML><playlist num_entries label> of <entry Playstring="file:PATH"> with <Name> (the
// title, tagging the entry) and <Length> (milliseconds). PATH is a Windows or POSIX path, taken
// as it stands; a Playstring without "file:" is a URL, kept whole.
Playlist ReadB4s(std::string_view text, const ReadOptions& options = {});

}  // namespace w7p
