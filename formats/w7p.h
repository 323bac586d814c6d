#pragma once
// W7P playlists read and saved as a player does: through the plug-in's calls alone
// (options.plugin), the DLL's or the same calls in-process.
#include <string_view>
#include <vector>

#include "formats/playlist.h"
#include "formats/plugin_calls.h"

namespace w7p {

// Clears the plug-in, then hands it every line of text in file order, without its break
// (CR LF, LF or a lone CR), with options.extension. An entry is taken from every line
// that the plug-in takes for a path, which BMK_PL_Out_1 shows by handing back the very
// text that was passed in; its title and duration are what the plug-in then reports. The
// entry is tagged when the plug-in still reports the very title (same address) that it
// held before the path line, which only a tag line sets; a title it made from the path is
// a new text. The entries point into text where the plug-in's texts are the same bytes as
// a line's, else into the playlist's texts. Warned about, so that nothing is lost unsaid:
// a line whose duration the plug-in refuses (with the plug-in's message, and a word on a
// missing comma), a tag line that no path line follows, a line that the plug-in passes
// over though it is no header, info, tag or blank line, an info line that it takes for a
// path, and a byte-order mark at the start. Throws PluginFault for any other exception of
// the plug-in.
Playlist ReadW7p(std::string_view text, const ReadOptions& options);

// Saves the entries through the plug-in: each path text with CR LF after it, a tag title
// only for a tagged entry, the duration set before every entry. An entry that would not
// read back the same (W7pSaveProblem) is left out with a warning. With pieces, the text
// goes there as the plug-in makes it, a piece at a time; without, into the result's text.
WriteResult WriteW7p(const std::vector<Entry>& entries, const WriteOptions& options);

}  // namespace w7p
