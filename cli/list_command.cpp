// w7p list: a playlist's entries as a table or as JSON lines.
#include <optional>

#include "cli/code_page.h"
#include "cli/command_table.h"
#include "cli/json_lines.h"
#include "cli/playlist_io.h"
#include "cli/table.h"

namespace w7p::cli {
namespace {

void PrintTable(const std::vector<Entry>& entries, Output& out) {
    const TableLayout layout = LayOut(entries);
    AppendHeading(out.text(), layout);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        AppendRow(out.text(), layout, i + 1, entries[i]);
        out.FlushWhenFull();
    }
}

int List(const Options& options) {
    Session session(options);
    // The entries point into the text they were read from, kept with them, so that a long
    // playlist is held once.
    std::optional<Playlist> list = ReadPlaylist(options.file, session);
    if (!list) return Refused("nothing listed");
    WarningList recoding;
    Recode(list->entries, list->codePage, kUtf8CodePage, BadPath::Replace, recoding, session.progress(), list->texts);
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
    };
    for (OptionInfo& option : ReadingOptions()) options.push_back(std::move(option));
    return {"list", "Print a playlist's entries as a table: number, duration, title, path", std::move(options), List};
}

}  // namespace w7p::cli
