#pragma once
// What a conversion does to each path on its way to the target: --map, W7P path lines, and
// relative paths moved to the output's folder with the separator of the system that plays
// the playlist. Texts are UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/paths.h"
#include "formats/playlist.h"

namespace w7p {

// A relative path's move from the folder that it is relative to (the input's, or --base)
// to the output's: the old folder as the new one reaches it, a root (another drive's) and
// components ("..", "lists"); and how deep the old folder is, which no path may climb above.
struct Rebase {
    std::string root;
    std::vector<std::string> components;
    std::size_t depth = 0;
    bool Idle() const { return root.empty() && components.empty(); }
};

struct PathRewrite {
    std::vector<PathMapping> mappings;
    bool toW7p = false;  // every path must become a line that the plug-in takes for a path
    char separator = 0;  // between the names of a relative path ('/' or '\\'); 0: as written
    Rebase rebase;
    bool posixPlayer = false;  // a Windows path is one that no player there opens
    bool Idle() const { return mappings.empty() && !toW7p && !separator && rebase.Idle() && !posixPlayer; }
};

enum class PathChange { None, Rewritten, Unfit };

// What a player of the destination makes of a path that is written all the same.
enum class PathNotice {
    None,
    AboveRoot,    // a relative path that climbs above its root, kept as it was
    WindowsPath,  // a Windows path, which a player of Linux or a Mac does not open
};

// Rewrites path in place: the longest mapping whose FROM begins it (a file: URL counts as
// its local path; unmapped, it stays a URL unless the target is W7P); a relative path moved
// by the rebase and written with the separator; then, into W7P, what is no path line yet
// made one (W7pPathFrom). Unfit: into W7P, what still cannot be a path line; path is then
// left as it was. A path that is already a path line and that nothing moves costs next to
// nothing.
PathChange RewritePath(std::string& path, const PathRewrite& rewrite, PathNotice& notice);

// A relative path's names: split at "/", and at "\" too when it holds no "/" (a Windows
// player's path, or one that a POSIX one could not tell from one).
std::vector<std::string_view> RelativeNames(std::string_view path);

// path (relative) moved by rebase and written with separator; nullopt when it climbs above
// the old folder's root.
std::optional<std::string> RebasedPath(std::string_view path, const Rebase& rebase, char separator);

// The system's conversions of a code page, which rewriting a path that stands in one needs.
struct CodePageConversion {
    unsigned utf8;  // the number that stands for UTF-8
    bool (*recode)(std::string& text, unsigned from, unsigned to);  // false when some of it did not carry over
    std::string (*name)(unsigned cp);  // "code page 1251", for messages
    bool (*isAscii)(std::string_view text);
};

// Rewrites entries' paths, which stand in code page cp, as RewritePath does (on UTF-8).
// A path that changes is kept in texts.
class EntryPathRewriter {
public:
    EntryPathRewriter(const PathRewrite& rewrite, unsigned cp, const CodePageConversion& conversion)
        : rewrite_(rewrite), cp_(cp), conversion_(conversion) {}
    // False when the entry is to be left out: it cannot be one of the target's paths, or
    // rewritten it holds what cp cannot hold; problem() then says so, and problemKind() which
    // of the two it is ("notAPathLine", "pathNotHeld"). notice() says what a player will make
    // of the path kept, which path() gives in UTF-8.
    bool Rewrite(Entry& entry, TextStore& texts);
    const std::string& problem() const { return problem_; }
    std::string_view problemKind() const { return problemKind_; }
    PathNotice notice() const { return notice_; }
    const std::string& path() const { return path_; }

private:
    const PathRewrite& rewrite_;
    unsigned cp_;
    CodePageConversion conversion_;
    std::string path_, problem_;  // kept from one entry to the next, with their room
    std::string_view problemKind_;
    PathNotice notice_ = PathNotice::None;
};

}  // namespace w7p
