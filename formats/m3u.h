#pragma once
// Extended M3U, as .m3u and .m3u8 (which differ only in their code page).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/playlist.h"

namespace w7p {

// Blanks around a line are no part of it, and blank lines are skipped.
// "#EXTINF:duration attributes,title" tags the next path line: the duration (a fraction is
// rounded) ends at the first blank or comma, the attributes (key="value" pairs, whose values
// may hold commas) at the first comma outside quotes, and the title is the rest. A duration
// that is no number in the 32-bit range is warned about; the entry keeps its title without
// one. The #EXTM3U line's attributes go to the list's extras. #KODIPROP: and every other line
// that begins with "#EXT" are directives of the entry that follows (#EXTVLCOPT, #EXTGRP, ...),
// kept whole in their places; other lines that begin with "#" are comments. Every other line
// is a path. A text with #EXT-X- lines is a stream manifest (HLS), not a list of tracks: it
// is refused.
Playlist ReadM3u(std::string_view text, const ReadOptions& options = {});

// "#EXTM3U" (with the list's attributes), then for each entry its directives and, when it is
// tagged, its #EXTINF line (with its attributes) in the places they were read from, then its
// path. An untagged
// entry has no #EXTINF and so keeps no duration. Left out with a warning: an entry whose
// path is blank, holds a line break, begins with "#" (a comment) or with or ends in a blank.
// A line break in a title becomes a space, and blanks at its end, which readers drop, are
// left out, each with a warning.
WriteResult WriteM3u(const std::vector<Entry>& entries, const WriteOptions& options = {});

// What M3U keeps beside the entries, as extras (formats/playlist.h): the attributes of the
// #EXTM3U line (`x-tvg-url="..."`), those of an entry's #EXTINF line (`tvg-id="x"
// group-title="News"`) and the directive lines that stand with an entry (#EXTVLCOPT,
// #EXTGRP, ...), whole and in their order, those before its #EXTINF line first.
extern const ExtraKind kM3uListAttributes, kExtinfAttributes, kDirectiveBeforeTag, kDirective;
extern const ExtraKind* const kM3uExtras[4];

// An entry's M3U extras as one value: its directives, the first directivesBeforeTag of
// them before the #EXTINF line, and its attributes.
struct M3uData {
    std::string attributes;
    std::vector<std::string> directives;
    std::uint32_t directivesBeforeTag = 0;
    friend bool operator==(const M3uData&, const M3uData&) = default;
};
M3uData M3uDataOf(std::span<const Extra> items);
std::vector<Extra> M3uExtras(const M3uData& m3u);

}  // namespace w7p
