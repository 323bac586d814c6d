#pragma once
// XSPF, the XML Shareable Playlist Format, version 1 (namespace http://xspf.org/ns/0/).
#include <string_view>
#include <vector>

#include "formats/playlist_formats.h"

namespace w7p {

// XSPF version 1, UTF-8: location (through PathFromUri), title (tags the entry), duration
// (milliseconds, rounded to whole seconds; none: -1). Unknown elements, meta and extension tolerated.
Playlist ReadXspf(std::string_view text, const ReadOptions& options = {});

// UTF-8 XML out: location (UriFromPath), title only for tagged entries, duration in milliseconds
// for tagged entries with one. XML has line breaks of its own: only the options' pieces count.
WriteResult WriteXspf(const std::vector<Entry>& entries, const WriteOptions& options = {});

}  // namespace w7p
