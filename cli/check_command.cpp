// w7p check: where each entry of a playlist is on this machine's disk, found as a player of
// the system that plays it would open it, under another spelling or by --relink, or
// missing, ambiguous or remote; of a library, of one of its playlists or of each.
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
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

// file: the input's name when several are checked, else empty.
void AppendJson(std::string& out, const std::string& file, std::size_t playlist, std::size_t number,
                std::string_view path, const LocatedEntry& entry) {
    nlohmann::ordered_json line;
    if (!file.empty()) line["file"] = file;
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

using StateCounts = std::array<std::size_t, kStates.size()>;

// "3 entries: 2 found, 0 respelled, ...".
std::string CountsLine(std::size_t entries, const StateCounts& counts) {
    std::string line = Counted(entries, "entry", "entries") + ":";
    for (std::size_t s = 0; s < kStates.size(); ++s)
        line += (s == 0 ? " " : ", ") + std::to_string(counts[s]) + " " + disk::StateName(kStates[s]);
    return line;
}

// What the checks of several playlists found, for the last line; and what check --json ends
// with: that, and of one playlist the system it was checked for and the code page it was read
// in (and the one that it plainly reads as, when that is another).
struct Checked {
    bool several = false;  // inputs: each named, and a last line over all
    std::size_t playlists = 0, entries = 0, notRead = 0;
    StateCounts counts{};
    std::optional<Destination> destination;
    unsigned codePage = 0, readsAs = 0;
};

void AppendSummary(std::string& out, const Checked& checked, bool library) {
    nlohmann::ordered_json summary, states = nlohmann::ordered_json::object();
    if (checked.several || library) summary["playlists"] = checked.playlists;
    if (checked.several) summary["notRead"] = checked.notRead;
    summary["entries"] = checked.entries;
    for (std::size_t s = 0; s < kStates.size(); ++s) states[disk::StateName(kStates[s])] = checked.counts[s];
    summary["states"] = states;
    if (checked.destination) summary["for"] = DestinationName(*checked.destination);
    if (checked.codePage) summary["codePage"] = checked.codePage;
    if (checked.readsAs) summary["readsAs"] = checked.readsAs;
    out += nlohmann::ordered_json{{"summary", summary}}.dump() + "\n";
}

// Checks the entries of one playlist (playlist: its number in a library when all are
// checked, else 0); the status.
int CheckEntries(Playlist& list, const FormatInfo& format, std::size_t playlist, DiskEntries& disk, Session& session,
                 Output& out, Checked& checked) {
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
    StateCounts counts{};
    const std::string file = checked.several ? options.file : std::string();
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const std::string_view path = list.entries[i].path;
        LocatedEntry entry = disk.Locate(path);
        if (entry.state == EntryState::Found && IsPosix(destination) && SeparatedForWindows(path))
            entry.state = EntryState::Respelled;
        ++counts[static_cast<std::size_t>(entry.state)];
        if (options.json) {
            AppendJson(out.text(), file, playlist, i + 1, path, entry);
        } else if (entry.state != EntryState::Found) {
            AppendLine(out.text(), i + 1, path, entry);
        }
        out.FlushWhenFull();
    }
    std::vector<Warning> problems;
    for (std::string& problem : disk.TakeProblems()) problems.push_back({0, 0, std::move(problem)});
    session.StopsAtWarnings(shown, problems);
    if (!options.json) out.text() += CountsLine(list.entries.size(), counts) + "\n";
    ++checked.playlists;
    checked.entries += list.entries.size();
    if (!checked.several && !playlist) {
        checked.destination = destination;
        checked.codePage = readIn;
        checked.readsAs = list.readsAs;
    }
    for (std::size_t s = 0; s < kStates.size(); ++s) checked.counts[s] += counts[s];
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
int CheckLibrary(Session& session, const FormatInfo& format, const std::function<DiskEntries&()>& disk, Output& out,
                 Checked& checked) {
    const Options& options = session.options();
    unsigned codePage = 0;
    const std::optional<Library> library = ReadLibraryFile(options.file, format, session, codePage);
    if (!library) return Refused("nothing checked");
    int status = kDone;
    for (std::size_t i = 0; i < library->playlists.size(); ++i) {
        if (!IsUsers(library->playlists[i].kind)) continue;
        Playlist list = LibraryPlaylistEntries(*library, i);
        list.codePage = codePage;
        const std::string shown = Shown(options.file) + " (playlist " + std::to_string(i + 1) + ")";
        const bool stops = session.StopsAtWarnings(shown, list.warnings);
        if (!options.json) out.text() += "playlist " + std::to_string(i + 1) + ": " + Printable(library->playlists[i].name) + "\n";
        status = std::max(status, stops ? Refused("nothing checked")
                                        : CheckEntries(list, format, i + 1, disk(), session, out, checked));
    }
    return status;
}

// The playlist in options.file, or the playlists of its library that --playlist names.
int CheckFile(Session& session, const std::function<DiskEntries&()>& disk, Output& out, Checked& checked) {
    const Options& options = session.options();
    const FormatInfo& format = InputFormat(options.file, options);
    if (options.playlist == "all" || (checked.several && format.library && options.playlist.empty()))
        return CheckLibrary(session, format, disk, out, checked);
    std::optional<Playlist> list = ReadPlaylist(options.file, session);
    if (!list) return Refused("nothing checked");
    return CheckEntries(*list, format, 0, disk(), session, out, checked);
}

int Check(const Options& options) {
    // The session's options name the input at hand.
    Options current = options;
    Session session(current);
    // Its usage errors before any file is read.
    DestinationAsked(options);
    const DiskRequest request = DiskRequestFor(options);
    Checked checked;
    checked.several = options.files.size() > 1;
    if (checked.several && std::find(options.files.begin(), options.files.end(), std::string(kStandard)) != options.files.end())
        throw CommandFailure{"- (standard input) cannot be one of several inputs: check it alone"};
    // The folders to relink against are walked once for all the playlists.
    std::unique_ptr<DiskEntries> disk;
    const auto diskFor = [&]() -> DiskEntries& {
        if (!disk) disk = DiskEntriesFor(request, session);
        disk->SetInput(current.file);
        return *disk;
    };
    Output out;
    int status = kDone;
    for (const std::string& file : options.files) {
        current.file = file;
        if (!checked.several) {
            const int one = CheckFile(session, diskFor, out, checked);
            if (options.json && checked.playlists) AppendSummary(out.text(), checked, !checked.destination);
            return std::max(one, session.Status());
        }
        if (!options.json) out.text() += Printable(file) + ":\n";
        try {
            // --playlist chooses among a library's playlists; another input is checked whole.
            const bool library = FormatOf(file, options.from, Side::Input).library != nullptr;
            current.playlist = library ? options.playlist : "";
            status = std::max(status, CheckFile(session, diskFor, out, checked));
        } catch (const CommandFailure& failure) {
            out.Flush();
            std::fprintf(stderr, "w7p: %s\n", Printable(failure.message).c_str());
            ++checked.notRead;
            status = kFailed;
        }
    }
    if (options.json) AppendSummary(out.text(), checked, true);
    if (!options.json) {
        out.text() += Counted(checked.playlists, "playlist", "playlists") + ", " +
                      CountsLine(checked.entries, checked.counts) +
                      (checked.notRead ? "; " + Counted(checked.notRead, "file", "files") + " not read (see above)" : "") +
                      "\n";
    }
    return std::max(status, session.Status());
}

}  // namespace

Command CheckCommand() {
    std::vector<OptionInfo> options{
        {"FILE", "",
         "the playlists (" + FormatExtensions() +
             ", or - for standard input, alone); a library among several, each of its user's playlists",
         ValueKind::File, &Options::files, true},
        {"--json", "",
         "one JSON object a line: number, path, state, disk, candidates, looked (and playlist, with --playlist "
         "all; file, with several files); then one under summary: entries, states, for, codePage",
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
