#pragma once
// PLS, the INI-style playlist of streaming players.
#include <string_view>
#include <vector>

#include "formats/playlist.h"

namespace w7p {

// FileN, TitleN and LengthN of [playlist], keys in any case, blanks around keys and values
// dropped, entries in order of N whatever order the file has them in; gaps are fine. A
// TitleN tags its entry; LengthN missing or -1 means no duration (a fraction is rounded).
// Keys of other sections are passed over.
Playlist ReadPls(std::string_view text, const ReadOptions& options = {});

// [playlist], FileN, TitleN (tagged entries only) and LengthN for N from 1, then
// NumberOfEntries and Version=2. Left out with a warning: an entry whose path is blank,
// holds a line break or begins or ends with a blank, which PLS readers drop. A title's
// blanks at either end are left out and a line break in it becomes a space, with a warning.
WriteResult WritePls(const std::vector<Entry>& entries, const WriteOptions& options = {});

}  // namespace w7p
