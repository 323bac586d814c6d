#pragma once
// WPL, Windows Media Player's playlist (and Zune's .zpl, read the same way): SMIL in UTF-8.
#include <string_view>
#include <vector>

#include "formats/playlist.h"

namespace w7p {

// <smil><body><seq> of <media src="...">, with or without the <?wpl?> line before it; src
// is a plain path (drive, UNC or relative, backslashes), taken as it stands. trackArtist and
// trackTitle, where a writer adds them, make the title ("Artist - Title", tagging the entry)
// and duration (milliseconds) the duration; every attribute beside src is kept for WPL.
Playlist ReadWpl(std::string_view text, const ReadOptions& options = {});

// What WPL keeps beside an entry, as extras (formats/playlist.h): the attributes of its
// <media> beside src (tid, cid, trackTitle, ...), each by its name, in their order.
extern const ExtraKind kWplAttribute;
extern const ExtraKind* const kWplExtras[1];

// <?wpl version="1.0"?> and <smil> as Windows Media Player writes it, src XML-escaped and
// never percent-encoded, the attributes that a WPL text gave each entry written back. Titles
// and durations of other entries, which WPL has no room for, are left out with one warning
// each kind. Lines end in the options' line break.
WriteResult WriteWpl(const std::vector<Entry>& entries, const WriteOptions& options = {});

}  // namespace w7p
