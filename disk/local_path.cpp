/*
 * Works on the text of paths alone, without asking the disk, and gives them back in one tidy
 * spelling. RootLength finds where the root ends, and splitting, tidying and finding parents all
 * rest on that. PlaceEntry takes an entry through its URL form, the mappings and the base folder,
 * in that order, and tidies what comes out. RelativePath goes the other way, from two tidy paths
 * to the steps between them.
 */
#include "disk/local_path.h"

#include <algorithm>

#include "core/text.h"

namespace w7p::disk {
namespace {

bool IsSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool HasDrive(std::string_view p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == ':'; }
char Separator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

// The length of the root in front of the components.
std::size_t RootLength(std::string_view p, PathStyle style) {
    if (style == PathStyle::Posix) return p.starts_with('/') ? 1 : 0;
    // "C:\Music" has the root "C:\" (3), but "C:Music" only "C:" (2), which IsAbsolute and
    // FullPathStyle do not take for a full path.
    if (HasDrive(p)) return p.size() > 2 && IsSeparator(p[2], style) ? 3 : 2;
    if (p.size() >= 2 && IsSeparator(p[0], style) && IsSeparator(p[1], style)) {
        // \\server\share\ is the root of a network path.
        std::size_t i = 2;
        // In "\\nas\music\a.mp3" the server moves i from 2 to 6 and the share moves it to 12, so
        // the root is "\\nas\music\". Where the share is missing, the root is the whole text.
        for (int part = 0; part < 2 && i <= p.size(); ++part) {
            while (i < p.size() && !IsSeparator(p[i], style)) ++i;
            if (i < p.size()) ++i;
        }
        return i;
    }
    return p.starts_with('\\') || p.starts_with('/') ? 1 : 0;
}

}  // namespace

std::optional<PathStyle> FullPathStyle(std::string_view path) {
    const std::size_t root = RootLength(path, PathStyle::Windows);
    // Two leading slashes count as a share here, before the POSIX test below sees them. A single
    // one gives a root of 1 and goes on to that test.
    if (root > 1 && (!HasDrive(path) || root == 3)) return PathStyle::Windows;
    if (path.starts_with('/')) return PathStyle::Posix;
    return std::nullopt;
}

namespace {

std::string TidyRoot(std::string_view root, PathStyle style) {
    std::string r(root);
    if (style == PathStyle::Windows) {
        std::replace(r.begin(), r.end(), '/', '\\');
        if (HasDrive(r) && r.size() == 2) r += '\\';
        // Joined writes the first component straight after the root, so a share without its last
        // separator gets one here. The size test keeps a lone "\" from being doubled.
        if (r.size() > 2 && r.back() != '\\') r += '\\';
    }
    return r;
}

// True when Split and Joined would give path back as it is (most paths that players
// write), so that they need not be taken apart.
bool IsTidy(std::string_view path, PathStyle style) {
    if (style == PathStyle::Windows && (path.find('/') != std::string_view::npos || !HasDrive(path))) return false;
    const std::size_t root = RootLength(path, style);
    // Split drops a separator at the end, so a path that has one would not come back unchanged.
    if (root == 0 || root == path.size() || IsSeparator(path.back(), style)) return false;
    // A Windows path here holds no '/': one separator to look for, a fast search each.
    for (std::size_t start = root; start <= path.size();) {
        // At the last component find gives npos, which min turns into the path's size; start then
        // passes the size and ends the loop.
        const std::size_t end = std::min(path.find(Separator(style), start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool HasScheme(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() &&
           (IsLetter(s[i]) || (i > 0 && ((s[i] >= '0' && s[i] <= '9') || s[i] == '+' || s[i] == '-' || s[i] == '.'))))
        ++i;
    // At least two characters must stand before the colon, so that the drive in "C:\Music" is not
    // taken for a scheme.
    return i >= 2 && i < s.size() && s[i] == ':';
}

// Only ASCII letters match in either case on Windows. Components of different lengths never match,
// as std::equal is given both ends.
bool SameComponent(std::string_view a, std::string_view b, PathStyle style) {
    if (style == PathStyle::Posix) return a == b;
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

SplitPath Split(std::string_view path, PathStyle style) {
    SplitPath out;
    const std::size_t rootLength = RootLength(path, style);
    out.root = TidyRoot(path.substr(0, rootLength), style);
    std::size_t i = rootLength;
    while (i < path.size()) {
        std::size_t end = i;
        while (end < path.size() && !IsSeparator(path[end], style)) ++end;
        const std::string_view part = path.substr(i, end - i);
        if (part == "..") {
            // A ".." that was kept cannot be taken away by the next one: "a/../../b" gives "../b".
            // After a root there is nothing above, so "/../b" gives "/b".
            if (!out.components.empty() && out.components.back() != "..")
                out.components.pop_back();
            else if (out.root.empty())
                out.components.emplace_back(part);
        } else if (!part.empty() && part != ".") {
            out.components.emplace_back(part);
        }
        i = end + 1;
    }
    return out;
}

std::string Joined(const SplitPath& path, PathStyle style) {
    std::string out = path.root;
    for (std::size_t i = 0; i < path.components.size(); ++i) {
        if (i > 0) out += Separator(style);
        out += path.components[i];
    }
    return out;
}

std::string JoinName(std::string_view folder, std::string_view name, PathStyle style) {
    std::string out(folder);
    // An empty folder gives the name alone, and a root such as "/" already ends in its separator.
    if (!out.empty() && !IsSeparator(out.back(), style)) out += Separator(style);
    out += name;
    return out;
}

bool IsAbsolute(std::string_view path, PathStyle style) {
    if (style == PathStyle::Posix) return path.starts_with('/');
    return (HasDrive(path) && path.size() > 2 && IsSeparator(path[2], style)) ||
           (path.size() >= 2 && IsSeparator(path[0], style) && IsSeparator(path[1], style));
}

EntryPlace PlaceEntry(std::string_view entry, const std::vector<PathMapping>& mappings, std::string_view base,
                      PathStyle style) {
    EntryPlace place;
    std::string path(entry);
    if (HasScheme(path)) {
        std::optional<std::string> local = PathFromFileUrl(path);
        if (!local) {
            // A URL that gives no local path is handed back as written, before the mappings or
            // base can touch it.
            place.locality = Locality::Remote;
            place.path = std::move(path);
            return place;
        }
        path = std::move(*local);
    }
    // On Windows a path from the root of the current drive ("/home/me") is one of its own.
    if (std::optional<std::string> mapped = MapPath(path, mappings);
        mapped && (IsAbsolute(*mapped, style) || (style == PathStyle::Windows && RootLength(*mapped, style) > 0)))
        path = std::move(*mapped);
    if (!IsAbsolute(path, style)) {
        // This must come before backslashes are turned into slashes, or "\\nas\music" would become
        // a path under base.
        if (style == PathStyle::Posix && (IsAbsolute(path, PathStyle::Windows) || HasDrive(path))) {
            place.locality = Locality::Foreign;
            place.path = std::move(path);
            return place;
        }
        // One slash is enough to keep the backslashes as part of the names, since POSIX allows
        // them there.
        if (style == PathStyle::Posix && path.find('/') == std::string::npos)
            std::replace(path.begin(), path.end(), '\\', '/');
        // A path from the root of the current drive takes the drive of base.
        if (style == PathStyle::Windows && (path.starts_with('\\') || path.starts_with('/'))) {
            // With base "D:\Lists", "\Music\a.mp3" becomes "D:\Music\a.mp3": the drive's root
            // brings its own separator, so the entry's first one is cut.
            path = std::string(base.substr(0, RootLength(base, style))) + path.substr(1);
        } else {
            path = JoinName(base, path, style);
            place.relative = true;
        }
    }
    // Any ".." that an entry brought is resolved here, after joining: "../a.mp3" against
    // "/home/me/lists" gives "/home/me/a.mp3".
    place.path = IsTidy(path, style) ? std::move(path) : Joined(Split(path, style), style);
    return place;
}

std::string RelativePath(std::string_view path, std::string_view folder, PathStyle style) {
    const SplitPath to = Split(path, style), from = Split(folder, style);
    if (!SameComponent(to.root, from.root, style)) return std::string(path);
    std::size_t same = 0;
    while (same < to.components.size() && same < from.components.size() &&
           SameComponent(to.components[same], from.components[same], style))
        ++same;
    SplitPath relative;
    // One ".." for each folder left to climb: from "/music/lists" to "/music/a/x.mp3" one
    // component is shared and one remains, giving "../a/x.mp3". The root stays empty, which makes
    // the result relative.
    relative.components.assign(from.components.size() - same, "..");
    relative.components.insert(relative.components.end(), to.components.begin() + same, to.components.end());
    return Joined(relative, style);
}

std::string_view ParentOf(std::string_view path, PathStyle style) {
    const std::size_t last = style == PathStyle::Windows ? path.find_last_of("/\\") : path.rfind('/');
    const std::size_t end = last == std::string_view::npos ? 0 : last + 1;
    const std::size_t root = RootLength(path, style);
    // The parent of "/a.mp3" is "/", separator included, while that of "/m/a.mp3" is "/m". A root
    // is its own parent, so a caller that climbs must stop when the parent equals the path. The
    // view returned points into path and lives no longer than its text.
    if (end <= root) return path.substr(0, root);
    return path.substr(0, end - 1);
}

}  // namespace w7p::disk
