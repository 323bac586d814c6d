#pragma once
// A plain list: one path a line.
#include <string_view>
#include <vector>

#include "formats/playlist.h"

namespace w7p {

// Every line that is not blank is a path, byte for byte.
Playlist ReadPlain(std::string_view text, const ReadOptions& options = {});
// The paths alone; a blank one or one that holds a line break is left out with a warning.
WriteResult WritePlain(const std::vector<Entry>& entries, const WriteOptions& options = {});

}  // namespace w7p
