#pragma once
// What a conversion does to each path on its way to the target: --map, W7P path lines and
// relative paths with slashes. Texts are UTF-8.
#include <string>
#include <vector>

#include "formats/paths.h"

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

}  // namespace w7p
