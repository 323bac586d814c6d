#pragma once
// W7P entries as the plug-in reads and saves them. W7P itself goes through the plug-in.
#include <cstdint>
#include <string_view>

#include "core/host_string.h"
#include "formats/playlist.h"

namespace w7p {

// The entry for what the plug-in read from a W7P file. A title from a tag line loses the
// space that the plug-in gives every tag title, and the entry is tagged with the duration;
// a title that the plug-in made from the path is kept whole, spaces and all, and the
// duration is not the entry's.
Entry EntryFromW7p(std::string_view path, std::string_view title, std::int32_t duration, bool fromTagLine);
// The title to hand the plug-in for saving: a tagged entry's title with the space that
// makes it a tag title; the empty title, so no tag line, for an untagged one.
HostString W7pTitle(const Entry& entry);

// Why the plug-in would not read the entry back the same once saved, or null when it
// would: its path text and tag line must each stay one line, the path must be a line the
// plug-in takes for a path, it must not hold the tag marker, which makes the plug-in
// read the line as a tag line instead, and a tag title must fit in a text with its space.
const char* W7pSaveProblem(const Entry& entry);

}  // namespace w7p
