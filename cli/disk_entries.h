#pragma once
// Playlist entries on this machine's disk, for check and convert: where each one is, found
// as written, under another spelling or by --relink, and the path a conversion writes for
// it (--resolve, --relative, --absolute). Texts are UTF-8.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "cli/console.h"
#include "disk/resolver.h"
#include "formats/paths.h"

namespace w7p::cli {

struct DiskRequest {
    std::vector<PathMapping> mappings;
    std::string base;                 // --base; empty: the input's folder
    std::vector<std::string> relink;  // --relink, each walked once
    bool relative = false, absolute = false;
    bool respell = true;  // look entries up on disk and write them as they are spelled there
};

struct LocatedEntry {
    disk::EntryState state = disk::EntryState::Missing;
    std::string placed;     // where it was looked for
    bool local = false;     // placed is a path of this machine
    bool relative = false;  // written relative to the base
    disk::Resolution found;
};

// Where a missing entry may be under a name that the system could not show, as a message
// says it: "there under a name that Windows cannot show: PATH".
std::string UnshownNote(const disk::Resolution& found);

// Told of a walk's progress: the folder walked and how many folders and files it has shown.
using WalkMeter = std::function<void(const std::string& folder, std::size_t folders, std::size_t files)>;

class DiskEntries {
public:
    // input: the playlist's file name, "-" for standard input (whose base is the current folder).
    DiskEntries(const DiskRequest& request, const std::string& input, const WalkMeter& meter);

    LocatedEntry Locate(std::string_view path);

    // From now on the entries are those of the playlist file input (several are looked up with
    // the folders to relink against walked once).
    void SetInput(const std::string& input);

    // The path that a conversion writes in place of the one written, or nullopt to keep it:
    // the spelling on disk (when respelling), relative where it was or as --relative asks
    // (against the base: moving it to the output's folder is the rewriting's), absolute as
    // --absolute asks.
    std::optional<std::string> OutputPath(const LocatedEntry& entry) const;

    // "cannot read folder X: reason", each folder once.
    std::vector<std::string> TakeProblems();

    const std::string& base() const { return base_; }
    bool respells() const { return request_.respell; }

private:
    DiskRequest request_;
    disk::PathStyle style_;
    std::string base_;
    disk::Resolver resolver_;
};

// The folder of a file name as given, absolute; the current folder for standard input.
std::string FolderOfFile(const std::string& name);
// The folder that the relative paths of the input file name are relative to: --base, else
// its own folder; absolute.
std::string BaseFolder(const std::string& base, const std::string& input);

// --map's mappings; a usage error (CommandFailure) for one that is not FROM=TO.
std::vector<PathMapping> MappingsOf(const Options& options);
DiskRequest DiskRequestFor(const Options& options);
// The commands that look entries up on disk.
enum class DiskCommand { Check, Convert };
// The options of where entries are on disk: --map, --base, --relink, and for convert also
// --resolve, --drop-missing, --relative and --absolute.
std::vector<OptionInfo> DiskOptions(DiskCommand command);
// The progress line of a walk.
WalkMeter WalkMeterFor(Progress& progress);

}  // namespace w7p::cli
