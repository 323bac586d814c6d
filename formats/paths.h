#pragma once
// Paths as Windows, POSIX systems and URLs write them, and the rewriting between them that
// --map asks for. Every text is UTF-8; "\" and "/" both separate components of a Windows path.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace w7p {

struct PathMapping {
    std::string from, to;
};

// The extension of the last component of path, its dot included ("C:\Music.d/a.M3U" gives
// ".M3U"); empty when that component has no dot.
std::string_view FileExtension(std::string_view path);

// "FROM=TO" as --map takes it; nullopt, with the reason in error, when it is not of that form.
std::optional<PathMapping> ParsePathMapping(std::string_view option, std::string& error);

// The path with its beginning rewritten by the mapping whose FROM is the longest that matches
// (whole components; without regard to case for a Windows FROM; "\" and "/" alike; the rest of
// the path takes TO's separators: backslashes for a Windows TO, slashes otherwise); nullopt when
// none matches.
std::optional<std::string> MapPath(std::string_view path, const std::vector<PathMapping>& mappings);

// The mapping whose FROM is the longest that begins path, as MapPath takes it; null when none does.
const PathMapping* MatchingMapping(std::string_view path, const std::vector<PathMapping>& mappings);

// Which system a path is one of: Windows for a drive or UNC path (or one from the root of a
// drive, "\Music"), Posix for an absolute POSIX path, None for a relative path or a URL. A
// file: URL is the path it names.
enum class PathSystem { None, Windows, Posix };
PathSystem SystemOfPath(std::string_view path);
// The system of a path once --map has rewritten it (UTF-8): that of the TO of the mapping
// that matches, else its own.
PathSystem SystemOfMappedPath(std::string_view path, const std::vector<PathMapping>& mappings);

// True for a relative path: no URL, drive, UNC path or root in front.
bool IsRelativePath(std::string_view path);

// A path from another program as a W7P path line wants it: a file: URL becomes its path
// (file:///C:/My%20Music/a.mp3 -> C:\My Music\a.mp3, file://NAS/share/a.mp3 -> \\NAS\share\a.mp3,
// percent-decoding as UTF-8), slashes in a drive path or a relative path become backslashes, a
// bare relative name gets ".\" in front. nullopt for what still cannot be a path line (an
// http:// or other non-file URL, a POSIX absolute path).
std::optional<std::string> W7pPathFrom(std::string_view path);
// Why W7pPathFrom has no path line for path: what kind of name it is.
std::string_view WhyNoPathLine(std::string_view path);

// A file: URL as a local path (as above; file:///home/me/a.mp3 -> /home/me/a.mp3); nullopt for
// anything else or a malformed one.
std::optional<std::string> PathFromFileUrl(std::string_view url);
// The same into path, which is cleared first (a buffer that a reader keeps); false for
// anything else or a malformed one.
bool PathFromFileUrl(std::string_view url, std::string& path);


// XSPF locations are URIs: a path becomes a file: URI (Windows drive, UNC, POSIX absolute), or a
// relative URI with slashes for a relative path; percent-encoded UTF-8; a file: URL is written as
// the path it names would be (file:///C:/a/[1].mp3 -> file:///C:/a/%5B1%5D.mp3); another URL stays.
std::string UriFromPath(std::string_view path);
// The same into uri, which is cleared first (a buffer that a writer keeps).
void UriFromPath(std::string_view path, std::string& uri);

// The inverse: a file: URI or relative URI back to the path (backslashes for a Windows drive or
// UNC path, or one from the root of the current drive, which UriFromPath writes as %5C...);
// another URL stays as it is.
std::string PathFromUri(std::string_view uri);
void PathFromUri(std::string_view uri, std::string& path);

}  // namespace w7p
