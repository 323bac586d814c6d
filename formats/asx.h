#pragma once
// ASX, the Windows Media metafile (.asx, .wax, .wvx), and the [Reference] text that also goes
// by .asx.
#include <string_view>
#include <vector>

#include "formats/playlist.h"

namespace w7p {

// <asx> of <entry> (also inside <repeat>): the first <ref href> is the path, the further ones
// its fallbacks, kept for ASX; <title> and <author> make the title ("Author - Title" when
// both are given; either tags the entry), <duration value="[[hh:]mm:]ss[.ff]"> the duration.
// <entryref> is not followed (one warning); <param>, <copyright> and other elements are
// passed over. Read as ASX is written in the wild (TolerantXml): names in any case, a bare
// "&", no declaration. A text that is no UTF-8 is taken as the code page's, and its bytes
// stand in the entries as they stood in the text. A text that begins with [Reference] is
// read as that: Ref1= is the path, the further RefN= its fallbacks.
Playlist ReadAsx(std::string_view text, const ReadOptions& options = {});

// <asx version="3.0"> in UTF-8 with an <entry> each: <title> for a tagged entry (its blanks
// at either end left out, with a warning, as readers drop them), <duration> when it has one,
// <ref href> of the path as it stands, XML-escaped, then of each fallback. Lines end in the
// options' line break.
WriteResult WriteAsx(const std::vector<Entry>& entries, const WriteOptions& options = {});

// What ASX keeps beside an entry, as extras (formats/playlist.h): its further references,
// the player's fallbacks when the first fails, in their order.
extern const ExtraKind kAsxFallback;
extern const ExtraKind* const kAsxExtras[1];

}  // namespace w7p
