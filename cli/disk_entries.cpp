/*
 * Turns playlist paths into places on this machine's disk and decides which path a conversion
 * writes back. Command-line options become a DiskRequest, from which one DiskEntries is built for
 * a run; its resolver holds the --relink folders while the base folder can change from playlist to
 * playlist. Each entry goes through Locate, and the result through OutputPath, which measures
 * relative paths against the base of that moment, so both calls belong before the next SetInput.
 * Folders that could not be read are collected along the way and fetched with TakeProblems.
 */
#include "cli/disk_entries.h"

#include <algorithm>

#include "cli/command_failure.h"
#include "disk/system.h"

namespace w7p::cli {
namespace {

using disk::EntryState;
using disk::PathStyle;

// No mappings are passed, so --map rewrites playlist entries but not the folder and file names
// given on the command line.
std::string Absolute(std::string_view path, PathStyle style) {
    return disk::PlaceEntry(path, {}, disk::CurrentFolder(), style).path;
}

}  // namespace

std::string UnshownNote(const disk::Resolution& found) {
    // Only the Windows program lists names that it cannot show.
    return "there under a name that Windows cannot show: " + found.unshown;
}

// Also climbs one level when given a folder: export goes from /m/A/B/f.mp3 to /m/A/B, then /m/A,
// then /m.
std::string FolderOfFile(const std::string& name) {
    const PathStyle style = disk::SystemPathStyle();
    if (name == "-") return disk::CurrentFolder();
    return std::string(disk::ParentOf(Absolute(name, style), style));
}

// A relative --base is taken against the current folder, not the playlist's: with /home/u current,
// --base music is /home/u/music wherever the input lies.
std::string BaseFolder(const std::string& base, const std::string& input) {
    return base.empty() ? FolderOfFile(input) : Absolute(base, disk::SystemPathStyle());
}

DiskEntries::DiskEntries(const DiskRequest& request, const std::string& input, const WalkMeter& meter)
    : request_(request),
      style_(disk::SystemPathStyle()),
      base_(BaseFolder(request.base, input)),
      resolver_(disk::SystemFolders(), style_) {
    // Made absolute for the resolver, while the meter gets the folder as the user typed it. The
    // callback holds references to this loop's variables, so it is good only during the call.
    for (const std::string& folder : request.relink) {
        const std::string absolute = Absolute(folder, style_);
        resolver_.AddRelinkFolder(absolute, [&](std::size_t folders, std::size_t files) {
            if (meter) meter(folder, folders, files);
        });
    }
}

// Leaves the resolver alone, so the --relink folders need no second walk.
void DiskEntries::SetInput(const std::string& input) { base_ = BaseFolder(request_.base, input); }

LocatedEntry DiskEntries::Locate(std::string_view path) {
    LocatedEntry entry;
    const disk::EntryPlace place = disk::PlaceEntry(path, request_.mappings, base_, style_);
    entry.placed = place.path;
    entry.local = place.locality == disk::Locality::Local;
    entry.relative = place.relative;
    // Returns before any disk lookup, so a remote entry is not relinked either.
    if (place.locality == disk::Locality::Remote) {
        entry.state = EntryState::Remote;
        return entry;
    }
    // Here state is still its initial Missing although nothing was looked up; OutputPath therefore
    // tests respell before it trusts the state.
    if (!request_.respell) return entry;
    if (place.locality == disk::Locality::Local) entry.found = resolver_.Look(place.path);
    // An entry that may be there under a name that the system cannot show is said to be so,
    // not relinked to another file of its name.
    if (entry.found.state == EntryState::Missing && entry.found.unshown.empty() && resolver_.Relinking()) {
        // The style the path was written in: a path that is not local here has the other system's,
        // so on a POSIX machine C:\Music\a.mp3 goes to Relink as a Windows path.
        const PathStyle written = place.locality == disk::Locality::Local ? style_
                                  : style_ == PathStyle::Posix            ? PathStyle::Windows
                                                                          : PathStyle::Posix;
        entry.found = resolver_.Relink(place.path, written);
    }
    entry.state = entry.found.state;
    return entry;
}

std::optional<std::string> DiskEntries::OutputPath(const LocatedEntry& entry) const {
    const bool respelled =
        request_.respell && (entry.state == EntryState::Respelled || entry.state == EntryState::Relinked);
    // A relinked entry of the other system's is on this machine now.
    if (!entry.local && !respelled) return {};
    // An entry that is not respelled, a missing one included, goes by the place it was looked for,
    // so --relative rewrites it too.
    const std::string& onDisk = respelled ? entry.found.disk : entry.placed;
    if (request_.relative) return disk::RelativePath(onDisk, base_, style_);
    if (request_.absolute && entry.relative) return onDisk;
    if (!respelled) return {};
    // Only respelled entries come this far. With base /music, a/Song.mp3 found as
    // /music/a/song.mp3 is written a/song.mp3; had it been written absolute, it would become
    // /music/a/song.mp3.
    if (!entry.relative || request_.absolute) return onDisk;
    return disk::RelativePath(onDisk, base_, style_);
}

std::vector<std::string> DiskEntries::TakeProblems() {
    std::vector<std::string> problems;
    for (std::string& folder : resolver_.TakeUnreadable()) problems.push_back("cannot read folder " + folder);
    return problems;
}

std::vector<PathMapping> MappingsOf(const Options& options) {
    std::vector<PathMapping> mappings;
    for (const std::string& option : options.maps) {
        std::string error;
        std::optional<PathMapping> mapping = ParsePathMapping(option, error);
        if (!mapping) throw CommandFailure{"--map " + ShownValue(option) + ": " + error};
        mappings.push_back(std::move(*mapping));
    }
    return mappings;
}

DiskRequest DiskRequestFor(const Options& options) {
    if (options.relative && options.absolute) throw CommandFailure{"--relative and --absolute: choose one"};
    // The empty name would be taken for the current folder, and the whole of it walked.
    for (const std::string& folder : options.relink) {
        if (folder.empty()) throw CommandFailure{"--relink \"\": the empty name is no folder; name one (. for the current folder)"};
    }
    // Each of these needs the disk's answer; without them Locate only places paths. Export sets
    // respell itself after this call.
    const bool respell = options.resolve || options.dropMissing || !options.relink.empty();
    // Filled by position: the three bools at the end must keep the order of DiskRequest's fields,
    // since a swap would still compile.
    return {MappingsOf(options), options.base, options.relink, options.relative, options.absolute, respell};
}

std::vector<OptionInfo> DiskOptions(DiskCommand command) {
    std::vector<OptionInfo> options{
        {"--map", "FROM=TO",
         "rewrite paths that begin with FROM to begin with TO instead (Windows and POSIX paths alike; "
         "repeatable, the longest FROM wins)",
         ValueKind::Mapping, &Options::maps},
        {"--base", "DIR", "take relative paths against DIR (default: the playlist's folder)", ValueKind::Folder,
         &Options::base},
        {"--relink", "DIR",
         "look for entries still missing by their file name under DIR (repeatable; implies --resolve)",
         ValueKind::Folder, &Options::relink, false, {}, "--resolve"},
    };
    // Export asks for this shorter set too, as it writes its own paths relative to its folder.
    if (command == DiskCommand::Check) return options;
    options.push_back({"--resolve", "",
                       "write each entry found on disk under another letter case, Unicode form or separators as it "
                       "is spelled there",
                       ValueKind::None, &Options::resolve});
    options.push_back({"--drop-missing", "", "leave out entries missing or ambiguous on disk (implies --resolve)",
                       ValueKind::None, &Options::dropMissing, false, {}, "--resolve"});
    options.push_back(
        {"--relative", "", "write local paths relative to the output's folder", ValueKind::None, &Options::relative});
    options.push_back({"--absolute", "", "write relative paths absolute (against the input's folder or --base)",
                       ValueKind::None, &Options::absolute});
    return options;
}

// The meter refers to progress, which must outlive it. The text is kept in the closure, so the
// pointer given to Step stays valid until the next call.
WalkMeter WalkMeterFor(Progress& progress) {
    return
        [&progress, line = std::string()](const std::string& folder, std::size_t folders, std::size_t files) mutable {
            // Made for each folder walked, so not made where it is not shown.
            if (!progress.Enabled()) return;
            line = "walking " + Printable(folder) + ": " + WithCommas(folders) + " folders, " + WithCommas(files) +
                   " files";
            progress.Step(line.c_str(), 0, 0);
        };
}

}  // namespace w7p::cli
