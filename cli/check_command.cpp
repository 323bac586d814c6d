// w7p check: where each entry of a playlist is on this machine's disk, found as it is
// written, under another spelling or by --relink, or missing, ambiguous or remote.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/code_page.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/disk_entries.h"
#include "cli/playlist_io.h"

namespace w7p::cli {
namespace {

using disk::EntryState;

constexpr std::array kStates{EntryState::Found,   EntryState::Respelled, EntryState::Relinked,
                             EntryState::Missing, EntryState::Ambiguous, EntryState::Remote};

void AppendLine(std::string& out, std::size_t number, std::string_view path, const LocatedEntry& entry) {
    out += std::to_string(number) + " " + disk::StateName(entry.state) + ": " + Printable(path);
    if (!entry.found.disk.empty()) out += " -> " + Printable(entry.found.disk);
    for (std::size_t i = 0; i < entry.found.candidates.size(); ++i)
        out += (i == 0 ? " -> " : " or ") + Printable(entry.found.candidates[i]);
    if (!entry.found.unshown.empty()) out += " (" + Printable(UnshownNote(entry.found)) + ")";
    out += '\n';
}

void AppendJson(std::string& out, std::size_t number, std::string_view path, const LocatedEntry& entry) {
    nlohmann::ordered_json line;
    line["number"] = number;
    line["path"] = path;
    line["state"] = disk::StateName(entry.state);
    line["disk"] = entry.found.disk.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(entry.found.disk);
    line["candidates"] = entry.found.candidates;
    if (!entry.found.unshown.empty()) line["unshown"] = entry.found.unshown;
    out += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += '\n';
}

int Check(const Options& options) {
    Session session(options);
    // Its usage errors before the file is read.
    DiskRequest request = DiskRequestFor(options);
    std::optional<Playlist> list = ReadPlaylist(options.file, session);
    if (!list) return Refused("nothing checked");
    // The paths of a playlist in UTF-8 are looked for as they are: natively a name that is
    // not UTF-8 is its bytes, as convert looks for it.
    if (list->codePage != kUtf8CodePage) {
        WarningList recoding;
        Recode(list->entries, list->codePage, kUtf8CodePage, BadPath::Replace, recoding, session.progress(),
               list->texts);
        if (session.StopsAtWarnings(Shown(options.file), recoding.Take())) return Refused("nothing checked");
    }

    request.respell = true;
    DiskEntries disk(request, options.file, WalkMeterFor(session.progress()));
    // Once the walks are done, no progress line while the entries go to what may be the same
    // terminal.
    session.progress().Done();
    std::array<std::size_t, kStates.size()> counts{};
    Output out;
    for (std::size_t i = 0; i < list->entries.size(); ++i) {
        const std::string_view path = list->entries[i].path;
        const LocatedEntry entry = disk.Locate(path);
        ++counts[static_cast<std::size_t>(entry.state)];
        if (options.json) {
            AppendJson(out.text(), i + 1, path, entry);
        } else if (entry.state != EntryState::Found) {
            AppendLine(out.text(), i + 1, path, entry);
        }
        out.FlushWhenFull();
    }
    std::vector<Warning> problems;
    for (std::string& problem : disk.TakeProblems()) problems.push_back({0, 0, std::move(problem)});
    session.StopsAtWarnings(Shown(options.file), problems);
    if (!options.json) {
        out.text() += Counted(list->entries.size(), "entry", "entries") + ":";
        for (std::size_t s = 0; s < kStates.size(); ++s)
            out.text() += (s == 0 ? " " : ", ") + std::to_string(counts[s]) + " " + disk::StateName(kStates[s]);
        out.text() += '\n';
    }
    auto count = [&counts](EntryState state) { return counts[static_cast<std::size_t>(state)]; };
    return count(EntryState::Missing) + count(EntryState::Ambiguous) > 0 ? kWarned : session.Status();
}

}  // namespace

Command CheckCommand() {
    std::vector<OptionInfo> options{
        {"FILE", "", "the playlist (" + FormatExtensions() + ", or - for standard input)", ValueKind::File,
         &Options::file, true},
        {"--json", "", "one JSON object a line: number, path, state, disk, candidates", ValueKind::None,
         &Options::json},
    };
    for (OptionInfo& option : ReadingOptions()) options.push_back(std::move(option));
    for (OptionInfo& option : DiskOptions(DiskCommand::Check)) options.push_back(std::move(option));
    return {"check",
            "Say where each entry is on disk: found, respelled (under another letter case or Unicode form), "
            "relinked, missing, ambiguous or remote",
            std::move(options), Check};
}

}  // namespace w7p::cli
