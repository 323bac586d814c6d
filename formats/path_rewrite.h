#pragma once
// What a conversion does to each path on its way to the target: --map, W7P path lines and
// relative paths with slashes. Texts are UTF-8.
#include <string>
#include <string_view>
#include <vector>

#include "formats/paths.h"
#include "formats/playlist.h"

namespace w7p {

struct PathRewrite {
    std::vector<PathMapping> mappings;
    bool toW7p = false;    // every path must become a line that the plug-in takes for a path
    bool slashes = false;  // relative paths with slashes instead of backslashes
    bool Idle() const { return mappings.empty() && !toW7p && !slashes; }
};

enum class PathChange { None, Rewritten, Unfit };

// Rewrites path in place: the longest mapping whose FROM begins it (a file: URL counts as
// its local path; unmapped, it stays a URL unless the target is W7P), then, into W7P, what
// is no path line yet made one (W7pPathFrom), else relative paths with slashes when asked.
// Unfit: into W7P, what still cannot be a path line; path is then left as it was. A path
// that is already a path line and that no mapping matches costs next to nothing.
PathChange RewritePath(std::string& path, const PathRewrite& rewrite);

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
    // rewritten it holds what cp cannot hold; problem() then says so.
    bool Rewrite(Entry& entry, TextStore& texts);
    const std::string& problem() const { return problem_; }

private:
    const PathRewrite& rewrite_;
    unsigned cp_;
    CodePageConversion conversion_;
    std::string path_, problem_;  // kept from one entry to the next, with their room
};

}  // namespace w7p
