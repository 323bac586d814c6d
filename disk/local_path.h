#pragma once
// Where a playlist's entry is on this machine, and paths taken apart, put together and made
// relative, in the style of POSIX systems or of Windows (where "\" and "/" both separate).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/paths.h"

namespace w7p::disk {

enum class PathStyle { Posix, Windows };

struct SplitPath {
    std::string root;  // "/", "C:\", "\\server\share\" or "" for a relative path
    std::vector<std::string> components;
};

// Empty components and "." are left out; ".." takes the component before it away (never the
// root), or stays at the front of a relative path.
SplitPath Split(std::string_view path, PathStyle style);
std::string Joined(const SplitPath& path, PathStyle style);
std::string JoinName(std::string_view folder, std::string_view name, PathStyle style);
bool IsAbsolute(std::string_view path, PathStyle style);
// The style of which path is a full path: Windows for one from a drive's root ("D:\Music") or
// a network share ("\\nas\music"), POSIX for one from "/"; none for a relative path, or one
// from the root of the current drive.
std::optional<PathStyle> FullPathStyle(std::string_view path);

enum class Locality {
    Local,    // path is a path of this machine, absolute and tidy (Split, then Joined)
    Foreign,  // natively, a Windows path (C:\..., \\server\...): nowhere on this machine
    Remote,   // a URL other than file:, never looked up
};

struct EntryPlace {
    Locality locality = Locality::Local;
    std::string path;
    bool relative = false;  // it was relative, and taken against base
};

// The entry's path as --map makes it when that is a path of this system, else as read; a
// relative one against base (an absolute folder). Natively a relative path written with
// backslashes and no slash is a Windows player's: its backslashes separate.
EntryPlace PlaceEntry(std::string_view entry, const std::vector<PathMapping>& mappings, std::string_view base,
                      PathStyle style);

// path relative to folder (both absolute and tidy), with ".." where needed; path as it is
// when the two have different roots (another drive).
std::string RelativePath(std::string_view path, std::string_view folder, PathStyle style);

// The folder part of a path, "" when there is none.
std::string_view ParentOf(std::string_view path, PathStyle style);

}  // namespace w7p::disk
