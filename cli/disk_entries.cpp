#include "cli/disk_entries.h"

#include <algorithm>

#include "disk/system.h"

namespace w7p::cli {
namespace {

using disk::EntryState;
using disk::PathStyle;

std::string Absolute(std::string_view path, PathStyle style) {
    return disk::PlaceEntry(path, {}, disk::CurrentFolder(), style).path;
}

// A relative path written with one kind of separator keeps it.
std::string WithSeparatorsOf(std::string path, std::string_view written) {
    const bool back = written.find('\\') != std::string_view::npos, forward = written.find('/') != std::string_view::npos;
    if (back && !forward) std::replace(path.begin(), path.end(), '/', '\\');
    if (forward && !back) std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

std::string FolderOfFile(const std::string& name) {
    const PathStyle style = disk::SystemPathStyle();
    if (name == "-") return disk::CurrentFolder();
    return std::string(disk::ParentOf(Absolute(name, style), style));
}

DiskEntries::DiskEntries(const DiskRequest& request, const std::string& input, const WalkMeter& meter)
    : request_(request),
      style_(disk::SystemPathStyle()),
      base_(request.base.empty() ? FolderOfFile(input) : Absolute(request.base, style_)),
      resolver_(disk::SystemFolders(), disk::SystemNameKeys(), style_) {
    for (const std::string& folder : request.relink) {
        const std::string absolute = Absolute(folder, style_);
        resolver_.AddRelinkFolder(absolute, [&](std::size_t folders, std::size_t files) {
            if (meter) meter(folder, folders, files);
        });
    }
}

LocatedEntry DiskEntries::Locate(std::string_view path) {
    LocatedEntry entry;
    const disk::EntryPlace place = disk::PlaceEntry(path, request_.mappings, base_, style_);
    entry.placed = place.path;
    entry.relative = place.relative;
    if (place.locality == disk::Locality::Remote) {
        entry.state = EntryState::Remote;
        return entry;
    }
    if (place.locality == disk::Locality::Local) entry.found = resolver_.Look(place.path);
    if (entry.found.state == EntryState::Missing && resolver_.Relinking()) {
        const PathStyle written = place.locality == disk::Locality::Local ? style_
                                  : style_ == PathStyle::Posix             ? PathStyle::Windows
                                                                           : PathStyle::Posix;
        entry.found = resolver_.Relink(place.path, written);
    }
    entry.state = entry.found.state;
    return entry;
}

std::optional<std::string> DiskEntries::OutputPath(std::string_view written, const LocatedEntry& entry,
                                                   const std::string& outputFolder) const {
    const EntryState state = entry.state;
    if (state != EntryState::Found && state != EntryState::Respelled && state != EntryState::Relinked) return {};
    if (state == EntryState::Found && !request_.relative && !(request_.absolute && entry.relative)) return {};
    const std::string& onDisk = entry.found.disk;
    if (request_.relative) return disk::RelativePath(onDisk, outputFolder, style_);
    if (request_.absolute || !entry.relative) return onDisk;
    return WithSeparatorsOf(disk::RelativePath(onDisk, base_, style_), written);
}

std::vector<std::string> DiskEntries::TakeProblems() {
    std::vector<std::string> problems;
    for (std::string& folder : resolver_.TakeUnreadable()) problems.push_back("cannot read folder " + folder);
    return problems;
}

}  // namespace w7p::cli
