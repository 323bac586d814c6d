/*
 * Builds a folder tree in memory from full paths and answers lookups from it by exact string. Each
 * path added also adds the folders above it, so files can come in any order and share folders.
 * Nothing is tidied on lookup, so callers must spell a path as Split and JoinName do.
 */
#include "disk/listed_folders.h"

namespace w7p::disk {

void ListedFolders::Add(const std::string& path, NameKind kind) {
    SplitPath split = Split(path, style_);
    std::string folder = split.root;
    for (std::size_t i = 0; i < split.components.size(); ++i) {
        const bool last = i + 1 == split.components.size();
        const NameKind here = last ? kind : NameKind::Folder;
        const std::string named = JoinName(folder, split.components[i], style_);
        const std::string& name = split.components[i];
        const bool shown = as_ == ListedAs::Given || !IsUnshownName(name);
        // The first kind given to a path stays, and a folder shared by many files is listed once
        // in its parent.
        if (kinds_.emplace(named, here).second) names_[folder].Add(name, here, shown);
        folder = named;
    }
    // Makes an empty listing where there is none, so that List can tell a folder without names
    // from one never added.
    names_[folder];
}

void ListedFolders::AddFile(const std::string& path) { Add(path, NameKind::File); }

void ListedFolders::AddUnreadableFolder(const std::string& path) {
    Add(path, NameKind::Folder);
    unreadable_[Joined(Split(path, style_), style_)] = true;
}

FolderListing ListedFolders::List(const std::string& folder) {
    FolderListing listing;
    const auto names = names_.find(folder);
    if (names == names_.end()) {
        listing.error = "no such folder";
    } else if (unreadable_.count(folder)) {
        listing.error = "permission denied";
    } else {
        listing = names->second;
        listing.listed = true;
    }
    return listing;
}

NameKind ListedFolders::Kind(const std::string& path) {
    const auto kind = kinds_.find(path);
    return kind == kinds_.end() ? NameKind::None : kind->second;
}

}  // namespace w7p::disk
