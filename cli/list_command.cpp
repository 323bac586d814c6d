// w7p list: a playlist's entries as a table or as JSON lines; a library's playlists.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/code_page.h"
#include "cli/command_table.h"
#include "cli/json_lines.h"
#include "cli/playlist_io.h"
#include "cli/table.h"
#include "core/text.h"

namespace w7p::cli {
namespace {

// LayOut goes through all the entries before the first row is written, because the heading and
// each row share one layout. Hence the two passes: a row cannot be put out while the layout is
// still being worked out.
void PrintTable(const std::vector<Entry>& entries, Output& out) {
    const TableLayout layout = LayOut(entries);
    AppendHeading(out.text(), layout);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        AppendRow(out.text(), layout, i + 1, entries[i]);
        out.FlushWhenFull();
    }
}

// A library's playlists, one a row (or a JSON object a line): number, entries, kind, name.
int ListLibrary(const Options& options, Session& session, const FormatInfo& format) {
    unsigned codePage = 0;
    const std::optional<Library> library = ReadLibraryFile(options.file, format, session, codePage);
    // Output is made further down, so a library that could not be read leaves nothing half listed.
    // Refused's result is the command's exit status.
    if (!library) return Refused("nothing listed");
    session.progress().Done();
    Output out;
    std::string& t = out.text();
    const std::vector<LibraryPlaylist>& all = library->playlists;
    if (options.json) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            const nlohmann::ordered_json line = {{"number", i + 1},
                                                 {"name", all[i].name},
                                                 {"entries", all[i].items.size()},
                                                 {"kind", KindWord(all[i].kind)}};
            // With the default error handler, dump throws at a name that is not valid UTF-8. The
            // replace handler lets the listing go on, and the indent of -1 keeps each object on
            // one line.
            t.append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)).push_back('\n');
            out.FlushWhenFull();
        }
        return session.Status();
    }
    // The row numbers run up to all.size(), so the last is the longest: 12 playlists give a width
    // of 2. An empty library gives "0", still wide enough for the "#" heading.
    const std::size_t numberWidth = std::to_string(all.size()).size();
    // These start at the lengths of "Entries" and "Kind", so a column is never narrower than its
    // heading. Only longer values widen it: 12345678 entries make the first 8 wide.
    std::size_t entriesWidth = 7, kindWidth = 4;
    for (const LibraryPlaylist& p : all) {
        entriesWidth = std::max(entriesWidth, std::to_string(p.items.size()).size());
        kindWidth = std::max(kindWidth, KindName(p.kind).size());
    }
    // Pads text to width and adds two spaces, so "7" right-aligned in 3 gives "  7  ". The
    // comparison comes before the subtraction because the sizes are unsigned: a text longer than
    // width gets no padding and is not cut.
    auto cell = [&t](std::string_view text, std::size_t width, bool right) {
        const std::string pad(width > text.size() ? width - text.size() : 0, ' ');
        t.append(right ? pad : "").append(text).append(right ? "" : pad).append("  ");
    };
    cell("#", numberWidth, true);
    cell("Entries", entriesWidth, true);
    cell("Kind", kindWidth, false);
    t.append("Name\n");
    for (std::size_t i = 0; i < all.size(); ++i) {
        cell(std::to_string(i + 1), numberWidth, true);
        cell(std::to_string(all[i].items.size()), entriesWidth, true);
        cell(KindName(all[i].kind), kindWidth, false);
        // The name is the last column, so it needs no width or padding, however long it is.
        t.append(Printable(all[i].name)).push_back('\n');
        out.FlushWhenFull();
    }
    return session.Status();
}

int List(const Options& options) {
    Session session(options);
    const FormatInfo& format = InputFormat(options.file, options);
    // Without --playlist, or with "all", a library is listed by its playlists. Any other value
    // goes on to ReadPlaylist, and entries are printed as for a plain playlist file.
    if (format.library && (options.playlist.empty() || options.playlist == "all")) {
        return ListLibrary(options, session, format);
    }
    // The entries point into the text they were read from, kept with them, so that a long
    // playlist is held once.
    std::optional<Playlist> list = ReadPlaylist(options.file, session);
    if (!list) return Refused("nothing listed");
    WarningList recoding;
    Recode(list->entries, list->codePage, kUtf8CodePage, BadPath::Replace, recoding, session.progress(), list->texts);
    // Warnings from the recoding are dealt with before Output exists, so a run that stops at them
    // has printed no entries.
    if (session.StopsAtWarnings(Shown(options.file), recoding.Take())) return Refused("nothing listed");
    // No progress line while the entries go to what may be the same terminal.
    session.progress().Done();
    Output out;
    if (options.json) {
        PrintJson(list->entries, out);
    } else {
        PrintTable(list->entries, out);
    }
    return session.Status();
}

}  // namespace

Command ListCommand() {
    std::vector<OptionInfo> options{
        {"FILE", "", "the playlist (" + FormatExtensions() + ", or - for standard input)", ValueKind::File,
         &Options::file, true},
        {"--json", "", "one JSON object a line: number, path, title, duration, tagged", ValueKind::None,
         &Options::json},
        {"--playlist", "NAME|NUMBER",
         "of an iTunes or Music library: list this playlist's entries (by its name or number) rather than the "
         "playlists",
         ValueKind::Text, &Options::playlist},
    };
    // The shared reading options follow the command's own. ManualPage walks this vector in order,
    // so the order here is also the order on the manual page.
    for (OptionInfo& option : ReadingOptions()) options.push_back(std::move(option));
    return {"list", "Print a playlist's entries as a table: number, duration, title, path", std::move(options), List};
}

}  // namespace w7p::cli
