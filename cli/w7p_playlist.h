#pragma once
// W7P playlists read and saved as a player does: through the plug-in's exports alone, the
// DLL's or the same calls in-process (Backend).
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/command_failure.h"
#include "formats/playlist_formats.h"
#include "cli/backend.h"

namespace w7p::cli {

struct W7pReadFlags {
    bool useTags = true;
    bool stripExt = false;
};

// Clears the plug-in, then hands it every line of text in file order, without its break
// (CR LF, LF or a lone CR), with the file's extension. An entry is taken from every line
// that the plug-in takes for a path, which BMK_PL_Out_1 shows by handing back the very
// text that was passed in; its title and duration are what the plug-in then reports. The
// entry is tagged when the plug-in still reports the very title (same address) that it
// held before the path line, which only a tag line sets; a title it made from the path is
// a new text. Warned about, so that nothing is lost unsaid: a line whose duration the
// plug-in refuses (with the plug-in's message, and a word on a missing comma), a tag line
// that no path line follows, a line that the plug-in passes over though it is no header,
// info, tag or blank line, an info line that it takes for a path, and a byte-order mark at
// the start.
ReadResult ReadW7p(Backend& plugin, std::string_view text, std::string_view extension, W7pReadFlags flags,
                   Progress& progress);

// The entries of a W7P text as ReadW7p reads them, each pointing at its texts: in the text
// itself where the plug-in's texts are the same bytes as a line's, else in texts.
struct W7pListing {
    std::vector<EntryView> entries;
    TextStore texts;
    std::vector<Warning> warnings;
};
W7pListing ListW7p(Backend& plugin, std::string_view text, std::string_view extension, W7pReadFlags flags,
                   Progress& progress);

// Saves the entries through the plug-in: each path text with CR LF after it, a tag title
// only for a tagged entry, the duration set before every entry. An entry that would not
// read back the same (W7pSaveProblem) is left out with a warning. The result's text is
// empty: with pieces, the text goes there as the plug-in makes it, a piece at a time;
// without, it stays where the plug-in made it, in saved.
WriteResult WriteW7p(Backend& plugin, const std::vector<Entry>& entries, std::string_view extension,
                     Progress& progress, const TextPieces& pieces, HostString& saved);

}  // namespace w7p::cli
