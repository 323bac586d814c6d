// w7p check: where each entry of a playlist is on this machine's disk, found as a player of
// the system that plays it would open it, under another spelling or by --relink, or
// missing, ambiguous or remote; of a library, of one of its playlists or of each.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/code_page.h"
#include "cli/command_failure.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/destination.h"
#include "cli/disk_entries.h"
#include "cli/playlist_io.h"

namespace w7p::cli {
namespace {

using disk::EntryState;

constexpr auto& kStates = disk::kEntryStates;

// What check --json ends with: how many entries were checked and in each state, and of one
// playlist the system it was checked for and the code page it was read in (and the one that
// it plainly reads as, when that is another).
struct Tally {
    std::size_t entries = 0;
    std::array<std::size_t, std::size(kStates)> states{};
    std::optional<Destination> destination;
    unsigned codePage = 0, readsAs = 0;
    std::size_t playlists = 0;  // with --playlist all
};

void AppendSummary(std::string& out, const Tally& tally) {
    nlohmann::ordered_json summary, states = nlohmann::ordered_json::object();
    if (tally.playlists) summary["playlists"] = tally.playlists;
    summary["entries"] = tally.entries;
    for (std::size_t s = 0; s < std::size(kStates); ++s) states[disk::StateName(kStates[s])] = tally.states[s];
    summary["states"] = states;
    if (tally.destination) summary["for"] = DestinationName(*tally.destination);
    if (tally.codePage) summary["codePage"] = tally.codePage;
    if (tally.readsAs) summary["readsAs"] = tally.readsAs;
    out += nlohmann::ordered_json{{"summary", summary}}.dump() + "\n";
}

// A player of Linux or a Mac takes a backslash for a letter of the name: a relative path
// that a Windows player wrote with them (and no slash) is there under other separators.
bool SeparatedForWindows(std::string_view path) {
    return IsRelativePath(path) && path.find('\\') != std::string_view::npos && path.find('/') == std::string_view::npos;
}

// What the line of an entry not found adds after the path: where it was looked for, or why
// it was not.
std::string Looked(std::string_view path, const LocatedEntry& entry) {
    if (entry.state != EntryState::Missing) return {};
    if (!entry.local) return " (a Windows path, which no --map FROM=TO puts on this machine)";
    return entry.placed == path ? std::string() : " (looked for as " + Printable(entry.placed) + ")";
}

void AppendLine(std::string& out, std::size_t number, std::string_view path, const LocatedEntry& entry) {
    out += std::to_string(number) + " " + disk::StateName(entry.state) + ": " + Printable(path) + Looked(path, entry);
    if (!entry.found.disk.empty()) out += " -> " + Printable(entry.found.disk);
    for (std::size_t i = 0; i < entry.found.candidates.size(); ++i)
        out += (i == 0 ? " -> " : " or ") + Printable(entry.found.candidates[i]);
    if (!entry.found.unshown.empty()) out += " (" + Printable(UnshownNote(entry.found)) + ")";
    out += '\n';
}

void AppendJson(std::string& out, std::size_t playlist, std::size_t number, std::string_view path,
                const LocatedEntry& entry) {
    nlohmann::ordered_json line;
    if (playlist) line["playlist"] = playlist;
    line["number"] = number;
    line["path"] = path;
    line["state"] = disk::StateName(entry.state);
    line["disk"] = entry.found.disk.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(entry.found.disk);
    line["candidates"] = entry.found.candidates;
    line["looked"] = entry.local ? nlohmann::ordered_json(entry.placed) : nlohmann::ordered_json();
    if (!entry.found.unshown.empty()) line["unshown"] = entry.found.unshown;
    out += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += '\n';
}

// Checks the entries of one playlist (playlist: its number in a library when all are
// checked, else 0); the status.
int CheckEntries(Playlist& list, const FormatInfo& format, std::size_t playlist, DiskEntries& disk, Session& session,
                 Output& out, Tally& tally) {
    const Options& options = session.options();
    const std::string shown = Shown(options.file) + (playlist ? " (playlist " + std::to_string(playlist) + ")" : "");
    // The paths of a playlist in UTF-8 are looked for as they are: natively a name that is
    // not UTF-8 is its bytes, as convert looks for it.
    const unsigned readIn = list.codePage;
    if (list.codePage != kUtf8CodePage) {
        WarningList recoding;
        Recode(list.entries, list.codePage, kUtf8CodePage, BadPath::Replace, recoding, session.progress(), list.texts);
        if (session.StopsAtWarnings(shown, recoding.Take())) return Refused("nothing checked");
    }
    const Destination destination = DestinationOf(options, format, list.entries, kUtf8CodePage, MappingsOf(options));
    std::array<std::size_t, std::size(kStates)> counts{};
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const std::string_view path = list.entries[i].path;
        LocatedEntry entry = disk.Locate(path);
        if (entry.state == EntryState::Found && IsPosix(destination) && SeparatedForWindows(path))
            entry.state = EntryState::Respelled;
        ++counts[static_cast<std::size_t>(entry.state)];
        if (options.json) {
            AppendJson(out.text(), playlist, i + 1, path, entry);
        } else if (entry.state != EntryState::Found) {
            AppendLine(out.text(), i + 1, path, entry);
        }
        out.FlushWhenFull();
    }
    std::vector<Warning> problems;
    for (std::string& problem : disk.TakeProblems()) problems.push_back({0, 0, std::move(problem)});
    session.StopsAtWarnings(shown, problems);
    tally.entries += list.entries.size();
    for (std::size_t s = 0; s < counts.size(); ++s) tally.states[s] += counts[s];
    if (!playlist) {
        tally.destination = destination;
        tally.codePage = readIn;
        tally.readsAs = list.readsAs;
    }
    if (!options.json) {
        out.text() += Counted(list.entries.size(), "entry", "entries") + ":";
        for (std::size_t s = 0; s < std::size(kStates); ++s)
            out.text() += (s == 0 ? " " : ", ") + std::to_string(counts[s]) + " " + disk::StateName(kStates[s]);
        out.text() += '\n';
    }
    auto count = [&counts](EntryState state) { return counts[static_cast<std::size_t>(state)]; };
    return count(EntryState::Missing) + count(EntryState::Ambiguous) > 0 ? kWarned : session.Status();
}

std::unique_ptr<DiskEntries> DiskEntriesFor(DiskRequest request, Session& session) {
    request.respell = true;
    auto disk = std::make_unique<DiskEntries>(request, session.options().file, WalkMeterFor(session.progress()));
    // Once the walks are done, no progress line while the entries go to what may be the same
    // terminal.
    session.progress().Done();
    return disk;
}

// Each playlist of the user's own in the library, under a line with its number and name.
int CheckLibrary(Session& session, const FormatInfo& format, const DiskRequest& request) {
    const Options& options = session.options();
    unsigned codePage = 0;
    const std::optional<Library> library = ReadLibraryFile(options.file, format, session, codePage);
    if (!library) return Refused("nothing checked");
    const std::unique_ptr<DiskEntries> disk = DiskEntriesFor(request, session);
    Output out;
    int status = kDone;
    Tally tally;
    for (std::size_t i = 0; i < library->playlists.size(); ++i) {
        if (!IsUsers(library->playlists[i].kind)) continue;
        ++tally.playlists;
        Playlist list = LibraryPlaylistEntries(*library, i);
        list.codePage = codePage;
        const std::string shown = Shown(options.file) + " (playlist " + std::to_string(i + 1) + ")";
        const bool stops = session.StopsAtWarnings(shown, list.warnings);
        if (!options.json) out.text() += "playlist " + std::to_string(i + 1) + ": " + Printable(library->playlists[i].name) + "\n";
        status = std::max(status,
                          stops ? Refused("nothing checked") : CheckEntries(list, format, i + 1, *disk, session, out, tally));
    }
    if (options.json) AppendSummary(out.text(), tally);
    return std::max(status, session.Status());
}

int Check(const Options& options) {
    Session session(options);
    const FormatInfo& format = InputFormat(options.file, options);
    // Its usage errors before the file is read.
    DestinationAsked(options);
    const DiskRequest request = DiskRequestFor(options);
    if (options.playlist == "all") return CheckLibrary(session, format, request);
    std::optional<Playlist> list = ReadPlaylist(options.file, session);
    if (!list) return Refused("nothing checked");
    const std::unique_ptr<DiskEntries> disk = DiskEntriesFor(request, session);
    Output out;
    Tally tally;
    const int status = CheckEntries(*list, format, 0, *disk, session, out, tally);
    if (options.json && tally.destination) AppendSummary(out.text(), tally);
    return status;
}

}  // namespace

Command CheckCommand() {
    std::vector<OptionInfo> options{
        {"FILE", "", "the playlist (" + FormatExtensions() + ", or - for standard input)", ValueKind::File,
         &Options::file, true},
        {"--json", "",
         "one JSON object a line: number, path, state, disk, candidates, looked (and playlist, with --playlist all); "
         "then one under summary: entries, states, for, codePage",
         ValueKind::None, &Options::json},
        DestinationOption(),
        {"--playlist", "NAME|NUMBER|all",
         "of an iTunes or Music library: check this playlist (by its name or number), or with all each "
         "playlist of the user's",
         ValueKind::Text, &Options::playlist},
    };
    for (OptionInfo& option : ReadingOptions()) options.push_back(std::move(option));
    for (OptionInfo& option : DiskOptions(DiskCommand::Check)) options.push_back(std::move(option));
    return {"check",
            "Say where each entry is on disk, as a player of the system that plays it opens it: found, respelled "
            "(there under another letter case, Unicode form or separators), relinked, missing, ambiguous or remote",
            std::move(options), Check, false, kDestinationRule};
}

}  // namespace w7p::cli
